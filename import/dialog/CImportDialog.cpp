/*
 * Runs the window in which a user picks the files of one import, sets its options and starts it.
 * The session's item list holds the check marks; the file cells and the groups are views of it,
 * which RefreshChecks() brings back in line after a change. The options live in the widgets:
 * ApplyPreset() fills them, ReadControls() collects them for storing, and StartImport() validates
 * them and writes them to the session. StartImport() then saves the settings, opens the status
 * window and queues a background task. After that m_started keeps this window away from the list,
 * which the task's thread works on.
 */
#include "import/dialog/CImportDialog.h"

#include "core/LocaleFormat.h"
#include "core/RegistrySettings.h"
#include "core/ShellItemList.h"
#include "core/StringTable.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDIB.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "import/CImportBackgroundTask.h"
#if defined(ORQUIL_IMPORT_DEVICES)
#include "import/CDeviceFileList.h"
#endif
#include "import/CImportFileList.h"
#include "import/ImportNaming.h"
#include "import/ImportSourceSelection.h"
#include "import/dialog/CImportAdvDialog.h"
#include "import/dialog/CImportSmallDlg.h"
#include "import/dialog/COfflinePropertyPane.h"
#include "import/dialog/COfflineThumbSizeCtrl.h"
#include "import/dialog/CRenameTemplatesEditorDlg.h"
#include "import/dialog/OfflineMetadata.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace orquil::importdialog {

namespace dialogdetail {
namespace {

constexpr UINT IDS_CAPTION = 2;
constexpr UINT IDS_TITLE = 21428;
constexpr UINT IDS_DESTINATION_FAILED = 21441;
constexpr UINT IDS_BACKUP_FAILED = 21446;
constexpr UINT IDS_SUBFOLDER_NAME_BAD = 230;
constexpr UINT IDS_SUBFOLDER_PICTURE_EMPTY = 21461;
constexpr UINT IDS_PICTURE_LABEL = 21463;
constexpr UINT IDS_NAME_LABEL = 21464;
constexpr UINT IDS_BY_DATE = 21703;
constexpr UINT IDS_BY_TYPE = 21746;
constexpr UINT IDS_ALL_GROUP = 21705;
constexpr UINT IDS_VIEW_ALL = 21706;
constexpr UINT IDS_VIEW_CHECKED = 21707;
constexpr UINT IDS_COUNT = 21708;
constexpr UINT IDS_DESTINATION = 21709;
constexpr UINT IDS_BACKUP = 21710;
constexpr UINT IDS_BROWSE = 21711;
constexpr UINT IDS_SUBFOLDER = 21712;
constexpr UINT IDS_RENAME = 21713;
constexpr UINT IDS_ROTATE = 21714;
constexpr UINT IDS_DELETE = 21715;
constexpr UINT IDS_IMPORT = 21716;
constexpr UINT IDS_CLOSE = 21717;
constexpr UINT IDS_NO_DATE = 21718;
constexpr UINT IDS_CHOOSE_DESTINATION = 21719;
constexpr UINT IDS_CHOOSE_BACKUP = 21720;
constexpr UINT IDS_GROUPS = 21727;
constexpr UINT IDS_PRESET = 21747;
constexpr UINT IDS_PRESET_SAVE = 21729;
constexpr UINT IDS_PRESET_DELETE = 21730;
constexpr UINT IDS_NO_TEMPLATE = 21455;
constexpr UINT IDS_ADVANCED = 21732;
constexpr UINT IDS_LAST_USED = 21558;
constexpr UINT IDS_HELP = 21744;
constexpr UINT IDS_RESET_QUESTION = 21680;
constexpr UINT IDS_DELETE_PRESET_QUESTION = 21681;
constexpr UINT IDS_CHANGED = 21743;
// Item data of the two preset entries that stand for no stored record. The other entries carry
// their index in m_presets, which starts at 0, so negative numbers cannot collide with them.
constexpr int kDefaultsEntry = -1;
constexpr int kChangedEntry = -2;
constexpr char16_t kDefaultTemplateName[] = u"<Image:Date/time original> - *";
constexpr UINT IDS_NEW_NAME = 21468;
constexpr UINT IDS_EDIT_TEMPLATES = 21497;
constexpr UINT IDS_METADATA_TEMPLATE = 21731;
constexpr UINT IDS_MANAGE_TEMPLATES = 22230;
constexpr char16_t kTemplatesKey[] = u"\\BatchSetMetadata\\Templates";
constexpr char16_t kTemplateNameValue[] = u"ImportOrganizePreset";


constexpr char16_t kDestinationValue[] = u"ImportDestinationFolder";
constexpr char16_t kWindowPosValue[] = u"ImportWindowPos";
constexpr char16_t kWindowMaximizedValue[] = u"ImportWindowMaximized";
constexpr int kMinimumWidth = 827;
constexpr int kMinimumHeight = 689;
constexpr char16_t kBackupValue[] = u"ImportBackupFolder";
constexpr int kThumbWidth = 81;
constexpr int kThumbHeight = 60;
constexpr int kThumbsPerTick = 6;
constexpr int kMaxSubfolderText = 260;
// The item data role under which a file cell keeps its row in m_items. The number holds until the
// list renumbers its rows, when FillFileList() builds the cells again.
constexpr int kRowRole = Qt::UserRole + 1;

/// Keeps Enter in the group panel (its grouping and its list) from reaching the dialog, where it
/// would press Import.
class KeepEnter final : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key press, so the watched widget does not see it either.
    // Key_Return is the main key, Key_Enter the one on the keypad.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The dialog's own thumbnail cache on the data manager, as the browser's file list gets its
// thumbnails: stored ones from the catalogue, else a decode by the plug-ins at the box size.
struct SubfolderMode {
    std::uint32_t mode;
    UINT text;
    const char16_t* history; ///< null: none
    UINT defaults;           ///< 0: none
};
// Modes 2 and 3 share one history value, so a picture entered under one is offered under the
// other; modes 1 and 4 share their default pictures but keep separate histories. BuildLayout()
// fills the combo box in this order.
constexpr SubfolderMode kModes[] = {
    {0, 21458, u"ImportSubfolderFormatOneByName", 0},
    {1, 21456, u"ImportSubfolderFormatOneByDate", 21459},
    {2, 229, u"ImportSubfolderFormatManyByDate", 21460},
    {3, 21457, u"ImportSubfolderFormatManyByDate", 21460},
    {4, 22363, u"ImportSubFolderFormatByDate", 21459},
    {5, 221, nullptr, 0},
};

const SubfolderMode* FindMode(std::uint32_t mode)
{
    for (const SubfolderMode& entry : kModes)
        if (entry.mode == mode)
            return &entry;
    return nullptr;
}

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

std::u16string Format(UINT id, const std::u16string& value)
{
    return Text(id).arg(QString::fromStdU16String(value)).toStdU16String();
}

void Warn(QWidget* owner, const std::u16string& text)
{
    const std::u16string caption = orquil::lang::LoadString(IDS_CAPTION);
    MessageBoxW(reinterpret_cast<HWND>(owner), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

QDateTime LocalTime(const FILETIME& time)
{
    // FILETIME counts 100-nanosecond ticks from 1601, so the halves are joined to 64 bits, the
    // ticks up to 1970 are taken off and the rest is divided by 10000 to get milliseconds: ten
    // million ticks past the epoch give 1000 ms. An earlier time, zero included, gives an invalid
    // QDateTime, which BuildGroups() files under no date.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;
    if (ticks < kUnixEpoch)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((ticks - kUnixEpoch) / 10000));
}

std::vector<std::byte> ReadBytes(HKEY root, const std::u16string& key, const char16_t* name)
{
    CRegistrySettings settings;
    settings.Open(root, key.c_str());
    DWORD size = 0;
    std::unique_ptr<BYTE[]> data(settings.ReadAlloc(name, &size));
    // A missing value and an empty one both come back as an empty vector, so callers can test the
    // size alone.
    if (data == nullptr || size == 0)
        return {};
    const auto* begin = reinterpret_cast<const std::byte*>(data.get());
    return std::vector<std::byte>(begin, begin + size);
}

void WriteBytes(HKEY root, const std::u16string& key, const char16_t* name, const std::vector<std::byte>& bytes,
                DWORD type)
{
    CRegistrySettings settings;
    settings.Open(root, key.c_str());
    settings.WriteValue(name, bytes.data(), static_cast<DWORD>(bytes.size()), type);
}

std::u16string PidlPath(LPCITEMIDLIST list)
{
    std::string native;
    // A null list, or one the desktop folder finds no path for, gives an empty string, which the
    // callers treat as no folder.
    if (list == nullptr || !SHGetDesktopFolder()->PathOf(list, native))
        return {};
    return QString::fromStdString(native).toStdU16String();
}

/// The type group of a file: its extension with the dot, in upper case (empty without one).
QString ExtensionOf(const std::u16string& name)
{
    // Upper case puts photo.jpg and PHOTO.JPG into one group, .JPG. A name that ends in a dot
    // counts as having no extension, and archive.tar.gz gives .GZ.
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos || dot + 1 >= name.size())
        return QString();
    return QString::fromStdU16String(name.substr(dot)).toUpper();
}

/// The file count of a group, as the group list shows it.
QString GroupCount(std::size_t count) { return QStringLiteral("(%1)").arg(count); }

/// The help page of the source's kind.
const char16_t* HelpTopic(std::uint32_t kind)
{
    switch (kind) {
    case kImportSourceRemovable: return u"13201.html";
    case kImportSourceOptical: return u"1017.html";
    case kImportSourceFolder: return u"1018.html";
    default: return u"1014.html";
    }
}

} // namespace
} // namespace dialogdetail

std::function<QImage(const std::u16string&, QSize)> CacheThumbnails(CDataManager& data)
{
    // The returned function shares ownership of the cache, so the cache lives as long as a copy of
    // the function does, including the copies LoadThumbnails() hands to its workers. The data
    // manager is held by reference and must outlive them.
    auto cache = std::make_shared<CThumbnailCache>(&data);
    return [cache, &data](const std::u16string& path, QSize box) {
        const DirEntryRefCountPtr entry = data.GetDirEntryFromPathString(path, DirEntryRefCountPtr());
        if (entry.IsNull() || box.isEmpty())
            return QImage();
        const SIZE wanted{box.width(), box.height()};
        // The fetch comes first, and GetEntryThumbnail() then takes the picture. When there is
        // none, the result is a null image, which the dialog shows as an empty cell.
        cache->FetchThumbnail(entry, wanted, wanted, true, true, false);
        CDIBPtr thumbnail;
        if (!cache->GetEntryThumbnail(entry, wanted, 1, thumbnail, false, true) || !thumbnail.IsValid())
            return QImage();
        // copy() gives the image its own pixels, because the bitmap may go away with `thumbnail`
        // at the end of the function while the image travels on to another thread.
        return DibToQImage(thumbnail->GetBitmapInfo(), thumbnail->GetBits()).copy();
    };
}

