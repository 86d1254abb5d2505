/*
 * Shows a catalogue database as a tree of volume groups, roots and folders, and runs maintenance
 * commands on the selected item. A worker thread reads the database into plain FillNode objects
 * and posts the finished result to the GUI thread, where TakeFill joins the worker and builds the
 * tree widgets from it. Delete and remove commands then run on the GUI thread, change the database
 * and the tree together and recount the statistics, while a rebind or a finished optimise run
 * fills the tree anew. The status code and the three running flags are shared by all of this: they
 * decide which buttons are enabled, whether a command may start and when the window may close. A
 * second, smaller dialog shows one folder's details and rebinds it to a chosen place.
 */
#include "maintenance/CDBFolderMaintenance.h"

#include "catalog/interface/CDBIDVector.h"
#include "catalog/interface/CLocalDatabase.h"
#include "maintenance/CDBMaintenance.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/DBRequestCodes.h"
#include "core/LocaleFormat.h"
#include "core/RegistrySettings.h"
#include "core/Volumes.h"
#include "core/ui/ScreenFunctions.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/bars/MenuResource.h"
#include "ui/dialogs/HelpPages.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace orquil::maintenance {

namespace {

namespace fs = std::filesystem;

// These numbers tell the groups apart while the worker places them, and TakeFill copies them to
// the tree items. The value 4 is taken as well: the worker uses it for the removable group, so a
// new group needs another number.
constexpr int kGroupNumberLocal = 1;
constexpr int kGroupNumberRemote = 2;
constexpr int kGroupNumberDisc = 3;
constexpr int kGroupNumberVaultrine = 11;

constexpr const char16_t* kWidthValue = u"DBMaintWidth";
constexpr const char16_t* kHeightValue = u"DBMaintHeight";
constexpr int kMinWidth = 780;
constexpr int kMinHeight = 520;
constexpr const char16_t* kFolderMaintenanceHelp = u"4600.html";
// How often a pending close looks again whether the background work has ended.
constexpr int kCloseTimerMs = 500;

// The strings of the tree's fixed items, the confirmations and the rebind dialog.
constexpr UINT IDS_FM_CATALOG = 6205;
constexpr UINT IDS_FM_LOCAL = 6207;
constexpr UINT IDS_FM_REMOTE = 6208;
constexpr UINT IDS_FM_REMOVABLE = 6209;
constexpr UINT IDS_FM_VAULTRINE = 6290;
constexpr UINT IDS_FM_CDDVD = 6293;
constexpr UINT IDS_FM_ONLINE_FOLDER = 6022;
constexpr UINT IDS_FM_TIP_DELETE_THUMBNAILS = 6198;
constexpr UINT IDS_FM_TIP_REMOVE = 6199;
constexpr UINT IDS_FM_TIP_REMOVE_MISSING = 6270;
constexpr UINT IDS_FM_TIP_REBIND = 6272;
constexpr UINT IDS_FM_ASK_THUMBNAILS_TEXT = 11414;
constexpr UINT IDS_FM_ASK_THUMBNAILS_TITLE = 11415;
constexpr UINT IDS_FM_ASK_REMOVE_TITLE = 11416;
constexpr UINT IDS_FM_ASK_MISSING_TITLE = 11417;
constexpr UINT IDS_FM_ASK_REMOVE_TEXT = 11418;
constexpr UINT IDS_FM_ASK_MISSING_TEXT = 11419;
constexpr UINT IDS_REBIND_CHOOSE_TITLE = 6236;
constexpr UINT IDS_REBIND_DONE = 6240;
constexpr UINT IDS_REBIND_FAILED = 6319;
constexpr UINT IDS_REBIND_CAPTION = 6320;

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

std::u16string Str(UINT id)
{
    return orquil::lang::LoadString(id);
}

CDatabaseRequestManager& Requests()
{
    return CDatabaseRequestManager::Global();
}

// The image number doubles as the kind of a tree item. Giving an item another image therefore also
// changes which commands apply to it.
bool IsRootImage(int image)
{
    return image == kImageLocalRoot || image == kImageRemoteRoot || image == kImageDiscRoot ||
           image == kImageVaultrineRoot;
}

// This is a range test, so the four folder images have to stay consecutive, from the plain folder
// to the missing one with thumbnails. An image number put between them would count as a folder.
bool IsFolderImage(int image)
{
    return image >= kImageFolder && image <= kImageFolderMissingThumbnails;
}

bool IsGroupImage(int image)
{
    return image == kImageLocalGroup || image == kImageRemoteGroup || image == kImageDiscGroup ||
           image == kImageVaultrineGroup;
}

std::u16string Trimmed(const std::u16string& text)
{
    // Text of blanks alone gives an empty string; without the check below, substr would be called
    // with npos and throw. For "  AB " the first index is 2 and the last is 3, so two characters
    // are kept.
    const std::size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(u" \t");
    return text.substr(first, last - first + 1);
}

std::u16string Hex8(DWORD serial)
{
    // Padded to eight digits because the result is compared as text with a stored disc id: serial
    // 0x1A2B becomes "00001A2B". Eight digits and the terminator fit well within the buffer.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(serial));
    return orquil::text::Utf8ToUtf16(buffer);
}

bool SameTextNoCase(const std::u16string& a, const std::u16string& b)
{
    return QString::compare(Q(a), Q(b), Qt::CaseInsensitive) == 0;
}

// The mounted volume whose serial, as eight hex digits, is the root's disc id; the last match wins.
std::optional<VolumeInfo> FindDriveBySerial(const std::u16string& discId)
{
    std::optional<VolumeInfo> found;
    // Without a provider there is no match, and the fill then lists a local root as unmounted.
    const std::shared_ptr<VolumeProvider> provider = GetVolumeProvider();
    if (!provider)
        return found;
    for (const VolumeInfo& volume : provider->GetVolumes()) {
        // A volume that reports no serial is passed over, so whatever its serial field holds
        // cannot match a disc id.
        if (volume.hasSerial && SameTextNoCase(Hex8(volume.serial), discId))
            found = volume;
    }
    return found;
}

// Child paths are made by adding "/" and a name, so the separator must not already be there. A
// volume root of "/" becomes empty here, which gives "/Pictures" for a child instead of
// "//Pictures"; FolderExists turns the empty path back into "/".
std::u16string WithoutTrailingSeparator(std::u16string path)
{
    while (!path.empty() && (path.back() == u'/' || path.back() == u'\\'))
        path.pop_back();
    return path;
}

// The attributes of a folder can be read.
bool FolderExists(const std::u16string& path)
{
    struct stat info{};
    const std::string local = orquil::text::Utf16ToUtf8(path.empty() ? std::u16string(u"/") : path);
    return ::stat(local.c_str(), &info) == 0;
}

// Each image's picture: the volume kinds from the style, folders with a thumbnail dot and a
// cross for the ones gone from disk.
QIcon FolderImageIcon(int image)
{
    // Built once, on first use, because the application's style must exist by then. Pixmaps belong
    // to the GUI thread, which is why the worker handles image numbers only and icons are looked
    // up when tree items are created or changed.
    static std::vector<QIcon> icons;
    if (icons.empty()) {
        QStyle* style = QApplication::style();
        const auto pixmapOf = [style](QStyle::StandardPixmap kind) { return style->standardIcon(kind).pixmap(16, 16); };
        // The pixmap comes in by value, so the marks are painted on a copy and the plain folder
        // picture can be used again for the next variant.
        const auto marked = [](QPixmap base, bool thumbnails, bool missing) {
            QPainter painter(&base);
            painter.setRenderHint(QPainter::Antialiasing);
            if (thumbnails) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 0, 255));
                painter.drawEllipse(QRectF(9, 9, 6, 6));
            }
            if (missing) {
                painter.setPen(QPen(QColor(200, 0, 0), 2));
                painter.drawLine(2, 2, 9, 9);
                painter.drawLine(9, 2, 2, 9);
            }
            return QIcon(base);
        };
        const QPixmap computer = pixmapOf(QStyle::SP_ComputerIcon);
        const QPixmap drive = pixmapOf(QStyle::SP_DriveHDIcon);
        const QPixmap network = pixmapOf(QStyle::SP_DriveNetIcon);
        const QPixmap disc = pixmapOf(QStyle::SP_DriveCDIcon);
        const QPixmap folder = pixmapOf(QStyle::SP_DirIcon);
        // The position in this list is the image number. The order must match the kImage
        // constants, and a new picture belongs at the index of its constant.
        icons = {QIcon(computer),
                 QIcon(drive),
                 QIcon(network),
                 QIcon(disc),
                 QIcon(drive),
                 QIcon(network),
                 QIcon(disc),
                 QIcon(folder),
                 marked(folder, true, false),
                 marked(folder, false, true),
                 marked(folder, true, true),
                 QIcon(pixmapOf(QStyle::SP_DriveFDIcon)),
                 QIcon(disc)};
    }
    // A number outside the list gives an empty icon.
    return image >= 0 && image < static_cast<int>(icons.size()) ? icons[static_cast<std::size_t>(image)] : QIcon();
}

