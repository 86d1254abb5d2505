/*
 * Shows the burn basket as a folder tree, a file list, a tool bar and a size gauge, and turns what
 * the user does there into calls on m_controller. The controller calls back through methods such
 * as TreeFolderInserted and ListShow, which change the views under m_filling so that the tree's
 * own signals do not start a second round. Tree items hold plain CBurnFolder pointers, while drags
 * and the clipboard carry unique IDs. InstallBurnBasket hands the bar a factory whose
 * BasketContent forwards the bar's requests to the pane. Notices from the frame enter through
 * Update and are queued to the pane's thread.
 */
#include "output/burn/BurnBasketPane.h"

#include "browser/CFileListControllerBase.h"

#include "browser/UpdateTypes.h"
#include "manage/CBrowser.h"
#include "filemodel/data/CThumbnailCache.h"
#include "manage/CFramePaneBar.h"
#include "ui/dialogs/CNoShowMessageBox.h"
#include "ui/dialogs/CSimpleSplitter.h"
#include "ui/ColorSchemes.h"
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "options/COptions.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "options/TreeOptions.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CExtensionTable.h"
#include "filemodel/EntryServices.h"
#include "output/burn/BurnDirEntries.h"
#include "browser/CFileListCtrl.h"
#include "shell/options/OptionsFieldPickers.h"
#include "shell/services/CGenericStatusDlg.h"
#include "shell/services/COrquilUsageTracker.h"
#include "metadata/CMetadataHandler.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"
#include "output/burn/BurnWizardDialog.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include "platform/dataxfer/ClipboardFormats.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDropEvent>
#include <QShowEvent>
#include <QStyle>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <sstream>

using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

namespace {

// A COLORREF keeps red in its lowest byte and blue in its third, the reverse of the usual RRGGBB
// reading. For example 0x001717E4 gives red 0xE4 = 228, green 0x17 = 23 and blue 23.
QColor SchemeColour(int entry)
{
    // Asked for on every lookup, so a caller such as a delegate in the middle of painting does not
    // depend on someone having prepared the tables before.
    EnsureSchemeTables();
    const COLORREF colour = GetSchemeColor(entry);
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

/// Selected and drop-highlighted folders in the scheme's colours; the rest as the style draws them.
class BurnTreeDelegate final : public QStyledItemDelegate {
public:
    BurnTreeDelegate(const CBurnBasketPane& pane, QTreeWidget* tree) : QStyledItemDelegate(tree), m_pane(pane), m_tree(tree) {}

    // A row that is neither selected nor the drop target goes to the base class untouched. For the
    // others the delegate fills the background itself and then has the style draw only icon and
    // text on top, with the selection taken out of the option.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* folder = static_cast<const CBurnFolder*>(index.data(Qt::UserRole).value<void*>());
        const bool drop = m_pane.IsDropHighlighted(folder);
        if (!(option.state & QStyle::State_Selected) && !drop) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const BurnTreeItemColours colours = BurnTreeSelectionColours(m_tree->hasFocus(), drop);
        painter->fillRect(option.rect, colours.background);
        // The work is done on a copy because the option arrives const. initStyleOption has to run
        // before the changes below, since it fills in text, icon and background from the model and
        // would overwrite them.
        QStyleOptionViewItem plain(option);
        initStyleOption(&plain, index);
        // With the selected state left in, the style would paint its own highlight over the fill
        // and take the highlighted text colour instead of the one set in the palette here. The
        // background brush is emptied for the same reason: a brush from the model would cover the
        // fill.
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        plain.palette.setColor(QPalette::Text, colours.text);
        plain.backgroundBrush = Qt::NoBrush;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
    }

private:
    const CBurnBasketPane& m_pane;
    QTreeWidget* m_tree;
};


const QColor kFirstBand(132, 238, 87);
const QColor kSecondBand(225, 225, 70);
const QColor kThirdBand(228, 23, 23);
// Width in pixels of the blend between two bands, half of it on each side of a threshold. The
// gradient in paintEvent uses the same width, so the two have to change together.
constexpr int kBlendWidth = 60;
constexpr UINT kTextSaveFailed = 97;
constexpr UINT kTextNoWriter = 121;
constexpr UINT kTextWriterGone = 127;
constexpr UINT kTextBurnButton = 1562;
const std::u16string kPaneBasketKey = std::u16string(kProgramRegistryKey) + u"\\BurnBasket";
constexpr char16_t kPaneMediaIndexValue[] = u"BurnBasketOutputMediaIndex";
constexpr char16_t kPaneRatioValue[] = u"PaneSizeRatio";
// The tree and the list: a 3-pixel bar, neither narrower than 30 pixels, in the framework's first pane id.
constexpr int kSplitBarWidth = 3;
constexpr int kMinimumPaneWidth = 30;
constexpr int kSplitterId = 59648;

// Stored shares that cannot split a pane (negative, or nothing at all) give the defaults.
std::array<std::int32_t, 2> SaneRatio(std::array<std::int32_t, 2> ratio)
{
    // The sum is taken in 64 bits because two large shares, such as 2147483647 and 1, would
    // overflow 32 bits. A single zero passes: {0, 5} is returned as it is, while {0, 0} and {-1,
    // 9} become {2, 8}.
    if (ratio[0] < 0 || ratio[1] < 0 || static_cast<std::int64_t>(ratio[0]) + ratio[1] <= 0)
        return {2, 8};
    return ratio;
}

// The frame's options win when there are any, and the registry is read only without them. Both
// ways end in SaneRatio, so callers get two shares that are not negative and have a sum above
// zero.
std::array<std::int32_t, 2> ReadPaneRatio(CBrowser* frame)
{
    if (COptions* options = frame ? frame->GetOptions() : nullptr) {
        auto group = options->GetBurnBasketOptions();
        auto locked = group.GetGuard().Lock();
        return SaneRatio({locked->PaneSizeRatio[0], locked->PaneSizeRatio[1]});
    }
    std::array<std::int32_t, 2> ratio{2, 8};
    std::int32_t stored[2] = {0, 0};
    DWORD size = sizeof stored;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kPaneBasketKey.c_str());
    // Only a value of exactly eight bytes is taken, two 32-bit shares. Anything shorter would
    // leave part of the array at its zeros, so a missing value or another length keeps 2 to 8.
    if (settings.ReadBinary(kPaneRatioValue, stored, &size) == ERROR_SUCCESS && size == sizeof stored)
        ratio = {stored[0], stored[1]};
    settings.Close();
    return SaneRatio(ratio);
}

void WritePaneRatio(CBrowser* frame, const std::array<std::int32_t, 2>& ratio)
{
    // The frame's option group saves itself later, so it has to carry the same shares.
    if (COptions* options = frame ? frame->GetOptions() : nullptr) {
        auto group = options->GetBurnBasketOptions();
        auto locked = group.GetGuard().Lock();
        locked->PaneSizeRatio[0] = ratio[0];
        locked->PaneSizeRatio[1] = ratio[1];
    }
    // The registry is written even when the options already took the shares. A pane without a
    // frame has no other store, and ReadPaneRatio looks for them here in that case.
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kPaneBasketKey.c_str());
    settings.WriteBinary(kPaneRatioValue, ratio.data(), sizeof(std::int32_t) * 2);
    settings.Close();
}

// Only the presence of the format is tested, which is cheap enough for every drag move. An empty
// payload still passes here and is turned away later by DropBasketItems and Paste.
bool CarriesBasketItems(const QMimeData* data)
{
    return data && data->hasFormat(RegisterClipboardFormat(u"OrquilBurnBasketDrop"));
}

// Gives 0 when nothing is stored. The number comes from an earlier session with perhaps other
// writers, so SetDrives checks it against the present list before using it.
std::int32_t ReadStoredMediaIndex()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kPaneBasketKey.c_str());
    const std::int32_t index = settings.ReadInt(kPaneMediaIndexValue, 0);
    settings.Close();
    return index;
}

