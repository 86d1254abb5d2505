/*
 * Runs the screensaver set-up as a modal dialog: a callback gathers the browser's active view, the
 * constructor merges those pictures with the saved list, and Save turns the rows into records. The
 * list widget holds the state: each row carries its full path, and Pictures() reads the paths back
 * in row order, so dragging a row changes what is saved. Caption texts and the default tick live
 * in the options under "Gallivo", which the constructor, the settings step and Save each open
 * anew. The picker and caption expander must be set before exec().
 */
#include "output/presentations/GallivoDlg.h"

#include "output/presentations/GallivoData.h"

#include "output/slideshow/COldSlideShow.h"
#include "output/slideshow/CSlideShowDlg.h"
#include "output/slideshow/SlideShowLauncher.h"
#include "output/slideshow/SlideShowOptions.h"

#include "browser/IBrowser.h"
#include "manage/BrowserToolCommands.h"
#include "manage/CBrowser.h"
#include "core/ProgramKey.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"
#include "ui/dialogs/HelpPages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <filesystem>

namespace orquil::presentations {

namespace {

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// Item data role for the full path. The visible text is only the file name, so two pictures of the
// same name in different folders stay distinct.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kThumbSide = 96;
constexpr char16_t kScreensaverHelpTopic[] = u"7000.html";

// The extension test comes first because it needs no file access; only then is the file opened. A
// file with a picture's extension still fails when its page information cannot be read or its
// first page has no width.
bool IsStillPicture(const std::u16string& path)
{
    if (!HasDecoderForExtension(path))
        return false;
    Image image(path.c_str(), 0);
    return image.ReadAllPageInfo() == 0 && image.GetNativeWidth(0) > 0;
}

/// The slide list: rows dropped on a row move in front of it (behind the last row when dropped on
/// empty space). Only the list's own rows are taken; files from elsewhere are not dropped here.
class SlideList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Thumbnails above their names, as in an icon view, while the rows keep their order.
    void initViewItemOption(QStyleOptionViewItem* option) const override
    {
        QListWidget::initViewItemOption(option);
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
        option->textElideMode = Qt::ElideMiddle;
    }

    bool OwnRows(const QDropEvent* event) const
    {
        // The dragged data is only tested for its format, never decoded: dropEvent moves the
        // list's current selection. An event without a source passes too if it carries the
        // item-view format.
        return (event->source() == this || event->source() == nullptr) &&
               event->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"));
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (OwnRows(event))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (OwnRows(event))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        if (!OwnRows(event)) {
            event->ignore();
            return;
        }
        // Null when the drop lands on empty space, which later means "append".
        QListWidgetItem* target = itemAt(event->position().toPoint());
        QList<QListWidgetItem*> moving = selectedItems();
        // selectedItems() promises no row order, so the rows are sorted to keep their relative
        // order after the move.
        std::sort(moving.begin(), moving.end(), [this](QListWidgetItem* a, QListWidgetItem* b) { return row(a) < row(b); });
        // A drop on one of the dragged rows has no place to go, as the target itself would be
        // taken out. The test must precede the taking, while nothing has changed yet.
        if (moving.isEmpty() || moving.contains(target)) {
            event->ignore();
            return;
        }
        std::vector<QListWidgetItem*> taken;
        // takeItem() hands the item over without deleting it, and the rows below move up, so each
        // row number is looked up just before its item is taken.
        for (QListWidgetItem* item : moving)
            taken.push_back(takeItem(row(item)));
        // Looked up after the removal, when the target has its new row. With A B C D E and B and D
        // dropped on E, the list is A C E here, E is row 2, and B and D go in at 2 and 3: A C B D
        // E.
        int at = target ? row(target) : count();
        for (QListWidgetItem* item : taken) {
            insertItem(at++, item);
            // Taking an item out drops its selection, so it is selected again and the user can
            // drag the same group further.
            item->setSelected(true);
        }
        event->setDropAction(Qt::CopyAction); // the rows are moved already: the view removes nothing
        event->accept();
    }
};

} // namespace