// The folders of a subtree, bottom up: a folder is removed only once it has no children.
void DeleteFolderTree(CAssetDatabase* db, std::int64_t folderId)
{
    CDBFolderRec* children = nullptr;
    int count = 0;
    // The ids are copied out and the array released before the recursion, so no level holds a
    // record array while deeper ones run. If the children cannot be listed, the delete of the
    // folder itself is still issued below.
    if (Requests().GetChildList(db, folderId, &children, &count) == kDBRequestSuccess) {
        std::vector<std::int64_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(children[i].FOLDER_ID);
        delete[] children;
        for (std::int64_t id : ids)
            DeleteFolderTree(db, id);
    }
    Requests().DeleteFolder(db, folderId);
}

// Works on the database's own folder tree and not on the tree widget, so it also reaches folders
// that have no item, such as archives left out on a mounted volume. Thumbnails go level by level
// from the top; unlike the removal of folders, this needs no bottom-up order.
void DeleteThumbnailsTree(CAssetDatabase* db, std::int64_t folderId)
{
    Requests().DeleteThumbnailsInFolder(db, folderId, 0);
    CDBFolderRec* children = nullptr;
    int count = 0;
    if (Requests().GetChildList(db, folderId, &children, &count) != kDBRequestSuccess)
        return;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(children[i].FOLDER_ID);
    delete[] children;
    for (std::int64_t id : ids)
        DeleteThumbnailsTree(db, id);
}

// The cast is unchecked. It holds because the tree's items are created in TakeFill as
// CFolderTreeItem; an item of another class put in the tree would break it. Null stays null.
CFolderTreeItem* ItemOf(QTreeWidgetItem* item)
{
    return static_cast<CFolderTreeItem*>(item);
}

// Counts the descendants and not the item itself. With two children, the first having three of its
// own, the result is (1 + 3) + 1 = 5. The worker counts its nodes in the same way, so the figure
// does not jump between a fill and a later refresh.
std::int32_t CountItems(const QTreeWidgetItem* item)
{
    std::int32_t count = 0;
    for (int i = 0; i < item->childCount(); ++i)
        count += 1 + CountItems(item->child(i));
    return count;
}

// The chart: a pie of the catalogue's bytes, thumbnails magenta, the rest blue, on a band.
class CCatalogChart : public QWidget {
public:
    explicit CCatalogChart(QWidget* parent) : QWidget(parent) { setMinimumSize(120, 90); }
    void SetShare(double share)
    {
        // A share that is not a number would pass through clamp unchanged, so it is turned into 0
        // first.
        m_share = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor blue(0, 0, 255), magenta(255, 0, 255), navy(0, 0, 128), purple(128, 0, 128);
        // The height leaves room for the band drawn ten pixels lower. In a widget of 120 by 90 the
        // ellipse is 119 by 79 and ends at 79.5, and the shifted copy ends at 89.5.
        const QRectF ellipse(0.5, 0.5, width() - 1.0, height() - 11.0);
        if (ellipse.width() <= 0 || ellipse.height() <= 0)
            return;
        const QPointF centre = ellipse.center();
        const QPointF boundary = ChartBoundaryPoint(ellipse, m_share);
        // Where the slice's edge meets the ellipse: the side band splits there.
        const double rx = ellipse.width() / 2, ry = ellipse.height() / 2;
        // Dividing by the radii maps the ellipse to a unit circle, and the minus sign turns the
        // screen's downward y into an upward one. For a share of 0.25 the boundary point is the
        // bottom middle, so the angle is -90 degrees and the split lies at the centre.
        const double angle = std::atan2(-(boundary.y() - centre.y()) / ry, (boundary.x() - centre.x()) / rx);
        const double splitX = centre.x() + rx * std::cos(angle);

        // The rim is a copy of the ellipse moved down by ten, joined to the ellipse above by a
        // rectangle. The two shapes overlap, and the winding rule keeps the overlap filled where
        // the default odd-even rule would leave a hole. The top ellipse is painted later and
        // covers the upper part.
        QPainterPath band;
        band.addEllipse(ellipse.translated(0, 10));
        band.addRect(QRectF(ellipse.left(), centre.y(), ellipse.width(), 10));
        band.setFillRule(Qt::WindingFill);
        painter.setPen(Qt::NoPen);
        painter.fillPath(band, navy);
        painter.save();
        // Only the lower half of the rim shows, and the slice crosses it from left to right during
        // the first half of the share. Beyond 0.5 the whole rim is purple, at 0 none of it is, and
        // in between the clip ends where the slice's edge meets the ellipse.
        const double purpleTo = m_share > 0.5 ? ellipse.right() + 1 : (m_share <= 0 ? ellipse.left() : splitX);
        painter.setClipRect(QRectF(ellipse.left() - 1, 0, purpleTo - ellipse.left() + 1, height()));
        painter.fillPath(band, purple);
        painter.restore();

        painter.setBrush(blue);
        painter.drawEllipse(ellipse);
        // A share of 0 has the same boundary point as a share of 1, the left middle, and the loop
        // below would turn it into a full circle. It is therefore left out here.
        if (m_share > 0) {
            // From the left middle, counter-clockwise on the screen: Qt's angles grow that way.
            double sweep = angle * 180.0 / M_PI - 180.0;
            // Brings the sweep into the range above 0 and up to 360. A share of 0.25 has the angle
            // -90, which gives -270 and after one turn 90 degrees, a quarter of the pie. A full
            // share is set outright, so rounding in the angle cannot shrink it to nothing.
            while (sweep <= 0)
                sweep += 360.0;
            if (m_share >= 1.0)
                sweep = 360.0;
            QPainterPath slice(centre);
            slice.arcTo(ellipse, 180.0, sweep);
            slice.closeSubpath();
            painter.fillPath(slice, magenta);
        }
    }

private:
    double m_share = 0;
};

// A legend square, filled with its colour.
class CLegendSquare : public QWidget {
public:
    CLegendSquare(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_colour);
    }

private:
    QColor m_colour;
};

// The widget of the template replaced by ours in its layout place.
template <typename T, typename... Args>
T* ReplacePlaceholder(QWidget* placeholder, Args&&... args)
{
    // A template without this control gives null, and the callers go on without the widget.
    if (!placeholder)
        return nullptr;
    QWidget* parent = placeholder->parentWidget();
    auto* widget = new T(std::forward<Args>(args)..., parent);
    widget->setProperty("controlId", placeholder->property("controlId"));
    if (parent && parent->layout()) {
        // replaceWidget hands back the layout item of the replaced widget and leaves its ownership
        // to the caller, hence the delete. The placeholder itself is hidden at once because
        // deleteLater waits for the event loop.
        if (QLayoutItem* old = parent->layout()->replaceWidget(placeholder, widget, Qt::FindChildrenRecursively))
            delete old;
    }
    placeholder->hide();
    placeholder->deleteLater();
    return widget;
}

// One runner for the whole process, shared by every maintenance window. It starts empty, and an
// empty one means the built-in dialog is used. The two slots below follow the same pattern for
// optimising and for the folder picker.
CDBFolderMaintenance::RebindRunner& RebindSlot()
{
    static CDBFolderMaintenance::RebindRunner runner;
    return runner;
}

CDBFolderMaintenance::OptimizeRunner& OptimizeSlot()
{
    static CDBFolderMaintenance::OptimizeRunner runner;
    return runner;
}

CDBFolderRebindDlg::FolderChooser& ChooserSlot()
{
    static CDBFolderRebindDlg::FolderChooser chooser;
    return chooser;
}