QString Text(UINT id)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString Q(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string U(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// Below 1024 the bytes are shown as a whole number; above that the value is divided until it is
// under 1024 or the unit is GB. So 1536 reads "1.5 KB", and 2199023255552 stops at GB and reads
// "2048.0 GB" because there is no larger unit in the table.
QString SizeText(double bytes)
{
    if (bytes < 1024)
        return QString::number(static_cast<qint64>(bytes)) + QStringLiteral(" bytes");
    const char* units[] = {"KB", "MB", "GB"};
    double value = bytes / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

/// The folder a device is mounted at, from the mount table; empty when it is not mounted.
std::u16string MountPointOf(const std::string& device)
{
    // In each line the text " - " parts the mount's own fields from the type and the source. From
    // "36 35 11:0 / /media/disc ro - iso9660 /dev/sr0 ro" the tail gives the source /dev/sr0 and
    // the head's fifth field gives /media/disc. The number of fields before the dash can vary,
    // which is why the tail is found by searching and not by counting. The first line whose source
    // equals the device wins.
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type;
        std::string source;
        tail >> type >> source;
        if (source != device)
            continue;
        std::istringstream head(line.substr(0, dash));
        std::string id, parent, numbers, root, point;
        head >> id >> parent >> numbers >> root >> point;
        return Utf8ToUtf16(point);
    }
    return {};
}

/// The catalogue's copy of the disc's records, through the frame's catalogue gateway.
class CatalogBackup final : public IBurnCatalogExport {
public:
    explicit CatalogBackup(CCatalogAccess& access) : m_access(access) {}
    bool BackupInit() override { return m_access.BackupInit(); }
    bool BackupAddAssetRecord(std::int64_t assetId, const std::u16string& discPath) override
    {
        return m_access.BackupAddAssetRecord(assetId, discPath);
    }
    bool BackupCatalog(const std::u16string& folder) override { return m_access.BackupCatalog(folder, 0); }
    bool BackupUninit() override { return m_access.BackupUninit(); }

private:
    CCatalogAccess& m_access;
};

/// The stored thumbnails' sizes for the catalogue's share of the disc.
class CatalogThumbnails final : public IBurnCatalog {
public:
    explicit CatalogThumbnails(CCatalogAccess& access) : m_access(access) {}
    bool GetThumbnailSizes(std::vector<std::pair<std::int64_t, double>>& assets) override
    {
        return m_access.GetThumbnailSizes(assets);
    }

private:
    CCatalogAccess& m_access;
};

// Adapter between the bar and the pane, holding no state of its own. The pane is a child widget of
// the bar's body and is deleted by Qt, not here, so the adapter must not be called after the body
// has gone.
class BasketContent final : public IBurnBasketContent {
public:
    explicit BasketContent(CBurnBasketPane* pane) : m_pane(pane) {}
    bool Contains(const DirEntryRefCountPtr& entry) const override
    {
        return m_pane->Controller().ContainsDiskFile(entry);
    }
    void Put(const CDirRefTable& entries) override
    {
        m_pane->Controller().AddEntries(m_pane->Controller().GetCurrentFolder(), entries);
    }
    bool CanRemove() const override { return m_pane->HasSelection(); }
    void RemoveSelected() override { m_pane->RemoveSelected(); }
    void Remove(const DirEntryRefCountPtr& entry) override { m_pane->Controller().RemoveDiskFile(entry); }
    bool AskSaveOnClose() override { return m_pane->Controller().AskSaveOnClose(); }
    bool WriteDisc() override
    {
        // The controller says itself why a basket cannot be written.
        m_pane->Controller().Burn();
        // True is returned whatever came of the call, so it must not be read as proof that a disc
        // was written.
        return true;
    }
    void SelectTagged() override { m_pane->SelectTagged(); }
    bool CanGoUp() const override
    {
        const CBurnFolder* current = m_pane->Controller().GetCurrentFolder();
        return current && current->GetParentFolder();
    }
    void GoUp() override { m_pane->Controller().GoUp(); }
    void OnDrivesChanged() override { m_pane->RefreshDrives(); }
    bool OnFrameNotice(Observable* observable, void* hint) override { return m_pane->Update(observable, hint); }

private:
    CBurnBasketPane* m_pane;
};

} // namespace

// The bands come back in painting order, solid ones before the blend that lies over them. With a
// width of 200, 90 used and a capacity of 100, the thresholds are 160 and 190 and the bar ends at
// 180. That gives the first colour from 0 to 160, the second from 160 to 180, and a blend from 130
// to 180. Without a capacity, a width or any use the result is empty and the gauge stays blank.
std::vector<GaugeBand> GaugeBands(int width, double used, double capacity)
{
    std::vector<GaugeBand> bands;
    if (capacity <= 0 || width <= 0 || used <= 0)
        return bands;
    const int first = static_cast<int>(width * 0.8);
    const int second = static_cast<int>(width * 0.95);
    // An overfull basket is held at the full width: 150 used of 100 fills the gauge to its end,
    // with the third band showing, instead of drawing past the frame. How much is too much can
    // then be seen only in the two texts.
    const int bar = static_cast<int>(std::min<double>(width, width * used / capacity));
    // Each blend is painted over the solid bands on both sides of its threshold.
    bands.push_back({0, std::min(bar, first), kFirstBand, false, {}});
    if (bar > first) {
        bands.push_back({first, std::min(bar, second), kSecondBand, false, {}});
        bands.push_back(
            {first - kBlendWidth / 2, std::min(bar, first + kBlendWidth / 2), kSecondBand, true, kFirstBand});
    }
    if (bar > second) {
        bands.push_back({second, bar, kThirdBand, false, {}});
        bands.push_back(
            {second - kBlendWidth / 2, std::min(bar, second + kBlendWidth / 2), kThirdBand, true, kSecondBand});
    }
    return bands;
}

CBurnSizeCtrl::CBurnSizeCtrl(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(20);
}

void CBurnSizeCtrl::SetCapacity(double bytes)
{
    m_capacity = bytes;
    update();
}

void CBurnSizeCtrl::SetUsed(double bytes)
{
    m_used = bytes;
    update();
}

void CBurnSizeCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect outer = rect();
    painter.fillRect(outer, palette().base());
    painter.setPen(palette().windowText().color());
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle's size, so
    // the rectangle is made smaller by one to keep them inside the widget. The bands then start
    // one pixel further in and leave the frame uncovered.
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    for (const GaugeBand& band : GaugeBands(inner.width(), m_used, m_capacity)) {
        const QRect area(inner.left() + band.from, inner.top(), band.to - band.from, inner.height());
        if (band.blend) {
            // The gradient spans the full blend width even when the bar ends inside the blend. A
            // band from 130 to 180 therefore shows only 50 of the 60 pixels and stops short of its
            // final colour, so the colours do not shift while the basket fills.
            QLinearGradient gradient(area.topLeft(), QPoint(area.left() + kBlendWidth, area.top()));
            gradient.setColorAt(0, band.start);
            gradient.setColorAt(1, band.colour);
            painter.fillRect(area, gradient);
        } else {
            painter.fillRect(area, band.colour);
        }
    }
    painter.setPen(palette().text().color());
    const QString used = Text(100) + SizeText(m_used);
    const QString capacity = Text(99) + SizeText(m_capacity);
    const int capacityWidth = fontMetrics().horizontalAdvance(capacity) + 10;
    // Both texts are shown or neither. On a gauge too narrow for them side by side, only the bands
    // remain, because overlapping texts could not be read.
    if (capacityWidth + fontMetrics().horizontalAdvance(used) < width()) {
        painter.drawText(QRect(0, 0, width() - capacityWidth, height()), Qt::AlignCenter, used);
        painter.drawText(QRect(width() - capacityWidth, 0, capacityWidth, height()), Qt::AlignCenter, capacity);
    }
}

CBurnProgressDialog::CBurnProgressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("burnProgress"));
    setWindowTitle(Text(163));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(Text(163), this);
    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("progressPath"));
    m_path->setMinimumWidth(360);
    // A folder or file name may contain characters that look like markup, such as "<b>". Plain
    // text makes the label show them as they are.
    m_path->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    layout->addWidget(m_path);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
}

void CBurnProgressDialog::SetPath(const std::u16string& path)
{
    // Long paths keep their end, where the file's name is.
    const QString text = Q(path);
    // The label may not have been laid out yet when the first path arrives, so at least its
    // minimum of 360 pixels is assumed. Otherwise a path could be shortened far more than the
    // window requires.
    m_path->setText(m_path->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(m_path->width(), 360)));
    // The tooltip keeps the full path, as the label's text may have been shortened. Path() reads
    // it back from here, so the two must stay together.
    m_path->setToolTip(text);
}

QString CBurnProgressDialog::Path() const
{
    return m_path->toolTip();
}

CBurnBasketOptionsDlg::CBurnBasketOptionsDlg(CBurnController& controller, QWidget* parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("burnBasketOptions"));
    setWindowTitle(Text(10533));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(Text(kIdText), this);
    text->setObjectName(QStringLiteral("optionsText"));
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    layout->addWidget(text);
    m_include = new QCheckBox(Text(kIdIncludeCatalog), this);
    m_include->setObjectName(QStringLiteral("includeCatalog"));
    layout->addWidget(m_include);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    // The clicked signal comes from the user only; setChecked in the constructor or after a
    // refusal in accept() does not raise it. A toggled signal would mark the dialog as changed
    // just by filling it.
    connect(m_include, &QCheckBox::clicked, this, [this] { m_changed = true; });
    if (CBurnModel* model = m_controller.GetModel()) {
        // m_initialised is set only when there is a model to read. Without one, accept() skips the
        // model altogether and just closes the dialog.
        m_include->setChecked(model->GetIncludeCatalog() != 0);
        m_initialised = true;
    }
}

// The new choice is put into the model first and then applied by the controller, which is given
// the previous value because the model no longer holds it. If the controller refuses, both model
// and check box go back and the dialog stays open, so that the user sees that nothing changed.
void CBurnBasketOptionsDlg::accept()
{
    if (m_initialised) {
        CBurnModel* model = m_controller.GetModel();
        const std::int32_t previous = model->GetIncludeCatalog();
        model->SetIncludeCatalog(m_include->isChecked() ? 1 : 0);
        if (!m_controller.ApplyIncludeCatalog(previous != 0)) {
            model->SetIncludeCatalog(previous);
            m_include->setChecked(previous != 0);
            return;
        }
    }
    QDialog::accept();
}

// The order matters. BuildWidgets needs m_ratio for the splitter, and the controller receives the
// pane itself as its view, so the widgets its callbacks touch must exist before Initialize. The
// output kind starts as 0, and SetDrives replaces it once the writers have been listed.
CBurnBasketPane::CBurnBasketPane(CBrowser* frame, IEntryDataManager* data, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_data(data)
{
    setObjectName(QStringLiteral("burnBasketPane"));
    m_ratio = ReadPaneRatio(m_frame);
    m_hideExtensions = !CExtensionTable::DesktopShowsExtensions();
    BuildWidgets();
    m_controller.Initialize(this, this);
    m_controller.ShowFolder(m_controller.GetRoot());
    m_controller.SetOutputMedia(0);
    setAcceptDrops(true);
}

// Everything that could still call into the pane is stopped before anything is taken down: the
// focus connection, the state timer, then a save that may still be reading the basket. The combo
// box and the splitter are read afterwards, while they still exist, since Qt deletes the child
// widgets only after this body has run.
CBurnBasketPane::~CBurnBasketPane()
{
    // The pane's windows go before QObject would drop the connection.
    disconnect(m_focusWatch);
    m_stateTimer->stop();
    m_controller.WaitForSaves();
    EndLongOperation();
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kPaneBasketKey.c_str());
        // With nothing chosen the combo box answers -1, which is stored as 0, so the next session
        // starts with the first writer.
        settings.WriteInt(kPaneMediaIndexValue, std::max(m_media->currentIndex(), 0));
        settings.Close();
    }
    WritePaneRatio(m_frame, PaneProportions());
}

// Called again and again from inside a long loop. The first call makes the window and later ones
// reuse it until EndLongOperation. A call without refreshPath leaves the path as it is and only
// lets the window work.
void CBurnBasketPane::ShowLongOperation(const std::u16string& path, bool refreshPath)
{
    if (!m_progress) {
        m_progress = new CBurnProgressDialog(this);
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->show();
    }
    if (refreshPath) {
        m_progress->SetPath(path);
        m_progress->raise();
    }
    if (m_progressObserver)
        m_progressObserver(*m_progress);
    // The caller holds the thread, so without this the window would not repaint and a click on
    // Cancel would not arrive for LongOperationCancelled to see. Events are handled in the middle
    // of the caller's work, and the window is application-modal to keep the user's input away from
    // the basket meanwhile.
    QCoreApplication::processEvents();
}

bool CBurnBasketPane::LongOperationCancelled()
{
    return m_progress && m_progress->CancelRequested();
}

// Can be called with no window open, as the destructor does, because deleting a null pointer does
// nothing. The pointer is cleared so that the next operation makes a fresh window and does not
// inherit an earlier cancel.
void CBurnBasketPane::EndLongOperation()
{
    delete m_progress;
    m_progress = nullptr;
}

std::array<std::int32_t, 2> CBurnBasketPane::PaneProportions() const
{
    // Until the panes have had their real width the splitter's shares say nothing of the user's.
    if (!m_splitApplied || !m_splitter->isVisible())
        return m_ratio;
    std::array<std::int32_t, 2> shares{};
    m_splitter->GetProportions(shares.data());
    // A pane squeezed to nothing is not a split worth storing, so the shares last read stay in
    // force.
    if (shares[0] <= 0 || shares[1] <= 0)
        return m_ratio;
    return shares;
}

