/*
 * Shows the album wizard: a modal sheet of five pages over one controller, whose settings object
 * is the state they share. A page fills its controls from the settings when it becomes active and
 * writes them back through ApplyPage when it is left, or when Preview, Generate or Save is
 * pressed; a failed check keeps the page in front. Generation runs on the progress page, started
 * from the event loop, and its result picks the page that follows. The file, folder, field and
 * name prompts can each be replaced by an installed function, kept under one lock.
 */
#include "output/album/CAlbumWizard.h"

#include "output/album/SettingsElements.h"

#include "core/MessageBoxes.h"
#include "filemodel/CDirEntry.h"
#include "metadata/CMetadataHandler.h"
#include "properties/editors/CGenericPropertyPickerDialog.h"
#include "properties/editors/DateClipboard.h"
#include "core/ui/ProgressDialog.h"
#include "ui/dialogs/HelpPages.h"
#include "imageio/EncodeParams.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace orquil::ui;

namespace {

constexpr unsigned IDS_CAPTION = 2126;
// One message a value of the image settings page, in the order the page checks them.
constexpr unsigned IDS_ROWS_NOT_POSITIVE = 10932;
constexpr unsigned IDS_COLUMNS_NOT_POSITIVE = 10934;
constexpr unsigned IDS_THUMB_WIDTH_NOT_POSITIVE = 10935;
constexpr unsigned IDS_THUMB_HEIGHT_NOT_POSITIVE = 10936;
constexpr unsigned IDS_IMAGE_WIDTH_NOT_POSITIVE = 10937;
constexpr unsigned IDS_IMAGE_HEIGHT_NOT_POSITIVE = 10938;
constexpr unsigned IDS_DELAY_TOO_LONG = 12207;
constexpr unsigned IDS_NO_SLIDESHOW = 10617;
constexpr char16_t kAlbumHelpTopic[] = u"15500";
constexpr unsigned IDS_HEADER_IMAGE_MISSING = 10925;
constexpr unsigned IDS_FOOTER_IMAGE_MISSING = 10927;
constexpr unsigned IDS_FONT_SIZE = 10939;
constexpr unsigned IDS_NO_OUTPUT_FOLDER = 11168;
constexpr unsigned IDS_CREATE_OUTPUT_FOLDER = 10743;
constexpr unsigned IDS_OUTPUT_FOLDER_NOT_MADE = 10742;
constexpr unsigned IDS_CHOOSE_OUTPUT_FOLDER = 10624;
// The grid a file or a style may give (see the settings file's reading).
constexpr int kAlbumMaxGrid = 1000;
/// The highest number the page's numeric fields take.
constexpr int kAlbumSpinMaximum = 99999;
constexpr unsigned IDS_NAME_EXISTS = 10664;
constexpr unsigned IDS_DELETE_FAILED = 10663;
constexpr unsigned IDS_NO_SAVED_SETTINGS = 2127;
constexpr unsigned IDS_SAVED_SETTINGS = 2128;
constexpr unsigned IDS_PREVIEW = 2125;
constexpr unsigned IDS_GENERATE_NOW = 10605;
constexpr unsigned IDS_SAVE_SETTINGS = 10740;
constexpr unsigned IDS_HEADER_INFORMATION = 10607;
constexpr unsigned IDS_FOOTER_INFORMATION = 10608;
constexpr unsigned IDS_OPEN_ALBUM = 10652;
constexpr unsigned IDS_OPEN_OUTPUT_FOLDER = 10658;
constexpr unsigned IDS_ANOTHER_ALBUM = 10926;

QString Text(unsigned id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// One lock serves all four replaceable prompts. Holders copy the function out and release the lock
// before calling it, because a prompt can stay open for long and std::mutex may not be locked
// twice by one thread.
std::mutex& PromptLock()
{
    static std::mutex lock;
    return lock;
}

// Starts out empty, and an empty function means that the built-in dialog is used; the same holds
// for the other three.
AlbumSettingsNamePrompt& NamePrompt()
{
    static AlbumSettingsNamePrompt prompt;
    return prompt;
}

AlbumImageChooser& ImageChooser()
{
    static AlbumImageChooser chooser;
    return chooser;
}

/// The logo's new path, chosen starting in the folder of the present one, or in the pictures
/// folder when that folder is not there; none when the user cancels.
std::optional<std::u16string> ChooseLogo(QWidget* owner, const std::u16string& current)
{
    // The error-code overload is taken so that a folder that cannot be examined counts as missing
    // instead of throwing.
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(current).parent_path();
    if (current.empty() || !std::filesystem::is_directory(folder, error))
        folder = orquil::SpecialFolderPath(orquil::SpecialFolder::MyPictures);
    AlbumImageChooser chooser;
    {
        std::lock_guard lock(PromptLock());
        chooser = ImageChooser();
    }
    // The replacement's answer is passed on as it is, so its nullopt also means that the user
    // cancelled.
    if (chooser)
        return chooser(owner, folder.u16string());
    const QString chosen = QFileDialog::getOpenFileName(
        owner, Text(1035), QString::fromStdU16String(folder.u16string()),
        QStringLiteral("Pictures (*.jpg *.jpeg *.png *.gif *.bmp *.webp);;All files (*)"));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdU16String();
}

AlbumFolderChooser& FolderChooser()
{
    static AlbumFolderChooser chooser;
    return chooser;
}

/// The output folder chosen starting at the typed one, or at the default output folder when the
/// typed one is not there; none when the user cancels.
std::optional<std::u16string> ChooseOutputFolder(QWidget* owner, const std::u16string& typed)
{
    std::error_code error;
    // The typed text may be half finished or name a folder yet to be made, so it serves as the
    // starting point only when it is a directory now.
    const std::u16string start =
        !typed.empty() && std::filesystem::is_directory(std::filesystem::path(typed), error) ? typed
                                                                                             : DefaultAlbumOutputFolder();
    AlbumFolderChooser chooser;
    {
        std::lock_guard lock(PromptLock());
        chooser = FolderChooser();
    }
    if (chooser)
        return chooser(owner, start);
    const QString chosen = QFileDialog::getExistingDirectory(owner, Text(IDS_CHOOSE_OUTPUT_FOLDER),
                                                             QString::fromStdU16String(start));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdU16String();
}

AlbumFieldPicker& FieldPicker()
{
    static AlbumFieldPicker picker;
    return picker;
}

/// The metadata handler of the pictures' data manager; null when there is none yet.
CMetadataHandler* HandlerOf(const std::vector<DirEntryRefCountPtr>& entries)
{
    // Takes the first handler that is built; null entries, entries without a data manager and
    // handlers still unbuilt are passed over.
    for (const DirEntryRefCountPtr& entry : entries)
        if (IEntryDataManager* manager = entry ? entry->GetDataManager() : nullptr)
            if (CMetadataHandler* handler = manager->GetMetadataHandler(); handler && handler->IsBuilt())
                return handler;
    return nullptr;
}

// True means that tags holds the new choice. The built-in dialog leaves tags alone on cancel, but
// an installed picker gets the caller's vector itself, so callers pass a copy and store it after a
// true result.
bool PickFields(QWidget* owner, const std::vector<DirEntryRefCountPtr>& entries, std::vector<std::int32_t>& tags)
{
    AlbumFieldPicker picker;
    {
        std::lock_guard lock(PromptLock());
        picker = FieldPicker();
    }
    if (picker)
        return picker(owner, tags);
    CMetadataHandler* handler = HandlerOf(entries);
    // Without a built handler the built-in dialog cannot be opened, and the call ends like a
    // cancel, with no message.
    if (!handler)
        return false;
    CGenericPropertyPickerDialog dialog(handler, std::vector<METADATA_TAG>(tags.begin(), tags.end()), owner, nullptr,
                                        false);
    if (dialog.DoModal() != IDOK)
        return false;
    tags.assign(dialog.GetTags().begin(), dialog.GetTags().end());
    return true;
}

HWND Handle(QWidget* widget)
{
    return orquil::widgets::HandleFromWidget(widget);
}

void Warn(QWidget* owner, unsigned id)
{
    ResourceMessageBox(nullptr, Handle(owner), id, 647, MB_ICONWARNING);
}

/// A number typed in the box within [low, high]; nothing (after the message) otherwise.
std::optional<int> Number(QWidget* owner, const QLineEdit* edit, int low, int high, unsigned message)
{
    // Spaces around the number are allowed, so " 12 " reads as 12. An empty box fails the
    // conversion and gets the same message as a number out of range.
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    if (!ok || value < low || value > high) {
        Warn(owner, message);
        return std::nullopt;
    }
    return value;
}

QVBoxLayout* PageLayout(CPropertyPage* page, unsigned titleId, unsigned subtitleId)
{
    page->SetHeader(Text(titleId), Text(subtitleId));
    // A page may already have a vertical layout, and a widget takes just one; a new one is made
    // only where the cast finds none.
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    if (!layout)
        layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    return layout;
}

// Common base of the wizard's pages. It ties leaving a page to ApplyPage and gives access to the
// controller's settings. The sheet pointer is not owned and has to outlive the page.
class CAlbumGeneratorPropertyPage : public CPropertyPage {
public:
    explicit CAlbumGeneratorPropertyPage(CAlbumGeneratorPropertySheet* sheet) : m_sheet(sheet) {}
    /// The controls into the settings; with validate they are checked first (first fault shown).
    virtual bool ApplyPage(bool validate) = 0;
    bool OnKillActive() override
    {
        // Returning false keeps the page active. The page index is recorded after the controls
        // were accepted, so lastPageLeft names a page whose values are in the settings.
        if (!ApplyPage(true))
            return false;
        Controller().lastPageLeft = Sheet()->GetActiveIndex();
        return true;
    }
    /// Every page that offers Help opens the album wizard's topic.
    void OnHelp() override { orquil::dialogs::ShowHelpTopic(Handle(this), kAlbumHelpTopic); }

protected:
    CAlbumGeneratorController& Controller() { return m_sheet->Controller(); }
    // Needs a settings object, as the pointer is dereferenced unchecked. Fetch it anew for each
    // use: selecting a style, loading a name or resetting replaces the object, and an older
    // reference would dangle.
    CSettings& Settings() { return *Controller().GetSettings(); }
    CAlbumGeneratorPropertySheet* m_sheet;
};

// Lets the user pick a style and manage the settings saved for it. Changes here act on the
// controller at once, without waiting for the page to be left; just the chosen name is handed over
// by ApplyPage.
class CStyleWizardPage : public CAlbumGeneratorPropertyPage {
public:
    explicit CStyleWizardPage(CAlbumGeneratorPropertySheet* sheet) : CAlbumGeneratorPropertyPage(sheet)
    {
        auto* layout = PageLayout(this, 2129, 2130);
        m_styles = new QListWidget;
        m_styles->setObjectName(QStringLiteral("styles"));
        m_styles->setViewMode(QListView::IconMode);
        m_styles->setIconSize(QSize(160, 120));
        m_styles->setResizeMode(QListView::Adjust);
        m_styles->setMovement(QListView::Static);
        layout->addWidget(m_styles, 1);
        auto* saved = new QHBoxLayout;
        m_savedLabel = new QLabel;
        m_savedLabel->setObjectName(QStringLiteral("savedLabel"));
        saved->addWidget(m_savedLabel);
        m_saved = new QComboBox;
        m_saved->setObjectName(QStringLiteral("saved"));
        saved->addWidget(m_saved, 1);
        auto* load = new QPushButton(QStringLiteral("&Load"));
        auto* remove = new QPushButton(QStringLiteral("&Delete"));
        auto* reset = new QPushButton(QStringLiteral("&Reset"));
        load->setObjectName(QStringLiteral("load"));
        remove->setObjectName(QStringLiteral("delete"));
        reset->setObjectName(QStringLiteral("reset"));
        saved->addWidget(load);
        saved->addWidget(remove);
        m_load = load;
        m_delete = remove;
        saved->addWidget(reset);
        layout->addLayout(saved);
        // Clearing and refilling the list also changes the current row. m_filling keeps those
        // changes from reaching SelectStyle, which would save and reload settings though the user
        // chose nothing.
        connect(m_styles, &QListWidget::currentRowChanged, this, [this](int row) {
            if (m_filling || row < 0)
                return;
            // The style is changed first, because FillSaved reads the names of whichever style is
            // current.
            Controller().SelectStyle(row);
            FillSaved();
        });
        // The result is not needed: LoadNamedSettings gives its own messages and leaves the
        // settings alone on failure. The other pages pick the loaded values up when they are next
        // activated.
        connect(load, &QPushButton::clicked, this, [this] {
            if (m_saved->currentIndex() >= 0)
                Controller().LoadNamedSettings(m_saved->currentText().toStdU16String());
        });
        connect(remove, &QPushButton::clicked, this, [this] {
            const int index = m_saved->currentIndex();
            if (index < 0)
                return;
            // Unlike loading, deleting gives no message of its own, so the failure is told here
            // and the name stays in the box.
            if (!Controller().DeleteNamedSettings(m_saved->currentText().toStdU16String())) {
                ResourceMessageBox(nullptr, Handle(this), IDS_DELETE_FAILED, 647, MB_ICONERROR);
                return;
            }
            // The name before the deleted one is chosen next, the new first when it was first.
            m_saved->removeItem(index);
            if (m_saved->count() > 0)
                m_saved->setCurrentIndex(std::max(index - 1, 0));
            // Called directly so that the buttons and the label are also right when the last name
            // has gone and there is no new index to set.
            UpdateControls();
        });
        connect(m_saved, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
        connect(reset, &QPushButton::clicked, this, [this] { Controller().ResetSettings(); });
    }

    bool OnSetActive() override
    {
        m_sheet->UpdateButtons();
        m_filling = true;
        m_styles->clear();
        // Rows are added in the order of the controller's list, so a row number is the style index
        // that SelectStyle and setCurrentRow work with.
        for (const auto& style : Controller().Styles()) {
            const QPixmap preview(QString::fromStdString((style->Folder / std::filesystem::path(style->PreviewPath)).string()));
            m_styles->addItem(new QListWidgetItem(QIcon(preview), QString::fromStdU16String(style->Name)));
        }
        // Done before m_filling is cleared: this marks the style that is already current and must
        // not count as a choice.
        m_styles->setCurrentRow(Controller().GetCurrentStyleIndex());
        m_filling = false;
        FillSaved();
        return true;
    }
    bool ApplyPage(bool) override
    {
        // Remembers which name is shown and nothing more; its stored settings come in through the
        // Load button alone. With an empty list the controller keeps the name it had.
        if (m_saved->currentIndex() >= 0)
            Controller().SetCurrentSettingsName(m_saved->currentText().toStdU16String());
        return true;
    }

private:
    // Rebuilds the list for the current style and tries to keep the controller's chosen name
    // selected. When that name is not in the list the first one is shown, and an empty list has
    // index -1.
    void FillSaved()
    {
        m_saved->clear();
        if (const CStyle* style = Controller().GetCurrentStyle())
            for (const std::u16string& name : style->SavedSettings)
                m_saved->addItem(QString::fromStdU16String(name));
        // Case counts here, so the entry found is spelled exactly as the name that was loaded or
        // saved.
        const int current = m_saved->findText(QString::fromStdU16String(Controller().GetCurrentSettingsName()),
                                              Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_saved->setCurrentIndex(current >= 0 ? current : (m_saved->count() > 0 ? 0 : -1));
        UpdateControls();
    }
    /// Load and Delete need a chosen name; the label says whose names the list holds.
    void UpdateControls()
    {
        // The box is usable when the style has saved names at all, while Load and Delete also want
        // a name in it. The label is chosen by the first test alone, and without a style its
        // quotes stay empty.
        const bool any = m_saved->count() > 0;
        const bool chosen = any && !m_saved->currentText().isEmpty();
        m_saved->setEnabled(any);
        m_load->setEnabled(chosen);
        m_delete->setEnabled(chosen);
        const CStyle* style = Controller().GetCurrentStyle();
        const QString name = style ? QString::fromStdU16String(style->Name) : QString();
        m_savedLabel->setText(QStringLiteral("%1 \"%2\"").arg(Text(any ? IDS_SAVED_SETTINGS : IDS_NO_SAVED_SETTINGS), name));
    }

    QListWidget* m_styles;
    QComboBox* m_saved;
    QLabel* m_savedLabel = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_filling = false;
};

// Edits the title, the header and footer, and the colours and fonts. The two blocks share one set
// of code through m_blocks, and one group of edits serves all colours and fonts, with m_shown
// saying whose values they hold at the moment.
class CCustomizationWizardPage : public CAlbumGeneratorPropertyPage {
public:
    explicit CCustomizationWizardPage(CAlbumGeneratorPropertySheet* sheet) : CAlbumGeneratorPropertyPage(sheet)
    {
        auto* layout = PageLayout(this, 2131, 2132);
        auto* form = new QFormLayout;
        m_title = Edit(QStringLiteral("title"));
        form->addRow(QStringLiteral("&Title bar text:"), m_title);
        layout->addLayout(form);
        // Index 0 is the header and 1 the footer. OnSetActive and ApplyPage build their arrays in
        // the same order, so the three places have to change together.
        for (int i = 0; i < 2; ++i) {
            Block& block = m_blocks[i];
            block.include = new QCheckBox(i == 0 ? QStringLiteral("Include a &header") : QStringLiteral("Include a &footer"));
            block.include->setObjectName(i == 0 ? QStringLiteral("includeHeader") : QStringLiteral("includeFooter"));
            layout->addWidget(block.include);
            auto* group = new QGroupBox;
            auto* blockForm = new QFormLayout(group);
            block.useImage = new QCheckBox(QStringLiteral("Logo:"));
            block.useImage->setObjectName(QStringLiteral("useImage"));
            block.image = Edit(QStringLiteral("logo"));
            block.browse = new QPushButton(QStringLiteral("B&rowse..."));
            block.browse->setObjectName(QStringLiteral("browseLogo"));
            auto* logoRow = new QHBoxLayout;
            logoRow->addWidget(block.image, 1);
            logoRow->addWidget(block.browse);
            blockForm->addRow(block.useImage, logoRow);
            // The click comes long after this pass of the loop, so the slot holds the edit's
            // pointer by value.
            QLineEdit* logo = block.image;
            connect(block.browse, &QPushButton::clicked, this, [this, logo] {
                if (const auto chosen = ChooseLogo(this, logo->text().toStdU16String()))
                    logo->setText(QString::fromStdU16String(*chosen));
            });
            block.useInfo = new QCheckBox(QStringLiteral("Text, author, e-mail and date:"));
            block.useInfo->setObjectName(QStringLiteral("useInfo"));
            block.information = new QPushButton(QStringLiteral("&Information..."));
            block.information->setObjectName(QStringLiteral("information"));
            auto* infoRow = new QHBoxLayout;
            infoRow->addWidget(block.information);
            infoRow->addStretch();
            blockForm->addRow(block.useInfo, infoRow);
            layout->addWidget(group);
            // The dialog takes 1 for the header and 0 for the footer, the reverse of the loop
            // index.
            const int mode = i == 0 ? 1 : 0;
            connect(block.information, &QPushButton::clicked, this, [this, mode] {
                // The dialog works on the settings block itself and writes to it on OK, so its
                // texts and date are stored even if this page is never applied. The block is
                // looked up at the click, when the settings object may be another one than at
                // construction.
                CHeaderFooterDialog dialog(mode, mode == 1 ? Settings().Header : Settings().Footer, this);
                dialog.exec();
            });
            // The index is captured rather than the block, and any of the three boxes works the
            // whole block's rule out again.
            for (QCheckBox* box : {block.include, block.useImage, block.useInfo})
                connect(box, &QCheckBox::toggled, this, [this, i] { ApplyEnableRule(m_blocks[i]); });
        }
        auto* looks = new QGroupBox(QStringLiteral("Colours and fonts"));
        auto* looksForm = new QFormLayout(looks);
        m_looks = new QComboBox;
        m_looks->setObjectName(QStringLiteral("looks"));
        m_colour = new QLineEdit;
        m_colour->setObjectName(QStringLiteral("colour"));
        // The mask accepts six hexadecimal digits and nothing else; a colour left incomplete is
        // sorted out by StoreLook.
        m_colour->setInputMask(QStringLiteral("HHHHHH"));
        m_family = new QLineEdit;
        m_family->setObjectName(QStringLiteral("family"));
        m_size = new QLineEdit;
        m_size->setObjectName(QStringLiteral("size"));
        auto* choose = new QPushButton(QStringLiteral("&Colour..."));
        auto* colourRow = new QHBoxLayout;
        colourRow->addWidget(m_colour, 1);
        colourRow->addWidget(choose);
        looksForm->addRow(QStringLiteral("Item:"), m_looks);
        looksForm->addRow(QStringLiteral("Colour (RRGGBB):"), colourRow);
        looksForm->addRow(QStringLiteral("Font:"), m_family);
        looksForm->addRow(QStringLiteral("Size:"), m_size);
        layout->addWidget(looks);
        layout->addStretch();
        connect(m_looks, &QComboBox::currentIndexChanged, this, [this](int index) {
            // A font left with a size out of range keeps the list on it.
            if (index != m_shown && !FontSizeAccepted()) {
                // Without the blocker, setting the old index back would call this handler again
                // from within itself.
                const QSignalBlocker block(m_looks);
                m_looks->setCurrentIndex(m_shown);
                return;
            }
            // The order is essential: the edits still hold the old entry's values, so they are
            // stored while m_shown names that entry. Moving m_shown first would write them over
            // the newly chosen one.
            StoreLook();
            m_shown = index;
            ShowLook();
        });
        connect(choose, &QPushButton::clicked, this, [this] {
            // The edit holds the digits without the hash, which is added for QColor and cut off
            // again: #ff8000 comes back as FF8000. Cancelling gives an invalid colour, and the
            // text stays.
            const QColor colour = QColorDialog::getColor(QColor(QStringLiteral("#") + m_colour->text()), this);
            if (colour.isValid())
                m_colour->setText(colour.name().mid(1).toUpper());
        });
    }
    bool OnSetActive() override
    {
        m_sheet->UpdateButtons();
        const CSettings& s = Settings();
        // The edits may hold values from an earlier visit or from a settings object since
        // replaced. With m_shown at -1 and the list's signals blocked, the refill cannot store
        // them into the present settings.
        m_shown = -1;
        m_looks->blockSignals(true);
        m_looks->clear();
        // All colours come before all fonts, and ShowLook and StoreLook count on it when they turn
        // a list index into an entry.
        for (const CColorSetting& colour : s.Colors)
            m_looks->addItem(QString::fromStdU16String(colour.Description));
        for (const CFontSetting& font : s.Fonts)
            m_looks->addItem(QString::fromStdU16String(font.Description));
        m_looks->setCurrentIndex(m_looks->count() > 0 ? 0 : -1);
        m_looks->blockSignals(false);
        // The blocked signals mean that the handler did not run for the first entry, so its work
        // is done by hand. Nothing is stored, as nothing has been edited yet.
        m_shown = m_looks->currentIndex();
        ShowLook();
        m_title->setText(QString::fromStdU16String(s.TitleBarText));
        const CHeaderFooterSetting* sources[] = {&s.Header, &s.Footer};
        const std::int32_t includes[] = {s.IncludeHeader, s.IncludeFooter};
        for (int i = 0; i < 2; ++i) {
            Block& block = m_blocks[i];
            block.include->setChecked(includes[i] != 0);
            block.useImage->setChecked(sources[i]->UseImage != 0);
            block.useInfo->setChecked(sources[i]->UseInfo != 0);
            block.image->setText(QString::fromStdU16String(sources[i]->ImagePath));
            // Needed although the boxes are connected to the rule: setChecked sends toggled only
            // when the state changes, so a box that already matches would not trigger it.
            ApplyEnableRule(block);
        }
        return true;
    }
    // The checks come before the first assignment, so a rejected page leaves the settings as they
    // were. With validate false they are skipped and the values are taken as far as they can be
    // used.
    bool ApplyPage(bool validate) override
    {
        CSettings& s = Settings();
        if (validate) {
            // A logo that is not there would only be found missing half-way through the album.
            const unsigned missing[] = {IDS_HEADER_IMAGE_MISSING, IDS_FOOTER_IMAGE_MISSING};
            for (int i = 0; i < 2; ++i) {
                const Block& block = m_blocks[i];
                std::error_code error;
                // A logo path is tested only when the block is included and its image used; an old
                // path in a switched-off block does not hold the user up.
                if (block.include->isChecked() && block.useImage->isChecked() &&
                    !std::filesystem::is_regular_file(std::filesystem::path(block.image->text().toStdU16String()), error)) {
                    ResourceMessageBox(nullptr, Handle(this), missing[i], 647, MB_ICONERROR);
                    block.image->setFocus();
                    return false;
                }
            }
            if (!FontSizeAccepted())
                return false;
        }
        s.TitleBarText = m_title->text().toStdU16String();
        // Arrays of pointers, in the order of m_blocks, let one loop write both the header's and
        // the footer's fields.
        CHeaderFooterSetting* targets[] = {&s.Header, &s.Footer};
        std::int32_t* includes[] = {&s.IncludeHeader, &s.IncludeFooter};
        for (int i = 0; i < 2; ++i) {
            Block& block = m_blocks[i];
            *includes[i] = block.include->isChecked() ? 1 : 0;
            targets[i]->UseImage = block.useImage->isChecked() ? 1 : 0;
            targets[i]->UseInfo = block.useInfo->isChecked() ? 1 : 0;
            targets[i]->ImagePath = block.image->text().toStdU16String();
            // The texts and the date are the information dialog's.
            targets[i]->UpdateIncludeFlags();
        }
        // Stores the entry now shown; the others were stored when the list moved on from them.
        StoreLook();
        return true;
    }

private:
    /// A font's size runs from 1 to 999.
    bool FontSizeAccepted()
    {
        // The first test lets through a shown colour and also the -1 of an empty list, since both
        // are below the number of colours. Only a shown font has a size to check.
        if (m_shown < static_cast<int>(Settings().Colors.size()) || !m_size->isEnabled())
            return true;
        bool ok = false;
        const uint size = m_size->text().trimmed().toUInt(&ok);
        if (ok && size >= 1 && size <= 999)
            return true;
        ResourceMessageBox(nullptr, Handle(this), IDS_FONT_SIZE, 647, MB_ICONERROR);
        m_size->setFocus();
        return false;
    }
    /// The shown colour or font entry: colours first, then fonts.
    void ShowLook()
    {
        const CSettings& s = Settings();
        const int colours = static_cast<int>(s.Colors.size());
        // With three colours, index 2 is the last colour and index 4 is font 1, since 4 - 3 = 1.
        // An index of -1 is below any count and so is no font either.
        const bool isFont = m_shown >= colours;
        m_family->setEnabled(isFont && m_shown >= 0);
        m_size->setEnabled(isFont && m_shown >= 0);
        if (m_shown < 0)
            return;
        if (!isFont) {
            // A colour has no family or size; clearing the disabled edits keeps the previous
            // font's values from showing beside it.
            m_colour->setText(QString::fromStdU16String(album::ColorText(s.Colors[static_cast<std::size_t>(m_shown)].ColorValue)));
            m_family->clear();
            m_size->clear();
        } else if (m_shown - colours < static_cast<int>(s.Fonts.size())) {
            const CFontSetting& font = s.Fonts[static_cast<std::size_t>(m_shown - colours)];
            m_colour->setText(QString::fromStdU16String(album::ColorText(font.ColorValue)));
            m_family->setText(QString::fromStdU16String(font.Family));
            m_size->setText(QString::number(font.Size));
        }
    }
    // Writes the edits back to the entry m_shown names. Each value is judged by itself: one that
    // cannot be read leaves the stored one in place and does not stop the others.
    void StoreLook()
    {
        CSettings& s = Settings();
        const int colours = static_cast<int>(s.Colors.size());
        if (m_shown < 0)
            return;
        const auto colour = album::ParseColor(m_colour->text().toStdU16String());
        if (m_shown < colours) {
            if (colour)
                s.Colors[static_cast<std::size_t>(m_shown)].ColorValue = *colour;
        } else if (m_shown - colours < static_cast<int>(s.Fonts.size())) {
            CFontSetting& font = s.Fonts[static_cast<std::size_t>(m_shown - colours)];
            if (colour)
                font.ColorValue = *colour;
            // An empty family would leave the entry without a font name, so the old name stays.
            if (!m_family->text().trimmed().isEmpty())
                font.Family = m_family->text().trimmed().toStdU16String();
            bool ok = false;
            const int size = m_size->text().toInt(&ok);
            // The range is tested again because an ApplyPage without validation gets here without
            // FontSizeAccepted.
            if (ok && size >= 1 && size <= 999)
                font.Size = size;
        }
    }

    QComboBox* m_looks = nullptr;
    QLineEdit* m_colour = nullptr;
    QLineEdit* m_family = nullptr;
    QLineEdit* m_size = nullptr;
    // The list index whose values the edits hold, or -1 for none. While the list's change handler
    // runs it still names the old entry.
    int m_shown = -1;

    // The controls of one header or footer. The pointers do not own: the widgets belong to the
    // page through their Qt parents.
    struct Block {
        QCheckBox* include = nullptr;
        QCheckBox* useImage = nullptr;
        QLineEdit* image = nullptr;
        QPushButton* browse = nullptr;
        QCheckBox* useInfo = nullptr;
        QPushButton* information = nullptr;
    };
    /// Without the header (footer) nothing of it can be edited; the logo's path wants its
    /// image used and the information button its information.
    static void ApplyEnableRule(const Block& block)
    {
        // Only the enabled state changes, never a check mark. Turning the header off and on again
        // therefore brings back the choices made for its logo and information.
        const bool include = block.include->isChecked();
        block.useImage->setEnabled(include);
        block.useInfo->setEnabled(include);
        const bool image = include && block.useImage->isChecked();
        block.image->setEnabled(image);
        block.browse->setEnabled(image);
        block.information->setEnabled(include && block.useInfo->isChecked());
    }
    QLineEdit* Edit(const QString& name)
    {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        return edit;
    }
    QLineEdit* m_title;
    Block m_blocks[2];
};

/// The encoder's default parameter block of a format; empty when it has none.
std::vector<std::uint8_t> DefaultEncoderBlock(std::uint32_t format)
{
    // The loader hands over an array that the caller has to free, and the unique_ptr does so on
    // every way out.
    std::unique_ptr<std::uint8_t[]> block(LoadDefaultEncodeParams(format));
    if (!block)
        return {};
    // The block opens with its own length in bytes, those four included: a length of 20 copies 20
    // bytes from the start. A length below 4 could not even cover itself, so such a block counts
    // as none. memcpy reads the number without assuming any alignment.
    std::uint32_t length = 0;
    std::memcpy(&length, block.get(), 4);
    if (length < 4)
        return {};
    return std::vector<std::uint8_t>(block.get(), block.get() + length);
}

/// Whether the encoder of a format item has an options dialog.
constexpr int kHasOptionsRole = Qt::UserRole + 1;

/// The thumbnail formats the installed encoders write, "short name - description" with the
/// format id as data, in plug-in and format order; a format two encoders write is listed twice.
void FillThumbnailFormatCombo(QComboBox* combo)
{
    static constexpr std::uint32_t kThumbnailFormats[] = {AlbumFormatId('G', 'I', 'F'), AlbumFormatId('P', 'N', 'G'),
                                                          kAlbumJpg, AlbumFormatId('B', 'M', 'P')};
    combo->clear();
    // The encoders' order is kept, and the fixed list above serves only as a filter. With no
    // matching encoder the box stays empty, which the page tests for before it uses a format.
    for (const EncoderFormatChoice& format : ListEncoderFormatChoices()) {
        if (std::find(std::begin(kThumbnailFormats), std::end(kThumbnailFormats), format.id) ==
            std::end(kThumbnailFormats))
            continue;
        // The id goes in as the item's default data, which findData and currentData read. The
        // options flag gets a role of its own so that it does not overwrite the id.
        combo->addItem(QString::fromStdU16String(format.text), QVariant::fromValue(format.id));
        combo->setItemData(combo->count() - 1, format.hasOptions, kHasOptionsRole);
    }
}

// Edits sizes, formats, shown fields and the output folder. Most values go through a copy that is
// checked as a whole before it is stored, but the field lists and the JPEG options are written to
// the settings as soon as their dialogs are accepted.
class CImageSettingsWizardPage : public CAlbumGeneratorPropertyPage {
public:
    explicit CImageSettingsWizardPage(CAlbumGeneratorPropertySheet* sheet) : CAlbumGeneratorPropertyPage(sheet)
    {
        auto* layout = PageLayout(this, 2133, 2134);
        auto* form = new QFormLayout;
        auto edit = [](const char* name) {
            auto* e = new QLineEdit;
            e->setObjectName(QString::fromLatin1(name));
            return e;
        };
        // The numbers the page's fields take, as their spin buttons go; leaving the page checks the
        // limits of each.
        auto number = [&edit](const char* name) {
            // The validator keeps letters and signs out while typing, but it is wider than some
            // limits: 5000 rows can be typed and are refused when the page is left. The edit is
            // its parent and deletes it.
            QLineEdit* e = edit(name);
            e->setValidator(new QIntValidator(0, kAlbumSpinMaximum, e));
            return e;
        };
        m_rows = number("rows");
        m_columns = number("columns");
        m_thumbWidth = number("thumbnailWidth");
        m_thumbHeight = number("thumbnailHeight");
        m_imageWidth = number("imageWidth");
        m_imageHeight = number("imageHeight");
        m_delay = number("delay");
        m_output = edit("output");
        m_format = new QComboBox;
        m_format->setObjectName(QStringLiteral("format"));
        FillThumbnailFormatCombo(m_format);
        // Another format starts from its encoder's own defaults, never the old format's block.
        connect(m_format, &QComboBox::activated, this, [this] {
            // The activated signal comes from a choice by the user, not from setCurrentIndex.
            // OnSetActive can therefore select the stored format without this slot replacing the
            // stored block by the defaults.
            UpdateThumbnailOptionsButton();
            m_thumbnailBlock = DefaultEncoderBlock(SelectedFormat());
        });
        m_square = new QCheckBox(QStringLiteral("&Square thumbnails"));
        m_convert = new QCheckBox(QStringLiteral("&Convert images to JPEG"));
        m_reduce = new QCheckBox(QStringLiteral("&Reduce images to"));
        m_fullSize = new QCheckBox(QStringLiteral("Include &full-size images"));
        m_convert->setObjectName(QStringLiteral("convertToJpeg"));
        m_reduce->setObjectName(QStringLiteral("reduce"));
        m_fullSize->setObjectName(QStringLiteral("fullSize"));
        // Both boxes lead to the same rule, as the state of the size edits depends on the two
        // together.
        connect(m_convert, &QCheckBox::toggled, this, [this] { ApplyImageEnableRule(); });
        connect(m_reduce, &QCheckBox::toggled, this, [this] { ApplyImageEnableRule(); });
        auto pair = [](QLineEdit* a, QLineEdit* b) {
            auto* row = new QHBoxLayout;
            row->addWidget(a);
            row->addWidget(new QLabel(QStringLiteral("x")));
            row->addWidget(b);
            return row;
        };
        // Each label says whether the style lets the user choose the number.
        m_rowsLabel = new QLabel;
        m_rowsLabel->setObjectName(QStringLiteral("rowsLabel"));
        // The buddy makes the label's shortcut letter move the focus to the edit. The text itself
        // is set in OnSetActive, because the style can change between visits.
        m_rowsLabel->setBuddy(m_rows);
        m_columnsLabel = new QLabel;
        m_columnsLabel->setObjectName(QStringLiteral("columnsLabel"));
        m_columnsLabel->setBuddy(m_columns);
        auto* grid = new QHBoxLayout;
        grid->addWidget(m_rowsLabel);
        grid->addWidget(m_rows);
        grid->addWidget(m_columnsLabel);
        grid->addWidget(m_columns);
        form->addRow(QStringLiteral("Thumbnails per page:"), grid);
        form->addRow(QStringLiteral("Thumbnail size:"), pair(m_thumbWidth, m_thumbHeight));
        form->addRow(QStringLiteral("Thumbnail format:"), m_format);
        form->addRow(QString(), m_square);
        form->addRow(QString(), m_convert);
        // The box itself stands as the row's label, so the size edits sit beside the choice that
        // enables them.
        form->addRow(m_reduce, pair(m_imageWidth, m_imageHeight));
        form->addRow(QString(), m_fullSize);
        auto* options = new QHBoxLayout;
        auto* thumbnailOptions = new QPushButton(QStringLiteral("&Thumbnail options..."));
        thumbnailOptions->setObjectName(QStringLiteral("thumbnailOptions"));
        m_thumbnailOptions = thumbnailOptions;
        auto* imageOptions = new QPushButton(QStringLiteral("&Image options..."));
        imageOptions->setObjectName(QStringLiteral("imageOptions"));
        m_imageOptions = imageOptions;
        options->addWidget(thumbnailOptions);
        options->addWidget(imageOptions);
        options->addStretch();
        form->addRow(QStringLiteral("Encoders:"), options);
        auto* fields = new QHBoxLayout;
        auto* thumbnailFields = new QPushButton(QStringLiteral("Thumbnail &fields..."));
        auto* imageFields = new QPushButton(QStringLiteral("Image f&ields..."));
        thumbnailFields->setObjectName(QStringLiteral("thumbnailFields"));
        imageFields->setObjectName(QStringLiteral("imageFields"));
        fields->addWidget(thumbnailFields);
        fields->addWidget(imageFields);
        fields->addStretch();
        form->addRow(QStringLiteral("Shown fields:"), fields);
        connect(thumbnailFields, &QPushButton::clicked, this, [this] {
            // A copy goes to the picker and is stored only on success, so a cancelled choice
            // leaves the list as it was.
            std::vector<std::int32_t> tags = Settings().ThumbnailTags;
            if (PickFields(this, Controller().GetEntries(), tags))
                Settings().ThumbnailTags = tags;
        });
        connect(imageFields, &QPushButton::clicked, this, [this] {
            std::vector<std::int32_t> tags = Settings().ImageTags;
            if (PickFields(this, Controller().GetEntries(), tags))
                Settings().ImageTags = tags;
        });
        // A style without a slideshow shows why there is no delay to set.
        m_noSlideshow = new QLabel(Text(IDS_NO_SLIDESHOW));
        m_noSlideshow->setObjectName(QStringLiteral("noSlideshow"));
        m_noSlideshow->hide();
        auto* delayRow = new QHBoxLayout;
        delayRow->addWidget(m_delay);
        delayRow->addWidget(m_noSlideshow);
        form->addRow(QStringLiteral("Slideshow delay (seconds):"), delayRow);
        connect(thumbnailOptions, &QPushButton::clicked, this, [this] {
            // With no format in the box there is no encoder to ask. The edited block stays with
            // the page until ApplyPage stores it together with the format it belongs to.
            if (m_format->count() > 0)
                EditEncoderBlock(SelectedFormat(), m_thumbnailBlock);
        });
        // These parameters have no page copy: the dialog's OK changes the settings directly, and
        // leaving the page adds nothing to that.
        connect(imageOptions, &QPushButton::clicked, this,
                [this] { EditEncoderBlock(kAlbumJpg, Settings().ImageEncodeParams); });
        auto* outputRow = new QHBoxLayout;
        outputRow->addWidget(m_output, 1);
        auto* browse = new QPushButton(QStringLiteral("&Browse..."));
        browse->setObjectName(QStringLiteral("browseOutput"));
        outputRow->addWidget(browse);
        form->addRow(QStringLiteral("Output folder:"), outputRow);
        layout->addLayout(form);
        layout->addStretch();
        connect(browse, &QPushButton::clicked, this, [this] {
            // Cancelling gives no value, and the typed folder stays.
            if (const auto folder = ChooseOutputFolder(this, m_output->text().toStdU16String()))
                m_output->setText(QString::fromStdU16String(*folder));
        });
    }
    bool OnSetActive() override
    {
        m_sheet->UpdateButtons();
        const CSettings& s = Settings();
        const CStyle* style = Controller().GetCurrentStyle();
        m_rows->setText(QString::number(s.Rows));
        m_columns->setText(QString::number(s.Columns));
        // Without a style both tests are false, so the numbers are shown but cannot be edited.
        const bool variableRows = style && style->VariableRows;
        const bool variableColumns = style && style->VariableColumns;
        m_rows->setEnabled(variableRows);
        m_columns->setEnabled(variableColumns);
        m_rowsLabel->setText(variableRows ? QStringLiteral("&Rows:") : QStringLiteral("Rows (set by the style):"));
        m_columnsLabel->setText(variableColumns ? QStringLiteral("C&olumns:")
                                                : QStringLiteral("Columns (set by the style):"));
        m_thumbWidth->setText(QString::number(s.ThumbnailWidth));
        m_thumbHeight->setText(QString::number(s.ThumbnailHeight));
        m_imageWidth->setText(QString::number(s.ImageWidth));
        m_imageHeight->setText(QString::number(s.ImageHeight));
        m_delay->setText(QString::number(s.SlideshowDelay));
        // A delay of -1 in the settings marks an album without a slideshow. Either that or a style
        // that has none hides the edit and shows the explanation in its place.
        const bool slideshow = s.SlideshowDelay != -1 && style && style->SlideshowAvailable;
        m_delay->setEnabled(slideshow);
        m_delay->setVisible(slideshow);
        m_noSlideshow->setVisible(!slideshow);
        m_output->setText(QString::fromStdU16String(s.OutputFolder));
        if (m_format->count() > 0) {
            const int stored = m_format->findData(QVariant::fromValue(s.ThumbnailFormatId));
            if (stored >= 0) {
                m_format->setCurrentIndex(stored);
                // The block was stored along with this format, so the two are taken over as a
                // pair.
                m_thumbnailBlock = s.ThumbnailEncodeParams;
            } else {
                // A format no installed encoder writes: JPEG with its own defaults, as a block
                // made for another encoder means nothing to this one.
                m_format->setCurrentIndex(std::max(m_format->findData(QVariant::fromValue(kAlbumJpg)), 0));
                m_thumbnailBlock = DefaultEncoderBlock(SelectedFormat());
            }
        }
        // Selecting an item in code does not send activated, so the options button is brought in
        // line here.
        UpdateThumbnailOptionsButton();
        m_square->setChecked(s.SquareThumbnails != 0);
        m_convert->setChecked(s.ConvertToJpeg != 0);
        m_reduce->setChecked(s.Reduce != 0);
        m_fullSize->setChecked(s.IncludeFullSizeImages != 0);
        // Also needed when no box has changed its state, as toggled is not sent then.
        ApplyImageEnableRule();
        return true;
    }
    bool ApplyPage(bool validate) override
    {
        CSettings& s = Settings();
        const CStyle* style = Controller().GetCurrentStyle();
        // The values are collected in a copy, so that a fault in a later field, or a refused
        // output folder, leaves the settings untouched by the earlier ones.
        CSettings edited = s;
        // A disabled edit is skipped, except where `always` says its value is checked anyway.
        auto take = [&](QLineEdit* edit, int low, int high, unsigned message, std::int32_t& field, bool always = false) {
            // A skipped edit counts as accepted and leaves the field at its stored value.
            if (!edit->isEnabled() && !always)
                return true;
            // Without validation a number that cannot be read or lies out of range is passed over
            // silently, and the field keeps its old value.
            if (!validate) {
                bool ok = false;
                const int value = edit->text().toInt(&ok);
                if (ok && value >= low && value <= high)
                    field = value;
                return true;
            }
            const auto value = Number(this, edit, low, high, message);
            if (!value) {
                // The message has been shown by Number; the focus then takes the user to the box
                // at fault.
                edit->setFocus();
                return false;
            }
            field = *value;
            return true;
        };
        // The chain stops at the first fault, so one message is shown at a time, in the page's
        // order. The image width and height are checked even while disabled: a width of 0 is
        // refused although the images are not to be reduced.
        if (!take(m_rows, 1, kAlbumMaxGrid, IDS_ROWS_NOT_POSITIVE, edited.Rows) ||
            !take(m_columns, 1, kAlbumMaxGrid, IDS_COLUMNS_NOT_POSITIVE, edited.Columns) ||
            !take(m_thumbWidth, 1, kAlbumMaxSide, IDS_THUMB_WIDTH_NOT_POSITIVE, edited.ThumbnailWidth) ||
            !take(m_thumbHeight, 1, kAlbumMaxSide, IDS_THUMB_HEIGHT_NOT_POSITIVE, edited.ThumbnailHeight) ||
            !take(m_imageWidth, 1, kAlbumMaxSide, IDS_IMAGE_WIDTH_NOT_POSITIVE, edited.ImageWidth, true) ||
            !take(m_imageHeight, 1, kAlbumMaxSide, IDS_IMAGE_HEIGHT_NOT_POSITIVE, edited.ImageHeight, true) ||
            !take(m_delay, 0, 9999, IDS_DELAY_TOO_LONG, edited.SlideshowDelay))
            return false;
        // The output folder without trailing separators (the root keeps its own).
        QString output = m_output->text().trimmed();
        // For example /home/album// becomes /home/album, while a lone / has length 1 and is left
        // as it is.
        while (output.size() > 1 && (output.endsWith(u'/') || output.endsWith(u'\\')))
            output.chop(1);
        m_output->setText(output);
        // Comes after the numbers because it may ask a question and make the folder on disk, which
        // should not happen for a page that is refused anyway.
        if (validate && !OutputFolderReady(output))
            return false;
        // Stores the same -1 that OnSetActive reads as having no slideshow.
        if (style && !style->SlideshowAvailable)
            edited.SlideshowDelay = -1;
        // Without an encoder for any thumbnail format the stored format and its block stay.
        if (m_format->count() > 0) {
            // The format and its block are written together, since a block means something only to
            // the encoder it was made for.
            edited.ThumbnailFormatId = SelectedFormat();
            edited.ThumbnailEncodeParams = m_thumbnailBlock;
        }
        edited.SquareThumbnails = m_square->isChecked() ? 1 : 0;
        edited.ConvertToJpeg = m_convert->isChecked() ? 1 : 0;
        edited.Reduce = m_reduce->isChecked() ? 1 : 0;
        edited.IncludeFullSizeImages = m_fullSize->isChecked() ? 1 : 0;
        edited.OutputFolder = output.toStdU16String();
        // Field by field: assigning the whole object would work the header's Include flags out
        // again, and those belong to the customisation page.
        s.Rows = edited.Rows;
        s.Columns = edited.Columns;
        s.ThumbnailWidth = edited.ThumbnailWidth;
        s.ThumbnailHeight = edited.ThumbnailHeight;
        s.ImageWidth = edited.ImageWidth;
        s.ImageHeight = edited.ImageHeight;
        s.SlideshowDelay = edited.SlideshowDelay;
        s.ThumbnailFormatId = edited.ThumbnailFormatId;
        s.ThumbnailEncodeParams = edited.ThumbnailEncodeParams;
        s.SquareThumbnails = edited.SquareThumbnails;
        s.ConvertToJpeg = edited.ConvertToJpeg;
        s.Reduce = edited.Reduce;
        s.IncludeFullSizeImages = edited.IncludeFullSizeImages;
        s.OutputFolder = edited.OutputFolder;
        return true;
    }

private:
    /// The output folder is named and there, or made after the user agreed.
    bool OutputFolderReady(const QString& output)
    {
        // An empty name is refused before anything touches the disk. A folder that already exists
        // passes without a question.
        if (output.isEmpty()) {
            ResourceMessageBox(nullptr, Handle(this), IDS_NO_OUTPUT_FOLDER, 647, MB_ICONERROR);
            m_output->setFocus();
            return false;
        }
        const std::filesystem::path folder(output.toStdU16String());
        std::error_code error;
        if (std::filesystem::is_directory(folder, error))
            return true;
        // Answering No keeps the user on the page without a second message.
        if (ResourceMessageBox(nullptr, Handle(this), IDS_CREATE_OUTPUT_FOLDER, 57344, MB_ICONWARNING | MB_YESNO) != IDYES)
            return false;
        // The error code is not looked at; the test that follows decides whether the folder is
        // there, whoever made it.
        std::filesystem::create_directories(folder, error);
        if (!std::filesystem::is_directory(folder, error)) {
            ResourceMessageBox(nullptr, Handle(this), IDS_OUTPUT_FOLDER_NOT_MADE, 647, MB_ICONERROR);
            m_output->setFocus();
            return false;
        }
        return true;
    }
    // With no current item the data is an invalid QVariant and the result is 0, so callers test
    // the box's count first.
    std::uint32_t SelectedFormat() const { return m_format->currentData().value<std::uint32_t>(); }
    void UpdateThumbnailOptionsButton()
    {
        // Needs a format in the box as well as one whose encoder was listed with an options
        // dialog.
        m_thumbnailOptions->setEnabled(m_format->count() > 0 && m_format->currentData(kHasOptionsRole).toBool());
    }
    /// Reduce and the JPEG options need converting to JPEG; the full-size images and the image
    /// size need reducing as well.
    void ApplyImageEnableRule()
    {
        // The unchecked Convert box also overrides a tick at Reduce: that tick stays visible but
        // disabled, and the size edits and the full-size box are disabled with it.
        const bool convert = m_convert->isChecked();
        const bool reduce = convert && m_reduce->isChecked();
        m_reduce->setEnabled(convert);
        m_imageOptions->setEnabled(convert);
        m_fullSize->setEnabled(reduce);
        m_imageWidth->setEnabled(reduce);
        m_imageHeight->setEnabled(reduce);
    }
    /// The encoder's own dialog over a copy of the block; the copy is kept when it says OK.
    void EditEncoderBlock(std::uint32_t format, std::vector<std::uint8_t>& block)
    {
        // With no encoder installed for the format the call does nothing, and the block stays as
        // it was.
        IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(format);
        if (!encoder)
            return;
        std::vector<std::uint8_t> edited = block;
        // Fewer than four bytes cannot hold the block's length, so the dialog starts from the
        // encoder's defaults. If there are none either, it is not opened, as it would have nothing
        // to work on.
        if (edited.size() < 4)
            edited = DefaultEncoderBlock(format);
        if (edited.size() < 4)
            return;
        // The dialog edits the copy's bytes in place, and 0 is its OK; after any other result the
        // copy is thrown away.
        if (encoder->ShowEncodeParamsDialog(format, Handle(this), edited.data()) == 0)
            block = std::move(edited);
    }

    QLabel *m_rowsLabel = nullptr, *m_columnsLabel = nullptr;
    QLineEdit *m_rows, *m_columns, *m_thumbWidth, *m_thumbHeight, *m_imageWidth, *m_imageHeight, *m_delay, *m_output;
    QComboBox* m_format;
    QCheckBox *m_square, *m_convert, *m_reduce, *m_fullSize;
    QPushButton* m_imageOptions = nullptr;
    QPushButton* m_thumbnailOptions = nullptr;
    QLabel* m_noSlideshow = nullptr;
    /// The thumbnail encoder's parameters while the page is shown; written back when it is left.
    std::vector<std::uint8_t> m_thumbnailBlock;
};

// Runs the generation inside the wizard. The work is done on the user-interface thread, and the
// window stays alive because each progress report lets waiting events through; cancelling works by
// a flag that the next report returns.
class CProgressWizardPage : public CAlbumGeneratorPropertyPage {
public:
    explicit CProgressWizardPage(CAlbumGeneratorPropertySheet* sheet) : CAlbumGeneratorPropertyPage(sheet)
    {
        auto* layout = PageLayout(this, 10596, 10597);
        m_text = new QLabel;
        m_bar = new QProgressBar;
        m_bar->setObjectName(QStringLiteral("progress"));
        layout->addWidget(m_text);
        layout->addWidget(m_bar);
        layout->addStretch();
    }
    bool OnSetActive() override
    {
        // The page can be entered more than once in a wizard, for a second album or after a
        // declined one, so the flag and the bar start afresh each time.
        m_cancelled = false;
        m_bar->setValue(0);
        m_sheet->UpdateButtons();
        // The progress page is the one page without Help.
        if (QPushButton* help = Sheet()->HelpButton())
            help->setEnabled(false);
        // The start is queued so that the page change is finished first. Running at once would
        // hold up OnSetActive for the whole generation and ask for the next page from within this
        // change.
        QTimer::singleShot(0, this, [this] { Run(); });
        return true;
    }
    // Leaves out the base class's work on purpose of the return path: recording this page in
    // lastPageLeft would send a declined generation back to the progress page itself.
    bool OnKillActive() override
    {
        if (QPushButton* help = Sheet()->HelpButton())
            help->setEnabled(true);
        return true;
    }
    void OnHelp() override {}
    bool ApplyPage(bool) override { return true; }
    /// The wizard is cancelled: a run in progress stops at its next report.
    void OnReset() override { m_cancelled = true; }
    bool Running() const { return m_running; }

    static int Progress(void* context, const std::u16string& text, int position, int total)
    {
        // The context is the page that Run passed to Generate.
        auto* page = static_cast<CProgressWizardPage*>(context);
        if (!text.empty())
            page->m_text->setText(QString::fromStdU16String(text));
        // A total of 0 becomes 1, because a range of 0 to 0 makes Qt show a busy bar. The position
        // is held to the same upper end, so 12 of 10 shows as full.
        page->m_bar->setRange(0, std::max(total, 1));
        page->m_bar->setValue(std::min(position, std::max(total, 1)));
        // Lets a click on Cancel arrive during the run. The flag is read afterwards, so that such
        // a click counts in this very report; 0 asks the generator to stop.
        QCoreApplication::processEvents();
        return page->m_cancelled ? 0 : 1;
    }

private:
    void Run()
    {
        // The wizard may have been closed before the queued start came round.
        if (!Sheet()->isVisible() || Sheet()->GetActiveIndex() != CAlbumGeneratorPropertySheet::kProgressPage)
            return;
        // Set for just as long as Generate is at work, during which events are handled and other
        // code can ask Running.
        m_running = true;
        const auto result = Controller().Generate(&Progress, this);
        m_running = false;
        // A finished album leads to the last page, and a declined overwrite to the page the user
        // came from, where the folder can be changed. A failure closes the wizard as Cancel would;
        // a run that was stopped and reported as failed ends the same way.
        if (result == CAlbumGeneratorController::GenerateResult::Done)
            Sheet()->SetActivePage(CAlbumGeneratorPropertySheet::kFinishPage);
        else if (result == CAlbumGeneratorController::GenerateResult::Declined)
            Sheet()->SetActivePage(Controller().lastPageLeft);
        else
            Sheet()->PressButton(PSBTN_CANCEL);
    }

    QLabel* m_text;
    QProgressBar* m_bar;
    bool m_cancelled = false;
    bool m_running = false;
};

// Offers links to the album, to its folder and back to the start. It has nothing to store, so its
// ApplyPage always agrees.
class CFinishWizardPage : public CAlbumGeneratorPropertyPage {
public:
    explicit CFinishWizardPage(CAlbumGeneratorPropertySheet* sheet) : CAlbumGeneratorPropertyPage(sheet)
    {
        auto* layout = PageLayout(this, 10598, 10599);
        SetExterior(true);
        auto* title = new QLabel(Text(10598));
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPointSize(bold.pointSize() + 3);
        title->setFont(bold);
        layout->addWidget(title);
        // The text goes into markup, so characters such as & and < must be escaped. The href is
        // only a mark: the label does not open links by itself, and the connected slot decides
        // what happens.
        auto* open = new QLabel(QStringLiteral("<a href=\"open\">%1</a>").arg(Text(IDS_OPEN_ALBUM).toHtmlEscaped()));
        auto* again = new QLabel(QStringLiteral("<a href=\"again\">%1</a>").arg(Text(IDS_ANOTHER_ALBUM).toHtmlEscaped()));
        auto* folder =
            new QLabel(QStringLiteral("<a href=\"folder\">%1</a>").arg(Text(IDS_OPEN_OUTPUT_FOLDER).toHtmlEscaped()));
        open->setObjectName(QStringLiteral("openAlbum"));
        folder->setObjectName(QStringLiteral("openFolder"));
        again->setObjectName(QStringLiteral("anotherAlbum"));
        layout->addSpacing(12);
        layout->addWidget(open);
        layout->addWidget(folder);
        layout->addWidget(again);
        layout->addStretch();
        // The path is worked out at the click, so after another album it is the newer one's start
        // page.
        connect(open, &QLabel::linkActivated, this, [this] { OpenLink(Controller().GetStartPagePath()); });
        connect(folder, &QLabel::linkActivated, this, [this] {
            // The folder itself, without the separator a typed path may end with.
            std::u16string output = Settings().OutputFolder;
            // Takes off one separator, so /home/album/ opens as /home/album, and leaves a lone /
            // alone.
            if (output.size() > 1 && (output.back() == u'/' || output.back() == u'\\'))
                output.pop_back();
            OpenLink(std::filesystem::path(output));
        });
        connect(again, &QLabel::linkActivated, this,
                [this] { Sheet()->SetActivePage(CAlbumGeneratorPropertySheet::kStylePage); });
    }
    /// Opens a link's target; one that does not open is told, with why where that is known.
    void OpenLink(const std::filesystem::path& target)
    {
        // An empty path, as GetStartPagePath gives when there is no start page, is not sent to the
        // browser and is reported as not found.
        if (!target.empty() && OpenInBrowser(target))
            return;
        std::error_code error;
        // A target that exists but did not open is put down to a missing application, and anything
        // else to a missing file.
        const bool there = !target.empty() && std::filesystem::exists(target, error);
        const std::u16string why = there ? u"There is no application associated\nwith the given filename extension."
                                         : u"The specified file was not found.";
        QApplication::beep();
        ::MessageBoxW(Handle(this), (u"Unable to open hyperlink:\n\n" + why).c_str(), u"HyperLink",
                      MB_ICONWARNING);
    }
    bool OnSetActive() override
    {
        m_sheet->UpdateButtons();
        return true;
    }
    bool ApplyPage(bool) override { return true; }
};

// Gives null both for an index without a page and for a page of another kind, since dynamic_cast
// passes a null pointer through.
CAlbumGeneratorPropertyPage* AlbumPage(CPropertySheet& sheet, int index)
{
    return dynamic_cast<CAlbumGeneratorPropertyPage*>(sheet.GetPage(index));
}

} // namespace

// Passing an empty function brings the built-in dialog back. A prompt already open is not
// affected, as it runs from a copy.
void SetAlbumFieldPicker(AlbumFieldPicker picker)
{
    std::lock_guard lock(PromptLock());
    FieldPicker() = std::move(picker);
}

// The function gets a starting folder already chosen by ChooseOutputFolder, never a typed one that
// is not there.
void SetAlbumFolderChooser(AlbumFolderChooser chooser)
{
    std::lock_guard lock(PromptLock());
    FolderChooser() = std::move(chooser);
}

// The function receives the folder to start in rather than the present logo's full path.
void SetAlbumImageChooser(AlbumImageChooser chooser)
{
    std::lock_guard lock(PromptLock());
    ImageChooser() = std::move(chooser);
}

// The name it returns is not trimmed as a typed one is, but it goes through the same checks for
// characters and for names in use.
void SetAlbumSettingsNamePrompt(AlbumSettingsNamePrompt prompt)
{
    std::lock_guard lock(PromptLock());
    NamePrompt() = std::move(prompt);
}

// Keeps a reference to the caller's block, which has to outlive the dialog. The block is only read
// here and is written by accept, so cancelling leaves it unchanged.
CHeaderFooterDialog::CHeaderFooterDialog(int mode, CHeaderFooterSetting& block, QWidget* parent)
    : QDialog(parent), m_block(block)
{
    setWindowTitle(Text(mode == 1 ? IDS_HEADER_INFORMATION : IDS_FOOTER_INFORMATION));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto edit = [this](const char* name, const std::u16string& value) {
        auto* line = new QLineEdit(QString::fromStdU16String(value), this);
        line->setObjectName(QString::fromLatin1(name));
        return line;
    };
    m_text = edit("text", block.Text);
    m_author = edit("author", block.Author);
    m_email = edit("email", block.Email);
    form->addRow(QStringLiteral("&Text:"), m_text);
    form->addRow(QStringLiteral("&Author:"), m_author);
    form->addRow(QStringLiteral("&E-mail:"), m_email);
    // The box beside the date is the picker's "no date".
    m_hasDate = new QCheckBox(QStringLiteral("&Date:"), this);
    m_hasDate->setObjectName(QStringLiteral("hasDate"));
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setCalendarPopup(true);
    form->addRow(m_hasDate, m_date);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_hasDate, &QCheckBox::toggled, m_date, &QWidget::setEnabled);

    // The stored time is local wall-clock time and is shown as it stands.
    SYSTEMTIME shown{};
    // The 64-bit value is split into the two halves of a FILETIME: 0x0123456789ABCDEF gives the
    // high part 0x01234567 and the low part 0x89ABCDEF.
    const FILETIME time{static_cast<DWORD>(block.Date & 0xFFFFFFFFu), static_cast<DWORD>(block.Date >> 32)};
    // Zero stands for no date, and a value that does not convert is treated in the same way.
    const bool dated = block.Date != 0 && FileTimeToSystemTime(&time, &shown);
    if (dated) {
        const QDateTime stored = orquil::editors::ToQDateTime(shown);
        m_date->setDate(stored.date());
        // The edit shows only the day, so the time is kept aside. A stored 14:30 is still 14:30
        // after the user has picked another day.
        m_timeOfDay = stored.time();
    } else {
        // Without a stored date the disabled edit offers today, and a date switched on from there
        // is stored with midnight as its time.
        m_date->setDate(QDate::currentDate());
        m_timeOfDay = QTime(0, 0);
    }
    m_hasDate->setChecked(dated);
    // Set explicitly because the box starts unchecked: setting it to false again sends no toggled,
    // and the date would stay enabled.
    m_date->setEnabled(dated);
}

void CHeaderFooterDialog::accept()
{
    m_block.Text = m_text->text().toStdU16String();
    m_block.Author = m_author->text().toStdU16String();
    m_block.Email = m_email->text().toStdU16String();
    // Cleared first, so that both an unchecked box and a date that cannot be converted end up as
    // no date.
    m_block.Date = 0;
    if (m_hasDate->isChecked()) {
        const SYSTEMTIME chosen = orquil::editors::FromQDateTime(QDateTime(m_date->date(), m_timeOfDay));
        FILETIME time{};
        // Puts the halves together in the reverse of the constructor's split. The high part is
        // widened before the shift, as shifting a 32-bit value by 32 is undefined.
        if (SystemTimeToFileTime(&chosen, &time))
            m_block.Date = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    }
    // Follows the assignments because the flags depend on the block's contents; the block is
    // complete before the dialog closes.
    m_block.UpdateIncludeFlags();
    QDialog::accept();
}

// Adds the sheet's three own buttons. They are made before any page exists, so that a page's
// OnSetActive can already rely on them in UpdateButtons.
CAlbumGeneratorPropertySheet::CAlbumGeneratorPropertySheet(CAlbumGeneratorController& controller, QWidget* owner)
    : CPropertySheet(Text(IDS_CAPTION), owner, Style{true, true}), m_controller(controller)
{
    m_preview = AddLeadingButton(Text(IDS_PREVIEW));
    m_generate = AddLeadingButton(Text(IDS_GENERATE_NOW));
    m_save = AddLeadingButton(Text(IDS_SAVE_SETTINGS));
    m_preview->setObjectName(QStringLiteral("preview"));
    m_generate->setObjectName(QStringLiteral("generate"));
    m_save->setObjectName(QStringLiteral("save"));
    connect(m_preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(m_generate, &QPushButton::clicked, this, [this] { OnGenerateNow(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSaveSettings(); });
}

// Pages call this from their OnSetActive, so the buttons follow the page that is active at that
// moment.
void CAlbumGeneratorPropertySheet::UpdateButtons()
{
    const int page = GetActiveIndex();
    // On the last page the album is already written, and there is nothing left to cancel.
    CancelButton()->setEnabled(page != kFinishPage);
    switch (page) {
    case kStylePage: SetWizardButtons(PSWIZB_NEXT); break;
    // The Finish button is shown but disabled, so the user can move neither back nor on while the
    // album is being written.
    case kProgressPage: SetWizardButtons(PSWIZB_DISABLEDFINISH); break;
    case kFinishPage: SetWizardButtons(PSWIZB_FINISH); break;
    default: SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT); break;
    }
    // Nothing can be previewed, written or saved while the album is written; once it is, only
    // its settings can still be saved.
    m_preview->setEnabled(page != kProgressPage && page != kFinishPage);
    m_generate->setEnabled(page != kProgressPage && page != kFinishPage);
    m_save->setEnabled(page != kProgressPage);
    // The page's controls first, then the sheet's buttons from left to right.
    if (QWidget* active = GetActivePage())
        setTabOrder(active, m_preview);
    // Each call places the second widget after the first, so the chain has to be built from left
    // to right; in another order a later call would undo an earlier link.
    setTabOrder(m_preview, m_generate);
    setTabOrder(m_generate, m_save);
    setTabOrder(m_save, BackButton());
    setTabOrder(BackButton(), NextButton());
    setTabOrder(NextButton(), FinishButton());
    setTabOrder(FinishButton(), CancelButton());
}

bool CAlbumGeneratorPropertySheet::ApplyActivePage(bool validate)
{
    CAlbumGeneratorPropertyPage* page = AlbumPage(*this, GetActiveIndex());
    // A page of another kind has nothing to apply and counts as accepted.
    return page == nullptr || page->ApplyPage(validate);
}

void CAlbumGeneratorPropertySheet::OnPreview()
{
    // The preview is made from the settings object, so what is typed on the active page has to be
    // there first. The other pages were applied when they were left.
    if (!ApplyActivePage(true))
        return;
    ProgressDialog progress;
    progress.Create(nullptr, this, 0, 0, FALSE, FALSE, FALSE);
    progress.SetTitleFromResource(10678);
    progress.ShowCancelButton(TRUE);
    progress.Show();
    const HWND previous = m_controller.GetOwner();
    // While the preview runs, the controller's messages and its generator belong to the sheet; the
    // former owner is put back as soon as the call returns.
    m_controller.SetOwner(Handle(this));
    // The function captures nothing and gets the dialog through the context pointer, which stays
    // valid because the dialog lives on this stack frame throughout the call.
    const std::u16string page = m_controller.GeneratePreview(
        [](void* context, const std::u16string& text, int position, int total) -> int {
            auto* dialog = static_cast<ProgressDialog*>(context);
            // Pumping messages keeps the dialog responsive and tells whether to go on; 0 asks the
            // generator to stop, as on the progress page.
            if (!dialog || !dialog->PumpMessages())
                return 0;
            if (!text.empty())
                dialog->SetMessageText(CString(text.c_str()));
            dialog->SetProgress(position, total);
            return 1;
        },
        &progress);
    m_controller.SetOwner(previous);
    progress.Hide();
    // An empty path means that no preview was made. Where there was an error to tell, the
    // controller has already shown it.
    if (!page.empty())
        OpenInBrowser(std::filesystem::path(page));
    progress.Destroy();
}

void CAlbumGeneratorPropertySheet::OnGenerateNow()
{
    if (!ApplyActivePage(true))
        return;
    // Recorded before the progress page comes up, since a declined overwrite returns to this page.
    // Generation can start from any of the first three pages.
    m_controller.lastPageLeft = GetActiveIndex();
    SetActivePage(kProgressPage);
}

void CAlbumGeneratorPropertySheet::OnSaveSettings()
{
    // What is saved is the settings object, so the active page is checked and written to it before
    // a name is asked for.
    if (!ApplyActivePage(true))
        return;
    AlbumSettingsNamePrompt prompt;
    {
        std::lock_guard lock(PromptLock());
        prompt = NamePrompt();
    }
    std::optional<std::u16string> name;
    if (prompt) {
        name = prompt(this);
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(this, Text(IDS_CAPTION), QStringLiteral("Save the settings as:"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok)
            name = text.trimmed().toStdU16String();
    }
    // Cancelling and an empty name both end the save without a message.
    if (!name || name->empty())
        return;
    // The name becomes a file name with .xml added. A separator, as in a/b, would point into
    // another folder, and the other characters are not allowed in Windows file names.
    if (name->find_first_of(u"/\\:*?\"<>|") != std::u16string::npos || *name == u"." || *name == u"..") {
        ResourceMessageBox(nullptr, Handle(this), 10665, 647, MB_ICONERROR);
        return;
    }
    const int check = m_controller.CheckSettingsName(*name);
    // With 1 there is no folder to save in and with 2 the path is too long; both get the general
    // message for a failed save.
    if (check == 1 || check == 2) {
        ResourceMessageBox(nullptr, Handle(this), 10665, 647, MB_ICONERROR);
        return;
    }
    // The name is taken, perhaps in another spelling. Yes goes on to SaveNamedSettings, which
    // replaces the old entry.
    if (check == 3 && ResourceMessageBox(nullptr, Handle(this), IDS_NAME_EXISTS, 651, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    // Refills the list so that the new name shows up in it. The other pages need nothing, as the
    // style page reads the names whenever it is activated.
    if (m_controller.SaveNamedSettings(*name) && GetActiveIndex() == kStylePage)
        GetActivePage()->OnSetActive();
}

// Builds the sheet without showing it; the caller owns it and runs it.
std::unique_ptr<CAlbumGeneratorPropertySheet> MakeAlbumWizard(CAlbumGeneratorController& controller, QWidget* owner)
{
    auto sheet = std::make_unique<CAlbumGeneratorPropertySheet>(controller, owner);
    CAlbumGeneratorPropertySheet* self = sheet.get();
    // The order of these calls gives the pages their indexes, and the sheet's page constants have
    // to match it, since buttons and page changes go by index.
    sheet->AddPage(new CStyleWizardPage(self), Text(2129), 10600);
    sheet->AddPage(new CCustomizationWizardPage(self), Text(2131), 10570);
    sheet->AddPage(new CImageSettingsWizardPage(self), Text(2133), 10571);
    sheet->AddPage(new CProgressWizardPage(self), Text(10596), 10592);
    sheet->AddPage(new CFinishWizardPage(self), Text(10598), 10593);
    sheet->resize(640, 560);
    return sheet;
}

// Has to be called before Run, which otherwise finds no runner and goes through without showing a
// wizard.
void InstallAlbumWizard()
{
    CAlbumGeneratorController::SetWizardRunner([](CAlbumGeneratorController& controller, HWND owner) {
        auto sheet = MakeAlbumWizard(controller, orquil::widgets::WidgetFromHandle(owner));
        // The owner is the sheet while it is open and is set back before the sheet is destroyed on
        // return, so the controller is not left with the handle of a window that is gone.
        controller.SetOwner(Handle(sheet.get()));
        const int result = sheet->DoModal();
        controller.SetOwner(owner);
        return result;
    });
}