// Answers the dialog's questions about a path through the resolver function it is given. With an
// empty resolver no path is found, so the fill leaves out mounted local roots and remote roots.
class DataManagerEntries : public IFolderMaintenanceEntries {
public:
    explicit DataManagerEntries(FolderEntryResolver resolve) : m_resolve(std::move(resolve)) {}
    bool Find(const std::u16string& path, Entry& entry) override
    {
        DirEntryRefCountPtr found = m_resolve ? m_resolve(path) : DirEntryRefCountPtr();
        if (found.IsNull())
            return false;
        std::u16string name;
        // The path stands in when the entry has no display name or an empty one, so a tree item
        // gets a text either way.
        entry.displayName = found->GetDisplayName(0, name) && !name.empty() ? name : path;
        entry.archive = found->IsArchiveFolder();
        entry.online = found->IsOnlineRoot();
        return true;
    }
    // What comes back is the catalogue id of the entry that holds the path, its parent, and not of
    // the path itself. 0 stands for failure: the path is unknown, it has no parent, or no id could
    // be had. The rebind dialog tests the result for 0 and nothing else.
    std::int64_t FolderRootIdOf(const std::u16string& path) override
    {
        DirEntryRefCountPtr found = m_resolve ? m_resolve(path) : DirEntryRefCountPtr();
        if (found.IsNull())
            return 0;
        DirEntryRefCountPtr parent = found->GetParent(false);
        std::int64_t id = 0;
        if (parent.IsNull() || !parent->EnsureFolderCatalogID(id, true))
            return 0;
        return id;
    }

private:
    FolderEntryResolver m_resolve;
};

} // namespace

std::unique_ptr<IFolderMaintenanceEntries> FolderMaintenanceEntriesOf(FolderEntryResolver resolve)
{
    return std::make_unique<DataManagerEntries>(std::move(resolve));
}

// Maps a share to a point on the border of the rectangle, walking from the left middle down, along
// the bottom, up the right side and back along the top. The chart uses only the direction of that
// point from the centre. At 0.5 the walk has reached the right middle.
QPointF ChartBoundaryPoint(const QRectF& rect, double share)
{
    if (!std::isfinite(share))
        share = 0;
    share = std::clamp(share, 0.0, 1.0);
    const double l = rect.left(), r = rect.right(), t = rect.top(), b = rect.bottom();
    const double mx = (l + r) / 2, my = (t + b) / 2;
    // The eight legs of the walk, each one eighth of the share.
    const std::array<std::pair<QPointF, QPointF>, 8> legs = {{{{l, my}, {l, b}},
                                                              {{l, b}, {mx, b}},
                                                              {{mx, b}, {r, b}},
                                                              {{r, b}, {r, my}},
                                                              {{r, my}, {r, t}},
                                                              {{r, t}, {mx, t}},
                                                              {{mx, t}, {l, t}},
                                                              {{l, t}, {l, my}}}};
    // A share of 0.3 makes 2.4 steps: leg 2, which starts at the bottom middle, and 0.4 of the way
    // to the right corner. A share of 1 makes 8 steps, so the leg is held at 7 and the fraction at
    // 1, which ends the walk where it began.
    const double steps = share / 0.125;
    const int leg = std::min(7, static_cast<int>(steps));
    const double along = std::min(1.0, steps - leg);
    const auto& [from, to] = legs[static_cast<std::size_t>(leg)];
    return from + (to - from) * along;
}

CFolderTreeItem::CFolderTreeItem(int image, const std::u16string& text) : m_image(image)
{
    setText(0, Q(text));
    setIcon(0, FolderImageIcon(image));
}

// Stored number and icon change together, since later commands read the number while the user sees
// the icon.
void CFolderTreeItem::SetImage(int image)
{
    m_image = image;
    setIcon(0, FolderImageIcon(image));
}

// ---------------------------------------------------------------- the fill

struct CDBFolderMaintenance::FillNode {
    // A node is plain data without any widget, so the worker thread may build it. The item data is
    // owned here until TakeFill moves it into the tree item, which makes nodes movable but not
    // copyable.
    int image = 0;
    std::u16string text;
    int number = 0;
    std::unique_ptr<FolderItemData> data;
    std::vector<FillNode> children;
    /// Folders and remote roots go in sorted position; the rest last.
    void AddSorted(FillNode node)
    {
        // Inserts before the first child whose text sorts strictly later, so equal names keep the
        // order they arrived in. Children added in this way stay in the order of the user's
        // locale.
        const auto at = std::find_if(children.begin(), children.end(), [&](const FillNode& other) {
            return QString::localeAwareCompare(Q(node.text), Q(other.text)) < 0;
        });
        children.insert(at, std::move(node));
    }
};

struct CDBFolderMaintenance::FillResult {
    // Stays false when the root list could not be read or the fill was stopped. In the second case
    // the catalogue node already has its text, which is how TakeFill tells a partial tree from
    // none at all.
    bool ok = false;
    FillNode catalog;
    Statistics stats;
};

CDBFolderMaintenance::CDBFolderMaintenance(Setup setup, QWidget* parent)
    : CDialog(IDD_FOLDER_MAINTENANCE, parent), m_setup(std::move(setup))
{
    // An empty path leaves the database pointer null. The fill then ends without a tree, so the
    // commands have no item to work on and the status line stays.
    if (!m_setup.catalogPath.empty())
        m_db = m_setup.protocols ? std::make_unique<CLocalDatabase>(m_setup.catalogPath, m_setup.protocols)
                                 : std::make_unique<CLocalDatabase>(m_setup.catalogPath);
    m_entries = m_setup.entries ? m_setup.entries
                                : std::shared_ptr<IFolderMaintenanceEntries>(FolderMaintenanceEntriesOf(m_setup.resolveEntry));
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, m_setup.programKey.c_str());
    // A stored size below the minimum is raised to it, and a missing value reads as the minimum.
    m_width = std::max(kMinWidth, static_cast<int>(settings.ReadInt(kWidthValue, kMinWidth)));
    m_height = std::max(kMinHeight, static_cast<int>(settings.ReadInt(kHeightValue, kMinHeight)));
}

CDBFolderMaintenance::~CDBFolderMaintenance()
{
    // The flag comes before the join, so that the worker leaves its loops early and the wait stays
    // short. The join has to happen here because the worker uses the database and the entry
    // lookup, which are destroyed after this body, and because destroying a joinable std::thread
    // ends the program.
    m_stopRequested = true;
    if (m_worker.joinable())
        m_worker.join();
    CRegistrySettings settings;
    settings.SetWriteKey(HKEY_CURRENT_USER, m_setup.programKey.c_str());
    settings.WriteInt(kWidthValue, m_width);
    settings.WriteInt(kHeightValue, m_height);
}

void CDBFolderMaintenance::SetRebindRunner(RebindRunner runner)
{
    RebindSlot() = std::move(runner);
}

void CDBFolderMaintenance::SetOptimizeRunner(OptimizeRunner runner)
{
    OptimizeSlot() = std::move(runner);
}

BOOL CDBFolderMaintenance::OnInitDialog()
{
    m_tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_FM_TREE));
    if (m_tree) {
        m_tree->setHeaderHidden(true);
        m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
                [this](const QPoint& pos) { OnTreeContextMenu(pos); });
        connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    }
    // The chart and the two legend squares have to be in place before the statistics are first
    // shown, and their colours match the ones the chart paints with.
    m_chart = ReplacePlaceholder<CCatalogChart>(GetDlgItem(IDC_FM_CHART));
    ReplacePlaceholder<CLegendSquare>(GetDlgItem(IDC_FM_LEGEND_REST), QColor(0, 0, 255));
    ReplacePlaceholder<CLegendSquare>(GetDlgItem(IDC_FM_LEGEND_THUMBNAILS), QColor(255, 0, 255));
    const std::array<std::pair<int, UINT>, 4> tips = {{{IDC_FM_DELETE_THUMBNAILS, IDS_FM_TIP_DELETE_THUMBNAILS},
                                                       {IDC_FM_REMOVE, IDS_FM_TIP_REMOVE},
                                                       {IDC_FM_REMOVE_MISSING, IDS_FM_TIP_REMOVE_MISSING},
                                                       {IDC_FM_REBIND, IDS_FM_TIP_REBIND}}};
    for (const auto& [id, tip] : tips) {
        if (QWidget* button = GetDlgItem(id))
            button->setToolTip(Q(Str(tip)));
    }
    m_closeTimer = new QTimer(this);
    m_closeTimer->setInterval(kCloseTimerMs);
    // Started by RequestClose when work is still running. It polls, since the fill flag drops only
    // once TakeFill has run on this thread, and closes the dialog at the first tick that finds
    // nothing busy. A disabled OK button ends the polling without closing.
    connect(m_closeTimer, &QTimer::timeout, this, [this] {
        auto* ok = GetDlgItem(IDOK);
        if (ok && !ok->isEnabled()) {
            m_closeTimer->stop();
            return;
        }
        if (!IsBusy()) {
            m_closeTimer->stop();
            EndDialog(IDOK);
        }
    });

    // The minimum size is meant for 96 dots per inch and grows with the screen's value: at 144 the
    // factor is 1.5 and the minimum becomes 1170 by 780. Without a screen the factor is 1.
    const qreal dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() : 96.0;
    const qreal scale = dpi > 0 ? dpi / 96.0 : 1.0;
    setMinimumSize(static_cast<int>(kMinWidth * scale), static_cast<int>(kMinHeight * scale));
    resize(m_width, m_height);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(m_width / 2, m_height / 2));
    }
    setWindowFlag(Qt::WindowCloseButtonHint, true);

    ClearFolderTree();
    StartFill();
    return CDialog::OnInitDialog();
}