void CBurnBasketPane::BuildWidgets()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("burnBasketToolBar"));
    // Makes a tool bar command and enters it in m_commands under its ID, where
    // RefreshCommandStates finds it. The states are refreshed straight after the command, so that
    // Burn or Save changes at once and does not wait for the next tick of the timer.
    auto add = [&](UINT id, const char* name, std::function<void()> run) {
        QAction* action = bar->addAction(Text(id));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
            run();
            RefreshCommandStates();
        });
        m_commands[id] = action;
    };
    add(10401, "addSelection", [this] { AddSelection(); });
    add(10532, "newFolder", [this] { m_controller.NewFolder(m_controller.GetCurrentFolder()); });
    add(10392, "remove", [this] { RemoveSelected(); });
    add(10534, "rename", [this] { RenameCommand(); });
    add(10402, "clear", [this] {
        m_controller.ClearBasket();
        m_list->setFocus();
    });
    bar->addSeparator();
    add(10535, "load", [this] {
        m_controller.LoadBasket();
        m_list->setFocus();
    });
    add(10536, "save", [this] {
        m_controller.SaveBasket();
        m_list->setFocus();
    });
    bar->addSeparator();
    m_media = new QComboBox(bar);
    m_media->setObjectName(QStringLiteral("outputMedia"));
    m_media->setMinimumContentsLength(22);
    m_media->setPlaceholderText(Text(kTextNoWriter));
    bar->addWidget(m_media);
    // The activated signal reports only what the user picks. SetDrives changes the index in code,
    // which does not raise it, and therefore calls OnMediaChosen itself.
    connect(m_media, qOverload<int>(&QComboBox::activated), this, [this](int index) { OnMediaChosen(index); });
    add(525, "burn", [this] { m_controller.Burn(); });
    add(10399, "options", [this] { ShowOptions(); });
    // The shortcut works only while the focus is in the pane or one of its children, so copying
    // elsewhere in the program is not caught. An action takes part in shortcuts only once it has
    // been added to a widget, hence addAction.
    auto shortcut = [this](QKeySequence keys, const char* name, std::function<void()> run) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        addAction(action);
    };
    // In the pane's effect numbers 2 stands for a cut, 3 for a copy and 1 for the move of a drag.
    // The number travels with the data and is read back by Paste and OnCutTimer.
    shortcut(QKeySequence::Cut, "cut", [this] { CopySelection(2); });
    shortcut(QKeySequence::Copy, "copy", [this] { CopySelection(3); });
    shortcut(QKeySequence::Paste, "paste", [this] { Paste(); });
    layout->addWidget(bar);

    m_splitter = new CSimpleSplitter(2, CSimpleSplitter::kSideBySide, kMinimumPaneWidth, kSplitBarWidth);
    CSimpleSplitter* splitter = m_splitter;
    splitter->Create(this, kSplitterId);
    splitter->setObjectName(QStringLiteral("basketSplitter"));
    m_tree = new QTreeWidget;
    m_treeWrapper = new CBurnViewWrapper(m_tree, splitter);
    m_tree->setObjectName(QStringLiteral("basketFolders"));
    m_tree->setItemDelegate(new BurnTreeDelegate(*this, m_tree));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    CBurnFileListCtrl::Hooks hooks;
    hooks.beginDrag = [this] { StartListDrag(); };
    hooks.contextMenu = [this](POINT at) { ListMenu()->popup(m_list->GetViewport()->mapToGlobal(QPoint(at.x, at.y))); };
    hooks.columnClick = [this](int column) { SortBy(column); };
    m_fileList = std::make_unique<CBurnFileListCtrl>(m_controller, m_frame, std::move(hooks));
    auto* listHost = new QWidget;
    m_fileList->Create(listHost);
    m_list = m_fileList->GetList();
    {
        auto* hostLayout = new QVBoxLayout(listHost);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hostLayout->addWidget(m_list);
    }
    if (QHeaderView* header = m_list->GetHeader()) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this,
                [this, header](const QPoint& at) { HeaderMenu()->popup(header->mapToGlobal(at)); });
    }
    // The list has more than one scroll area, and each gets its own bars from the wrapper, which
    // asks GetActiveView for the one in use. Only direct children are taken: a header view is
    // itself a QAbstractScrollArea, and a deeper search would also pick up one nested inside a
    // view.
    std::vector<QAbstractScrollArea*> parts;
    for (QAbstractScrollArea* part : m_list->findChildren<QAbstractScrollArea*>(Qt::FindDirectChildrenOnly))
        parts.push_back(part);
    m_listWrapper = new CBurnViewWrapper(listHost, parts, [this]() -> QAbstractScrollArea* { return m_list->GetActiveView(); },
                                         splitter);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = m_tree->itemAt(at);
        QMenu* menu = TreeMenu(item ? static_cast<CBurnFolder*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr);
        // An empty menu is not shown, so it is not closed either and its delete-on-close attribute
        // would not take effect. It has to be deleted here.
        if (menu->isEmpty())
            delete menu;
        else
            menu->popup(m_tree->viewport()->mapToGlobal(at));
    });
    // Mouse events of an item view arrive at its viewport and key events at the view itself, so
    // eventFilter has to watch both: the first for drags, the second for Enter.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    splitter->SetPane(0, m_treeWrapper);
    splitter->SetPane(1, m_listWrapper);
    splitter->SetProportions(m_ratio.data());
    layout->addWidget(splitter, 1);
    m_cutTimer = new QTimer(this);
    m_cutTimer->setObjectName(QStringLiteral("cutTimer"));
    // Looks at the clipboard once a second for as long as a folder is greyed as cut, to notice
    // when something else has replaced the cut.
    m_cutTimer->setInterval(1000);
    connect(m_cutTimer, &QTimer::timeout, this, [this] { OnCutTimer(); });
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setObjectName(QStringLiteral("hoverTimer"));
    m_hoverTimer->setInterval(1000);
    // Fires once for each folder the drag rests on: DragHover starts it when the pointer reaches
    // another folder, and OnHoverTimer opens that folder a second later.
    m_hoverTimer->setSingleShot(true);
    connect(m_hoverTimer, &QTimer::timeout, this, [this] { OnHoverTimer(); });
    ApplySchemeColours();
    // The bottom strip: the gauge and the Burn button.
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(4, 0, 2, 2);
    m_gauge = new CBurnSizeCtrl(this);
    m_gauge->setObjectName(QStringLiteral("sizeGauge"));
    strip->addWidget(m_gauge, 1);
    m_burnButton = new QPushButton(Text(kTextBurnButton), this);
    m_burnButton->setObjectName(QStringLiteral("burnButton"));
    m_burnButton->setFixedSize(70, 22);
    m_burnButton->setEnabled(false);
    connect(m_burnButton, &QPushButton::clicked, this, [this] {
        m_controller.Burn();
        RefreshCommandStates();
    });
    strip->addWidget(m_burnButton);
    layout->addLayout(strip);
    // The commands' states follow the basket, the focus and the browser's selection, as an idle
    // update would.
    m_stateTimer = new QTimer(this);
    m_stateTimer->setInterval(250);
    connect(m_stateTimer, &QTimer::timeout, this, [this] { RefreshCommandStates(); });
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { RefreshCommandStates(); });

    // m_filling is set while the code itself moves the current item, as in TreeSelect. Without
    // that test the controller's own selection would come back to it as a request to show the
    // folder.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_filling || !item)
            return;
        auto* folder = static_cast<CBurnFolder*>(item->data(0, Qt::UserRole).value<void*>());
        if (folder && folder != m_controller.GetCurrentFolder())
            m_controller.ShowFolder(folder);
    });
    // This signal comes for any change of an item, not only for an edited name. Greying a cut
    // folder raises it too; the comparison of the text with the folder's name lets such changes
    // pass without effect.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_filling)
            return;
        auto* folder = static_cast<CBurnFolder*>(item->data(0, Qt::UserRole).value<void*>());
        const std::u16string typed = U(item->text(0));
        const auto refused = [this, &typed] {
            if (typed.empty())
                return true;
            if (typed.find_first_of(u"\\/:*?\"<>|") == std::u16string::npos)
                return false;
            MessageBoxW(GetMainWindow(), reinterpret_cast<LPCWSTR>(orquil::lang::LoadString(1119).c_str()),
                        reinterpret_cast<LPCWSTR>(orquil::lang::LoadString(1109).c_str()), MB_OK | MB_ICONERROR);
            return true;
        };
        // The tests run from cheap to costly and stop at the first that decides. An unchanged name
        // ends here, an empty one is refused without a message, "a:b" is refused with one, and
        // only a name that passes is put to the controller, which may still refuse it.
        if (folder && typed != folder->GetName() && (refused() || !m_controller.RenameFolder(folder, typed))) {
            m_filling = true;
            item->setText(0, Q(folder->GetName()));
            m_filling = false;
            // A refused name puts the edit box back on the folder.
            QTimer::singleShot(0, m_tree, [this, folder] {
                if (QTreeWidgetItem* again = ItemOf(folder))
                    m_tree->editItem(again, 0);
            });
        }
    });
}

// Walks the whole tree and compares addresses without following the pointer. A folder that is no
// longer shown simply gives null, which callers treat as nothing to do.
QTreeWidgetItem* CBurnBasketPane::ItemOf(CBurnFolder* folder) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<void*>() == folder)
            return *it;
    return nullptr;
}

// The remembered folders belong to the basket being replaced, so both pointers and their timers
// are dropped before the tree is emptied. Clearing the tree can move the current item, hence
// m_filling around it. The root is editable like any folder, which lets the disc's name be changed
// in place.
void CBurnBasketPane::TreeReset(CBurnFolder* root)
{
    m_cut = nullptr;
    m_hovered = nullptr;
    m_cutTimer->stop();
    m_hoverTimer->stop();
    m_filling = true;
    m_tree->clear();
    auto* item = new QTreeWidgetItem(m_tree, {Q(root->GetName())});
    item->setIcon(0, style()->standardIcon(QStyle::SP_DriveCDIcon)); // the disc itself
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(root)));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_filling = false;
}

void CBurnBasketPane::TreeFolderInserted(CBurnFolder* parent, CBurnFolder* folder)
{
    QTreeWidgetItem* parentItem = ItemOf(parent);
    if (!parentItem)
        return;
    m_filling = true;
    // Among its siblings by name, the case of the letters aside.
    int at = 0;
    // Stops at the first sibling with a greater name, so a name equal to an existing one goes
    // behind it. Among "Audio", "Music" and "video", a new "Photos" passes the first two and is
    // inserted at 2.
    while (at < parentItem->childCount() &&
           orquil::text::CompareNoCase(U(parentItem->child(at)->text(0)), folder->GetName()) <= 0)
        ++at;
    auto* item = new QTreeWidgetItem(QStringList{Q(folder->GetName())});
    parentItem->insertChild(at, item);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(folder)));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    parentItem->setExpanded(true);
    m_filling = false;
}