using namespace dialogdetail;

std::u16string NormaliseSubfolderText(std::u16string text)
{
    std::replace(text.begin(), text.end(), u'\\', u'/');
    if (text.find(u' ') == std::u16string::npos)
        return text;
    std::u16string joined;
    std::size_t start = 0;
    // The last part has no slash after it: find() returns npos, min() turns that into the text
    // length, and start then moves past the end and stops the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(u'/', start), text.size());
        std::u16string part = text.substr(start, end - start);
        const std::size_t first = part.find_first_not_of(u' ');
        const std::size_t last = part.find_last_not_of(u' ');
        part = first == std::u16string::npos ? std::u16string() : part.substr(first, last - first + 1);
        if (!part.empty()) {
            if (!joined.empty())
                joined += u'/';
            joined += part;
        }
        start = end + 1;
    }
    return joined;
}

// The order below matters. BuildLayout() comes first, as the rest fills its widgets; the folder
// boxes are filled before the default preset selects entries in them; and the groups exist before
// group 0 is checked. The session must not be null. The context is kept as a copy, whose rename
// templates the user can edit.
CImportDialog::CImportDialog(ImportSessionPtr session, const ImportDialogContext& context, QWidget* parent)
    : QDialog(parent), m_session(std::move(session)), m_context(context)
{
    setObjectName(QStringLiteral("ImportDialog"));
    m_thumbBox = QSize(kThumbWidth, kThumbHeight);
    m_thumbPool = std::make_unique<QThreadPool>();
    m_thumbPool->setMaxThreadCount(std::max(1, std::min(4, QThread::idealThreadCount())));
    // A context that brings its own thumbnail function keeps it; otherwise one is made on the data
    // manager, if there is one.
    if (!m_context.thumbnail && m_context.data != nullptr)
        m_context.thumbnail = CacheThumbnails(*m_context.data);
    m_items = m_session->GetFileList();
    if (m_items != nullptr && m_context.data != nullptr)
        m_items->SetNameTokens(MakeFileNameTokens(*m_context.data, m_context.dateFormats)); // the run's too
    // The concrete type of the list decides what the dialog can offer. With m_list there are
    // notices, a checked-only view and calls that check many rows at once; without it the rows are
    // handled one at a time.
    m_list = dynamic_cast<CImportFileList*>(m_items);
#if defined(ORQUIL_IMPORT_DEVICES)
    m_device = dynamic_cast<CDeviceFileList*>(m_items);
#endif
    const std::u16string name = GetImportSourceDisplayName(m_session->sourcePath, m_session->sourceKind);
    setWindowTitle(Text(IDS_TITLE).arg(QString::fromStdU16String(name)));
    BuildLayout();
    // What the opening puts into the controls is no change of the user's.
    m_applyingPreset = true;
    m_presets.Init(m_context.registryRoot, m_context.keyPath);
    m_presets.Load();
    FillPresetCombo();

    FillFolderCombo(m_destination, kDestinationValue, true);
    FillFolderCombo(m_backup, kBackupValue, false);
    m_rotate->setChecked(m_context.autoRotate);
    m_delete->setChecked(m_context.deleteSources);
    const int preset = m_presets.GetDefaultIndex();
    // Without a default record the box shows its first entry, the defaults, and the controls keep
    // what was set above.
    if (const auto* record = dynamic_cast<const ImportSettings*>(m_presets.GetAt(preset))) {
        m_presetCombo->setCurrentIndex(std::max(0, m_presetCombo->findData(preset)));
        ApplyPreset(*record);
    } else {
        m_presetCombo->setCurrentIndex(0);
    }
    // The position to go back to when the user declines the reset question in OnPresetSelected().
    m_shownPreset = m_presetCombo->currentIndex();
    // Nothing can be deleted from a disc.
    if (m_session->sourceKind == kImportSourceOptical) {
        m_delete->setChecked(false);
        m_delete->setEnabled(false);
    }
    UpdateSubfolderControls();
    // A device's list has no view of the checked files alone.
    m_viewChecked->setEnabled(m_list != nullptr);
    if (m_list != nullptr) {
        m_list->AddObserver(this);
        m_list->SetNothingCheckedHandler([this] {
            // The list has gone back to every file: so does the switch.
            QSignalBlocker block(m_viewAll);
            m_viewAll->setChecked(true);
        });
    }
    m_pane->Initialize(m_context.registryRoot, m_context.keyPath);
    m_pane->BindTemplate(m_session.get());
    {
        CRegistrySettings settings;
        settings.Open(m_context.registryRoot, m_context.keyPath.c_str());
        std::unique_ptr<char16_t[]> name(settings.ReadString(kTemplateNameValue));
        m_templateName = name ? std::u16string(name.get()) : std::u16string();
    }
    FillMetadataTemplates(m_templateName);
    // Entry 0 means that no template was stored or that its key is gone. The name is then dropped,
    // so StartImport() does not store it again.
    if (m_metadataCombo->currentIndex() > 0)
        ApplyMetadataTemplate(m_templateName);
    else
        m_templateName.clear();
    // These values go into the session and not into widgets here; the advanced dialog takes them
    // from the session when it opens.
    ReadAdvancedImportOptions(m_context.registryRoot, m_context.keyPath, *m_session);
    FillFileList();
    BuildGroups(ByDate);
    // Every file starts checked, as a click on the first group would do.
    SetGroupChecked(0, true);
    m_grouping->setFocus();
    RestoreWindowPosition();
    m_applyingPreset = false;
    UpdateEnabling();
}

CImportDialog::~CImportDialog()
{
    // No worker may post to a dialog that is going.
    m_thumbPool->clear();
    // clear() drops the jobs that have not started; this waits for the running ones, which hold a
    // plain pointer to the dialog. Results already posted are discarded together with the dialog.
    m_thumbPool->waitForDone();
    // The list belongs to the session, which an import goes on using after this window has closed,
    // so both registrations that lead back here must be undone.
    if (m_list != nullptr) {
        m_list->RemoveObserver(this);
        m_list->SetNothingCheckedHandler({});
    }
}