// The root pointer refers to an item that clear() deletes, so the two must be reset together.
void CDBFolderMaintenance::ClearFolderTree()
{
    if (m_tree)
        m_tree->clear();
    m_rootItem = nullptr;
}

// Starts the background fill; call it on the GUI thread. The old thread is joined first because
// assigning to a joinable std::thread ends the program. The wait cannot deadlock, as the worker
// posts its result without waiting for an answer. The running flag is set before the thread
// starts, so IsBusy is true from the first moment.
void CDBFolderMaintenance::StartFill()
{
    if (m_worker.joinable())
        m_worker.join();
    m_stopRequested = false;
    m_fillRunning = true;
    SetStatus(kStatusFilling);
    m_worker = std::thread([this] { FillFolderTreeWorker(); });
}

void CDBFolderMaintenance::RefillFolderTree()
{
    ClearFolderTree();
    StartFill();
}

// The fill flag stays set from StartFill to TakeFill, so the time in which a finished result waits
// in the event queue counts as busy too.
bool CDBFolderMaintenance::IsBusy() const
{
    return m_fillRunning || m_statisticsRunning || m_statusPassRunning;
}

// Runs on the worker thread and must not touch widgets. It reads the roots, sorts them into
// groups, adds their folders, then marks thumbnails and missing folders and computes the
// statistics. The stop flag is looked at between the steps so that closing the window need not
// wait for a long catalogue.
void CDBFolderMaintenance::FillFolderTreeWorker()
{
    auto result = std::make_shared<FillResult>();
    // Every way out of the worker has to call this. Without it TakeFill would not run, the fill
    // flag would stay set and a pending close would wait for ever. The result sits in a shared
    // pointer because the lambda must be copyable and the nodes are not.
    const auto finish = [&] {
        QPointer<CDBFolderMaintenance> self(this);
        // With the dialog as the context object the call runs on its thread, and Qt drops it if
        // the dialog is destroyed first.
        QMetaObject::invokeMethod(
            this, [self, result] {
                if (self)
                    self->TakeFill(result);
            },
            Qt::QueuedConnection);
    };
    CDBFolderRootRec* roots = nullptr;
    int count = 0;
    if (m_stopRequested || !m_db || Requests().GetFolderRootList(m_db.get(), &roots, &count) != kDBRequestSuccess) {
        finish();
        return;
    }
    // The request hands over an array that the caller must release. Copying it into a vector lets
    // the later continue and break statements leave the loop without a leak; a negative count is
    // taken as 0.
    std::vector<CDBFolderRootRec> list(roots, roots + std::max(count, 0));
    delete[] roots;

    FillNode& catalog = result->catalog;
    catalog.image = kImageCatalog;
    catalog.text = Str(IDS_FM_CATALOG);
    // The groups in the order their rules give.
    const auto groupIndex = [&](int number) -> int {
        // Returns an index and not a pointer, since each insertion into the vector may move the
        // groups. -1 means the group does not exist yet.
        for (std::size_t i = 0; i < catalog.children.size(); ++i)
            if (catalog.children[i].number == number)
                return static_cast<int>(i);
        return -1;
    };
    // Returns the group with this number and creates it when its first root turns up. The
    // reference holds only until the next group is inserted, so the loop below asks for a group
    // once per root and uses it within the same pass.
    const auto makeGroup = [&](int number, int image, UINT text, std::initializer_list<int> after) -> FillNode& {
        if (const int at = groupIndex(number); at >= 0)
            return catalog.children[static_cast<std::size_t>(at)];
        FillNode group;
        group.image = image;
        group.number = number;
        group.text = Str(text);
        if (number == kGroupNumberLocal) {
            catalog.AddSorted(std::move(group));
            return catalog.children[static_cast<std::size_t>(groupIndex(number))];
        }
        // The list names the possible predecessors, nearest first, and the group goes right behind
        // the first one that exists, or to the front if none does. With Local and CD/DVD present,
        // Removable finds no Remote, finds CD/DVD at index 1 and lands at 2. Group 11 is put at
        // the end.
        std::size_t position = number == kGroupNumberVaultrine ? catalog.children.size() : 0;
        if (number != kGroupNumberVaultrine) {
            for (int previous : after) {
                if (const int at = groupIndex(previous); at >= 0) {
                    position = static_cast<std::size_t>(at) + 1;
                    break;
                }
            }
        }
        catalog.children.insert(catalog.children.begin() + static_cast<std::ptrdiff_t>(position), std::move(group));
        return catalog.children[position];
    };
    // The removable group shares its image with CD/DVD; it is told apart by its text id.
    constexpr int kRemovableNumber = 4;
    constexpr int kDiscNumber = kGroupNumberDisc;

    // One counter for the whole fill, so numbered online folders do not repeat a number under
    // different roots.
    int number = 1;
    for (const CDBFolderRootRec& root : list) {
        if (m_stopRequested)
            break;
        auto data = std::make_unique<FolderItemData>();
        data->root = std::make_shared<CDBFolderRootRec>(root);
        FillNode item;
        FillNode* group = nullptr;
        bool sorted = false;
        if (root.ROOT_TYPE == u"Local") {
            // A local root counts as mounted when a volume with its serial is present now. Its
            // path then comes from that volume and not from the record, so a drive that has moved
            // to another mount point is still found.
            if (const std::optional<VolumeInfo> drive = FindDriveBySerial(root.DISC_ID)) {
                IFolderMaintenanceEntries::Entry entry;
                // The skips come before makeGroup in every branch, so no group is created that
                // would stay empty because of them.
                if (!m_entries->Find(drive->root, entry))
                    continue;
                item.text = entry.displayName;
                data->path = WithoutTrailingSeparator(drive->root);
                data->mounted = 1;
            } else {
                item.text = Trimmed(root.VOL_NAME) + u" (Unmounted)";
                // Not a path on disk but a label such as "<Local,1A2B3C4D>:". With mounted set to
                // 0 the status pass does not look for these folders on disk.
                data->path = u"<" + root.ROOT_TYPE + u"," + root.DISC_ID + u">:";
                data->mounted = 0;
            }
            data->available = 1;
            item.image = kImageLocalRoot;
            group = &makeGroup(kGroupNumberLocal, kImageLocalGroup, IDS_FM_LOCAL, {});
        } else if (root.ROOT_TYPE == u"CD/DVD") {
            item.text = root.VOL_NAME;
            item.image = kImageDiscRoot;
            data->available = 1;
            data->path = root.SYS_PATH;
            group = &makeGroup(kDiscNumber, kImageDiscGroup, IDS_FM_CDDVD, {kGroupNumberLocal});
        } else if (root.ROOT_TYPE == u"Remote") {
            IFolderMaintenanceEntries::Entry entry;
            if (!m_entries->Find(root.NAME, entry))
                continue;
            // Online roots appear only when the setup asks for them. They are marked not
            // available, and the fill hands that on to their folders, which turns rebinding off
            // there.
            if (entry.online && !m_setup.onlineRoots)
                continue;
            item.text = root.NAME;
            item.image = kImageRemoteRoot;
            data->available = entry.online ? 0 : 1;
            data->path = root.SYS_PATH;
            sorted = true;
            group = &makeGroup(kGroupNumberRemote, kImageRemoteGroup, IDS_FM_REMOTE, {kDiscNumber, kGroupNumberLocal});
        } else if (root.ROOT_TYPE == u"Removable") {
            // A removable volume HOLIDAY with the root name E shows as "HOLIDAY (E)"; without a
            // volume name, the root name stands alone.
            item.text = root.VOL_NAME.empty() ? root.NAME : root.VOL_NAME + u" (" + root.NAME + u")";
            item.image = kImageDiscRoot;
            data->available = 1;
            data->path = root.SYS_PATH;
            group = &makeGroup(kRemovableNumber, kImageDiscGroup, IDS_FM_REMOVABLE,
                               {kGroupNumberRemote, kDiscNumber, kGroupNumberLocal});
        } else if (root.ROOT_TYPE == u"Vaultrine") {
            item.text = root.NAME;
            item.image = kImageVaultrineRoot;
            data->available = 0;
            data->path = root.SYS_PATH;
            group = &makeGroup(kGroupNumberVaultrine, kImageVaultrineGroup, IDS_FM_VAULTRINE, {});
        } else {
            continue;
        }
        // Copied out first because the data moves into the item before the folders are added, and
        // they need the path and both flags.
        const std::u16string path = data->path;
        const int mounted = data->mounted, available = data->available;
        std::int64_t top = 0;
        // If the lookup fails, the id stays 0 and AddChildFolders returns at once: the root is
        // listed without folders.
        Requests().GetFolderID(m_db.get(), root.FOLD_RT_ID, u"/", &top);
        item.data = std::move(data);
        AddChildFolders(item, top, path, mounted, available, number);
        if (sorted)
            group->AddSorted(std::move(item));
        else
            group->children.push_back(std::move(item));
    }

    if (!m_stopRequested) {
        // The status pass: the folders' thumbnails and the ones gone from disk, by root kind.
        m_statusPassRunning = true;
        // A separate pass after the structure is complete. The root's image goes along as the
        // type, since a folder's own image does not tell what kind of root it lies under.
        for (FillNode& group : catalog.children)
            for (FillNode& root : group.children)
                UpdateFolderStates(root, {}, root.image);
        m_statusPassRunning = false;
        std::int32_t items = 0;
        // Counts groups, roots and folders but not the catalogue node. It is a std::function
        // because a lambda cannot call itself by name.
        const std::function<void(const FillNode&)> countNodes = [&](const FillNode& node) {
            for (const FillNode& child : node.children) {
                ++items;
                countNodes(child);
            }
        };
        countNodes(catalog);
        result->stats = ComputeCatalogSizes(items);
        result->ok = true;
    }
    finish();
}