// Cut and hover pointers to the folder are dropped before its item goes, so that no timer works
// with them afterwards. Deleting the item takes its child items along and may make another one
// current; m_filling keeps that from being taken as the user's choice.
void CBurnBasketPane::TreeFolderDeleted(CBurnFolder* folder)
{
    if (folder == m_cut) {
        m_cut = nullptr;
        m_cutTimer->stop();
    }
    if (folder == m_hovered)
        DragHover(nullptr);
    m_filling = true;
    delete ItemOf(folder);
    m_filling = false;
}

void CBurnBasketPane::TreeFolderRenamed(CBurnFolder* folder)
{
    if (QTreeWidgetItem* item = ItemOf(folder)) {
        m_filling = true;
        item->setText(0, Q(folder->GetName()));
        m_filling = false;
    }
}

void CBurnBasketPane::TreeSelect(CBurnFolder* folder)
{
    if (QTreeWidgetItem* item = ItemOf(folder)) {
        m_filling = true;
        m_tree->setCurrentItem(item);
        m_filling = false;
    }
}

void CBurnBasketPane::ListShow(CBurnFolder* shown, const CDirRefTable& entries)
{
    // The remembered insertion row belonged to the rows now being replaced. With -1 the next drag
    // over the list sets its mark anew instead of finding the old number unchanged and skipping
    // it.
    m_insertRow = -1;
    m_fileList->ShowFolder(shown, entries);
}

int CBurnBasketPane::ListFocusedRow()
{
    return m_list->GetFocusedItem();
}

// A row past the end becomes the last one, which keeps a focus after removals: with row 9 wanted
// and 9 rows left, row 8 is taken. A negative row, as FindRow gives for an entry not listed, and
// an empty list leave everything as it is.
void CBurnBasketPane::ListFocusRow(int row)
{
    const int count = m_list->GetItemCount();
    if (row < 0 || count == 0)
        return;
    m_list->DeselectAll();
    m_list->SetCurrentItem(std::min(row, count - 1), TRUE);
}

void CBurnBasketPane::ListFocusEntry(const DirEntryRefCountPtr& entry)
{
    ListFocusRow(m_fileList->FindRow(entry));
}

void CBurnBasketPane::ListSelect(const std::vector<std::int32_t>& uniqueIds)
{
    m_fileList->SelectRows(uniqueIds);
}

CDirRefTable CBurnBasketPane::ListedEntries() const
{
    CDirRefTable rows;
    m_fileList->CopyEntries(rows);
    return rows;
}

void CBurnBasketPane::SelectTagged()
{
    // A row is the basket's entry of a file; the tag is the disk file's own.
    std::vector<std::int32_t> tagged;
    const CBurnFolder* folder = m_controller.GetCurrentFolder();
    const CDirRefTable rows = ListedEntries();
    for (int i = 0; i < rows.GetCount(); ++i) {
        // A row for which the folder finds no file is passed over, so only files can be picked
        // here. The selection is made by unique ID at the end, not by row number.
        const CBurnFile* file = folder ? folder->FindFileByEntry(rows.GetAt(i)) : nullptr;
        if (file && CFileListControllerBase::EntryMatchesRule(CFileListControllerBase::SelectionRule::Tagged, 0,
                                                              file->GetDiskEntry(), {}))
            tagged.push_back(rows.GetAt(i)->GetUniqueID());
    }
    m_fileList->SelectRows(tagged);
}

void CBurnBasketPane::BeginLabelEdit(const DirEntryRefCountPtr& entry, bool inTree)
{
    if (inTree) {
        if (CBurnFolder* folder = m_controller.FindFolderByEntry(m_controller.GetRoot(), entry))
            if (QTreeWidgetItem* item = ItemOf(folder)) {
                // A new folder under a closed one is edited where it can be seen.
                if (item->parent())
                    item->parent()->setExpanded(true);
                m_tree->scrollToItem(item);
                m_tree->editItem(item, 0);
            }
        return;
    }
    const int row = m_fileList->FindRow(entry);
    if (row < 0)
        return;
    m_list->setFocus();
    m_list->SetCurrentItem(row, TRUE);
    m_list->BeginLabelEdit(row);
}

bool CBurnBasketPane::TreeHasFocus()
{
    return m_tree->hasFocus();
}

// May be called from the thread that saves: the work is queued, runs later on the pane's thread,
// and the caller does not wait. Messages keep their order, which the pair of start and end relies
// on.
void CBurnBasketPane::PostToBar(UINT message, WPARAM wParam)
{
    QMetaObject::invokeMethod(
        this,
        [this, message, wParam] {
            m_posted.emplace_back(message, wParam);
            // This call does not return until the save is over, because RunSaveStatus runs a modal
            // loop. The message for the end is delivered inside that loop, where it finds
            // m_saveStatus set and closes the window.
            if (message == kBurnSaveStarted)
                RunSaveStatus();
            if (message == kBurnSaveEnded) {
                // A zero means the save failed. The user is told first, and the status window
                // closes only after the message has been answered, so the program stays blocked
                // until then.
                if (wParam == 0) {
                    const std::u16string text = orquil::lang::LoadString(kTextSaveFailed);
                    const std::u16string caption = orquil::lang::LoadString(647);
                    MessageBoxW(GetMainWindow(), reinterpret_cast<LPCWSTR>(text.c_str()),
                                reinterpret_cast<LPCWSTR>(caption.c_str()), MB_OK | MB_ICONERROR);
                }
                if (m_saveStatus)
                    m_saveStatus->EndDialog(IDOK);
            }
        },
        Qt::QueuedConnection);
}

namespace {

/// The save's status window stays until the save ends: the worker reads the basket meanwhile,
/// so neither Escape nor the close button may hand the program back early.
class CBurnSaveStatusDlg final : public orquil::options::CGenericStatusDlg {
public:
    using CGenericStatusDlg::CGenericStatusDlg;

protected:
    void OnCancel() override {}
};

} // namespace

// m_saveStatus points to a window on this function's stack and is valid only while DoModal runs,
// so it is cleared directly afterwards. A second start during a save finds it set and opens no
// second window.
void CBurnBasketPane::RunSaveStatus()
{
    if (m_saveStatus)
        return;
    // Modal for the whole program: an add from the browser's menus would change the basket
    // under the worker too.
    CBurnSaveStatusDlg status(window());
    status.setWindowModality(Qt::ApplicationModal);
    m_saveStatus = &status;
    status.DoModal();
    m_saveStatus = nullptr;
}

HWND CBurnBasketPane::GetMainWindow()
{
    return m_frame ? m_frame->GetSafeHwnd() : nullptr;
}

bool CBurnBasketPane::BrowseForBasketFile(bool open, std::u16string& path)
{
    if (m_chooser)
        return m_chooser(open, path);
    const QString filter = QStringLiteral("XML file (*.xml);;All files (*.*)");
    const QString chosen = open ? QFileDialog::getOpenFileName(this, QString(), QString(), filter)
                                : QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    if (chosen.isEmpty())
        return false;
    path = U(chosen);
    // Only a save gets the ending added: "plan" becomes "plan.xml", while a name already ending in
    // .xml or .XML is kept. For opening, the name is used exactly as chosen.
    if (!open && !path.ends_with(u".xml") && !path.ends_with(u".XML"))
        path += u".xml";
    return true;
}

// True means that the user asked to see the written disc and that it is mounted, with its folder
// in discFolder. False says nothing about the burning itself; it also covers a disc that was
// written but not to be opened.
bool CBurnBasketPane::RunBurnWizard(CBurnController& controller, std::u16string& discFolder)
{
    EnsureUsageTracker();
    CBurnWizardDialog wizard(controller, window());
    const int index = m_media->currentIndex();
    // The index is -1 with no writer listed, so it is checked before m_items is used; the wizard
    // then opens without a preselection.
    if (index >= 0 && index < static_cast<int>(m_items.size()))
        wizard.Preselect(m_items[static_cast<std::size_t>(index)].device, m_items[static_cast<std::size_t>(index)].kind);
    wizard.exec();
    if (!wizard.OpenWrittenDisc())
        return false;
    discFolder = MountPointOf(wizard.WrittenDevice());
    return !discFolder.empty();
}

void CBurnBasketPane::GoToDiscFolder(const std::u16string& folder)
{
    if (!m_frame || !m_data)
        return;
    CDirRefTable folders;
    folders.Add(m_data->GetDirEntryFromPathString(folder, {}));
    if (folders.GetCount())
        m_frame->BrowseFolders(folders, 0, 0);
}

// The caller gets a menu that deletes itself when it closes, but over empty space in a basket
// without folders it comes back empty and has to be deleted by the caller. Without a folder under
// the pointer the only command offered is the removal of all folders, and the root gets no command
// for removing itself.
QMenu* CBurnBasketPane::TreeMenu(CBurnFolder* folder)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool anyFolder = m_controller.GetRoot() && m_controller.GetRoot()->GetFirstSubfolder();
    // Removing every folder is offered over the root and over empty space only: over a folder it
    // would read as removing that folder's subfolders.
    const auto addRemoveAll = [this, menu] {
        menu->addAction(Text(11172), this, [this] { m_controller.RemoveAllSubfolders(); });
    };
    if (!folder) {
        if (anyFolder)
            addRemoveAll();
        return menu;
    }
    const bool root = !folder->GetParentFolder();
    menu->addAction(Text(3881), this, [this, folder] {
        if (QTreeWidgetItem* item = ItemOf(folder))
            item->setExpanded(true);
        m_controller.NewFolder(folder);
    });
    if (!root)
        menu->addAction(Text(3882), this, [this, folder] { m_controller.RemoveFolderCommand(folder); });
    menu->addAction(Text(3883), this, [this, folder] {
        if (QTreeWidgetItem* item = ItemOf(folder))
            m_tree->editItem(item, 0);
    });
    if (root && anyFolder) {
        menu->addSeparator();
        addRemoveAll();
    }
    return menu;
}

namespace {

// One set of pickers for the whole program, made on first use. An empty function in it means that
// ListCommand uses the built-in dialog.
CBurnBasketPane::ListPickers& ListPickerSlot()
{
    static CBurnBasketPane::ListPickers pickers;
    return pickers;
}

// A negative mode asks for the columns, 0 or 1 for one of the two tile layouts. A picker that has
// not been set counts as a cancelled dialog, so the caller changes nothing.
bool RunFieldPicker(CBurnFileListCtrl& list, int tilesMode, QWidget* parent)
{
    const orquil::options::OptionsFieldPickers& pickers = orquil::options::GetOptionsFieldPickers();
    if (tilesMode < 0)
        return pickers.columns && pickers.columns(nullptr, list.GetOptions(), parent) == IDOK;
    return pickers.tiles && pickers.tiles(tilesMode, nullptr, list.GetOptions(), parent) == IDOK;
}

// The tag is written only when true is returned. Without a metadata handler, after a cancel or
// with no property picked, the caller's value stays as it was.
bool RunSortPropertyPicker(IEntryDataManager* data, METADATA_TAG& tag, QWidget* parent)
{
    CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
    if (!handler)
        return false;
    CSinglePropertyPickerDialog picker(handler, parent);
    if (picker.DoModal() != IDOK || picker.GetTag() < 0)
        return false;
    tag = picker.GetTag();
    return true;
}

} // namespace