void CImportDialog::BuildLayout()
{
    // The widgets are created first and their change signals connected at the end, so that a
    // handler finds the controls it touches in place. `line` counts the rows of the options grid
    // and is raised by the last item of a row.
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    m_grouping = new QComboBox(this);
    m_grouping->addItem(Text(IDS_BY_DATE));
    m_grouping->addItem(Text(IDS_BY_TYPE));
    left->addWidget(m_grouping);
    m_groups = new QTreeWidget(this);
    m_groups->setColumnCount(2);
    m_groups->setHeaderLabels({Text(IDS_GROUPS), QString()});
    m_groups->setRootIsDecorated(false);
    m_groups->header()->setStretchLastSection(false);
    m_groups->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_groups->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_groups->setFixedWidth(220);
    left->addWidget(m_groups, 1);
    auto* keepEnter = new KeepEnter(this);
    m_grouping->installEventFilter(keepEnter);
    m_groups->installEventFilter(keepEnter);
    m_viewAll = new QRadioButton(Text(IDS_VIEW_ALL), this);
    m_viewChecked = new QRadioButton(Text(IDS_VIEW_CHECKED), this);
    m_viewAll->setChecked(true);
    left->addWidget(m_viewAll);
    left->addWidget(m_viewChecked);
    top->addLayout(left);
    m_files = new QListWidget(this);
    m_files->setViewMode(QListView::IconMode);
    m_files->setIconSize(m_thumbBox);
    m_files->setResizeMode(QListView::Adjust);
    m_files->setMovement(QListView::Static);
    // The margins leave room around the icon for the check box and the wrapped file name.
    // SetThumbnailSize() uses the same numbers and must change with them.
    m_files->setGridSize(m_thumbBox + QSize(40, 44));
    m_files->setWordWrap(true);
    top->addWidget(m_files, 1);
    m_pane = new COfflinePropertyPane(m_context.data, this);
    m_pane->setMinimumWidth(340);
    m_pane->setObjectName(QStringLiteral("ImportPropertyPane"));
    m_pane->Create(u"ImportPropertyPane", RECT{0, 0, 340, 300}, this, 21495);
    top->addWidget(m_pane);
    layout->addLayout(top, 1);
    m_count = new QLabel(this);
    auto* below = new QHBoxLayout();
    below->addWidget(m_count, 1);
    // Moves only this dialog's thumbnails: the browser's own size stays as it is.
    m_thumbSize = new COfflineThumbSizeCtrl(m_context.maxThumbnailWidth, [this](int width, int height) {
        // Posted, so a dragged slider is not held up by the list's new layout.
        QTimer::singleShot(0, this, [this, width, height] { SetThumbnailSize(QSize(width, height)); });
    });
    m_thumbSize->Create(this, QRect(0, 0, 150, 25), "ImportThumbSizeCtrl");
    m_thumbSize->setFixedSize(150, 25);
    m_thumbSize->SetThumbnailSizeDisplay(SIZE{m_thumbBox.width(), m_thumbBox.height()});
    m_thumbSize->show();
    below->addWidget(m_thumbSize);
    layout->addLayout(below);

    auto* options = new QGridLayout();
    int line = 0;
    options->addWidget(new QLabel(Text(IDS_DESTINATION), this), line, 0);
    m_destination = new QComboBox(this);
    m_destination->setEditable(true);
    m_destination->setMinimumWidth(360);
    options->addWidget(m_destination, line, 1, 1, 2);
    m_destinationBrowse = new QPushButton(Text(IDS_BROWSE), this);
    options->addWidget(m_destinationBrowse, line++, 3);
    m_backupFlag = new QCheckBox(Text(IDS_BACKUP), this);
    options->addWidget(m_backupFlag, line, 0);
    m_backup = new QComboBox(this);
    m_backup->setEditable(true);
    options->addWidget(m_backup, line, 1, 1, 2);
    m_backupBrowse = new QPushButton(Text(IDS_BROWSE), this);
    options->addWidget(m_backupBrowse, line++, 3);
    m_subfolderFlag = new QCheckBox(Text(IDS_SUBFOLDER), this);
    options->addWidget(m_subfolderFlag, line, 0);
    m_subfolderMode = new QComboBox(this);
    for (const SubfolderMode& mode : kModes) {
        // The source's own folders mean nothing on a camera.
        if (mode.mode == kSubfolderBySource && m_session->sourceKind == kImportSourceDevice)
            continue;
        // The mode number goes in as item data, because an entry's index is not its mode once one
        // has been left out. CurrentSubfolderMode() reads it back.
        m_subfolderMode->addItem(Text(mode.text), static_cast<uint>(mode.mode));
    }
    options->addWidget(m_subfolderMode, line, 1);
    auto* textLine = new QHBoxLayout();
    m_subfolderLabel = new QLabel(this);
    m_subfolderText = new QComboBox(this);
    m_subfolderText->setEditable(true);
    m_subfolderText->lineEdit()->setMaxLength(kMaxSubfolderText);
    m_subfolderText->setMinimumWidth(160);
    textLine->addWidget(m_subfolderLabel);
    textLine->addWidget(m_subfolderText, 1);
    m_datePreviewLabel = new QLabel(this);
    m_datePreview = new QLabel(this);
    textLine->addWidget(m_datePreviewLabel);
    textLine->addWidget(m_datePreview);
    options->addLayout(textLine, line++, 2, 1, 2);
    m_renameFlag = new QCheckBox(Text(IDS_RENAME), this);
    options->addWidget(m_renameFlag, line, 0);
    m_rename = new QComboBox(this);
    FillRenameTemplates();
    m_renameEdit = new QPushButton(Text(IDS_EDIT_TEMPLATES), this);
    auto* renameLine = new QHBoxLayout();
    renameLine->addWidget(m_rename, 1);
    renameLine->addWidget(m_renameEdit);
    options->addLayout(renameLine, line, 1);
    auto* previewLine = new QHBoxLayout();
    previewLine->addWidget(new QLabel(Text(IDS_NEW_NAME), this));
    m_renamePreview = new QLabel(this);
    previewLine->addWidget(m_renamePreview, 1);
    options->addLayout(previewLine, line++, 2, 1, 2);
    options->addWidget(new QLabel(Text(IDS_METADATA_TEMPLATE), this), line, 0);
    m_metadataCombo = new QComboBox(this);
    options->addWidget(m_metadataCombo, line++, 1);
    m_rotate = new QCheckBox(Text(IDS_ROTATE), this);
    options->addWidget(m_rotate, line++, 0, 1, 3);
    m_delete = new QCheckBox(Text(IDS_DELETE), this);
    options->addWidget(m_delete, line++, 0, 1, 3);
    options->addWidget(new QLabel(Text(IDS_PRESET), this), line, 0);
    m_presetCombo = new QComboBox(this);
    options->addWidget(m_presetCombo, line, 1);
    auto* presetButtons = new QHBoxLayout();
    m_presetSave = new QPushButton(Text(IDS_PRESET_SAVE), this);
    m_presetDelete = new QPushButton(Text(IDS_PRESET_DELETE), this);
    presetButtons->addWidget(m_presetSave);
    presetButtons->addWidget(m_presetDelete);
    presetButtons->addStretch(1);
    options->addLayout(presetButtons, line++, 2, 1, 2);
    options->setColumnStretch(2, 1);
    layout->addLayout(options);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* help = new QPushButton(Text(IDS_HELP), this);
    buttons->insertWidget(0, help);
    connect(help, &QPushButton::clicked, this, [this] {
        orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this), HelpTopic(m_session->sourceKind));
    });
    m_advanced = new QPushButton(Text(IDS_ADVANCED), this);
    buttons->insertWidget(0, m_advanced);
    connect(m_advanced, &QPushButton::clicked, this, [this] {
        // The advanced dialog changes the session directly. Its values reach the settings when
        // StartImport() writes them, so closing without an import stores nothing.
        CImportAdvDialog advanced(*m_session, this);
        advanced.exec();
    });
    m_import = new QPushButton(Text(IDS_IMPORT), this);
    // As the default button it is pressed by an Enter that the focused control does not use up,
    // which is why the group panel needs its filter.
    m_import->setDefault(true);
    m_close = new QPushButton(Text(IDS_CLOSE), this);
    buttons->addWidget(m_import);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_grouping, &QComboBox::currentIndexChanged, this,
            [this](int index) { BuildGroups(index == 1 ? ByType : ByDate); });
    connect(m_groups, &QTreeWidget::itemChanged, this, &CImportDialog::OnGroupItemChanged);
    connect(m_viewAll, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetCheckedOnlyView(false);
    });
    connect(m_viewChecked, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetCheckedOnlyView(true);
    });
    connect(m_files, &QListWidget::itemChanged, this, &CImportDialog::OnFileItemChanged);
    connect(m_destinationBrowse, &QPushButton::clicked, this,
            [this] { BrowseFolder(m_destination, kDestinationValue, IDS_CHOOSE_DESTINATION); });
    connect(m_backupBrowse, &QPushButton::clicked, this,
            [this] { BrowseFolder(m_backup, kBackupValue, IDS_CHOOSE_BACKUP); });
    // toggled also follows changes made by code and just updates the enabling. setChecked() does
    // not send clicked, so a preset that ticks the box does not open the folder picker.
    connect(m_backupFlag, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_backupFlag, &QCheckBox::clicked, this, [this](bool checked) { OnBackupClicked(checked); });
    connect(m_subfolderFlag, &QCheckBox::toggled, this, [this] { UpdateSubfolderControls(); });
    connect(m_subfolderMode, &QComboBox::currentIndexChanged, this, [this] { OnSubfolderModeChanged(); });
    connect(m_subfolderText, &QComboBox::editTextChanged, this, [this] {
        FlagPresetsChanged();
        UpdateDatePreview();
    });
    // A text chosen from the history heads it at once, also when no import follows.
    connect(m_subfolderText, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        const QString chosen = m_subfolderText->itemText(index);
        // Moving the text to the top would send change signals for half-finished states, so they
        // are blocked and the two handlers run once by hand below. Index 0 needs no move, but the
        // history is saved all the same.
        if (index > 0) {
            QSignalBlocker block(m_subfolderText);
            m_subfolderText->removeItem(index);
            m_subfolderText->insertItem(0, chosen);
            m_subfolderText->setCurrentIndex(0);
        }
        SaveSubfolderHistory();
        FlagPresetsChanged();
        UpdateDatePreview();
    });
    connect(m_subfolderText->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        // A name cannot hold what cards and shares refuse: such a character goes at once.
        if (CurrentSubfolderMode() != kSubfolderByName)
            return;
        static const QString refused = QStringLiteral(":*?\"<>|");
        QString kept = typed;
        kept.removeIf([](QChar character) { return refused.contains(character) || character.unicode() < 0x20; });
        if (kept != typed) {
            QLineEdit* edit = m_subfolderText->lineEdit();
            // Steps the cursor back by the number of characters removed: a colon typed into "ab:c"
            // leaves it at 3, and with "abc" kept it goes to 2. setText() does not send
            // textEdited, so this handler is not entered again.
            const int cursor = std::max(0, edit->cursorPosition() - static_cast<int>(typed.size() - kept.size()));
            edit->setText(kept);
            edit->setCursorPosition(cursor);
        }
    });
    connect(m_subfolderText->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Pictures typed as users write them ("YYYY-MM-DD") are kept as the formatter reads them.
        const std::uint32_t mode = CurrentSubfolderMode();
        // A name is literal and must not be read as a picture. The text is replaced only if it
        // differs, which spares a further change signal.
        if (mode != kSubfolderByName && mode != kSubfolderBySource) {
            const QString picture =
                QString::fromStdU16String(orquil::import::ToDatePicture(m_subfolderText->currentText().toStdU16String()));
            if (picture != m_subfolderText->currentText())
                m_subfolderText->setEditText(picture);
        }
    });
    connect(m_renameFlag, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_rename, &QComboBox::currentIndexChanged, this, [this] { UpdateRenamePreview(); });
    connect(m_renameEdit, &QPushButton::clicked, this, [this] { EditRenameTemplates(); });
    connect(m_files, &QListWidget::currentRowChanged, this, [this] { UpdateRenamePreview(); });
    connect(m_metadataCombo, &QComboBox::activated, this, [this](int index) { OnMetadataTemplateChosen(index); });
    // activated reports a user's choice and not setCurrentIndex(), so the constructor,
    // SavePreset() and DeletePreset() can move the selection without applying a record.
    connect(m_presetCombo, &QComboBox::activated, this, [this](int index) { OnPresetSelected(index); });
    // Every change of a choice shows that the entry shown no longer holds.
    for (QComboBox* combo : {m_destination, m_backup, m_subfolderMode, m_rename})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { FlagPresetsChanged(); });
    // These boxes are editable and can change by typing while the index stays the same, so the
    // text is watched as well.
    for (QComboBox* combo : {m_destination, m_backup})
        connect(combo, &QComboBox::editTextChanged, this, [this] { FlagPresetsChanged(); });
    // The backup box flags its change itself: a picker cancelled on it changes nothing.
    for (QCheckBox* box : {m_subfolderFlag, m_renameFlag, m_rotate, m_delete})
        connect(box, &QCheckBox::toggled, this, [this] { FlagPresetsChanged(); });
    connect(m_presetSave, &QPushButton::clicked, this, [this] {
        // The shown preset's own name is offered; the last used record and the defaults have none.
        const ImportSettingsBase* shown =
            m_presetCombo->currentIndex() >= 0 ? m_presets.GetAt(m_presetCombo->currentData().toInt()) : nullptr;
        CSettingNameDlg ask(this, IDS_PRESET_SAVE, 0, {}, shown != nullptr ? shown->name : std::u16string());
        if (ask.Run() == QDialog::Accepted && !ask.GetName().empty())
            SavePreset(ask.GetName());
    });
    connect(m_presetDelete, &QPushButton::clicked, this, [this] {
        const ImportSettingsBase* record = m_presets.GetAt(m_presetCombo->currentData().toInt());
        if (record == nullptr || record->name.empty())
            return;
        const std::u16string text = Format(IDS_DELETE_PRESET_QUESTION, record->name);
        const std::u16string caption = orquil::lang::LoadString(IDS_CAPTION);
        if (MessageBoxW(reinterpret_cast<HWND>(this), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) ==
            IDYES)
            DeletePreset(record->name);
    });
    // After a refused start the dialog stays open, so the user can correct the entry that
    // StartImport() complained about.
    connect(m_import, &QPushButton::clicked, this, [this] {
        if (m_started || StartImport())
            accept();
    });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
}

// ---- The file list and its groups ----

void CImportDialog::FillFileList()
{
    // Without the block, setCheckState() would pass for a user's click and be sent back to the
    // list. Pictures are kept by path in m_thumbs, so switching the view reuses them and does not
    // decode again.
    QSignalBlocker block(m_files);
    m_files->clear();
    m_itemsByPath.clear();
    if (m_items == nullptr)
        return;
    for (int row = 0; row < m_items->GetItemCount(); ++row) {
        auto* item = new QListWidgetItem(QString::fromStdU16String(m_items->GetItemFileName(row)), m_files);
        item->setData(kRowRole, row);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_items->IsItemChecked(row) ? Qt::Checked : Qt::Unchecked);
        const QString path = QString::fromStdU16String(m_items->GetItemPath(row));
        item->setToolTip(path);
        m_itemsByPath.insert(path, item);
        const auto found = m_thumbs.constFind(path);
        if (found != m_thumbs.constEnd())
            item->setIcon(*found);
    }
    // Deferred to the event loop, because callers such as the constructor still have work to do on
    // the dialog.
    QTimer::singleShot(0, this, [this] { LoadThumbnails(); });
}