// Adds the folders below one database folder, depth first. The path grows with each level and
// serves the entry lookup, while both flags are handed down unchanged from the root. A parent id
// of 0 means there is no folder to list.
void CDBFolderMaintenance::AddChildFolders(FillNode& parent, std::int64_t parentId, const std::u16string& parentPath,
                                           int mounted, int available, int& number)
{
    if (parentId == 0 || m_stopRequested)
        return;
    CDBFolderRec* children = nullptr;
    int count = 0;
    if (Requests().GetChildList(m_db.get(), parentId, &children, &count) != kDBRequestSuccess)
        return;
    std::vector<CDBFolderRec> list(children, children + std::max(count, 0));
    delete[] children;
    for (const CDBFolderRec& child : list) {
        if (m_stopRequested)
            return;
        const std::u16string path = parentPath + u"/" + child.NAME;
        IFolderMaintenanceEntries::Entry entry;
        const bool found = m_entries->Find(path, entry);
        // On a mounted volume an archive found at the path gets no item, and neither does anything
        // below it. On an unmounted volume this test does not apply and the folder stays listed.
        if (mounted && found && entry.archive)
            continue;
        FillNode item;
        item.image = kImageFolder;
        item.text = child.NAME;
        // Directly below an online root the item shows a numbered text in place of the folder's
        // name; a parent id of 0 in the parent's record marks that level. The real name stays in
        // the folder record, from which paths are built.
        if (found && entry.online) {
            CDBFolderRec parentRecord;
            if (Requests().GetFolderInfo(m_db.get(), parentId, &parentRecord) == kDBRequestSuccess &&
                parentRecord.PRNT_ID == 0) {
                std::u16string text = Str(IDS_FM_ONLINE_FOLDER);
                const std::size_t at = text.find(u"%d");
                const std::u16string digits = orquil::text::Utf8ToUtf16(std::to_string(number++));
                // The number replaces "%d" in the text, or is appended when a translation lacks
                // it: "Folder %d" and 3 give "Folder 3".
                item.text = at == std::u16string::npos ? text + u" " + digits : text.replace(at, 2, digits);
            }
        }
        item.data = std::make_unique<FolderItemData>();
        item.data->mounted = mounted;
        item.data->available = available;
        item.data->folder = std::make_shared<CDBFolderRec>(child);
        // The subtree is finished before the item moves into its parent, since later insertions
        // there may shift the nodes in memory.
        AddChildFolders(item, child.FOLDER_ID, path, mounted, available, number);
        parent.AddSorted(std::move(item));
    }
}

// Sets each folder's image from two findings: thumbnails in the database and absence from disk.
// The disk is looked at under local and remote roots marked as mounted. Paths are put together
// from the folder records and not from the shown text, which can be a numbered label.
void CDBFolderMaintenance::UpdateFolderStates(FillNode& node, const std::u16string& parentPath, int type)
{
    if (m_stopRequested || !node.data)
        return;
    std::u16string path;
    if (IsRootImage(node.image)) {
        path = node.data->path;
    } else {
        if (!node.data->folder)
            return;
        path = parentPath + u"/" + node.data->folder->NAME;
        std::int32_t thumbnails = 0;
        Requests().DoAnyThumbnailsExistInFolder(m_db.get(), node.data->folder->FOLDER_ID, &thumbnails, 0);
        // Only local roots' folders are looked for on disk, and only on a mounted volume.
        const bool missing = (type == kImageLocalRoot || type == kImageRemoteRoot) && node.data->mounted &&
                             !FolderExists(path);
        // Both findings give the missing image with thumbnails, one alone gives its own image, and
        // with neither the plain folder image from the fill stays.
        if (thumbnails)
            node.image = missing && type != kImageVaultrineRoot ? kImageFolderMissingThumbnails : kImageFolderThumbnails;
        else if (missing)
            node.image = kImageFolderMissing;
    }
    for (FillNode& child : node.children)
        UpdateFolderStates(child, path, type);
}

// Runs on the GUI thread as the answer to the worker's posted call. Posting was the worker's last
// step, so the join returns almost at once.
void CDBFolderMaintenance::TakeFill(std::shared_ptr<FillResult> result)
{
    if (m_worker.joinable())
        m_worker.join();
    m_fillRunning = false;
    // A fill that was stopped half way is still shown as far as it got; one that could not read
    // the roots has no catalogue text and leaves the tree empty.
    if (m_tree && (result->ok || !result->catalog.text.empty())) {
        const std::function<void(QTreeWidgetItem*, FillNode&)> build = [&](QTreeWidgetItem* parent, FillNode& node) {
            auto* item = new CFolderTreeItem(node.image, node.text);
            item->SetNumber(node.number);
            // The item owns the data from here on, and deleting the item ends it. Code that
            // deletes an item must finish with its data first.
            item->SetData(std::move(node.data));
            if (parent)
                parent->addChild(item);
            else
                m_tree->addTopLevelItem(item);
            for (FillNode& child : node.children)
                build(item, child);
            return item;
        };
        build(nullptr, result->catalog);
        m_rootItem = ItemOf(m_tree->topLevelItem(0));
        m_rootItem->setExpanded(true);
        for (int i = 0; i < m_rootItem->childCount(); ++i)
            m_rootItem->child(i)->setExpanded(true);
        // This raises the selection signal, but UpdateButtons does nothing while the status code
        // is set. The buttons follow in HideStatusWhenIdle below.
        m_tree->setCurrentItem(m_rootItem);
    }
    if (!result->ok)
        return; // the status line stays; only OK closes
    m_stats = result->stats;
    ShowStatistics();
    HideStatusWhenIdle();
}

// ---------------------------------------------------------------- statistics