void CBurnBasketPane::SetListPickers(ListPickers pickers)
{
    ListPickerSlot() = std::move(pickers);
}

QMenu* CBurnBasketPane::HeaderMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(Text(10411), this, [this] { ListCommand(10411); });
    menu->addAction(Text(10414), this, [this] { ListCommand(10414); });
    return menu;
}

// Built anew for each opening, so the check marks and disabled items show the state of that
// moment. Choices go through ListCommand by number, the same way as those of the header's menu.
QMenu* CBurnBasketPane::ListMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool selected = m_fileList->GetSelectedCount() > 0;
    menu->addAction(Text(3881), this, [this] { m_controller.NewFolder(m_controller.GetCurrentFolder()); });
    menu->addAction(Text(3882), this, [this] { RemoveSelected(); })->setEnabled(selected);
    menu->addAction(Text(3883), this, [this] {
        const std::vector<int> rows = m_list->GetSelectedItems();
        if (!rows.empty()) {
            m_list->setFocus();
            m_list->BeginLabelEdit(rows.front());
        }
    })->setEnabled(selected);
    menu->addSeparator();
    QMenu* view = menu->addMenu(Text(21752));
    const int modeNow = m_fileList->GetViewMode();
    for (UINT id = 10405; id <= 10410; ++id) {
        QAction* mode = view->addAction(Text(id), this, [this, id] { ListCommand(id); });
        mode->setCheckable(true);
        mode->setChecked(CBurnFileListCtrl::ViewModeOfCommand(id) == modeNow);
    }
    view->addSeparator();
    view->addAction(Text(10411), this, [this] { ListCommand(10411); });
    QMenu* sort = menu->addMenu(Text(11004));
    // One item for each column the list shows, under the column's title.
    const int columns = std::min(m_fileList->GetColumnCount(), 10515 - 10465 + 1);
    for (int column = 0; column < columns; ++column) {
        std::u16string title;
        if (!m_fileList->GetColumnTitle(column, title) || title.empty())
            title = FieldTitle(m_fileList->ColumnTag(column));
        QAction* by = sort->addAction(Q(title), this,
                                      [this, column] { ListCommand(10465 + static_cast<UINT>(column)); });
        by->setObjectName(QStringLiteral("sortByColumn"));
        by->setCheckable(true);
        by->setChecked(m_fileList->ColumnTag(column) == m_fileList->GetSortTag());
    }
    sort->addSeparator();
    const bool descendingNow = SortDescending();
    for (const bool descending : {false, true}) {
        QAction* way = sort->addAction(Text(descending ? 10416 : 10415), this,
                                       [this, descending] { ListCommand(descending ? 10416 : 10415); });
        way->setCheckable(true);
        way->setChecked(descending == descendingNow);
    }
    sort->addSeparator();
    if (m_pickedSort >= 0) {
        QAction* picked = sort->addAction(Q(FieldTitle(m_pickedSort)), this, [this] { ListCommand(10516); });
        picked->setObjectName(QStringLiteral("pickedSortProperty"));
        picked->setCheckable(true);
        picked->setChecked(m_fileList->GetSortTag() == m_pickedSort);
    }
    sort->addAction(Text(10414), this, [this] { ListCommand(10414); });
    sort->addSeparator();
    CBurnModel* model = m_controller.GetModel();
    sort->addAction(Text(10417), this, [this] { ListCommand(10417); })->setEnabled(model && model->GetHasCustomSort());
    menu->addSeparator();
    menu->addAction(Text(11171), this, [this] { ListCommand(10528); })->setEnabled(m_list->GetItemCount() > 0);
    return menu;
}

// Gives the field's own name or, when the handler is missing or knows none, the number behind a
// hash sign, so that tag 42 reads "#42" and the menu has no blank item.
std::u16string CBurnBasketPane::FieldTitle(METADATA_TAG tag) const
{
    std::u16string name;
    if (CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr)
        handler->GetFieldName(tag, name);
    if (name.empty())
        name = u"#" + Utf8ToUtf16(std::to_string(tag));
    return name;
}

// Carries out the commands of the list's menus by number. The single commands are dealt with in
// the switch, then the number is tried as a view mode and last as a column; a number that fits
// nowhere has no effect.
void CBurnBasketPane::ListCommand(UINT id)
{
    CBurnModel* model = m_controller.GetModel();
    switch (id) {
    case 10415:
    case 10416: SetSortDescending(id == 10416); return;
    case 10417:
        // Dropping the flag ends the order made by hand with MoveSelectedRowsBefore, and the rows
        // are then sorted again by the current field.
        if (model)
            model->SetHasCustomSort(0);
        m_fileList->Resort(m_controller.GetCurrentFolder());
        return;
    case 10528: m_controller.RemoveEntries(m_controller.GetCurrentFolder(), ListedEntries()); return;
    case 10411: {
        // Thumbnails and tiles show field lines; the other views show columns.
        const int mode = m_fileList->GetViewMode();
        // View mode 0 maps to tile layout 0 and mode 4 to layout 1. The other modes give -1, which
        // RunFieldPicker takes as a request for the column dialog.
        const int tilesMode = mode == 0 ? 0 : mode == 4 ? 1 : -1;
        const auto& run = ListPickerSlot().fields ? ListPickerSlot().fields : RunFieldPicker;
        if (run(*m_fileList, tilesMode, window())) {
            m_fileList->SetViewMode(mode);
            m_fileList->Resort(m_controller.GetCurrentFolder());
        }
        return;
    }
    case 10414: {
        METADATA_TAG tag = -1;
        const auto& run = ListPickerSlot().sortProperty ? ListPickerSlot().sortProperty : RunSortPropertyPicker;
        if (!run(m_data, tag, window()) || tag < 0)
            return;
        m_pickedSort = tag;
        m_fileList->SetSortTag(tag);
        m_fileList->Resort(m_controller.GetCurrentFolder());
        return;
    }
    case 10516:
        if (m_pickedSort >= 0)
            SortByField(m_pickedSort);
        return;
    default: break;
    }
    if (const int mode = CBurnFileListCtrl::ViewModeOfCommand(id); mode >= 0) {
        m_fileList->SetViewMode(mode);
        return;
    }
    if (id >= 10465 && id <= 10515) {
        const METADATA_TAG tag = m_fileList->ColumnTag(static_cast<int>(id - 10465));
        // The column may be gone by the time the command arrives; the tag is then negative and the
        // sorting stays as it is.
        if (tag >= 0)
            SortByField(tag);
    }
}

int CBurnBasketPane::SortColumn() const
{
    int column = -1;
    return m_fileList->GetSortColumn(column) ? column : -1;
}

bool CBurnBasketPane::SortDescending() const
{
    return m_fileList->IsSortDescending() != FALSE;
}

// A click on a header turns the direction round when the list is already sorted by that column.
// One click sorts ascending, a second descending, and a click on another column starts ascending
// again. The menu's column items go straight to SortByField and so do not turn the direction.
void CBurnBasketPane::SortBy(int column)
{
    const METADATA_TAG tag = m_fileList->ColumnTag(column);
    if (tag < 0)
        return;
    if (tag == m_fileList->GetSortTag()) {
        SetSortDescending(!SortDescending());
        return;
    }
    SortByField(tag);
}

void CBurnBasketPane::SortByField(METADATA_TAG tag)
{
    // Another field starts ascending; the same one keeps its direction.
    if (tag != m_fileList->GetSortTag()) {
        m_fileList->SetSortTag(tag);
        m_fileList->SetSortReverse(false);
    }
    if (CBurnModel* model = m_controller.GetModel())
        model->SetHasCustomSort(0);
    m_fileList->Resort(m_controller.GetCurrentFolder());
}

void CBurnBasketPane::SetSortDescending(bool descending)
{
    m_fileList->SetSortReverse(descending);
    if (CBurnModel* model = m_controller.GetModel())
        model->SetHasCustomSort(0);
    m_fileList->Resort(m_controller.GetCurrentFolder());
}

// Splits the file rows into selected and unselected ones and puts the selected block in front of
// the first unselected file at or after the given row. With A, B, C, D listed and A and C
// selected, a drop on row 1 gives A, C, B, D. A drop on row 2, itself selected, looks on to D and
// gives B, A, C, D. A negative row, or nothing unselected behind it, puts the block at the end.
void CBurnBasketPane::MoveSelectedRowsBefore(int row)
{
    CBurnFolder* folder = m_controller.GetCurrentFolder();
    CBurnModel* model = m_controller.GetModel();
    if (!folder || !model)
        return;
    const CDirRefTable listed = ListedEntries();
    std::vector<DirEntryRefCountPtr> moving;
    std::vector<DirEntryRefCountPtr> staying;
    DirEntryRefCountPtr before;
    for (int i = 0; i < listed.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = listed.GetAt(i);
        // Folder rows stay out of the new order, since only files are passed to ReorderFiles. They
        // still count in the row number, which is the one shown in the list.
        if (dynamic_cast<CBurnFolderDirEntry*>(&entry.GetEntry()))
            continue;
        const bool selected = m_fileList->IsRowSelected(i);
        if (i >= row && row >= 0 && !selected && !before)
            before = entry;
        (selected ? moving : staying).push_back(entry);
    }
    if (moving.empty())
        return;
    CDirRefTable order(static_cast<int>(staying.size() + moving.size()));
    for (const DirEntryRefCountPtr& entry : staying) {
        if (before && entry->GetUniqueID() == before->GetUniqueID())
            for (const DirEntryRefCountPtr& moved : moving)
                order.Add(moved);
        order.Add(entry);
    }
    if (!before)
        for (const DirEntryRefCountPtr& moved : moving)
            order.Add(moved);
    // The flag goes into the model before the folder is shown again, so that the order made by
    // hand is already marked as such when the list is refilled.
    model->SetHasCustomSort(1);
    folder->ReorderFiles(order);
    m_controller.ShowFolder(folder);
    // The moved rows stay selected.
    std::vector<std::int32_t> ids;
    for (const DirEntryRefCountPtr& moved : moving)
        ids.push_back(moved->GetUniqueID());
    m_fileList->SelectRows(ids);
}

void CBurnBasketPane::ShowOptions()
{
    CBurnBasketOptionsDlg dialog(m_controller, window());
    if (m_optionsObserver)
        m_optionsObserver(dialog);
    else
        dialog.exec();
    m_list->setFocus();
}

// Each path returns true: the box informs and does not ask. Without options there is nothing to
// read the setting from, so no warning appears.
bool CBurnBasketPane::ConfirmOpenInViewer()
{
    COptions* options = m_frame ? m_frame->GetOptions() : nullptr;
    if (!options)
        return true;
    bool warn = false;
    {
        auto group = options->GetBurnBasketOptions();
        // The lock lasts only for this statement and is released before the box opens. Held any
        // longer, it would keep other users of the options waiting for as long as the user leaves
        // the box open.
        warn = group.GetGuard().Lock()->ViewerWarning != 0;
    }
    if (!warn)
        return true;
    constexpr int kWarningIcon = 32515;
    CNoShowMessageBox box(this, 90, 2, kWarningIcon);
    box.DoModal();
    if (box.IsDontShowChecked()) {
        auto group = options->GetBurnBasketOptions();
        group.GetGuard().Lock()->ViewerWarning = 0;
    }
    return true;
}