void CImportDialog::LoadThumbnails()
{
#if defined(ORQUIL_IMPORT_DEVICES)
    if (m_device != nullptr) {
        // A camera gives its own small pictures, a few per turn so the dialog answers.
        int loaded = 0;
        for (int index = 0; index < m_files->count() && loaded < kThumbsPerTick; ++index) {
            QListWidgetItem* item = m_files->item(index);
            const QString path = item->toolTip();
            // A picture that failed is stored as an empty icon, so it counts as done here and the
            // loop gets past it. Twenty files take turns of 6, 6, 6 and 2, and a last turn that
            // loads nothing ends the chain.
            if (m_thumbs.contains(path))
                continue;
            QImage image;
            std::vector<std::uint8_t> data;
            if (m_device->GetItemThumbnail(item->data(kRowRole).toInt(), data) && !data.empty())
                image = QImage::fromData(data.data(), static_cast<int>(data.size()))
                            .scaled(m_thumbBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            OnThumbnailReady(path, image, m_thumbGeneration);
            ++loaded;
        }
        if (loaded > 0)
            QTimer::singleShot(0, this, [this] { LoadThumbnails(); });
        return;
    }
#endif
    if (!m_context.thumbnail)
        return;
    // The program's decoders on workers: a RAW file gets its picture and a large file never
    // holds up the dialog. The results come back through the event loop.
    for (int index = 0; index < m_files->count(); ++index) {
        const QString path = m_files->item(index)->toolTip();
        // m_thumbsPending keeps a file from being queued twice when the list is refilled before
        // its picture has come back.
        if (m_thumbs.contains(path) || m_thumbsPending.contains(path))
            continue;
        m_thumbsPending.insert(path, m_thumbGeneration);
        // The job carries copies of the function, the path and the box, since the members can
        // change while it waits. It uses `this` just to post the result, and the destructor waits
        // for running jobs. The generation tells OnThumbnailReady() which box size the picture was
        // made for.
        m_thumbPool->start([this, make = m_context.thumbnail, path, box = m_thumbBox, generation = m_thumbGeneration] {
            QImage image;
            // An exception must not leave the job, as there is no handler for it on the pool's
            // thread.
            try {
                image = make(path.toStdU16String(), box);
            } catch (...) {
                image = QImage(); // an unreadable file keeps its empty cell
            }
            QMetaObject::invokeMethod(
                this, [this, path, image, generation] { OnThumbnailReady(path, image, generation); },
                Qt::QueuedConnection);
        });
    }
}

void CImportDialog::SetThumbnailSize(QSize box)
{
    if (box.isEmpty() || box == m_thumbBox)
        return;
    m_thumbBox = box;
    // Thumbnails of the old box that are still to come are dropped.
    m_thumbPool->clear();
    // clear() cannot stop a job that is running. Its result arrives with the old number, say 3
    // while the counter stands at 4, and OnThumbnailReady() ignores it. Both tables are emptied so
    // that LoadThumbnails() asks for the files again at the new size.
    ++m_thumbGeneration;
    m_thumbsPending.clear();
    m_thumbs.clear();
    {
        QSignalBlocker block(m_files);
        m_files->setIconSize(m_thumbBox);
        m_files->setGridSize(m_thumbBox + QSize(40, 44));
        for (int index = 0; index < m_files->count(); ++index)
            m_files->item(index)->setIcon(QIcon());
    }
    LoadThumbnails();
}

void CImportDialog::OnThumbnailReady(const QString& path, const QImage& image, int generation)
{
    // The picture was made for an earlier box size. Its path may be pending again under the new
    // number, so the return comes before that entry is removed.
    if (generation != m_thumbGeneration)
        return;
    m_thumbsPending.remove(path);
    QIcon icon;
    if (!image.isNull())
        icon = QIcon(QPixmap::fromImage(image));
    m_thumbs.insert(path, icon);
    // The cell is found by path and not by row, since the list may have been refilled while the
    // picture was made. A file that is not shown at the moment just keeps its icon in m_thumbs.
    if (QListWidgetItem* item = m_itemsByPath.value(path)) {
        QSignalBlocker block(m_files);
        item->setIcon(icon);
    }
}

// Tree item 0 stands for the whole list and has no entry in m_groupRows; item n belongs to
// m_groupRows[n - 1]. RowsOfGroup() relies on this offset, so the tree items and the row lists
// must be added in the same order.
void CImportDialog::BuildGroups(Grouping grouping)
{
    m_groupingKind = grouping;
    m_groupRows.clear();
    QSignalBlocker block(m_groups);
    m_groups->clear();
    auto* all = new QTreeWidgetItem(m_groups, {Text(IDS_ALL_GROUP), QString()});
    all->setFlags(all->flags() | Qt::ItemIsUserCheckable);
    all->setCheckState(0, Qt::Unchecked);
    if (m_items == nullptr)
        return;
    if (grouping == ByDate) {
        // Newest first; files without a date come last.
        std::map<qint64, std::vector<int>, std::greater<>> byDate;
        for (int row = 0; row < m_items->GetItemCount(); ++row) {
            FILETIME time{};
            m_items->GetItemModificationTime(row, time);
            const QDateTime local = LocalTime(time);
            // The key is the local calendar day, so files of one day share a group whatever their
            // time. Day numbers of real file dates are positive, which leaves -1 free for no date
            // and sorts it behind them.
            const qint64 key = local.isValid() ? local.date().toJulianDay() : -1;
            byDate[key].push_back(row);
        }
        for (auto& [day, rows] : byDate) {
            QString label = Text(IDS_NO_DATE);
            // The user's short date format serves unless a custom picture is set and not empty. A
            // day of -1 fails both conditions and keeps the no-date label.
            if (day >= 0 && (!m_context.dateFormats.custom || m_context.dateFormats.datePicture.empty())) {
                label = QLocale().toString(QDate::fromJulianDay(day), QLocale::ShortFormat);
            } else if (day >= 0) {
                const QDate date = QDate::fromJulianDay(day);
                SYSTEMTIME fields{};
                fields.wYear = static_cast<WORD>(date.year());
                fields.wMonth = static_cast<WORD>(date.month());
                fields.wDay = static_cast<WORD>(date.day());
                // A Sunday is 7 in Qt and must be 0 in SYSTEMTIME.
                fields.wDayOfWeek = static_cast<WORD>(date.dayOfWeek() % 7);
                label = QString::fromStdU16String(orquil::locale::FormatDatePicture(
                    *orquil::locale::UserLocale(), m_context.dateFormats.datePicture, fields));
            }
            auto* item = new QTreeWidgetItem(m_groups, {label, GroupCount(rows.size())});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setForeground(1, QColor(0, 128, 0));
            m_groupRows.push_back(std::move(rows));
        }
    } else {
        std::map<QString, std::vector<int>> byType;
        for (int row = 0; row < m_items->GetItemCount(); ++row)
            byType[ExtensionOf(m_items->GetItemFileName(row))].push_back(row);
        for (auto& [extension, rows] : byType) {
            auto* item = new QTreeWidgetItem(m_groups, {extension, GroupCount(rows.size())});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setForeground(1, QColor(0, 128, 0));
            m_groupRows.push_back(std::move(rows));
        }
    }
    all->setText(1, GroupCount(static_cast<std::size_t>(m_items->GetItemCount())));
    RefreshGroupStates();
}

int CImportDialog::CheckedCount() const
{
    if (m_list != nullptr)
        return m_list->GetCheckedCount();
    int checked = 0;
    for (int row = 0; m_items != nullptr && row < m_items->GetItemCount(); ++row)
        checked += m_items->IsItemChecked(row) ? 1 : 0;
    return checked;
}

std::vector<int> CImportDialog::RowsOfGroup(int item) const
{
    // The full set is made from the current item count, so it also fits after a change of view has
    // renumbered the rows.
    if (item == 0) {
        std::vector<int> rows(m_items != nullptr ? m_items->GetItemCount() : 0);
        for (std::size_t row = 0; row < rows.size(); ++row)
            rows[row] = static_cast<int>(row);
        return rows;
    }
    // An index outside the groups, such as the -1 Qt returns for an unknown tree item, gives no
    // rows.
    if (item < 1 || static_cast<std::size_t>(item) > m_groupRows.size())
        return {};
    return m_groupRows[item - 1];
}

void CImportDialog::RefreshGroupStates()
{
    if (m_items == nullptr)
        return;
    // setCheckState() sends itemChanged. The flag makes OnGroupItemChanged() ignore it; otherwise
    // merely showing a state would check or uncheck files.
    m_updating = true;
    for (int item = 0; item < m_groups->topLevelItemCount(); ++item) {
        const std::vector<int> rows = RowsOfGroup(item);
        // In a group of 5 files, none checked gives an empty box, 5 a full one and 2 a partly
        // checked one.
        const auto checked = std::count_if(rows.begin(), rows.end(), [this](int row) { return m_items->IsItemChecked(row); });
        // All files of an empty source count as checked: no group is left unchecked.
        const Qt::CheckState state = rows.empty() && item == 0                     ? Qt::Checked
                                     : checked == 0                                   ? Qt::Unchecked
                                     : static_cast<std::size_t>(checked) == rows.size() ? Qt::Checked
                                                                                      : Qt::PartiallyChecked;
        m_groups->topLevelItem(item)->setCheckState(0, state);
    }
    m_updating = false;
}

void CImportDialog::SetGroupChecked(int item, bool on)
{
    if (m_items == nullptr)
        return;
    // The file list takes a whole group in one call, while a camera's rows are set one by one.
    if (m_list != nullptr) {
        if (item == 0)
            m_list->CheckAll(on);
        else
            m_list->SetItemsChecked(RowsOfGroup(item), on);
    }
#if defined(ORQUIL_IMPORT_DEVICES)
    else if (m_device != nullptr) {
        for (int row : RowsOfGroup(item))
            m_device->SetItemChecked(row, on);
    }
#endif
    // The list's notice refreshes the view; a list that said nothing still must be shown.
    RefreshChecks();
}

void CImportDialog::OnGroupItemChanged(QTreeWidgetItem* item, int column)
{
    // Column 1 holds the file count. Changes made while m_updating is set come from the dialog
    // itself.
    if (m_updating || column != 0 || item == nullptr)
        return;
    const int index = m_groups->indexOfTopLevelItem(item);
    // A click on a partly checked group checks it whole.
    SetGroupChecked(index, item->checkState(0) != Qt::Unchecked);
}

void CImportDialog::OnFileItemChanged(QListWidgetItem* item)
{
    if (m_updating || m_items == nullptr || item == nullptr)
        return;
    const int row = item->data(kRowRole).toInt();
    if (m_list != nullptr)
        m_list->SetItemChecked(row, item->checkState() == Qt::Checked);
#if defined(ORQUIL_IMPORT_DEVICES)
    else if (m_device != nullptr)
        m_device->SetItemChecked(row, item->checkState() == Qt::Checked);
#endif
    RefreshChecks();
}

void CImportDialog::SetCheckedOnlyView(bool checkedOnly)
{
    if (m_list == nullptr)
        return;
    if (checkedOnly)
        m_list->ShowCheckedOnly();
    else
        m_list->ShowAll(true);
    // The changed view gives the list another number of rows, which RefreshChecks() takes as the
    // sign to rebuild the cells and the groups.
    RefreshChecks();
}

bool CImportDialog::Update(Observable* observable, void* hint)
{
    // The refresh is posted and not run here, because the notice can arrive in the middle of a
    // call that is still changing the list. Hints with another code are ignored.
    if (observable != m_list || hint == nullptr)
        return true;
    // Only the dialog's own thread changes the list while it is open; the run starts later.
    if (static_cast<const ImportListHint*>(hint)->code == 1 && !m_updating)
        QMetaObject::invokeMethod(this, [this] { RefreshChecks(); }, Qt::QueuedConnection);
    return true;
}

void CImportDialog::RefreshChecks()
{
    // Once the import runs, its thread owns the list.
    if (m_items == nullptr || m_updating || m_started)
        return;
    // The checked-only view numbers its rows afresh: the list and the groups follow it.
    if (m_files->count() != m_items->GetItemCount()) {
        // Both must be rebuilt: the cells and m_groupRows hold row numbers, and after a
        // renumbering the old ones would point to other files.
        FillFileList();
        BuildGroups(m_groupingKind);
    }
    {
        m_updating = true;
        QSignalBlocker block(m_files);
        for (int index = 0; index < m_files->count(); ++index) {
            QListWidgetItem* item = m_files->item(index);
            const int row = item->data(kRowRole).toInt();
            item->setCheckState(m_items->IsItemChecked(row) ? Qt::Checked : Qt::Unchecked);
        }
        m_updating = false;
    }
    // The list can leave the checked-only view by itself. The radio buttons then follow with their
    // signals blocked, so SetCheckedOnlyView() is not called again.
    if (m_list != nullptr && !m_list->IsCheckedOnlyView() && !m_viewAll->isChecked()) {
        QSignalBlocker block(m_viewAll);
        QSignalBlocker blockOther(m_viewChecked);
        m_viewAll->setChecked(true);
    }
    RefreshGroupStates();
    const int checked = CheckedCount();
    m_count->setText(Text(IDS_COUNT).arg(checked).arg(m_items->GetItemCount()));
    // Matches StartImport(), which refuses to start with nothing checked.
    m_import->setEnabled(checked > 0 && !m_started);
    UpdateRenamePreview();
}

// ---- Folders, subfolders, names ----

void CImportDialog::FillFolderCombo(QComboBox* combo, const char16_t* valueName, bool addDefault)
{
    combo->clear();
    const std::vector<std::byte> bytes = ReadBytes(m_context.registryRoot, m_context.keyPath, valueName);
    // A stored folder for which no path can be found is left out of the box but stays in the
    // settings.
    for (const UniquePidl& folder : orquil::import::ParseFolderList(bytes)) {
        const std::u16string path = PidlPath(folder.get());
        if (!path.empty())
            combo->addItem(QString::fromStdU16String(path));
    }
    // The pictures folder stands in only where the caller asks for it and no stored folder was
    // usable. The backup box stays empty instead, by which OnBackupClicked() knows that a folder
    // is still to be chosen.
    if (combo->count() == 0 && addDefault) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!pictures.isEmpty())
            combo->addItem(QDir::toNativeSeparators(pictures));
    }
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