CDBFolderMaintenance::Statistics CDBFolderMaintenance::ComputeCatalogSizes(std::int32_t items) const
{
    // Called on the worker at the end of a fill and on the GUI thread after a command. It reads
    // members without changing them and leaves showing the figures to ShowStatistics.
    Statistics stats;
    stats.items = items;
    std::int64_t thumbnails = 0;
    if (m_db)
        Requests().GetThumbnailCount(m_db.get(), &thumbnails, 0);
    stats.thumbnails = static_cast<std::int32_t>(thumbnails);
    std::error_code ec;
    const fs::path folder(orquil::text::Utf16ToUtf8(m_setup.catalogPath));
    // Looks at the catalogue folder itself and not at subfolders. An error on one file skips that
    // file, and the next successful increment clears the code; an error in opening or stepping
    // ends the loop with the sums so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::uintmax_t size = it->file_size(ec);
        if (ec)
            continue;
        stats.totalBytes += static_cast<std::int64_t>(size);
        // Lower case first, so that "Thumb1.FPT" counts as a thumbnail file too.
        const QString name = QString::fromStdString(it->path().filename().string()).toLower();
        if (name.startsWith(QLatin1String("thumb")) && name.endsWith(QLatin1String(".fpt")))
            stats.thumbnailBytes += static_cast<std::int64_t>(size);
    }
    stats.otherBytes = stats.totalBytes - stats.thumbnailBytes;
    // An empty folder gives 0 instead of a division by zero. With 300 of 1200 bytes in thumbnail
    // files the share is 0.25.
    stats.share = stats.totalBytes > 0 ? static_cast<double>(stats.thumbnailBytes) / stats.totalBytes : 0.0;
    return stats;
}

// Recounts from the tree items after a command, without the worker. The flag must be down again
// before HideStatusWhenIdle, which does nothing while any work is flagged.
void CDBFolderMaintenance::RefreshStatistics()
{
    m_statisticsRunning = true;
    m_stats = ComputeCatalogSizes(m_rootItem ? CountItems(m_rootItem) : 0);
    m_statisticsRunning = false;
    ShowStatistics();
    HideStatusWhenIdle();
}

void CDBFolderMaintenance::ShowStatistics()
{
    const HINSTANCE resources = orquil::lang::GetResourceHandle();
    const auto set = [this](int id, const QString& text) {
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
            label->setText(text);
    };
    set(IDC_FM_ITEM_COUNT, QString::number(m_stats.items));
    set(IDC_FM_THUMBNAIL_COUNT, QString::number(m_stats.thumbnails));
    set(IDC_FM_THUMBNAIL_SIZE, Q(FormatFileSizeShort(resources, static_cast<std::uint64_t>(m_stats.thumbnailBytes))));
    set(IDC_FM_REST_SIZE, Q(FormatFileSizeShort(resources, static_cast<std::uint64_t>(std::max<std::int64_t>(0, m_stats.otherBytes)))));
    set(IDC_FM_TOTAL_SIZE, Q(FormatFileSizeShort(resources, static_cast<std::uint64_t>(m_stats.totalBytes))));
    // The chart class has no Q_OBJECT, so dynamic_cast is needed where the labels use
    // qobject_cast. A null chart is passed over.
    if (auto* chart = dynamic_cast<CCatalogChart*>(m_chart))
        chart->SetShare(m_stats.share);
}

// ---------------------------------------------------------------- status and buttons

void CDBFolderMaintenance::SetStatus(int message)
{
    auto* status = qobject_cast<QLabel*>(GetDlgItem(IDC_FM_STATUS));
    // The same message is not set twice while it shows. Before the dialog is visible the test
    // fails, so the first call goes through.
    if (status && status->isVisible() && m_status == message)
        return;
    m_status = message;
    if (status) {
        status->setText(Q(Str(static_cast<UINT>(message))));
        status->show();
    }
    // All commands are locked while a status shows. A fill leaves OK enabled, as it can be stopped
    // at any point; the three commands that change the catalogue lock OK too, so that the window
    // does not close in the middle of them.
    for (int id : {IDC_FM_OPTIMIZE, IDC_FM_DELETE_THUMBNAILS, IDC_FM_REMOVE, IDC_FM_REMOVE_MISSING, IDC_FM_REBIND})
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(false);
    if (message == kStatusDeletingThumbnails || message == kStatusRemoving || message == kStatusRemovingMissing)
        if (QWidget* ok = GetDlgItem(IDOK))
            ok->setEnabled(false);
}

void CDBFolderMaintenance::HideStatusWhenIdle()
{
    if (IsBusy())
        return;
    // Must be 0 before UpdateButtons is called, which otherwise returns at once. Optimise and OK
    // do not depend on the selection and are enabled here; the other four are left to
    // UpdateButtons.
    m_status = 0;
    if (QWidget* status = GetDlgItem(IDC_FM_STATUS))
        status->hide();
    for (int id : {IDC_FM_OPTIMIZE, static_cast<int>(IDOK)})
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(true);
    UpdateButtons();
}

void CDBFolderMaintenance::UpdateButtons()
{
    if (IsBusy() || m_status != 0)
        return;
    CFolderTreeItem* item = Selected();
    const int image = item ? item->Image() : -1;
    FolderItemData* data = item ? item->Data() : nullptr;
    const bool mounted = data && data->mounted;
    // Looking for missing folders makes sense only where the disk can be checked: on a mounted
    // local root or a folder of a mounted volume.
    const bool removeMissing = (image == kImageLocalRoot || IsFolderImage(image)) && mounted;
    // Rebinding is offered for a folder that cannot be reached, either because its volume is not
    // mounted or because it is gone from disk. A folder found on a mounted volume leaves the
    // button off. OnTreeContextMenu repeats this condition, and the two have to change together.
    const bool rebind = IsFolderImage(image) && data && data->available &&
                        (!data->mounted || image == kImageFolderMissing || image == kImageFolderMissingThumbnails);
    const auto enable = [this](int id, bool on) {
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(on);
    };
    enable(IDC_FM_REMOVE, item != nullptr);
    enable(IDC_FM_DELETE_THUMBNAILS, item != nullptr);
    enable(IDC_FM_REMOVE_MISSING, removeMissing);
    enable(IDC_FM_REBIND, rebind);
}

CFolderTreeItem* CDBFolderMaintenance::Selected() const
{
    return m_tree && m_tree->currentItem() ? ItemOf(m_tree->currentItem()) : nullptr;
}

void CDBFolderMaintenance::SelectItem(CFolderTreeItem* item)
{
    if (m_tree && item)
        m_tree->setCurrentItem(item);
    UpdateButtons();
}

bool CDBFolderMaintenance::Confirm(int command)
{
    UINT title = 0, text = 0;
    switch (command) {
    case kCmdDeleteThumbnails:
        title = IDS_FM_ASK_THUMBNAILS_TITLE;
        text = IDS_FM_ASK_THUMBNAILS_TEXT;
        break;
    case kCmdRemove:
        title = IDS_FM_ASK_REMOVE_TITLE;
        text = IDS_FM_ASK_REMOVE_TEXT;
        break;
    case kCmdRemoveMissing:
        title = IDS_FM_ASK_MISSING_TITLE;
        text = IDS_FM_ASK_MISSING_TEXT;
        break;
    // Commands without a question of their own count as confirmed.
    default: return true;
    }
    const std::u16string body = Str(text), caption = Str(title);
    return MessageBoxW(orquil::widgets::HandleFromWidget(this), body.c_str(), caption.c_str(),
                       MB_ICONQUESTION | MB_YESNO) == IDYES;
}

bool CDBFolderMaintenance::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_FM_DELETE_THUMBNAILS:
        if (Confirm(kCmdDeleteThumbnails))
            RunCommand(kCmdDeleteThumbnails);
        return true;
    case IDC_FM_REMOVE:
        if (Confirm(kCmdRemove))
            RunCommand(kCmdRemove);
        return true;
    case IDC_FM_REMOVE_MISSING:
        if (Confirm(kCmdRemoveMissing))
            RunCommand(kCmdRemoveMissing);
        return true;
    case IDC_FM_REBIND: RunCommand(kCmdRebind); return true;
    case IDC_FM_OPTIMIZE: {
        bool restart = false;
        bool finished = false;
        // A runner that has been set replaces the built-in optimiser and reports through its
        // return value and the restart flag. Only a finished run refills the tree, and the
        // catalogue is marked as changed only if a restart is needed as well.
        if (OptimizeSlot()) {
            finished = OptimizeSlot()(this, &restart);
        } else {
            CDBMaintenance maintenance(m_setup.catalogPath, m_setup.programKey);
            finished = maintenance.RunOptimize(orquil::widgets::HandleFromWidget(this));
            restart = CDBMaintenance::RestartNeeded();
        }
        if (finished) {
            RefillFolderTree();
            if (restart)
                m_catalogChanged = true;
        }
        return true;
    }
    case IDC_FM_HELP: {
        orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this), kFolderMaintenanceHelp);
        return true;
    }
    default: break;
    }
    return CDialog::OnCommand(id, code);
}