void CBurnBasketPane::OpenViewer(const CDirRefTable& entries, int index)
{
    if (m_frame)
        m_frame->OpenViewer(entries, index, 0, 0, 0, 0, 0);
}

bool CBurnBasketPane::GetIncludeCatalogOption()
{
    COptions* options = m_frame ? m_frame->GetOptions() : nullptr;
    if (!options)
        return false;
    auto group = options->GetBurnBasketOptions();
    auto locked = group.GetGuard().Lock();
    return locked->IncludeCatalog != 0;
}

void CBurnBasketPane::SetIncludeCatalogOption(bool include)
{
    if (COptions* options = m_frame ? m_frame->GetOptions() : nullptr) {
        auto group = options->GetBurnBasketOptions();
        auto locked = group.GetGuard().Lock();
        locked->IncludeCatalog = include ? 1 : 0;
    }
}

// The object belongs to the pane, and a further call replaces it, so a pointer from an earlier
// call must not be kept. Null comes back when the data manager is of another type or has no
// catalogue gateway.
IBurnCatalog* CBurnBasketPane::GetCatalog()
{
    auto* manager = dynamic_cast<CDataManager*>(m_data);
    CCatalogAccess* access = manager ? manager->GetCatalogGateway() : nullptr;
    if (!access)
        return nullptr;
    m_catalog = std::make_unique<CatalogThumbnails>(*access);
    return m_catalog.get();
}

// As with GetCatalog, the pane owns the result and the next call ends the life of the previous
// one. Two exports therefore cannot run side by side on pointers taken from here.
IBurnCatalogExport* CBurnBasketPane::GetCatalogExport()
{
    auto* manager = dynamic_cast<CDataManager*>(m_data);
    CCatalogAccess* access = manager ? manager->GetCatalogGateway() : nullptr;
    if (!access)
        return nullptr;
    m_catalogExport = std::make_unique<CatalogBackup>(*access);
    return m_catalogExport.get();
}

std::u16string CBurnBasketPane::GetTempFolder()
{
    if (COptions* options = m_frame ? m_frame->GetOptions() : nullptr) {
        auto group = options->GetBurnBasketOptions();
        auto locked = group.GetGuard().Lock();
        if (!locked->BurnBasketTempFolder.empty())
            return locked->BurnBasketTempFolder;
    }
    return CBurnBasketOptions::DefaultTempFolder();
}

// Device and kind of the present choice are copied out first, because m_items is replaced below.
// The list is then rebuilt and the choice is looked for again by device and kind, not by position.
void CBurnBasketPane::SetDrives(const std::vector<BurnDrive>& drives)
{
    const int index = m_media->currentIndex();
    std::string device;
    int kind = 0;
    if (index >= 0 && index < static_cast<int>(m_items.size())) {
        device = m_items[static_cast<std::size_t>(index)].device;
        kind = m_items[static_cast<std::size_t>(index)].kind;
    }
    // The chosen writer is gone: the user hears it before another one is chosen.
    if (!device.empty() && std::none_of(drives.begin(), drives.end(), [&](const BurnDrive& drive) {
            return drive.device == device;
        })) {
        const std::u16string text = orquil::lang::LoadString(kTextWriterGone);
        const std::u16string caption = orquil::lang::LoadString(2);
        MessageBoxW(GetMainWindow(), reinterpret_cast<LPCWSTR>(text.c_str()),
                    reinterpret_cast<LPCWSTR>(caption.c_str()), MB_OK | MB_ICONWARNING);
    }
    m_items = BuildOutputMediaItems(drives);
    m_media->clear();
    for (const BurnMediaItem& item : m_items)
        m_media->addItem(Q(item.text), item.Value());
    // The choice follows its writer, wherever the writer now stands in the list; with nothing
    // chosen yet, the choice of the last session comes back.
    int keep = -1;
    if (index >= 0)
        keep = FindMediaItem(m_items, device, kind);
    else if (!m_items.empty()) {
        const std::int32_t stored = ReadStoredMediaIndex();
        // The stored position is used only if the list still reaches that far; with 4 stored and
        // two items present, the first one is chosen.
        keep = stored >= 0 && stored < static_cast<int>(m_items.size()) ? stored : 0;
    }
    // Reached with a choice whose writer is no longer listed. The same position is kept as far as
    // the list allows: position 3 with two items left becomes 1.
    if (keep < 0 && !m_items.empty())
        keep = std::clamp(index, 0, static_cast<int>(m_items.size()) - 1);
    m_media->setCurrentIndex(keep);
    // Setting the index in code does not raise activated, so the controller is told here. With an
    // empty list the index is -1, and OnMediaChosen passes on kind 0.
    OnMediaChosen(keep);
}

std::function<std::vector<BurnDrive>()>& DriveSource()
{
    static std::function<std::vector<BurnDrive>()> source;
    return source;
}

void CBurnBasketPane::SetDriveSource(std::function<std::vector<BurnDrive>()> source)
{
    DriveSource() = std::move(source);
}

// The flag is set first, so a list made on a notice from the bar is not made a second time when
// the pane is first shown.
void CBurnBasketPane::RefreshDrives()
{
    m_drivesListed = true;
    if (DriveSource()) {
        SetDrives(DriveSource()());
        return;
    }
    std::vector<BurnDrive> drives;
    // The engine exists only for the length of the query and is shut down again at once. If none
    // can be made, the list stays empty and the combo box shows its placeholder.
    if (auto engine = CBurnEngine::Create(MakeLibBurnBackend())) {
        engine->EnumerateDrives();
        engine->GetDrives(drives);
        engine->Shutdown();
    }
    SetDrives(drives);
}

void CBurnBasketPane::OnMediaChosen(int index)
{
    const int kind = index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<std::size_t>(index)].kind : 0;
    m_controller.SetOutputMedia(kind);
}

// In the tree the focus alone is enough, while the list also needs a selected row. The list's
// views and edit boxes are its children, so the focus is searched for below the list and not only
// on it.
bool CBurnBasketPane::CanRemoveOrRename() const
{
    if (m_tree->hasFocus())
        return true;
    const QWidget* focus = QApplication::focusWidget();
    const bool listFocused = focus && (focus == m_list || m_list->isAncestorOf(focus));
    return listFocused && m_fileList->GetSelectedCount() > 0;
}

// One unfit item spoils the whole selection: three files together with the computer cannot be
// added. An entry without an object behind it counts as unfit too.
bool CBurnBasketPane::CanAddSelection() const
{
    if (!m_frame)
        return false;
    CDirRefTable entries;
    m_frame->GetEntries(kSourceActiveViewNoTree, entries, 1);
    if (entries.IsEmpty())
        return false;
    // The computer, the network and the libraries are places, not items that go on a disc.
    return std::none_of(entries.begin(), entries.end(), [](const DirEntryRefCountPtr& entry) {
        const CDirEntry* item = entry.GetEntryOrNull();
        if (!item)
            return true;
        const std::int32_t kind = item->GetKind();
        return kind == kEntryComputer || kind == kEntryNetwork || kind == kEntryLibraries;
    });
}

void CBurnBasketPane::AddSelection()
{
    // Asked again although the button follows the same rule, because its state may be up to a
    // quarter of a second old. The test also makes sure that there is a frame before it is used
    // below.
    if (!CanAddSelection())
        return;
    CDirRefTable entries;
    m_frame->GetEntries(kSourceActiveViewNoTree, entries, 1);
    m_controller.AddEntries(m_controller.GetCurrentFolder(), entries);
    m_frame->UpdateTotalSize(kSourceBurnBasket);
    m_list->setFocus();
}

void CBurnBasketPane::RenameCommand()
{
    if (m_tree->hasFocus()) {
        if (QTreeWidgetItem* item = ItemOf(m_controller.GetCurrentFolder()))
            m_tree->editItem(item, 0);
        return;
    }
    const std::vector<int> rows = m_list->GetSelectedItems();
    if (!rows.empty())
        m_list->BeginLabelEdit(rows.front());
}

// Runs on the timer, on a change of focus and after tool bar commands, so it has to stay quick.
// Commands not in the table, such as load and options, are left enabled; the Burn button follows
// the same condition as the Burn command.
void CBurnBasketPane::RefreshCommandStates()
{
    const bool filled = !m_controller.IsEmpty();
    const bool removable = CanRemoveOrRename();
    const std::pair<UINT, bool> states[] = {
        {525, filled},       {10402, filled},   {10536, filled}, {10392, removable},
        {10534, removable}, {10401, CanAddSelection()},
    };
    for (const auto& [id, enabled] : states)
        if (const auto found = m_commands.find(id); found != m_commands.end())
            found->second->setEnabled(enabled);
    m_burnButton->setEnabled(filled);
}

// The current item of the tree counts only when it has a parent, so the disc itself does not pass
// for a removable selection.
bool CBurnBasketPane::HasSelection() const
{
    return m_fileList->GetSelectedCount() > 0 ||
           (m_tree->hasFocus() && m_tree->currentItem() && m_tree->currentItem()->parent());
}

void CBurnBasketPane::RemoveSelected()
{
    if (m_tree->hasFocus()) {
        if (QTreeWidgetItem* item = m_tree->currentItem())
            m_controller.RemoveFolderCommand(static_cast<CBurnFolder*>(item->data(0, Qt::UserRole).value<void*>()));
        return;
    }
    CDirRefTable selected;
    m_fileList->GetSelectedEntries(selected);
    m_controller.RemoveEntries(m_controller.GetCurrentFolder(), selected);
}

// Packs the unique IDs of the chosen items together with the effect, so that a later paste can
// tell a cut from a copy. The result is null when nothing can be carried, which includes the root
// of the tree. Otherwise the caller owns it and hands it on to the clipboard or the drag.
QMimeData* CBurnBasketPane::SelectionData(int effect, bool fromTree) const
{
    std::vector<std::int32_t> ids;
    if (fromTree) {
        if (QTreeWidgetItem* item = m_tree->currentItem(); item && item->parent())
            ids.push_back(static_cast<CBurnFolder*>(item->data(0, Qt::UserRole).value<void*>())->GetEntry()->GetUniqueID());
    } else {
        CDirRefTable selected;
        m_fileList->GetSelectedEntries(selected);
        for (const DirEntryRefCountPtr& entry : selected)
            if (entry)
                ids.push_back(entry->GetUniqueID());
    }
    if (ids.empty())
        return nullptr;
    const std::string payload = EncodeBasketDrop(ids);
    auto* data = new QMimeData;
    data->setData(RegisterClipboardFormat(u"OrquilBurnBasketDrop"),
                  QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
    data->setData(RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect),
                  dataxfer::BuildEffectBlock(static_cast<DWORD>(effect)));
    return data;
}