CGallivoDlg::CGallivoDlg(QWidget* parent, std::vector<std::u16string> start) : QDialog(parent)
{
    setWindowTitle(Text(IDS_TITLE));
    m_list = new SlideList(this);
    // A grid of thumbnails that keeps an order: dropping a row moves it in the list itself.
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setIconSize(QSize(kThumbSide, kThumbSide));
    // Cells of 120 by 128: the room beyond the 96-pixel thumbnail is for spacing and the name
    // below it.
    m_list->setGridSize(QSize(kThumbSide + 24, kThumbSide + 32));
    // Static movement switches dragging off in the view, so the drag and drop mode has to be set
    // after it; the other way round the rows could not be dragged.
    m_list->setMovement(QListView::Static);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWrapping(true);
    m_list->setMinimumSize(460, 260);

    auto* add = new QPushButton(Text(IDS_ADD), this);
    m_remove = new QPushButton(Text(IDS_REMOVE), this);
    auto* settings = new QPushButton(Text(IDS_SETTINGS), this);
    m_default = new QCheckBox(Text(IDS_SET_AS_DEFAULT), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setProperty("controlId", IDC_HELP);

    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(m_remove);
    row->addStretch();
    row->addWidget(settings);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(row);
    layout->addWidget(m_default);
    layout->addWidget(buttons);

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(settings, &QPushButton::clicked, this, [this] { OnSettings(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CGallivoDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { orquil::dialogs::ShowHelpTopic(nullptr, kScreensaverHelpTopic); });
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_remove->setEnabled(!m_list->selectedItems().isEmpty()); });

    // The frame's view can hold files of other kinds, so its paths are tested here, before the
    // merge. Saved records do not pass this test.
    std::erase_if(start, [](const std::u16string& path) { return !IsStillPicture(path); });
    for (const std::u16string& path : MergeGallivoPictures(std::move(start), ReadGallivoData(GallivoDataPath())))
        AddRow(path);
    // The selection signal fires only on a change, so the initial state with nothing selected is
    // set by hand.
    m_remove->setEnabled(false);
    orquil::slideshow::CSlideShowOptions options(kProgramRegistryKey, u"Gallivo");
    m_default->setChecked(options.GetSetAsDefaultScreenSaver() != 0);
}

// Appends one row without looking for duplicates; the constructor relies on the merge for that and
// AddPictures on its own search.
void CGallivoDlg::AddRow(const std::u16string& path)
{
    const QString native = QString::fromStdU16String(path);
    auto* item = new QListWidgetItem(QString::fromStdU16String(std::filesystem::path(path).filename().u16string()));
    item->setData(kPathRole, native);
    item->setToolTip(native);
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    QImageReader reader(native);
    // The size normally comes from the file's header. Setting the scaled size before read() lets
    // the reader produce the small image directly: 4000 by 3000 becomes 96 by 72.
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(size.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio));
    const QImage thumb = reader.read();
    // A picture that Qt cannot read stays in the list, only without a thumbnail.
    if (!thumb.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(thumb)));
    m_list->addItem(item);
}

std::vector<std::u16string> CGallivoDlg::Pictures() const
{
    std::vector<std::u16string> paths;
    for (int i = 0; i < m_list->count(); ++i)
        paths.push_back(m_list->item(i)->data(kPathRole).toString().toStdU16String());
    return paths;
}

bool CGallivoDlg::AddPictures(const std::vector<std::u16string>& paths)
{
    // A working copy that grows with each added path, so a path given twice in one call is also
    // added once. Paths are compared exactly, including case.
    std::vector<std::u16string> listed = Pictures();
    bool refused = false;
    for (const std::u16string& path : paths) {
        // Only this case makes the result false; a picture that is already listed is skipped
        // silently.
        if (!IsStillPicture(path)) {
            refused = true;
            continue;
        }
        if (std::find(listed.begin(), listed.end(), path) == listed.end()) {
            listed.push_back(path);
            AddRow(path);
        }
    }
    return !refused;
}

void CGallivoDlg::RemoveSelected()
{
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    qDeleteAll(m_list->selectedItems());
    m_remove->setEnabled(false);
}

void CGallivoDlg::OnAdd()
{
    std::vector<std::u16string> paths;
    if (m_picturePicker) {
        // An empty optional leaves the paths empty; AddPictures then returns true and no message
        // appears. Cancelling the file dialog below ends the same way.
        if (std::optional<std::vector<std::u16string>> chosen = m_picturePicker(this))
            paths = std::move(*chosen);
    } else {
        for (const QString& path : QFileDialog::getOpenFileNames(this, Text(IDS_ADD)))
            paths.push_back(path.toStdU16String());
    }
    if (!AddPictures(paths))
        QMessageBox::information(this, windowTitle(), Text(IDS_REFUSED));
}