// Carries out a command on the selected item, for the buttons and the context menu alike. The
// question to the user has been asked before. Removal and thumbnail commands fall through to the
// refresh at the end; rebinding returns early because a refill brings its own statistics.
void CDBFolderMaintenance::RunCommand(int command)
{
    CFolderTreeItem* item = Selected();
    if (!item || IsBusy())
        return;
    switch (command) {
    case kCmdDeleteThumbnails:
        SetStatus(kStatusDeletingThumbnails);
        DeleteThumbnailsUnder(item);
        SelectItem(item);
        break;
    case kCmdRemove: {
        // Chosen before the removal, while the item still exists and its neighbours can be found.
        CFolderTreeItem* next = GetSelectionAfterRemoval();
        SetStatus(kStatusRemoving);
        // Compared beforehand because the pointer may refer to a deleted item afterwards. The
        // catalogue item is emptied but stays, so the selection stays on it.
        const bool keepsItself = item == m_rootItem;
        RemoveFromCatalog(item);
        SelectItem(keepsItself ? m_rootItem : next);
        break;
    }
    case kCmdRemoveMissing: {
        CFolderTreeItem* next = GetSelectionAfterRemoval();
        SetStatus(kStatusRemovingMissing);
        // Also worked out in advance: an item that is itself missing from disk will be deleted by
        // the call below, and then the selection has to move to its neighbour.
        const bool gone = IsFolderImage(item->Image()) &&
                          (item->Image() == kImageFolderMissing || item->Image() == kImageFolderMissingThumbnails) &&
                          item->Data() && item->Data()->folder;
        RemoveMissingUnder(item);
        SelectItem(gone ? next : item);
        m_catalogChanged = true;
        break;
    }
    case kCmdRebind: {
        FolderItemData* data = item->Data();
        if (!data || !data->folder)
            return;
        const INT_PTR result = RebindSlot() ? RebindSlot()(m_db.get(), *data->folder, m_entries.get(), this) : [&] {
            CDBFolderRebindDlg dialog(m_db.get(), *data->folder, m_entries.get(), this);
            return dialog.DoModal();
        }();
        // 1 means the folder was rebound; any other result leaves tree and catalogue flag as they
        // are.
        if (result == 1) {
            RefillFolderTree();
            m_catalogChanged = true;
        }
        return;
    }
    default: return;
    }
    if (m_tree)
        m_tree->setFocus();
    // Releases the lock that SetStatus put on the buttons. RefreshStatistics then hides the line
    // and enables what fits the new selection.
    m_status = 0;
    RefreshStatistics();
}

// Picks the item to select once the current one is gone: the previous sibling, else the next one,
// else the parent. Of A, B and C, removing C or A selects B; removing an only child selects its
// parent.
CFolderTreeItem* CDBFolderMaintenance::GetSelectionAfterRemoval() const
{
    CFolderTreeItem* item = Selected();
    if (!item || item == m_rootItem)
        return m_rootItem;
    QTreeWidgetItem* parent = item->parent();
    if (!parent)
        return m_rootItem;
    const int index = parent->indexOfChild(item);
    if (index > 0)
        return ItemOf(parent->child(index - 1));
    if (index + 1 < parent->childCount())
        return ItemOf(parent->child(index + 1));
    return ItemOf(parent);
}

// 0 means the item has no root record or the lookup failed. Both callers take it as nothing to
// delete.
std::int64_t CDBFolderMaintenance::TopFolderOf(const FolderItemData& data) const
{
    std::int64_t top = 0;
    if (data.root)
        Requests().GetFolderID(m_db.get(), data.root->FOLD_RT_ID, u"/", &top);
    return top;
}

void CDBFolderMaintenance::DeleteThumbnailsUnder(CFolderTreeItem* item)
{
    const int image = item->Image();
    FolderItemData* data = item->Data();
    // At these roots the whole database tree is cleared from its top folder. The walk over the
    // child items still follows, because it is what takes the thumbnail mark off their icons.
    // Groups, the catalogue and disc roots have no work of their own and only pass the command on.
    if ((image == kImageLocalRoot || image == kImageRemoteRoot || image == kImageVaultrineRoot) && data) {
        if (const std::int64_t top = TopFolderOf(*data))
            DeleteThumbnailsTree(m_db.get(), top);
    } else if ((image == kImageFolderThumbnails || image == kImageFolderMissingThumbnails) && data && data->folder) {
        DeleteThumbnailsTree(m_db.get(), data->folder->FOLDER_ID);
        item->SetImage(image == kImageFolderThumbnails ? kImageFolder : kImageFolderMissing);
    }
    for (int i = 0; i < item->childCount(); ++i)
        DeleteThumbnailsUnder(ItemOf(item->child(i)));
    m_thumbnailsDeleted = true;
}

// The record belongs to the tree item's data, so the item has to be deleted after this call and
// not before.
void CDBFolderMaintenance::RemoveFolderRecord(const CDBFolderRec& folder)
{
    DeleteFolderTree(m_db.get(), folder.FOLDER_ID);
    // An archive is catalogued both as a folder and as a picture of its parent.
    std::int64_t asset = 0;
    // A top folder has the parent id 0 and so no picture entry to look for. For the others the
    // entry is found by the folder's name within its parent.
    if (folder.PRNT_ID != 0 && Requests().GetAssetID(m_db.get(), folder.PRNT_ID, folder.NAME.c_str(), &asset) ==
                                   kDBRequestSuccess && asset != 0)
        Requests().DeleteAsset(m_db.get(), &asset, 1);
}

// Removes an item's content from the database and then the item from the tree. Groups and roots
// first empty their children through this same method. The catalogue item is emptied but kept,
// since m_rootItem points to it.
void CDBFolderMaintenance::RemoveFromCatalog(CFolderTreeItem* item)
{
    const int image = item->Image();
    m_catalogChanged = true;
    if (image == kImageCatalog || IsGroupImage(image) || IsRootImage(image)) {
        // Takes the first child each time, because removing it moves the next one to index 0.
        while (item->childCount() > 0) {
            const int before = item->childCount();
            RemoveFromCatalog(ItemOf(item->child(0)));
            if (item->childCount() == before) // a child that stays would loop for ever
                delete item->takeChild(0);
        }
        if (image == kImageCatalog)
            return;
        if (IsRootImage(image)) {
            FolderItemData* data = item->Data();
            if (data && data->root) {
                // The root's record takes its top folder with it; what lies in and below that
                // folder goes first.
                if (const std::int64_t top = TopFolderOf(*data)) {
                    // Folders without a tree item, such as archives left out by the fill, are
                    // still in the database at this point. They are listed from there and removed
                    // along with their subfolders.
                    CDBFolderRec* children = nullptr;
                    int count = 0;
                    if (Requests().GetChildList(m_db.get(), top, &children, &count) == kDBRequestSuccess) {
                        std::vector<std::int64_t> ids;
                        for (int i = 0; i < count; ++i)
                            ids.push_back(children[i].FOLDER_ID);
                        delete[] children;
                        for (std::int64_t id : ids)
                            DeleteFolderTree(m_db.get(), id);
                    }
                    CDBIDVector assets;
                    if (Requests().GetAssetIDList(m_db.get(), top, &assets) == kDBRequestSuccess &&
                        assets.GetCount() > 0)
                        Requests().DeleteAsset(m_db.get(), assets.Ids().data(), assets.GetCount());
                }
                Requests().DeleteFolderRoot(m_db.get(), data->root->FOLD_RT_ID);
            }
        }
        // Deleting a QTreeWidgetItem takes it out of its parent, which is how the loop one level
        // up sees its child count drop.
        delete item;
        return;
    }
    if (IsFolderImage(image)) {
        FolderItemData* data = item->Data();
        if (data && data->folder) {
            RemoveFolderRecord(*data->folder);
            delete item;
        }
    }
}