void CBurnBasketPane::CopySelection(int effect)
{
    CopySelection(effect, m_tree->hasFocus());
}

void CBurnBasketPane::CopySelection(int effect, bool fromTree)
{
    QMimeData* data = SelectionData(effect, fromTree);
    // With nothing selected the function ends before it has touched anything, so an earlier cut
    // keeps both its place on the clipboard and its grey colour.
    if (!data)
        return;
    // A new cut or copy replaces what was cut before.
    if (m_cut)
        if (QTreeWidgetItem* item = ItemOf(m_cut))
            item->setForeground(0, QBrush());
    m_cut = nullptr;
    m_cutTimer->stop();
    // The clipboard takes over the data and has to hold it before the timer starts, because
    // OnCutTimer decides by what it finds there. Only a folder cut in the tree is greyed; rows cut
    // in the list are not marked here.
    QApplication::clipboard()->setMimeData(data);
    if (effect == 2 && fromTree)
        if (QTreeWidgetItem* item = m_tree->currentItem(); item && item->parent()) {
            m_cut = static_cast<CBurnFolder*>(item->data(0, Qt::UserRole).value<void*>());
            item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
            m_cutTimer->start();
        }
}

bool CBurnBasketPane::IsCutGreyed(CBurnFolder* folder) const
{
    return folder && folder == m_cut;
}

// While the clipboard still holds basket items marked as cut, nothing happens. Once something else
// is there, the folder gets its normal colour back and the timer stops itself. Paste calls this
// directly to have the same done without delay.
void CBurnBasketPane::OnCutTimer()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    DWORD effect = 0;
    if (data && CarriesBasketItems(data) &&
        dataxfer::ParseEffectBlock(data->data(RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect)), effect) &&
        effect == 2)
        return;
    if (m_cut)
        if (QTreeWidgetItem* item = ItemOf(m_cut))
            item->setForeground(0, QBrush());
    m_cut = nullptr;
    m_cutTimer->stop();
}

void CBurnBasketPane::DragHover(CBurnFolder* folder)
{
    // Drag moves keep arriving over the same folder. Leaving the timer alone for them lets its
    // second run out; starting it anew each time would keep a folder from opening while the
    // pointer trembles.
    if (folder == m_hovered)
        return;
    m_hovered = folder;
    m_tree->viewport()->update(); // the drop highlight moves
    if (folder)
        m_hoverTimer->start();
    else
        m_hoverTimer->stop();
}

// Opens or closes the folder only at the moment when both buttons come to be held together.
// m_bothButtons remembers the last state, since otherwise every further move would toggle the
// folder again.
void CBurnBasketPane::DragButtons(Qt::MouseButtons buttons)
{
    const bool both = (buttons & Qt::LeftButton) && (buttons & Qt::RightButton);
    if (both && !m_bothButtons)
        if (QTreeWidgetItem* item = m_hovered ? ItemOf(m_hovered) : nullptr)
            item->setExpanded(!item->isExpanded());
    m_bothButtons = both;
}

// Works out where dragged rows would be placed and moves the mark only when that changes. With
// five rows, a pointer over row 2 gives 2 and one below the last row gives 5. A folder row, a
// copy, foreign data or a pointer outside the view gives -1, which means no mark.
void CBurnBasketPane::DragOverList(const QPoint& inList, bool ownMove)
{
    int row = -1;
    QWidget* viewport = m_list->GetViewport();
    if (ownMove && viewport && viewport->rect().contains(inList)) {
        const int hit = m_list->HitTest(POINT{inList.x(), inList.y()});
        const int at = hit >= 0 ? hit : m_list->GetItemCount();
        // A folder row takes the rows into itself; anything else places them before it.
        if (!(hit >= 0 && m_fileList->IsFolderItem(hit)))
            row = at;
    }
    if (row != m_insertRow)
        m_fileList->SetInsertionPosition(row);
    m_insertRow = row;
}

void CBurnBasketPane::OnHoverTimer()
{
    m_hoverTimer->stop();
    if (QTreeWidgetItem* item = m_hovered ? ItemOf(m_hovered) : nullptr)
        item->setExpanded(true);
}

// Returns false without a target or a payload. The move of a drag is passed on as 1, whereas Paste
// passes 2 for a cut.
bool CBurnBasketPane::DropBasketItems(const QMimeData* data, CBurnFolder* target, bool copy)
{
    if (!data || !target)
        return false;
    const QByteArray payload = data->data(RegisterClipboardFormat(u"OrquilBurnBasketDrop"));
    if (payload.isEmpty())
        return false;
    m_controller.TransferItems(target,
                               DecodeBasketDrop(std::string_view(payload.constData(), static_cast<std::size_t>(payload.size()))),
                               copy ? 3 : 1);
    return true;
}

bool CBurnBasketPane::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a folder with subfolders opens or closes it (an open edit box's delegate takes its
    // Enter before the tree sees it).
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QTreeWidgetItem* item = m_tree->currentItem();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && item && item->childCount() > 0) {
            item->setExpanded(!item->isExpanded());
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    // Basket folders leave the folder tree as a drag of the basket's own format; the file list
    // starts its drags itself.
    if (watched != m_tree->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A start at (-1, -1) means that no drag is being prepared. Only the left button records a
        // point, so moves with another button pressed start nothing.
        m_dragStart = mouse->button() == Qt::LeftButton ? mouse->position().toPoint() : QPoint(-1, -1);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_dragStart = QPoint(-1, -1);
    } else if (event->type() == QEvent::MouseMove && m_dragStart.x() >= 0) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag begins once the distance across and down together reaches the system's value. If
        // that is 10, a pointer 6 to the right and 5 down has moved 11 and starts one, while
        // smaller movements remain a click.
        if ((mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before exec, which runs its own event loop: a move handled there must not
            // find the old start point and begin a second drag.
            m_dragStart = QPoint(-1, -1);
            if (QMimeData* data = SelectionData(1, true)) {
                auto* drag = new QDrag(this);
                drag->setMimeData(data);
                drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CBurnBasketPane::StartListDrag()
{
    if (QMimeData* data = SelectionData(1, false)) {
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }
}

void CBurnBasketPane::Paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    const QByteArray payload = data->data(RegisterClipboardFormat(u"OrquilBurnBasketDrop"));
    if (payload.isEmpty()) {
        if (data->hasUrls()) {
            std::vector<std::u16string> paths;
            for (const QUrl& url : data->urls())
                if (url.isLocalFile())
                    paths.push_back(U(url.toLocalFile()));
            AddPaths(paths);
        }
        return;
    }
    // Starts as 3, a copy, the choice that does not take the items out of their old folder.
    DWORD effect = 3;
    dataxfer::ParseEffectBlock(data->data(RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect)), effect);
    const std::vector<std::int32_t> ids =
        DecodeBasketDrop(std::string_view(payload.constData(), static_cast<std::size_t>(payload.size())));
    // A cut folder pasted into itself or below itself is refused in words, and the cut stays on
    // the clipboard for a paste elsewhere.
    if (effect != 3 && !m_controller.CanMoveInto(m_controller.GetCurrentFolder(), ids)) {
        MessageBoxW(GetMainWindow(), reinterpret_cast<LPCWSTR>(orquil::lang::LoadString(625).c_str()),
                    reinterpret_cast<LPCWSTR>(orquil::lang::LoadString(647).c_str()), MB_OK | MB_ICONWARNING);
        return;
    }
    m_controller.TransferItems(m_controller.GetCurrentFolder(), ids, static_cast<int>(effect));
    // A cut is pasted once.
    if (effect == 2) {
        QApplication::clipboard()->clear();
        // The clipboard has just been emptied, so this finds no cut, restores the folder's colour
        // and stops the timer now instead of at the next tick.
        OnCutTimer();
    }
}

// Looks in the tree first and then in the list, and returns null when there is no folder under the
// point. listRow is filled only for a folder row of the list; for a hit in the tree it stays -1,
// so dragMoveEvent does not mark a list row then.
CBurnFolder* CBurnBasketPane::FolderAt(const QPoint& inPane, int* listRow) const
{
    if (listRow)
        *listRow = -1;
    const QPoint inTree = m_tree->viewport()->mapFrom(this, inPane);
    if (m_tree->viewport()->rect().contains(inTree)) {
        QTreeWidgetItem* item = m_tree->itemAt(inTree);
        return item ? static_cast<CBurnFolder*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
    }
    QWidget* viewport = m_list->GetViewport();
    const QPoint inList = viewport->mapFrom(this, inPane);
    if (!viewport->rect().contains(inList))
        return nullptr;
    const int row = m_list->HitTest(POINT{inList.x(), inList.y()});
    if (row < 0 || !m_fileList->IsFolderItem(row))
        return nullptr;
    if (listRow)
        *listRow = row;
    return m_controller.FindFolderByEntry(m_controller.GetRoot(), m_fileList->GetEntryAt(row));
}

void CBurnBasketPane::AddPaths(const std::vector<std::u16string>& paths, CBurnFolder* target)
{
    if (!m_data)
        return;
    CDirRefTable entries(static_cast<int>(paths.size()));
    for (const std::u16string& path : paths)
        entries.Add(m_data->GetDirEntryFromPathString(path, {}));
    m_controller.AddEntries(target ? target : m_controller.GetCurrentFolder(), entries);
}

void CBurnBasketPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_stateTimer->start();
    RefreshCommandStates();
    // The stored split is shared out once the splitter has its first width.
    if (!m_splitApplied) {
        m_splitApplied = true;
        if (layout())
            layout()->activate();
        // Shares laid out against a width of nothing before the first show are put right.
        m_splitter->SetProportions(m_ratio.data());
    }
    // The disc library starts only once the pane is first seen.
    if (!m_drivesListed) {
        m_drivesListed = true;
        RefreshDrives();
    }
}

void CBurnBasketPane::hideEvent(QHideEvent* event)
{
    // A hidden bar's commands are not seen: their states wait for the next showing.
    m_stateTimer->stop();
    QWidget::hideEvent(event);
}

void CBurnBasketPane::dragEnterEvent(QDragEnterEvent* event)
{
    // Without acceptance at this point Qt would send neither the moves nor the drop that follow.
    if (CarriesBasketItems(event->mimeData()) || event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CBurnBasketPane::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint inTree = m_tree->viewport()->mapFrom(this, event->position().toPoint());
    QTreeWidgetItem* hovered = m_tree->viewport()->rect().contains(inTree) ? m_tree->itemAt(inTree) : nullptr;
    DragHover(hovered ? static_cast<CBurnFolder*>(hovered->data(0, Qt::UserRole).value<void*>()) : nullptr);
    DragButtons(hovered ? event->buttons() : Qt::MouseButtons());
    const bool copy = (event->modifiers() & Qt::ControlModifier) != 0;
    // The mark for a new place appears only for the pane's own items being moved, the condition
    // under which dropEvent reorders rows. Both places must agree, or the mark would promise
    // something that the drop does not do. Drags are created with the pane as their source, which
    // is what the comparison rests on.
    DragOverList(m_list->GetViewport()->mapFrom(this, event->position().toPoint()),
                 CarriesBasketItems(event->mimeData()) && event->source() == this && !copy);
    // A folder row of the list under the pointer is where the drop goes: drawn as the target.
    int folderRow = -1;
    FolderAt(event->position().toPoint(), &folderRow);
    m_fileList->SetDropHighlightRow(folderRow);
    if (CarriesBasketItems(event->mimeData())) {
        // The action is set by hand and confirmed with accept. acceptProposedAction would put the
        // proposed action back and lose the choice made with the Ctrl key.
        event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        return;
    }
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CBurnBasketPane::dragLeaveEvent(QDragLeaveEvent* event)
{
    DragHover(nullptr);
    DragButtons({});
    DragOverList({-1, -1}, false);
    m_fileList->SetDropHighlightRow(-1);
    QWidget::dragLeaveEvent(event);
}

void CBurnBasketPane::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the highlight, the timer and the insertion mark
    // are removed here in the same way as in dragLeaveEvent.
    DragHover(nullptr);
    DragButtons({});
    DragOverList({-1, -1}, false);
    m_fileList->SetDropHighlightRow(-1);
    if (CarriesBasketItems(event->mimeData())) {
        // Onto the folder under the pointer in the tree, otherwise into the folder shown.
        CBurnFolder* target = m_controller.GetCurrentFolder();
        const QPoint inTree = m_tree->viewport()->mapFrom(this, event->position().toPoint());
        if (m_tree->viewport()->rect().contains(inTree))
            if (QTreeWidgetItem* item = m_tree->itemAt(inTree))
                target = static_cast<CBurnFolder*>(item->data(0, Qt::UserRole).value<void*>());
        const bool copy = (event->modifiers() & Qt::ControlModifier) != 0;
        const QPoint inList = m_list->GetViewport()->mapFrom(this, event->position().toPoint());
        if (m_list->GetViewport()->rect().contains(inList)) {
            const int row = m_list->HitTest(POINT{inList.x(), inList.y()});
            // A row holding a file finds no folder, and neither does the empty space below the
            // rows, where the row is negative. For the pane's own items being moved, both lead to
            // the reordering further down; for a copy or items from elsewhere the target stays the
            // folder shown.
            CBurnFolder* folder =
                row >= 0 ? m_controller.FindFolderByEntry(m_controller.GetRoot(), m_fileList->GetEntryAt(row)) : nullptr;
            if (folder) {
                target = folder;
            } else if (!copy && event->source() == this) {
                // Rows of the list dropped among its own files take their new place.
                MoveSelectedRowsBefore(row);
                event->setDropAction(Qt::MoveAction);
                event->accept();
                return;
            }
        }
        DropBasketItems(event->mimeData(), target, copy);
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        return;
    }
    std::vector<std::u16string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(U(url.toLocalFile()));
    // Files dropped on a folder of the tree or a folder row of the list go into that folder.
    AddPaths(paths, FolderAt(event->position().toPoint()));
    event->acceptProposedAction();
}

BurnTreeItemColours BurnTreeSelectionColours(bool treeFocused, bool dropHighlighted)
{
    // Entry 24 is the text and 28 or 30 the background, the same entries that ApplySchemeColours
    // puts into the palette, so that the row and its branch area match. A drop target takes the
    // background of a focused selection even when the tree has no focus.
    return {SchemeColour(24), SchemeColour(treeFocused || dropHighlighted ? 28 : 30)};
}

CBurnViewWrapper::CBurnViewWrapper(QAbstractScrollArea* view, QWidget* parent)
    : QWidget(parent), m_view(view), m_content(view)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    Install(view);
    ApplyScheme();
}

CBurnViewWrapper::CBurnViewWrapper(QWidget* content, std::vector<QAbstractScrollArea*> parts,
                                   std::function<QAbstractScrollArea*()> active, QWidget* parent)
    : QWidget(parent), m_view(parts.empty() ? nullptr : parts.front()), m_content(content), m_active(std::move(active))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    for (QAbstractScrollArea* part : parts)
        Install(part);
    ApplyScheme();
}