void CImportDialog::AddFolderToList(QComboBox* combo, const char16_t* valueName, const std::u16string& folder)
{
    if (folder.empty())
        return;
    // The stored list is read again, changed and written back, so it is not rebuilt from the box,
    // which may lack some of its folders. If the path gives no item list, the box still gets the
    // folder but the settings do not.
    std::vector<std::byte> bytes = ReadBytes(m_context.registryRoot, m_context.keyPath, valueName);
    std::vector<UniquePidl> folders = orquil::import::ParseFolderList(bytes);
    if (UniquePidl list = PathToPidl(folder, nullptr)) {
        orquil::import::AddFolderToHistory(folders, list.get());
        WriteBytes(m_context.registryRoot, m_context.keyPath, valueName,
                   orquil::import::SerializeFolderList(folders), REG_BINARY);
    }
    const QString text = QString::fromStdU16String(folder);
    // Taking out the old entry before the insertion avoids a duplicate and brings the folder to
    // the top. What exceeds the limit falls off the end.
    const int existing = combo->findText(text);
    if (existing >= 0)
        combo->removeItem(existing);
    combo->insertItem(0, text);
    while (combo->count() > static_cast<int>(orquil::import::kFolderHistoryLimit))
        combo->removeItem(combo->count() - 1);
    combo->setCurrentIndex(0);
}

bool CImportDialog::BrowseFolder(QComboBox* combo, const char16_t* valueName, UINT titleId)
{
    // The context can supply its own folder chooser in place of Qt's. An empty result means that
    // the user cancelled: nothing is stored, and the false returned makes OnBackupClicked() take
    // its tick back.
    const QString chosen =
        m_context.chooseFolder
            ? QString::fromStdU16String(m_context.chooseFolder(this, Text(titleId), combo->currentText()))
            : QFileDialog::getExistingDirectory(this, Text(titleId), combo->currentText());
    if (chosen.isEmpty())
        return false;
    AddFolderToList(combo, valueName, QDir::toNativeSeparators(chosen).toStdU16String());
    return true;
}

void CImportDialog::OnBackupClicked(bool checked)
{
    if (checked) {
        // A backup without a folder would silently make no copies: the folder is asked for at
        // once, and without one the box goes back off.
        if (m_backup->count() == 0 && m_backup->currentText().trimmed().isEmpty() &&
            !BrowseFolder(m_backup, kBackupValue, IDS_CHOOSE_BACKUP)) {
            // The tick is removed with signals blocked and the handler returns before
            // FlagPresetsChanged(), since in the end nothing has changed.
            QSignalBlocker block(m_backupFlag);
            m_backupFlag->setChecked(false);
            UpdateEnabling();
            return;
        }
        // Folders are known but none is selected, as after ResetToDefaults(), so the first one is
        // taken.
        if (m_backup->currentIndex() < 0 && m_backup->currentText().trimmed().isEmpty() && m_backup->count() > 0)
            m_backup->setCurrentIndex(0);
    }
    FlagPresetsChanged();
    UpdateEnabling();
}

std::uint32_t CImportDialog::CurrentSubfolderMode() const
{
    const QVariant data = m_subfolderMode->currentData();
    return data.isValid() ? data.toUInt() : kSubfolderByName;
}

void CImportDialog::UpdateSubfolderControls()
{
    const bool on = m_subfolderFlag->isChecked();
    const std::uint32_t mode = CurrentSubfolderMode();
    m_subfolderMode->setEnabled(on);
    m_subfolderText->setEnabled(on && mode != kSubfolderBySource);
    m_subfolderLabel->setEnabled(on && mode != kSubfolderBySource);
    m_subfolderLabel->setText(Text(mode == kSubfolderByName ? IDS_NAME_LABEL : IDS_PICTURE_LABEL));
    m_session->useSubfolder = on;
    // The history is loaded only when both the list and the text are empty, so a text already
    // typed is not overwritten.
    if (m_subfolderText->count() == 0 && m_subfolderText->currentText().isEmpty())
        LoadSubfolderHistory();
    const bool dated = on && mode != kSubfolderByName && mode != kSubfolderBySource;
    const SubfolderMode* entry = FindMode(mode);
    // Mode 1 has a wording of its own for the preview and modes 2 to 4 share another; the
    // remaining modes get an empty label.
    m_datePreviewLabel->setText(entry != nullptr && mode >= 1 && mode <= 4 ? Text(mode == 1 ? 21658 : 21659) : QString());
    m_datePreviewLabel->setVisible(dated);
    m_datePreview->setVisible(dated);
    UpdateDatePreview();
    UpdateEnabling();
}

void CImportDialog::UpdateDatePreview()
{
    const std::uint32_t mode = CurrentSubfolderMode();
    if (mode == kSubfolderByName || mode == kSubfolderBySource) {
        m_datePreview->clear();
        return;
    }
    // Today's date in the picture (the file modes show it as an example too).
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The same conversion as in TakeSubfolderText(), so a picture typed in the users' own spelling
    // is previewed in the form that will be stored.
    const std::u16string picture = orquil::import::ToDatePicture(m_subfolderText->currentText().toStdU16String());
    m_datePreview->setText(QString::fromStdU16String(orquil::import::FormatDateFolder(picture, now)));
}

void CImportDialog::OnSubfolderModeChanged()
{
    // The old text belongs to the other mode and could be a name where a picture is expected, so
    // it goes first. The history is loaded before UpdateSubfolderControls(), which works out the
    // preview from the new text.
    m_subfolderText->clear();
    m_subfolderText->setEditText(QString());
    LoadSubfolderHistory();
    UpdateSubfolderControls();
}