void CDBFolderMaintenance::RemoveMissingUnder(CFolderTreeItem* item)
{
    // From the last child to the first, since deleting one shifts only those behind it. Children
    // come before the item itself, whose deletion would take them along. A missing folder is
    // removed with its whole subtree in the database.
    for (int i = item->childCount() - 1; i >= 0; --i)
        RemoveMissingUnder(ItemOf(item->child(i)));
    const int image = item->Image();
    FolderItemData* data = item->Data();
    if ((image == kImageFolderMissing || image == kImageFolderMissingThumbnails) && data && data->folder) {
        RemoveFolderRecord(*data->folder);
        delete item;
    }
}

// ---------------------------------------------------------------- menu and closing

void CDBFolderMaintenance::OnTreeContextMenu(const QPoint& pos)
{
    if (IsBusy() || !m_tree)
        return;
    QTreeWidgetItem* hit = m_tree->itemAt(pos);
    if (!hit)
        return;
    // RunCommand works on the selection, so the item under the mouse has to become the selected
    // one first.
    SelectItem(ItemOf(hit));
    CFolderTreeItem* item = ItemOf(hit);
    // The loaded resource owns the submenu and must live until exec has returned.
    const std::unique_ptr<QMenu> resource = orquil::ui::LoadMenuResource(kFolderItemMenu, this);
    if (!resource)
        return;
    QMenu* menu = orquil::ui::GetSubMenu(resource.get(), 0);
    if (!menu)
        return;
    const int image = item->Image();
    FolderItemData* data = item->Data();
    const bool folderMounted = IsFolderImage(image) && data && data->mounted;
    const bool rebind = IsFolderImage(image) && data && data->available &&
                        (!data->mounted || image == kImageFolderMissing || image == kImageFolderMissingThumbnails);
    QList<QAction*> actions = menu->actions();
    // The loop runs over a copy of the action list, so removing from the menu does not disturb it.
    // Here the entry needs a folder on a mounted volume; the button also accepts a mounted local
    // root.
    for (QAction* action : actions)
        if (orquil::ui::GetActionCommand(action) == kCmdRemoveMissing && !folderMounted)
            menu->removeAction(action);
    // Where rebinding does not apply, the last two entries of the menu are taken off, so the menu
    // resource has to keep its rebind part at the end.
    if (!rebind) {
        actions = menu->actions();
        for (int i = 0; i < 2 && !actions.isEmpty(); ++i) {
            menu->removeAction(actions.back());
            actions.pop_back();
        }
    }
    QAction* chosen = menu->exec(m_tree->viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    const int command = orquil::ui::GetActionCommand(chosen);
    // Rebinding opens its own dialog and needs no question first.
    if (command == kCmdRebind || Confirm(command))
        RunCommand(command);
}

// OK, Cancel and the window's close button all lead here, and only the first request counts. The
// stop flag tells a running fill to give up. If nothing is busy the dialog ends at once, otherwise
// the timer ends it once the work is done.
void CDBFolderMaintenance::RequestClose()
{
    if (m_closeRequested)
        return;
    m_closeRequested = true;
    m_stopRequested = true;
    if (!IsBusy()) {
        EndDialog(IDOK);
        return;
    }
    if (m_closeTimer)
        m_closeTimer->start();
}

void CDBFolderMaintenance::OnOK()
{
    RequestClose();
}

void CDBFolderMaintenance::OnCancel()
{
    RequestClose();
}

void CDBFolderMaintenance::closeEvent(QCloseEvent* event)
{
    // Qt must not close the window by itself while the worker may still be running; EndDialog does
    // it when the time has come.
    event->ignore();
    RequestClose();
}

void CDBFolderMaintenance::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    // Kept up to date for the destructor, which writes the last size to the settings.
    m_width = width();
    m_height = height();
}

// ---------------------------------------------------------------- rebinding

CDBFolderRebindDlg::CDBFolderRebindDlg(CAssetDatabase* db, CDBFolderRec folder, IFolderMaintenanceEntries* entries,
                                       QWidget* parent)
    : CDialog(IDD_FOLDER_REBIND, parent), m_db(db), m_folder(std::move(folder)), m_entries(entries)
{
}

// Replaces the folder picker for every rebind dialog in the process; an empty function brings the
// built-in picker back.
void CDBFolderRebindDlg::SetFolderChooser(FolderChooser chooser)
{
    ChooserSlot() = std::move(chooser);
}

BOOL CDBFolderRebindDlg::OnInitDialog()
{
    LoadFolderDetails();
    return CDialog::OnInitDialog();
}

void CDBFolderRebindDlg::LoadFolderDetails()
{
    const auto set = [this](int id, const std::u16string& text) {
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
            label->setText(Q(text));
    };
    set(IDC_REBIND_NAME, m_folder.NAME);
    CDBFolderRootRec* roots = nullptr;
    int count = 0;
    // The folder's name is already set above, so it shows even if the database or the root list is
    // not available.
    if (!m_db || Requests().GetFolderRootList(m_db, &roots, &count) != kDBRequestSuccess)
        return;
    for (int i = 0; i < count; ++i) {
        // The volume name and the disc id are stored with the root, so the root is found through
        // the id in the folder record.
        if (roots[i].FOLD_RT_ID == m_folder.FOLD_RT_ID) {
            set(IDC_REBIND_VOLUME, roots[i].VOL_NAME);
            set(IDC_REBIND_SERIAL, roots[i].DISC_ID);
        }
    }
    delete[] roots;
    std::u16string path;
    // Adds the leading slash only if it is missing: "Pictures/2004" is shown as "/Pictures/2004".
    if (Requests().GetFolderPath(m_db, m_folder.FOLDER_ID, &path) == kDBRequestSuccess)
        set(IDC_REBIND_PATH, path.starts_with(u"/") ? path : u"/" + path);
}

bool CDBFolderRebindDlg::OnCommand(int id, int code)
{
    if (id == IDC_REBIND_CHOOSE) {
        // A cancelled picker leaves the dialog open; a chosen place ends it, rebound or not.
        const int result = OnChooseLocation();
        if (result == 1 || m_placeChosen)
            EndDialog(result);
        return true;
    }
    if (id == IDOK) {
        // 0 tells the maintenance window that nothing was rebound, so it does not refill its tree.
        EndDialog(0);
        return true;
    }
    return CDialog::OnCommand(id, code);
}

// Lets the user pick a place and rebinds the folder to it. Returns 1 only after the database
// accepted the change. 0 covers both a cancelled picker and a failure, and m_placeChosen tells
// OnCommand which of the two it was.
int CDBFolderRebindDlg::OnChooseLocation()
{
    const std::u16string title = Str(IDS_REBIND_CHOOSE_TITLE);
    const std::u16string start =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdU16String();
    std::u16string chosen;
    if (ChooserSlot()) {
        chosen = ChooserSlot()(this, title, start);
    } else {
        // The buffer is zero-filled and one longer than MAX_PATH, and at most MAX_PATH characters
        // are copied in, so the start path ends in a terminator even when it had to be cut.
        std::vector<char16_t> buffer(MAX_PATH + 1, u'\0');
        std::copy(start.begin(), start.begin() + std::min<std::size_t>(start.size(), MAX_PATH), buffer.begin());
        if (BrowseForFolder(this, reinterpret_cast<LPWSTR>(buffer.data()), CString(title.c_str()), TRUE))
            chosen = buffer.data();
    }
    m_placeChosen = !chosen.empty();
    if (chosen.empty())
        return 0;
    const std::u16string caption = Str(IDS_REBIND_CAPTION);
    const auto fail = [&] {
        const std::u16string text = Str(IDS_REBIND_FAILED);
        MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(), MB_ICONINFORMATION);
        return 0;
    };
    // The chosen place must lie in a folder that has a catalogue id. The id serves only as this
    // test; the request below is given the path.
    if (!m_entries || m_entries->FolderRootIdOf(chosen) == 0)
        return fail();
    if (Requests().RebindFolder(m_db, m_folder.FOLDER_ID, chosen.c_str()) != kDBRequestSuccess)
        return fail();
    const std::u16string done = Str(IDS_REBIND_DONE);
    MessageBoxW(orquil::widgets::HandleFromWidget(this), done.c_str(), caption.c_str(), MB_ICONINFORMATION);
    return 1;
}

} // namespace orquil::maintenance