// The view takes ownership of both bars and of the corner widget and deletes the bars it had
// before. The pointers in m_bars own nothing and are valid only as long as the view lives. The
// corner needs its background filled, or the colour from ApplyScheme would not show.
void CBurnViewWrapper::Install(QAbstractScrollArea* view)
{
    Bars bars{view, new QScrollBar(Qt::Vertical), new QScrollBar(Qt::Horizontal), new QWidget};
    bars.vertical->setProperty("controlId", kScrollBarId);
    bars.horizontal->setProperty("controlId", kScrollBarId);
    view->setVerticalScrollBar(bars.vertical);
    view->setHorizontalScrollBar(bars.horizontal);
    bars.corner->setAutoFillBackground(true);
    view->setCornerWidget(bars.corner);
    m_bars.push_back(bars);
}

const CBurnViewWrapper::Bars* CBurnViewWrapper::BarsOf(QAbstractScrollArea* view) const
{
    for (const Bars& bars : m_bars)
        if (bars.view == view)
            return &bars;
    // A view without an entry, such as a null active view, gets the bars of the first one. The
    // pointer leads into m_bars and must not be kept over a later Install, which may move the
    // elements.
    return m_bars.empty() ? nullptr : &m_bars.front();
}

QScrollBar* CBurnViewWrapper::VerticalBar() const
{
    const Bars* bars = BarsOf(View());
    return bars ? bars->vertical : nullptr;
}

QScrollBar* CBurnViewWrapper::HorizontalBar() const
{
    const Bars* bars = BarsOf(View());
    return bars ? bars->horizontal : nullptr;
}

QWidget* CBurnViewWrapper::Corner() const
{
    const Bars* bars = BarsOf(View());
    return bars ? bars->corner : nullptr;
}

void CBurnViewWrapper::ApplyScheme()
{
    for (const Bars& bars : m_bars) {
        QPalette colours = bars.corner->palette();
        colours.setColor(QPalette::Window, SchemeColour(kCornerColour));
        bars.corner->setPalette(colours);
    }
}

// No loop arises from this: ApplyScheme changes the palette of the corner widgets, and their
// change events go to them and not back to the wrapper.
void CBurnViewWrapper::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        ApplyScheme();
}

void CBurnBasketPane::ApplySchemeColours()
{
    QPalette colours = m_tree->palette();
    colours.setColor(QPalette::Base, SchemeColour(6));
    colours.setColor(QPalette::Text, SchemeColour(7));
    // The row's branch area is painted by the view itself: it takes the same selection colours.
    colours.setColor(QPalette::Active, QPalette::Highlight, SchemeColour(28));
    colours.setColor(QPalette::Inactive, QPalette::Highlight, SchemeColour(30));
    colours.setColor(QPalette::HighlightedText, SchemeColour(24));
    m_tree->setPalette(colours);
    m_treeWrapper->ApplyScheme();
    m_listWrapper->ApplyScheme();
}

// The pane sets the palette of the tree and the corners, not its own, so the change does not
// return here. The test of m_tree covers an event that comes before the tree has been made.
void CBurnBasketPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The system's colours changed: the scheme's are laid over them again.
    if (event->type() == QEvent::PaletteChange && m_tree)
        ApplySchemeColours();
}

// Has to run before a bar asks for its content, since it only registers how to make it. The pane
// becomes a child of the bar's body, which deletes it; the returned adapter belongs to the caller.
// Without a frame the pane gets no data manager, and paths then cannot be added.
void InstallBurnBasket()
{
    CBurnBasketBar::SetContentFactory([](CBurnBasketBar& bar, CBrowser* frame) -> std::unique_ptr<IBurnBasketContent> {
        auto* pane = new CBurnBasketPane(frame, frame ? frame->GetDataManager() : nullptr, bar.GetBody());
        auto* layout = new QVBoxLayout(bar.GetBody());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane);
        return std::make_unique<BasketContent>(pane);
    });
}

// Runs on the thread that sends the notice. Entries and flags are copied out of the hint here,
// because the queued call runs later, when the hint may no longer exist. True means that the
// notice was dealt with, which includes an options change that does not touch the display and is
// dropped.
bool CBurnBasketPane::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    const int code = update->GetCode();
    CDirRefTable entries;
    DWORD flags = 0;
    switch (code) {
    case UpdateCode::EntriesUpdated: {
        const auto* changed = dynamic_cast<const DirEntriesChangedUT*>(update);
        if (!changed)
            return false;
        entries = changed->GetEntries();
        break;
    }
    case UpdateCode::OptionsUpdated: {
        const auto* options = dynamic_cast<const OptionsUpdatedUT*>(update);
        constexpr DWORD kDisplayFlags = 0x8 | 0x40 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x20000;
        if (!options || (options->GetFlags() & kDisplayFlags) == 0)
            return true;
        flags = options->GetFlags();
        break;
    }
    case UpdateCode::ScopeRebrowsed: break;
    default: return false;
    }
    // Notices come from the frame's workers too: the views are touched on the pane's thread only.
    QMetaObject::invokeMethod(
        this, [this, code, entries = std::move(entries), flags] { OnFrameNotice(code, entries, flags); },
        Qt::QueuedConnection);
    return true;
}

void CBurnBasketPane::OnFrameNotice(int code, const CDirRefTable& entries, DWORD)
{
    switch (code) {
    case UpdateCode::EntriesUpdated: {
        CThumbnailCache* cache = m_frame ? m_frame->GetThumbnailCache() : nullptr;
        for (int i = 0; i < entries.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = entries.GetAt(i);
            if (entry.IsNull() || entry->IsFolder(0))
                continue;
            // The thumbnail is removed under the basket's own entry, not under that of the disk
            // file named in the notice, which is why the file is looked up first. A changed file
            // that is not in the basket is passed over.
            if (CBurnFile* file = m_controller.FindFileByDiskEntry(m_controller.GetRoot(), entry); file && cache)
                cache->RemoveEntry(file->GetEntry());
        }
        if (m_list)
            m_list->update();
        m_controller.RefreshUsage(entries);
        break;
    }
    case UpdateCode::OptionsUpdated:
        if (m_list) {
            // The list takes over the new options before the folder is shown again below, so the
            // rows are filled under the new settings and not under the old ones.
            m_list->ApplyOptions();
            m_list->RefreshThumbnailLayout();
        }
        if (m_fileList && m_controller.GetCurrentFolder())
            m_controller.ShowFolder(m_controller.GetCurrentFolder());
        ApplySchemeColours();
        break;
    case UpdateCode::ScopeRebrowsed:
        if (m_controller.GetCurrentFolder())
            m_controller.ShowFolder(m_controller.GetCurrentFolder());
        break;
    default: break;
    }
}