void CImportDialog::LoadSubfolderHistory()
{
    const SubfolderMode* mode = FindMode(CurrentSubfolderMode());
    if (mode == nullptr || mode->history == nullptr)
        return;
    const std::vector<std::byte> bytes = ReadBytes(m_context.registryRoot, m_context.keyPath, mode->history);
    for (const std::u16string& text : orquil::import::ParseTextHistory(bytes))
        m_subfolderText->addItem(QString::fromStdU16String(text));
    // The default pictures stand in one text resource, separated by semicolons, and are offered
    // while the history is empty. SaveSubfolderHistory() writes the whole box, so the first save
    // makes them part of the history.
    if (m_subfolderText->count() == 0 && mode->defaults != 0)
        for (const QString& part : Text(mode->defaults).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            m_subfolderText->addItem(part);
    if (m_subfolderText->count() > 0)
        m_subfolderText->setCurrentIndex(0);
}

void CImportDialog::SaveSubfolderHistory()
{
    const SubfolderMode* mode = FindMode(CurrentSubfolderMode());
    // Mode 5 has no history value, so nothing is written for it.
    if (mode == nullptr || mode->history == nullptr)
        return;
    std::vector<std::u16string> texts;
    for (int index = 0; index < m_subfolderText->count(); ++index)
        texts.push_back(m_subfolderText->itemText(index).toStdU16String());
    WriteBytes(m_context.registryRoot, m_context.keyPath, mode->history,
               orquil::import::SerializeTextHistory(texts), REG_MULTI_SZ);
}

// Returns false after a warning, and in that case the box and the stored history are as they were.
// On success `text` holds the form the import is to use; it is empty when the source's own folders
// are followed.
bool CImportDialog::TakeSubfolderText(std::u16string& text)
{
    const std::uint32_t mode = CurrentSubfolderMode();
    if (mode == kSubfolderBySource) {
        text.clear();
        return true;
    }
    text = m_subfolderText->currentText().toStdU16String();
    if (mode != kSubfolderByName)
        text = orquil::import::ToDatePicture(text);
    if (text.empty()) {
        Warn(this, orquil::lang::LoadString(mode == kSubfolderByName ? IDS_SUBFOLDER_NAME_BAD : IDS_SUBFOLDER_PICTURE_EMPTY));
        return false;
    }
    if (mode == kSubfolderByName) {
        // Every part must be a plain name (cards and shares refuse the rest).
        std::u16string check = text;
        // With one kind of slash left, Trip\Day 1 is tested as the two names Trip and Day 1. An
        // empty part between doubled slashes is not tested.
        std::replace(check.begin(), check.end(), u'\\', u'/');
        std::size_t start = 0;
        while (start <= check.size()) {
            const std::size_t end = std::min(check.find(u'/', start), check.size());
            const std::u16string part = check.substr(start, end - start);
            if (!part.empty() && !orquil::import::IsSafeNameComponent(part)) {
                Warn(this, orquil::lang::LoadString(IDS_SUBFOLDER_NAME_BAD));
                return false;
            }
            start = end + 1;
        }
    }
    text = NormaliseSubfolderText(text);
    const QString shown = QString::fromStdU16String(text);
    std::vector<std::u16string> history;
    for (int index = 0; index < m_subfolderText->count(); ++index)
        history.push_back(m_subfolderText->itemText(index).toStdU16String());
    orquil::import::AddTextToHistory(history, text);
    // The box is filled again from the updated history and then saved. setEditText() shows the
    // text even if findText() has returned -1.
    m_subfolderText->clear();
    for (const std::u16string& entry : history)
        m_subfolderText->addItem(QString::fromStdU16String(entry));
    m_subfolderText->setCurrentIndex(m_subfolderText->findText(shown));
    m_subfolderText->setEditText(shown);
    SaveSubfolderHistory();
    return true;
}

void CImportDialog::UpdateEnabling()
{
    // While an import runs these controls stay off, whatever the check boxes say.
    const bool open = !m_started;
    m_backup->setEnabled(open && m_backupFlag->isChecked());
    m_backupBrowse->setEnabled(open && m_backupFlag->isChecked());
    m_rename->setEnabled(open && m_renameFlag->isChecked());
    m_renameEdit->setEnabled(open && m_renameFlag->isChecked());
    UpdateRenamePreview();
    const ImportSettingsBase* shown =
        m_presetCombo->currentIndex() >= 0 ? m_presets.GetAt(m_presetCombo->currentData().toInt()) : nullptr;
    // The defaults, the changed entry and the last used settings have no name and cannot be
    // deleted.
    m_presetDelete->setEnabled(open && shown != nullptr && !shown->name.empty());
}

// ---- Presets ----

void CImportDialog::FillPresetCombo()
{
    // The entries hold indices into m_presets, so the box must be filled again after records have
    // been added, removed or moved. As the nameless record and then the defaults are inserted at
    // position 0, the records A, nameless, B appear as defaults, last used, A, B.
    QSignalBlocker block(m_presetCombo);
    m_presetCombo->clear();
    // The last used settings stand at the top, right under the defaults, wherever they are stored.
    for (int index = 0; index < m_presets.GetCount(); ++index) {
        const ImportSettingsBase* record = m_presets.GetAt(index);
        if (record == nullptr)
            continue;
        if (record->name.empty())
            m_presetCombo->insertItem(0, Text(IDS_LAST_USED), index);
        else
            m_presetCombo->addItem(QString::fromStdU16String(record->name), index);
    }
    m_presetCombo->insertItem(0, Text(IDS_NO_TEMPLATE), kDefaultsEntry);
}

void CImportDialog::FlagPresetsChanged()
{
    if (m_applyingPreset || m_presetCombo == nullptr)
        return;
    const int data = m_presetCombo->currentIndex() >= 0 ? m_presetCombo->currentData().toInt() : kDefaultsEntry;
    if (data == kChangedEntry)
        return;
    // A named preset stays shown while its choices are adjusted.
    if (const ImportSettingsBase* record = m_presets.GetAt(data); record != nullptr && !record->name.empty())
        return;
    QSignalBlocker block(m_presetCombo);
    // The new entry pushes the others down by one, so m_shownPreset is set together with the
    // selection. The stored records are not touched.
    m_presetCombo->insertItem(0, Text(IDS_CHANGED), kChangedEntry);
    m_presetCombo->setCurrentIndex(0);
    m_shownPreset = 0;
    UpdateEnabling();
}

void CImportDialog::RemovePresetsChangedItem()
{
    const int changed = m_presetCombo->findData(kChangedEntry);
    if (changed < 0)
        return;
    QSignalBlocker block(m_presetCombo);
    // Entries behind the removed one move up, and the remembered position moves with them: with
    // the changed entry at 0, a shown preset at 3 is now at 2.
    m_presetCombo->removeItem(changed);
    if (m_shownPreset > changed)
        --m_shownPreset;
}

void CImportDialog::OnPresetSelected(int index)
{
    if (index < 0)
        return;
    const int data = m_presetCombo->itemData(index).toInt();
    if (data == kChangedEntry) {
        m_shownPreset = index;
        UpdateEnabling();
        return;
    }
    // A reset loses the settings made by hand, so it is confirmed first, and on a refusal the box
    // returns to m_shownPreset. The question must come before the changed entry is removed, while
    // the old positions still hold.
    if (data == kDefaultsEntry && index != m_shownPreset) {
        const std::u16string text = orquil::lang::LoadString(IDS_RESET_QUESTION);
        const std::u16string caption = orquil::lang::LoadString(IDS_CAPTION);
        if (MessageBoxW(reinterpret_cast<HWND>(this), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) !=
            IDYES) {
            QSignalBlocker block(m_presetCombo);
            m_presetCombo->setCurrentIndex(m_shownPreset);
            UpdateEnabling();
            return;
        }
    }
    RemovePresetsChangedItem();
    // The entry is looked up again by its data, because the removal may have moved it: with the
    // changed entry at 0, the defaults were chosen at index 1 and are now at 0.
    const int now = m_presetCombo->findData(data);
    {
        QSignalBlocker block(m_presetCombo);
        m_presetCombo->setCurrentIndex(now);
    }
    m_shownPreset = now;
    if (data == kDefaultsEntry)
        ResetToDefaults();
    else if (const auto* record = dynamic_cast<const ImportSettings*>(m_presets.GetAt(data)))
        ApplyPreset(*record);
    UpdateEnabling();
}

void CImportDialog::ResetToDefaults()
{
    // The flag keeps the changes below from being marked as the user's. The subfolder choice of
    // the last applied preset is forgotten too, so StartImport() does not bring it back.
    m_applyingPreset = true;
    m_appliedSubfolder = {};
    m_backupFlag->setChecked(false);
    m_subfolderFlag->setChecked(false);
    m_renameFlag->setChecked(false);
    m_rotate->setChecked(true);
    m_delete->setChecked(false);
    const QString pictures = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    const int picturesItem = m_destination->findText(pictures);
    m_destination->setCurrentIndex(picturesItem >= 0 ? picturesItem : (m_destination->count() > 0 ? 0 : -1));
    const int byName = m_subfolderMode->findData(static_cast<uint>(kSubfolderByName));
    m_subfolderMode->setCurrentIndex(byName >= 0 ? byName : 0);
    // Cleared after the mode is set, because a change of mode loads that mode's history and puts
    // its first entry into the box.
    m_subfolderText->setEditText(QString());
    m_backup->setCurrentIndex(-1);
    // The first template is the fallback; a template with the built-in default name replaces it,
    // compared without regard to letter case.
    m_rename->setCurrentIndex(m_rename->count() > 0 ? 0 : -1);
    for (int index = 0; index < m_rename->count(); ++index)
        if (m_rename->itemData(index).toString().compare(QString::fromStdU16String(kDefaultTemplateName),
                                                        Qt::CaseInsensitive) == 0)
            m_rename->setCurrentIndex(index);
    m_applyingPreset = false;
    UpdateSubfolderControls();
}

ImportSettings CImportDialog::ReadControls() const
{
    ImportSettings record;
    // An empty box leaves the item list null, and ApplyPreset() then leaves its box alone.
    if (!m_destination->currentText().isEmpty())
        record.destination = PathToPidl(m_destination->currentText().toStdU16String(), nullptr);
    if (!m_backup->currentText().isEmpty())
        record.backup = PathToPidl(m_backup->currentText().toStdU16String(), nullptr);
    record.backupFlag = m_backupFlag->isChecked();
    record.subfolderFlag = m_subfolderFlag->isChecked();
    record.renameFlag = m_renameFlag->isChecked();
    record.autoRotate = m_rotate->isChecked();
    record.deleteSources = m_delete->isChecked();
    record.subfolderMode = static_cast<std::uint16_t>(CurrentSubfolderMode());
    record.subfolderText = m_subfolderText->currentText().toStdU16String();
    // The bare template name comes from the item data, since the visible text also has the
    // template in brackets behind it.
    record.templateName = m_rename->currentData().toString().toStdU16String();
    if (const auto found = m_context.renameTemplates.find(record.templateName); found != m_context.renameTemplates.end())
        record.keepMediaNames = found->second.SkipVideo != 0;
    return record;
}

void CImportDialog::ApplyPreset(const ImportSettings& preset)
{
    // In the constructor the flag is already set and must still be set afterwards, so it is
    // cleared only by the call that set it.
    const bool outer = !m_applyingPreset;
    m_applyingPreset = true;
    const std::u16string destination = PidlPath(preset.destination.get());
    if (!destination.empty()) {
        const QString text = QString::fromStdU16String(destination);
        // A preset's folder may have dropped out of the history. It is added to the box so that it
        // can be selected, without being written to the settings.
        if (m_destination->findText(text) < 0)
            m_destination->insertItem(0, text);
        m_destination->setCurrentIndex(m_destination->findText(text));
    }
    const std::u16string backup = PidlPath(preset.backup.get());
    if (!backup.empty()) {
        const QString text = QString::fromStdU16String(backup);
        if (m_backup->findText(text) < 0)
            m_backup->insertItem(0, text);
        m_backup->setCurrentIndex(m_backup->findText(text));
    }
    m_backupFlag->setChecked(preset.backupFlag);
    m_renameFlag->setChecked(preset.renameFlag);
    m_rotate->setChecked(preset.autoRotate);
    m_delete->setChecked(preset.deleteSources && m_session->sourceKind != kImportSourceOptical);
    // Kept as the preset states it, before a camera forces something else on the controls.
    // StartImport() uses it to store the original choice again.
    m_appliedSubfolder = {true, preset.subfolderFlag, preset.subfolderMode, preset.subfolderText};
    if (preset.subfolderMode == kSubfolderBySource && m_session->sourceKind == kImportSourceDevice) {
        // A camera has no folders of its own to follow: no subfolder, the mode left as it is.
        m_subfolderFlag->setChecked(false);
    } else {
        const int mode = m_subfolderMode->findData(static_cast<uint>(preset.subfolderMode));
        // The mode must come before the text, because a changed mode clears the box and loads its
        // history. An empty preset text leaves in place what the box shows then.
        m_subfolderMode->setCurrentIndex(mode >= 0 ? mode : 0);
        m_subfolderFlag->setChecked(preset.subfolderFlag);
        if (!preset.subfolderText.empty())
            m_subfolderText->setEditText(QString::fromStdU16String(preset.subfolderText));
    }
    const int rename = m_rename->findData(QString::fromStdU16String(preset.templateName));
    // A template that no longer exists under this name leaves the selection as it is.
    if (rename >= 0)
        m_rename->setCurrentIndex(rename);
    m_session->keepMediaNames = preset.keepMediaNames;
    if (outer)
        m_applyingPreset = false;
    UpdateSubfolderControls();
}

void CImportDialog::SavePreset(const std::u16string& name)
{
    auto record = std::make_unique<ImportSettings>(ReadControls());
    record->name = name;
    // Saving under the shown preset's own name (in any letter case) keeps its place.
    int place = -1;
    if (const ImportSettingsBase* shown = m_presets.GetAt(m_presetCombo->currentData().toInt());
        shown != nullptr && !shown->name.empty() && orquil::text::EqualsNoCase(shown->name, name)) {
        // The index is taken before the removal, and the new record goes in at the same place.
        // `shown` points to the removed record and must not be used afterwards.
        place = m_presets.FindByName(shown->name);
        m_presets.RemoveAt(place);
    }
    // A record elsewhere in the collection that already has the new name is replaced and not
    // doubled.
    m_presets.DeleteByName(name);
    m_presets.Add(std::move(record), place);
    m_presets.Save();
    // The changes above have shifted the indices held in the box, so it is filled before the new
    // record is looked up in it.
    FillPresetCombo();
    m_presetCombo->setCurrentIndex(std::max(0, m_presetCombo->findData(m_presets.FindByName(name))));
    m_shownPreset = m_presetCombo->currentIndex();
    UpdateEnabling();
}

void CImportDialog::DeletePreset(const std::u16string& name)
{
    m_presets.DeleteByName(name);
    m_presets.Save();
    FillPresetCombo();
    // The controls return to the defaults, which are entry 0 of the box just filled.
    ResetToDefaults();
    m_presetCombo->setCurrentIndex(0);
    m_shownPreset = 0;
    UpdateEnabling();
}

// ---- The rename preview and the metadata template ----

void CImportDialog::FillRenameTemplates()
{
    // An entry shows the name with its template in brackets and keeps the name alone as item data,
    // the key for lookups in renameTemplates. Since signals are blocked, callers refresh the
    // preview themselves.
    QSignalBlocker block(m_rename);
    m_rename->clear();
    for (const auto& [templateName, record] : m_context.renameTemplates)
        if (!templateName.empty())
            m_rename->addItem(QString::fromStdU16String(templateName) + QStringLiteral(" (") +
                                  QString::fromStdU16String(record.Template) + QStringLiteral(")"),
                              QString::fromStdU16String(templateName));
}

int CImportDialog::GetPreviewRow() const
{
    if (m_items == nullptr || m_items->GetItemCount() <= 0)
        return -1;
    // The selected file, else the first checked one, else the first.
    if (QListWidgetItem* current = m_files->currentItem())
        return current->data(kRowRole).toInt();
    for (int candidate = 0; candidate < m_items->GetItemCount(); ++candidate)
        if (m_items->IsItemChecked(candidate))
            return candidate;
    return 0;
}

void CImportDialog::EditRenameTemplates()
{
    CMetadataHandler* handler = m_context.data != nullptr ? m_context.data->GetMetadataHandler() : nullptr;
    CRenameTemplatesEditorDlg editor(m_context.renameTemplates, handler, this);
    if (m_rename->count() > 0)
        editor.SetSelectedName(m_rename->itemData(std::max(0, m_rename->currentIndex())).toString().toStdU16String());
    const int row = GetPreviewRow();
    // A camera's files have no name to show before they are fetched.
    if (row >= 0 && m_session->sourceKind != kImportSourceDevice) {
        CRenameTemplatesEditorDlg::Sample sample;
        sample.fileName = m_items->GetItemFileName(row);
        sample.media = m_items->IsItemMedia(row);
        // Lets the editor show what its template makes of a real file of this import.
        sample.expand = [this, row](const std::u16string& templateText, std::u16string& name) {
            return m_items->GetItemTargetName(row, templateText, 1, name);
        };
        editor.SetSample(std::move(sample));
    }
    if (editor.exec() != QDialog::Accepted)
        return;
    // The context's copy is replaced first, because FillRenameTemplates() reads from it. The
    // callback, where there is one, passes the templates on beyond this dialog.
    m_context.renameTemplates = editor.GetTemplates();
    if (m_context.storeRenameTemplates)
        m_context.storeRenameTemplates(m_context.renameTemplates);
    FillRenameTemplates();
    const int chosen = m_rename->findData(QString::fromStdU16String(editor.GetSelectedName()));
    m_rename->setCurrentIndex(chosen >= 0 ? chosen : (m_rename->count() > 0 ? 0 : -1));
    FlagPresetsChanged();
    UpdateRenamePreview();
}

void CImportDialog::UpdateRenamePreview()
{
    if (m_renamePreview == nullptr || m_started)
        return;
    QString preview;
    const bool shown = m_renameFlag->isChecked() && m_session->sourceKind != kImportSourceDevice;
    const auto found = m_context.renameTemplates.find(m_rename->currentData().toString().toStdU16String());
    if (shown && m_items != nullptr && m_items->GetItemCount() > 0 && found != m_context.renameTemplates.end()) {
        const int row = GetPreviewRow();
        const std::u16string fileName = m_items->GetItemFileName(row);
        // The expanded name comes without an extension, so the file's own is put back: IMG_1.JPG
        // with the result Trip 001 shows as Trip 001.JPG. For a name without a dot, substr(0,
        // npos) takes it whole and nothing is added.
        const std::size_t dot = fileName.find_last_of(u'.');
        std::u16string name;
        // A media file keeps its name when the template's SkipVideo is set, and so does a file for
        // which the template gives no name.
        if (found->second.SkipVideo != 0 && m_items->IsItemMedia(row))
            name = fileName.substr(0, dot);
        else if (!m_items->GetItemTargetName(row, found->second.Template, 1, name))
            name = fileName.substr(0, dot);
        if (dot != std::u16string::npos)
            name += fileName.substr(dot);
        preview = QString::fromStdU16String(name);
    }
    m_renamePreview->setVisible(shown);
    m_renamePreview->setText(preview);
}

void CImportDialog::FillMetadataTemplates(const std::u16string& name)
{
    QSignalBlocker block(m_metadataCombo);
    m_metadataCombo->clear();
    m_metadataCombo->addItem(Text(IDS_NO_TEMPLATE));
    CRegistrySettings settings;
    settings.Open(m_context.registryRoot, (m_context.keyPath + kTemplatesKey).c_str());
    StringTable names;
    names.SetOwnsItems(true);
    settings.EnumSubKeyNames(names);
    for (int index = 0; index < names.GetCount(); ++index)
        if (const char16_t* entry = names.GetAt(index); entry != nullptr && *entry != 0)
            m_metadataCombo->addItem(QString::fromStdU16String(entry));
    m_metadataCombo->addItem(Text(IDS_MANAGE_TEMPLATES));
    int selected = 0;
    // The first entry means no template and the last one opens the editor, so neither is compared
    // with the name. With two templates the box has 4 entries and the loop looks at 1 and 2.
    // Without a match entry 0 stays selected.
    for (int index = 1; index + 1 < m_metadataCombo->count(); ++index)
        if (m_metadataCombo->itemText(index).compare(QString::fromStdU16String(name), Qt::CaseInsensitive) == 0)
            selected = index;
    m_metadataCombo->setCurrentIndex(selected);
}

void CImportDialog::ApplyMetadataTemplate(const std::u16string& name)
{
    if (!m_pane->IsInitialized())
        return;
    // Choosing no template applies a blank preset, so the one applied before does not simply
    // remain.
    if (name.empty()) {
        m_pane->ApplyPreset(ImportOrganizePreset());
        return;
    }
    m_pane->ApplyPreset(ReadMetadataTemplate(m_context.registryRoot, m_context.keyPath + kTemplatesKey + u"\\" + name,
                                             m_context.data));
}

const CImportFileMetadata& CImportDialog::GetTemplateRecord() const { return *m_pane->GetTemplate(); }

void CImportDialog::OnMetadataTemplateChosen(int index)
{
    if (index <= 0) {
        m_templateName.clear();
        ApplyMetadataTemplate(std::u16string());
        return;
    }
    if (index == m_metadataCombo->count() - 1) {
        const std::u16string chosen = m_context.editMetadataTemplates ? m_context.editMetadataTemplates(this)
                                                                      : std::u16string();
        m_metadataCombo->setFocus();
        // The editor may have added, renamed or deleted templates, so the box is filled again.
        // This also takes the selection off the manage entry, which is a command and not a
        // template.
        FillMetadataTemplates(chosen.empty() ? m_templateName : chosen);
        if (m_metadataCombo->currentIndex() == 0) {
            m_templateName.clear();
            ApplyMetadataTemplate(std::u16string());
        } else if (!chosen.empty()) {
            m_templateName = m_metadataCombo->currentText().toStdU16String();
            ApplyMetadataTemplate(m_templateName);
        }
        // Ending on no template keeps the one still chosen, with what the user changed since.
        return;
    }
    m_templateName = m_metadataCombo->itemText(index).toStdU16String();
    ApplyMetadataTemplate(m_templateName);
}

void CImportDialog::ApplyTemplateToCheckedFiles() { m_pane->ApplyTemplateToCheckedFiles(); }

// ---- The window's place ----

QSize CImportDialog::MinimumSize() const
{
    // The design size at the screen's resolution, but never more than the screen offers.
    const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const double scale = shown != nullptr ? shown->logicalDotsPerInch() / 96.0 : 1.0;
    // Adding 0.5 before the cut rounds to the nearest pixel: at 144 dpi the scale is 1.5 and the
    // minimum becomes 1241 by 1034.
    QSize size(static_cast<int>(kMinimumWidth * scale + 0.5), static_cast<int>(kMinimumHeight * scale + 0.5));
    if (shown != nullptr)
        size = size.boundedTo(shown->availableGeometry().size());
    return size;
}

void CImportDialog::RestoreWindowPosition()
{
    const QSize minimum = MinimumSize();
    setMinimumSize(minimum);
    // A usable position is exactly four 32-bit edges, 16 bytes. With another size the maximized
    // flag is not read either, and the window opens centred at its minimum size.
    const std::vector<std::byte> stored = ReadBytes(m_context.registryRoot, m_context.keyPath, kWindowPosValue);
    const std::vector<std::byte> maximized =
        stored.size() == 16 ? ReadBytes(m_context.registryRoot, m_context.keyPath, kWindowMaximizedValue)
                          : std::vector<std::byte>();
    bool placed = false;
    if (stored.size() == 16 && maximized.size() >= 4) {
        std::int32_t edges[4] = {};
        std::memcpy(edges, stored.data(), sizeof(edges));
        // The stored right and bottom edges lie one pixel past the window, while the corner QRect
        // expects lies inside it, hence the - 1: left 100 and right 1100 give a width of 1000.
        const QRect place(QPoint(edges[0], edges[1]), QPoint(edges[2] - 1, edges[3] - 1));
        QRect desktop;
        for (const QScreen* each : QGuiApplication::screens())
            desktop = desktop.united(each->geometry());
        // A place that reaches beyond the joint area of the screens, as after a screen was
        // unplugged, or that is smaller than the minimum is ignored.
        if (place.isValid() && desktop.contains(place) && place.width() >= minimum.width() &&
            place.height() >= minimum.height()) {
            setGeometry(place);
            placed = true;
        }
        std::int32_t flag = 0;
        std::memcpy(&flag, maximized.data(), 4);
        // The flag counts even if the place was refused; the window is then centred first and
        // maximized from there.
        m_openMaximized = flag != 0;
    }
    if (!placed) {
        resize(minimum);
        const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        if (shown != nullptr)
            move(shown->availableGeometry().center() - rect().center());
    }
    if (m_openMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void CImportDialog::SaveWindowPosition()
{
    CRegistrySettings settings;
    settings.Open(m_context.registryRoot, m_context.keyPath.c_str());
    const bool maximized = isMaximized();
    settings.WriteInt(kWindowMaximizedValue, maximized ? 1 : 0);
    // A maximized window leaves the stored edges alone, so the last normal place is still there
    // for the next opening.
    if (maximized)
        return;
    const QRect shown = geometry();
    // Left plus width is used because QRect::right() is one pixel less. RestoreWindowPosition()
    // takes that pixel off again.
    const std::int32_t edges[4] = {shown.left(), shown.top(), shown.left() + shown.width(),
                                   shown.top() + shown.height()};
    settings.WriteBinary(kWindowPosValue, edges, sizeof(edges));
}

// ---- Starting ----

bool CImportDialog::StartImport()
{
    // True means that an import has been started, now or earlier; false keeps the dialog open.
    // Destination, backup and subfolder are checked before the session takes the folders and
    // options, so a refusal leaves those fields unset.
    if (m_started)
        return true;
    if (m_items == nullptr || CheckedCount() == 0)
        return false;
    std::error_code error;
    const std::u16string destination = m_destination->currentText().trimmed().toStdU16String();
    const std::filesystem::path destinationPath(orquil::text::Utf16ToUtf8(destination));
    // is_directory() is asked first, because create_directories() returns false for a folder that
    // already exists. The overloads with an error code report a failure by their result and do not
    // throw it.
    if (destination.empty() || (!std::filesystem::is_directory(destinationPath, error) &&
                                !std::filesystem::create_directories(destinationPath, error))) {
        Warn(this, Format(IDS_DESTINATION_FAILED, destination));
        return false;
    }
    std::u16string backup;
    if (m_backupFlag->isChecked() && !m_backup->currentText().trimmed().isEmpty()) {
        backup = m_backup->currentText().trimmed().toStdU16String();
        const std::filesystem::path backupPath(orquil::text::Utf16ToUtf8(backup));
        if (!std::filesystem::is_directory(backupPath, error) && !std::filesystem::create_directories(backupPath, error)) {
            Warn(this, Format(IDS_BACKUP_FAILED, backup));
            return false;
        }
    }
    std::u16string subfolder;
    if (m_subfolderFlag->isChecked() && !TakeSubfolderText(subfolder))
        return false;

    m_session->destinationFolder = destination;
    m_session->backupFolder = backup;
    m_session->useSubfolder = m_subfolderFlag->isChecked();
    m_session->subfolderMode = CurrentSubfolderMode();
    m_session->subfolderText = m_session->useSubfolder ? subfolder : std::u16string();
    m_session->renameTemplate.clear();
    // ApplyPreset() may have set this. It is decided anew from the rename template in use and
    // stays false when nothing is renamed.
    m_session->keepMediaNames = false;
    if (m_renameFlag->isChecked()) {
        const auto found = m_context.renameTemplates.find(m_rename->currentData().toString().toStdU16String());
        if (found != m_context.renameTemplates.end()) {
            m_session->keepMediaNames = found->second.SkipVideo != 0;
            m_session->renameTemplate = found->second.Template;
        }
    }
    m_session->autoRotate = m_rotate->isChecked();
    m_session->deleteSources = m_delete->isChecked() && m_session->sourceKind != kImportSourceOptical;
    if (m_context.storeFlags)
        m_context.storeFlags(m_session->autoRotate, m_session->deleteSources);
    // This comes before ReadControls(), so the record made below is taken from a destination box
    // that already shows the trimmed path.
    AddFolderToList(m_destination, kDestinationValue, destination);
    if (!backup.empty())
        AddFolderToList(m_backup, kBackupValue, backup);
    // The last used settings: the nameless record the next dialog opens with.
    auto last = std::make_unique<ImportSettings>(ReadControls());
    // A named preset used as it stands opens the next dialog; otherwise the nameless record does.
    const ImportSettingsBase* shown =
        m_presetCombo->currentIndex() >= 0 ? m_presets.GetAt(m_presetCombo->currentData().toInt()) : nullptr;
    // The comparison is made before the camera adjustment changes `last`. The name is copied
    // because the removal below can shift the indices, after which the record has to be found
    // again by name.
    const std::u16string kept = shown != nullptr && !shown->name.empty() && shown->IsEqual(*last, true)
                                    ? shown->name
                                    : std::u16string();
    // A camera import could not follow the source's folders, but what is used next keeps them.
    if (m_session->sourceKind == kImportSourceDevice && !last->subfolderFlag && m_appliedSubfolder.applied &&
        m_appliedSubfolder.mode == kSubfolderBySource) {
        last->subfolderFlag = m_appliedSubfolder.flag;
        last->subfolderMode = m_appliedSubfolder.mode;
        last->subfolderText = m_appliedSubfolder.text;
    }
    // The old nameless record goes before the new one is added, so one last used entry remains.
    m_presets.RemoveUnnamed();
    if (!kept.empty()) {
        const int index = m_presets.FindByName(kept);
        if (ImportSettingsBase* record = m_presets.GetAt(index))
            record->isDefault = true;
        m_presets.Move(index, 0);
    }
    // The nameless record is there either way: the kept preset's flag opens the next dialog on
    // it, and the record stays to be chosen.
    m_presets.Add(std::move(last));
    m_presets.Save();
    {
        CRegistrySettings settings;
        settings.Open(m_context.registryRoot, m_context.keyPath.c_str());
        settings.WriteString(kTemplateNameValue, m_templateName.c_str());
    }
    // Done while the dialog still has the list to itself: the metadata must be on the checked
    // files before the task can start.
    ApplyTemplateToCheckedFiles();
    SaveWindowPosition();
    WriteAdvancedImportOptions(m_context.registryRoot, m_context.keyPath, *m_session);

    // It is given the context's owner and not this dialog, which closes once the import has
    // started while the status window stays.
    m_statusWindow = new CImportSmallDlg(m_session, m_context, m_context.owner);
    m_statusWindow->PlaceInCorner();
    m_statusWindow->show();
    m_session->statusWindowShown = true;

    // Set before the task is queued. From here on RefreshChecks() and UpdateRenamePreview() return
    // without touching the list.
    m_started = true;
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_files, m_groups, m_grouping, m_destination, m_backup, m_backupFlag, m_subfolderFlag, m_subfolderMode,
             m_subfolderText, m_renameFlag, m_rename, m_rotate, m_delete, m_presetCombo, m_presetSave,
             m_presetDelete, m_destinationBrowse, m_backupBrowse, m_metadataCombo, m_advanced, m_import,
             m_thumbSize})
        control->setEnabled(false);

    m_items->ClearCheckToggled();
    auto* task = new CImportBackgroundTask(m_context.engine, m_session, m_context.host);
    // The callback can come after the status window has gone, so it holds a guarded pointer. The
    // call is queued because widgets may be used in the GUI thread only.
    QPointer<CImportSmallDlg> window(m_statusWindow);
    task->SetShowUI([window] {
        if (window)
            QMetaObject::invokeMethod(window, [window] { window->ShowFromStatusBar(); }, Qt::QueuedConnection);
    });
    // Read before AddTask(), while the task is certain to exist.
    m_taskId = task->GetID();
    m_session->SetBackgroundTask(task);
    // Registered before AddTask(), so the import is already known when the engine can begin to run
    // it.
    orquil::import::RegisterActiveImport(m_session);
    if (m_context.engine == nullptr || !m_context.engine->AddTask(task)) {
        // The task was not taken over, so it is deleted here, after the session has let go of its
        // pointer. Cancel() and SetComplete() end the session, so it does not pass for an import
        // still to come. The result is true all the same and the dialog closes.
        m_session->SetBackgroundTask(nullptr);
        delete task;
        m_session->Cancel();
        m_session->SetComplete();
    }
    return true;
}

void CImportDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter in the file list starts the import; Escape closes.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_files->hasFocus()) {
        // The key counts as used even if the start was refused; passed on, it would make QDialog
        // press the default button and try a second time.
        if (m_started || StartImport())
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CImportDialog::done(int result)
{
    // accept() ends here, so an acceptance without a started import is ignored and the dialog
    // stays open. A rejection goes through.
    if (result == QDialog::Accepted && !m_started)
        return;
    QDialog::done(result);
}

} // namespace orquil::importdialog