void CGallivoDlg::OnSettings()
{
    // The engines only answer what they offer; neither is opened.
    orquil::slideshow::COldSlideShow engine;
    // Engine and options are declared before the dialog, which is given pointers to them, so they
    // are destroyed after it. Nothing is handed back here: Save opens the same options key again.
    orquil::slideshow::CSlideShowOptions options(kProgramRegistryKey, u"Gallivo");
    orquil::slideshow::CSlideShowDlg dialog(this);
    // The settings the screensaver's own engine offers: scenes and music with the GPU.
    dialog.SetEngine(&engine, orquil::slideshow::FullSlideShowEngineAvailable());
    dialog.Init(&options);
    dialog.SetScreenSaverMode();
    dialog.exec();
}

// Runs while the dialog is still open, so a refusal leaves the rows as they were.
bool CGallivoDlg::Save()
{
    const std::vector<std::u16string> pictures = Pictures();
    if (pictures.size() < 2) {
        QMessageBox::information(this, windowTitle(), Text(IDS_TOO_FEW));
        return false;
    }
    orquil::slideshow::CSlideShowOptions options(kProgramRegistryKey, u"Gallivo");
    // A caption that is switched off becomes an empty text, which expand passes through unchanged,
    // so the record stores an empty string.
    const std::u16string header = options.GetUseHeader() ? options.GetHeaderText() : std::u16string();
    const std::u16string footer = options.GetUseFooter() ? options.GetFooterText() : std::u16string();
    // Each picture's captions are stored with their fields already filled in.
    auto expand = [this](const std::u16string& text, const std::u16string& path) {
        return text.empty() || !m_expandCaption ? text : m_expandCaption(text, path);
    };
    std::vector<GallivoRecord> records;
    for (const std::u16string& path : pictures)
        if (HasDecoderForExtension(path))
            records.push_back({path, expand(header, path), expand(footer, path)});
    WriteGallivoData(GallivoDataPath(), records);
    // The tick is stored where the constructor reads it back the next time, and then applied to
    // the desktop's own setting.
    options.SetSetAsDefaultScreenSaver(m_default->isChecked() ? 1 : 0);
    ApplyScreensaverChoice(m_default->isChecked());
    return true;
}

// The OK button arrives here; the base accept(), which closes the dialog, is reached only when
// Save succeeds.
void CGallivoDlg::accept()
{
    if (Save())
        QDialog::accept();
}

// Registers a callback that runs later, once per command. A frame that is not a CBrowser still
// gets the dialog, with the saved list alone, the file dialog behind Add and captions written as
// typed.
void InstallPresentationCommands()
{
    orquil::browser::tools::SetScreensaverSetup([](QWidget* frame) {
        std::vector<std::u16string> start;
        if (auto* browser = dynamic_cast<CBrowser*>(frame)) {
            CDirRefTable entries;
            browser->GetEntries(kSourceActiveView, entries, 1);
            for (int i = 0; i < entries.GetCount(); ++i)
                if (const DirEntryRefCountPtr& entry = entries.GetAt(i))
                    start.push_back(entry->GetPath());
        }
        CGallivoDlg dialog(frame, std::move(start));
        if (auto* browser = dynamic_cast<CBrowser*>(frame)) {
            dialog.SetPicturePicker(BindPicturePicker(browser));
            CDataManager* manager = browser->GetDataManager();
            const orquil::slideshow::CaptionExpander expander =
                orquil::slideshow::MakeMetadataCaptionExpander(
                    orquil::slideshow::CaptionDateFormatsOf(browser->GetFrameOptions()));
            // The manager is captured as a plain pointer; the callback belongs to the local dialog
            // and so does not outlive this call. Without a manager or an entry for the path, the
            // caption keeps its unexpanded text.
            dialog.SetCaptionExpander([manager, expander](const std::u16string& text, const std::u16string& path) {
                const std::shared_ptr<orquil::slideshow::ISlideEntry> entry =
                    manager ? orquil::slideshow::MakeDirSlideEntry(manager->GetDirEntryFromPath(path, {})) : nullptr;
                return entry ? expander(text, *entry) : text;
            });
        }
        dialog.exec();
        // The same result after OK and Cancel: accept() has done the saving by then.
        return true;
    });
}

} // namespace orquil::presentations
