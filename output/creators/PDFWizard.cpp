/*
 * Runs a wizard that turns a list of pictures into a slide show PDF, one PDF of images, or one PDF
 * per picture. The pages share the wizard's kind, slides and options: the first page sets the
 * kind, the files page commits the slides, and the later pages read both. The files page branches
 * on the kind, either to the slide settings or straight to the output page. Both ways end at the
 * build page, whose timer starts Build on the same thread. Build copies the page values into the
 * options before it runs.
 */
#include "output/creators/PDFWizard.h"

#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QIcon>
#include <QPixmap>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace orquil::creators {

namespace fs = std::filesystem;
using orquil::dialogs::FromQString;
using orquil::dialogs::ToQString;
using namespace orquil::ui;

namespace {

QString Text(UINT id)
{
    return ToQString(orquil::lang::LoadString(id));
}

// Falls back to the personal folder when no desktop folder is known. Callers add the "/"
// themselves when they append a file name.
std::u16string DesktopFolder()
{
    fs::path folder = orquil::SpecialFolderPath(orquil::SpecialFolder::Desktop);
    if (folder.empty())
        folder = orquil::SpecialFolderPath(orquil::SpecialFolder::Personal);
    return orquil::text::Utf8ToUtf16Lossless(folder.string());
}

/// A label whose mnemonic moves the focus to its control.
QLabel* Label(UINT id, QWidget* buddy)
{
    // The label takes the buddy's parent, so the buddy must already have been created with one.
    auto* label = new QLabel(Text(id), buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

std::u16string FolderOf(const std::u16string& path)
{
    return FolderOfPath(path);
}

bool IsDirectory(const std::u16string& path)
{
    // stat follows links, so a link to a folder counts as a folder; a path that cannot be examined
    // counts as none.
    struct stat st {};
    return ::stat(orquil::text::Utf16ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::u16string& path)
{
    // lstat does not follow links, so a dangling link still counts as present. That agrees with
    // the O_EXCL test in CanCreateFile, which also finds such a name taken.
    struct stat st {};
    return ::lstat(orquil::text::Utf16ToUtf8(path).c_str(), &st) == 0;
}

/// The transition choices of the PDF: their shown names (none is empty) and numbers.
struct TransitionChoice {
    UINT name; ///< 0: no transition
    // Stored in CSlidoraFile::transition; -1 means no transition and -2 a random one.
    int number;
};
// The combo box on the file settings page is filled in this order and its index is used directly
// on this table, so the two must stay parallel.
constexpr TransitionChoice kTransitionChoices[] = {{0, -1},    {21689, 1}, {21692, 2}, {1544, 3},
                                                   {21620, 4}, {21695, 5}, {10371, -2}};

constexpr UINT IDS_PDF_NOT_PICTURE = 1468;
constexpr UINT IDS_PDF_PREVIEW_TRANSITIONS = 10314;
constexpr UINT IDS_PDF_DELAY_RAISED = 28;
constexpr UINT IDS_PDF_BAD_CHARACTERS = 619;
constexpr UINT IDS_PDF_FOLDER_TITLE = 909;
constexpr UINT IDS_PDF_FILTER = 10331;
constexpr UINT IDS_PDF_CREATE_FOLDER = 10339;
constexpr UINT IDS_PDF_DELAY_TOO_SHORT = 10387;
constexpr UINT IDS_PDF_TARGETS_EXIST = 10391;
constexpr UINT IDS_PDF_CANNOT_CREATE = 10397;
constexpr UINT IDS_PDF_REPLACE = 10398;
constexpr UINT IDS_PDF_DEFAULT_NAME = 10548;

/// The root rule and a creation test that never touches a file that is there.
bool CanCreateFile(const std::u16string& path)
{
    // Relative paths are refused, so the result cannot depend on the current directory.
    if (path.empty() || path.front() != u'/')
        return false;
    const std::string name = orquil::text::Utf16ToUtf8(path);
    // With O_EXCL the open succeeds only if this call made the file, so the unlink below can
    // remove nothing but that new, empty file.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // A name already taken passes the test; any other error, such as a missing parent folder or no
    // write permission, fails it.
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    ::unlink(name.c_str());
    return true;
}

// One chooser for the whole process, created on first use. It is returned by reference so that
// SetPdfTransitionChooser can assign through it and the page sees the change.
PdfTransitionChooser& TransitionChooser()
{
    static PdfTransitionChooser chooser;
    return chooser;
}

} // namespace

// Takes whole paths, so "/" is allowed: "/tmp/a.pdf" passes and "/tmp/a:b.pdf" fails at the colon.
// An empty path passes, so callers that need a path must test for that separately.
bool PdfPathCharactersValid(const std::u16string& path)
{
    for (char16_t c : path)
        if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*' ||
            c == u'\\')
            return false;
    return true;
}

// The comparison ignores case, so "A.PDF" is returned unchanged, while a path with another
// extension or none goes through ReplaceExtension.
std::u16string WithPdfExtension(const std::u16string& path)
{
    if (orquil::text::EqualsNoCase(ExtensionOfPath(path), u".pdf"))
        return path;
    return ReplaceExtension(path, u".pdf");
}

// ---- pages' common part

QWidget* PDFPage::Body()
{
    // The page's own layout holds template contents: ours goes into a widget of its own.
    auto* body = new QWidget(this);
    // The page's layout must exist by now. Controls are created with the page as parent and move
    // to this widget when they are added to its layout.
    layout()->addWidget(body);
    return body;
}

// The buttons belong to the whole sheet, not to one page, so a call from a page that is not
// showing would change the buttons of the one that is.
void PDFPage::SetButtons(unsigned flags)
{
    Wizard().SetWizardButtons(flags);
}

void PDFPage::OnHelp()
{
    orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(&m_wizard), u"15000");
}

// Shows a string resource in a message box owned by the wizard and returns the button pressed,
// which callers compare with IDYES.
int PDFPage::Ask(UINT id, UINT type) const
{
    const std::u16string text = orquil::lang::LoadString(id);
    return MessageBoxW(orquil::widgets::HandleFromWidget(&m_wizard), text.c_str(), nullptr, type);
}

// ---- first page

PDFIntroPage::PDFIntroPage(PDFWizard& wizard) : PDFPage(wizard)
{
    SetExterior(true);
    auto* layout = new QVBoxLayout(Body());
    auto* title = new QLabel(Text(10359), this);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(12);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    // The index in this array is stored as the wizard's kind, so the order must match the kPdf
    // constants.
    const UINT texts[] = {10334, 10335, 10336};
    for (int kind = 0; kind < 3; ++kind) {
        m_kinds[kind] = new QRadioButton(Text(texts[kind]), this);
        layout->addWidget(m_kinds[kind]);
        // Changing the choice toggles two buttons, one off and one on; only the one going on may
        // write the kind.
        connect(m_kinds[kind], &QRadioButton::toggled, this, [this, kind](bool on) {
            if (on)
                Wizard().kind = kind;
        });
    }
    layout->addStretch();
    // Checked after the connections are made, so the handler also records kind 0 for the initial
    // choice.
    m_kinds[0]->setChecked(true);
}

bool PDFIntroPage::OnSetActive()
{
    SetButtons(PSWIZB_NEXT);
    return true;
}

// ---- files page

PDFFilesPage::PDFFilesPage(PDFWizard& wizard) : PDFPage(wizard)
{
    SetHeader(Text(10341), Text(10332));
    auto* layout = new QHBoxLayout(Body());
    // Pictures dropped on the list go in where they land; rows are dragged to a new place.
    m_list = new orquil::presentations::CGallivoFileList(this, true);
    // The separate directory test refuses a folder whatever IsStillPicture makes of its name.
    m_list->SetPictureTest([](const std::u16string& path) { return !IsDirectory(path) && IsStillPicture(path); });
    layout->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(Text(1464), this);
    auto* remove = new QPushButton(Text(1465), this);
    m_up = new QPushButton(Text(10300), this);
    m_down = new QPushButton(Text(10301), this);
    for (QPushButton* button : {add, remove, m_up, m_down})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { PickFiles(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(m_up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    // The arrow buttons depend on which rows are selected, so each selection change re-evaluates
    // them.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // Dropped pictures change what the wizard can go on with.
    connect(m_list->model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateButtons(); });
}

// The first visit fills the list from the files the wizard was given. Later visits rebuild it from
// the slides, which both ways of leaving the page have committed, so order and removals survive.
bool PDFFilesPage::OnSetActive()
{
    if (!m_filled) {
        m_filled = true;
        // Folders, videos and sounds of the selection never reach the list.
        for (const std::u16string& path : Wizard().InitialFiles())
            if (!IsDirectory(path) && IsStillPicture(path))
                m_list->InsertEntry(m_list->count(), path);
    } else {
        m_list->clear();
        for (const auto& slide : Wizard().Slides())
            m_list->InsertEntry(m_list->count(), slide->path);
    }
    // With one PDF per picture the order has no effect on the output, so the move buttons are
    // hidden.
    const bool movable = Wizard().kind != kPdfPerImage;
    m_up->setVisible(movable);
    m_down->setVisible(movable);
    UpdateButtons();
    return true;
}

void PDFFilesPage::UpdateButtons()
{
    // Up only when the first row is not selected, down only when the last is not.
    const bool selected = !m_list->selectedItems().isEmpty();
    m_up->setEnabled(selected && !m_list->IsFirstRowSelected());
    m_down->setEnabled(selected && !m_list->IsLastRowSelected());
    // Filling the list raises rowsInserted, possibly before this page is the active one; the
    // sheet's buttons are then left alone. An empty list blocks Next, so later pages are not
    // reached without pictures.
    if (Wizard().GetActivePage() == this)
        SetButtons(m_list->count() > 0 ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

// Appends the still pictures and warns once however many paths were refused. With a.png listed,
// adding a.png, b.png and b.png again appends b.png a single time.
void PDFFilesPage::AddFiles(const std::vector<std::u16string>& paths)
{
    bool refused = false;
    // This copy grows with each insertion, so repeats within the same batch are caught as well.
    // Paths are compared exactly, including case.
    std::vector<std::u16string> listed = m_list->Entries();
    for (const std::u16string& path : paths) {
        if (!IsStillPicture(path)) {
            refused = true;
            continue;
        }
        // A picture listed already is not added twice.
        if (std::find(listed.begin(), listed.end(), path) != listed.end())
            continue;
        m_list->InsertEntry(m_list->count(), path);
        listed.push_back(path);
    }
    if (refused)
        Ask(IDS_PDF_NOT_PICTURE, MB_OK | MB_ICONWARNING);
    UpdateButtons();
}

// An installed picker replaces the Qt file dialog. Cancelling either one leaves paths empty, and
// AddFiles then changes nothing in the list.
void PDFFilesPage::PickFiles()
{
    std::vector<std::u16string> paths;
    if (const orquil::presentations::BoundPicturePicker& picker = Wizard().GetPicturePicker()) {
        if (std::optional<std::vector<std::u16string>> chosen = picker(this))
            paths = std::move(*chosen);
    } else {
        for (const QString& name : QFileDialog::getOpenFileNames(this, Text(1464)))
            paths.push_back(FromQString(name));
    }
    AddFiles(paths);
}

void PDFFilesPage::RemoveSelected()
{
    m_list->RemoveSelectedEntries();
    // Only inserted rows are signalled to UpdateButtons, so a removal has to refresh the buttons
    // itself; the last picture may just have gone.
    UpdateButtons();
}

void PDFFilesPage::MoveSelected(int step)
{
    // The whole selection moves, rows apart coming together in their order.
    m_list->MoveSelection(step < 0);
    UpdateButtons();
}

// Rebuilds the slides in list order. A slide whose path is still listed is moved over whole, so
// its transition survives reordering; a new path gets a fresh slide, and slides no longer listed
// are destroyed by the final assignment.
void PDFFilesPage::CommitSlides()
{
    SlidoraFileList& slides = Wizard().Slides();
    SlidoraFileList committed;
    for (int row = 0; row < m_list->count(); ++row) {
        const std::u16string path = m_list->PathAt(row);
        // Slides already moved out are null here, which is why the lambda tests the pointer first.
        // If a path is listed twice but has one slide, the first row takes it and the second gets
        // a new one.
        auto found = std::find_if(slides.begin(), slides.end(),
                                  [&](const std::unique_ptr<CSlidoraFile>& slide) { return slide && slide->path == path; });
        if (found != slides.end()) {
            committed.push_back(std::move(*found));
        } else {
            auto slide = std::make_unique<CSlidoraFile>();
            slide->path = path;
            committed.push_back(std::move(slide));
        }
    }
    slides = std::move(committed);
}

// Commits first because the following pages read the wizard's slides, not this list. Only the
// slide show has per-slide settings; the other kinds go directly to the output page.
int PDFFilesPage::OnWizardNext()
{
    CommitSlides();
    return Wizard().kind == kPdfSlideShow ? kFileSettingsPageId : kConvertPageId;
}

int PDFFilesPage::OnWizardBack()
{
    // Going back must commit too, since OnSetActive refills the list from the slides on return.
    CommitSlides();
    return kWizardDefaultPage;
}

// ---- file settings page

PDFFileSettingsPage::PDFFileSettingsPage(PDFWizard& wizard) : PDFPage(wizard)
{
    SetHeader(Text(10333), Text(10345));
    auto* layout = new QVBoxLayout(Body());
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    m_transition = new QComboBox(this);
    row->addWidget(Label(10302, m_transition));
    for (const TransitionChoice& choice : kTransitionChoices)
        m_transition->addItem(choice.name == 0 ? Text(1542) : Text(choice.name));
    row->addWidget(m_transition, 1);
    m_all = new QCheckBox(Text(10303), this);
    row->addWidget(m_all);
    m_preview = new QPushButton(Text(IDS_PDF_PREVIEW_TRANSITIONS), this);
    row->addWidget(m_preview);
    layout->addLayout(row);
    // activated fires only for a choice made by the user, so the setCurrentIndex below, which
    // merely shows the current row's transition, does not apply it to the slides.
    connect(m_transition, &QComboBox::activated, this, [this](int index) { ApplyTransition(index); });
    connect(m_preview, &QPushButton::clicked, this, [this] { ChooseWithPreview(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { ChooseWithPreview(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int current) {
        const auto& slides = Wizard().Slides();
        // Clearing the list reports row -1, and rows are used as slide indexes, so both ends are
        // checked.
        if (current < 0 || current >= static_cast<int>(slides.size()))
            return;
        for (int i = 0; i < static_cast<int>(std::size(kTransitionChoices)); ++i)
            if (kTransitionChoices[i].number == slides[static_cast<std::size_t>(current)]->transition)
                m_transition->setCurrentIndex(i);
    });
}

bool PDFFileSettingsPage::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    ShowRows();
    // Without an installed chooser there is nothing to open, so the button is hidden.
    m_preview->setVisible(static_cast<bool>(TransitionChooser()));
    return true;
}

// Rows correspond one to one with the wizard's slides, in the same order. Rebuilding them drops
// the selection, which ApplyToRows restores afterwards.
void PDFFileSettingsPage::ShowRows()
{
    m_list->clear();
    for (const auto& slide : Wizard().Slides()) {
        const QString name = ToQString(FileNameOfPath(slide->path));
        const QString transition = slide->transitionName.empty() ? Text(1542) : ToQString(slide->transitionName);
        m_list->addItem(name + QStringLiteral(" \u2014 ") + transition);
    }
}

// Returns every row when asked to or when the check box is set, otherwise the selected ones.
std::vector<int> PDFFileSettingsPage::TargetRows(bool all) const
{
    std::vector<int> rows;
    if (all || m_all->isChecked()) {
        for (int row = 0; row < m_list->count(); ++row)
            rows.push_back(row);
    } else {
        for (QListWidgetItem* item : m_list->selectedItems())
            rows.push_back(m_list->row(item));
        // Selected items come in no guaranteed order, and ChooseWithPreview takes the front as the
        // topmost row: a selection of 4 and 1 becomes 1, 4.
        std::sort(rows.begin(), rows.end());
    }
    return rows;
}

// Number and name are written together because the list shows the name while the number identifies
// the transition. Rows without a slide are skipped.
void PDFFileSettingsPage::ApplyToRows(const std::vector<int>& rows, int number, const std::u16string& name)
{
    auto& slides = Wizard().Slides();
    for (int row : rows) {
        if (row < 0 || row >= static_cast<int>(slides.size()))
            continue;
        CSlidoraFile& slide = *slides[static_cast<std::size_t>(row)];
        slide.transition = number;
        slide.transitionName = name;
    }
    ShowRows();
    for (int row : rows)
        if (QListWidgetItem* item = m_list->item(row))
            item->setSelected(true);
}

// Index 0 stores number -1 with an empty name; index 1 stores number 1 with the text of string
// 21689.
void PDFFileSettingsPage::ApplyTransition(int choice)
{
    if (choice < 0 || choice >= static_cast<int>(std::size(kTransitionChoices)))
        return;
    const TransitionChoice& picked = kTransitionChoices[choice];
    ApplyToRows(TargetRows(false), picked.number,
                picked.name == 0 ? std::u16string() : orquil::lang::LoadString(picked.name));
}

// Returns false when no dialog could be opened, for lack of a chooser or target rows. Once the
// dialog has been shown it returns true, even if the user cancelled.
bool PDFFileSettingsPage::ChooseWithPreview()
{
    const PdfTransitionChooser& choose = TransitionChooser();
    const std::vector<int> rows = TargetRows(false);
    const auto& slides = Wizard().Slides();
    if (!choose || rows.empty() || rows.front() >= static_cast<int>(slides.size()))
        return false;
    // With several target rows, the dialog starts from the transition of the topmost one.
    const std::u16string current = slides[static_cast<std::size_t>(rows.front())]->transitionName;
    const std::optional<PdfTransitionPick> pick = choose(this, current, Wizard().Options().backgroundColor);
    if (!pick)
        return true;
    // The dialog's names are the list's: the build turns them into page transitions.
    int number = -1;
    std::u16string name;
    if (pick->random) {
        number = -2;
        name = orquil::lang::LoadString(10371);
    } else if (!pick->name.empty()) {
        // The picked name is looked up without regard to case and replaced by the table's own
        // spelling. A name that matches no entry leaves -1 and an empty name, that is, no
        // transition.
        for (const TransitionChoice& choice : kTransitionChoices)
            if (choice.name != 0 && orquil::text::EqualsNoCase(orquil::lang::LoadString(choice.name), pick->name)) {
                number = choice.number;
                name = orquil::lang::LoadString(choice.name);
            }
    }
    // The rows are worked out again because the dialog can extend the choice to all slides.
    ApplyToRows(TargetRows(pick->toAllSlides), number, name);
    return true;
}

// An empty chooser switches the preview off; the page hides its button the next time it becomes
// active.
void SetPdfTransitionChooser(PdfTransitionChooser chooser)
{
    TransitionChooser() = std::move(chooser);
}

// ---- slide show settings page

PDFTransitionPage::PDFTransitionPage(PDFWizard& wizard) : PDFPage(wizard)
{
    SetHeader(Text(10346), Text(10347));
    auto* layout = new QFormLayout(Body());
    m_automatic = new QRadioButton(Text(10304), this);
    m_manual = new QRadioButton(Text(10305), this);
    layout->addRow(m_automatic);
    layout->addRow(m_manual);
    m_delay = new QSpinBox(this);
    // Zero stays within the range so that OnDelayChanged can see it, correct it and explain why.
    m_delay->setRange(0, 60);
    m_delay->setValue(2);
    layout->addRow(Label(10306, m_delay), m_delay);
    m_repeat = new QCheckBox(Text(10307), this);
    layout->addRow(m_repeat);
    m_order = new QComboBox(this);
    // The index is stored as PDFOptions::order, so the entries must keep the sequence of its
    // values 0, 1 and 2.
    for (UINT id : {10374u, 10370u, 10371u})
        m_order->addItem(Text(id));
    m_order->setCurrentIndex(1);
    layout->addRow(Label(10308, m_order), m_order);
    m_colorButton = new QPushButton(Text(10309), this);
    layout->addRow(m_colorButton);
    auto* pathRow = new QHBoxLayout;
    m_path = new QLineEdit(this);
    auto* browse = new QPushButton(Text(10310), this);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);
    layout->addRow(Label(10311, m_path), pathRow);
    m_path->setText(ToQString(DesktopFolder() + u"/" + orquil::lang::LoadString(IDS_PDF_DEFAULT_NAME) + u".pdf"));
    // The path and the radio button are set before the signals are connected, so building the page
    // does not call into a wizard that is itself still being constructed.
    m_automatic->setChecked(true);

    // The two radio buttons exclude each other, so watching one of them catches every switch.
    connect(m_automatic, &QRadioButton::toggled, this, [this] { UpdateAdvance(); });
    connect(m_delay, &QSpinBox::valueChanged, this, [this](int value) { OnDelayChanged(value); });
    connect(m_path, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_colorButton, &QPushButton::clicked, this, [this] {
        // The colour is unpacked with red in the low byte: 0xFF8000 gives red 0, green 128 and
        // blue 255. The handler packs the chosen colour back the same way; an invalid colour means
        // the dialog was cancelled.
        const QColor chosen = QColorDialog::getColor(
            QColor(static_cast<int>(m_color & 0xFF), static_cast<int>((m_color >> 8) & 0xFF),
                   static_cast<int>((m_color >> 16) & 0xFF)),
            this);
        if (chosen.isValid())
            SetBackgroundColor(static_cast<std::uint32_t>(chosen.red()) |
                               (static_cast<std::uint32_t>(chosen.green()) << 8) |
                               (static_cast<std::uint32_t>(chosen.blue()) << 16));
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QString(), m_path->text(), Text(IDS_PDF_FILTER), nullptr,
                                         QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            m_path->setText(ToQString(WithPdfExtension(FromQString(chosen))));
        UpdateButtons();
    });
}

void PDFTransitionPage::SetBackgroundColor(std::uint32_t color)
{
    // Drops the top byte, so a stored value with extra bits still yields a plain colour.
    m_color = color & 0xFFFFFF;
    QPixmap swatch(24, 14);
    swatch.fill(QColor(static_cast<int>(m_color & 0xFF), static_cast<int>((m_color >> 8) & 0xFF),
                       static_cast<int>((m_color >> 16) & 0xFF)));
    m_colorButton->setIcon(QIcon(swatch));
    m_colorButton->setIconSize(swatch.size());
}

void PDFTransitionPage::LoadOptions(const PDFOptions& options)
{
    // Signals are blocked so that a stored delay of 0 does not bring up OnDelayChanged's message
    // while the wizard is being built. The zero stays in the box until OnWizardNext refuses it.
    m_delay->blockSignals(true);
    // The limit is applied before the conversion to int; 4294967295 becomes 60 instead of turning
    // negative.
    m_delay->setValue(static_cast<int>(std::min<std::uint32_t>(options.delay, 60)));
    m_delay->blockSignals(false);
    m_transitionTime = options.transitionTime;
    SetBackgroundColor(options.backgroundColor);
    m_repeat->setChecked(options.repeat);
    m_order->setCurrentIndex(static_cast<int>(std::min<std::uint32_t>(options.order, 2)));
    (options.manual ? m_manual : m_automatic)->setChecked(true);
    // Checking a button that is already checked emits no signal, so the dependent controls are
    // updated explicitly.
    UpdateAdvance();
}

void PDFTransitionPage::StoreOptions(PDFOptions& options)
{
    options.backgroundColor = m_color;
    options.repeat = m_repeat->isChecked();
    // A combo box with no current entry reports -1, which is stored as 0.
    options.order = static_cast<std::uint32_t>(std::max(m_order->currentIndex(), 0));
    options.manual = m_manual->isChecked();
    // Zeros are not stored. A zero transitionTime in particular would make the next
    // PDFOptions::Load ignore all saved settings.
    if (m_transitionTime > 0)
        options.transitionTime = m_transitionTime;
    if (m_delay->value() > 0)
        options.delay = static_cast<std::uint32_t>(m_delay->value());
}

std::u16string PDFTransitionPage::OutputPath() const
{
    return FromQString(m_path->text());
}

// Reaching zero resets both times: with a transition time of 3, turning the delay down to 0 leaves
// 1 for each.
void PDFTransitionPage::OnDelayChanged(int value)
{
    if (value >= 1)
        return;
    // Neither the display time nor the transition time may be zero.
    m_transitionTime = 1;
    m_delay->blockSignals(true);
    m_delay->setValue(1);
    m_delay->blockSignals(false);
    Ask(IDS_PDF_DELAY_RAISED, MB_OK);
}

// Delay and repeat apply to automatic advance only. Disabling them keeps their values, which
// StoreOptions still saves.
void PDFTransitionPage::UpdateAdvance()
{
    const bool automatic = m_automatic->isChecked();
    m_delay->setEnabled(automatic);
    m_repeat->setEnabled(automatic);
}

void PDFTransitionPage::UpdateButtons()
{
    SetButtons(m_path->text().isEmpty() ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

bool PDFTransitionPage::OnSetActive()
{
    UpdateButtons();
    UpdateAdvance();
    return true;
}

int PDFTransitionPage::OnWizardNext()
{
    std::u16string path = OutputPath();
    if (!orquil::text::EqualsNoCase(ExtensionOfPath(path), u".pdf")) {
        path = WithPdfExtension(path);
        m_path->setText(ToQString(path));
    }
    // Catches a zero that came from the stored settings, which never passed through
    // OnDelayChanged.
    if (m_delay->value() < 1) {
        Ask(IDS_PDF_DELAY_TOO_SHORT, MB_OK);
        return kWizardStay;
    }
    if (!CheckOutputFile(path))
        return kWizardStay;
    // Build reads the path from this field, so the adjusted path must be written back before
    // moving on.
    m_path->setText(ToQString(path));
    return kBuildPageId;
}

// Settles the folder first, then the extension, so that the replace question and the creation test
// apply to the final name. The path is changed in place for the caller.
bool PDFTransitionPage::CheckOutputFile(std::u16string& path)
{
    const std::u16string folder = FolderOf(path);
    if (!PdfPathCharactersValid(path)) {
        Ask(IDS_PDF_BAD_CHARACTERS, MB_OK | MB_ICONERROR);
        return false;
    }
    if (!folder.empty() && !IsDirectory(folder)) {
        if (Ask(IDS_PDF_CREATE_FOLDER, MB_YESNO) != IDYES)
            return false;
        std::error_code error;
        // Creates all missing levels. The error is not examined here: if the folder is still
        // missing, CanCreateFile fails below and the user is told.
        fs::create_directories(fs::path(orquil::text::Utf16ToUtf8(folder)), error);
    }
    path = WithPdfExtension(path);
    if (Exists(path))
        return Ask(IDS_PDF_REPLACE, MB_YESNO) == IDYES;
    if (!CanCreateFile(path)) {
        Ask(IDS_PDF_CANNOT_CREATE, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

// ---- output page of the image kinds

PDFConvertPage::PDFConvertPage(PDFWizard& wizard) : PDFPage(wizard)
{
    SetHeader(Text(10348), Text(10349));
    auto* layout = new QVBoxLayout(Body());
    auto* row = new QHBoxLayout;
    m_path = new QLineEdit(this);
    auto* browse = new QPushButton(Text(10310), this);
    row->addWidget(m_path, 1);
    row->addWidget(browse);
    layout->addWidget(Label(10311, m_path));
    layout->addLayout(row);
    m_fullScreen = new QCheckBox(Text(10312), this);
    layout->addWidget(m_fullScreen);
    layout->addStretch();
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
}

void PDFConvertPage::LoadOptions(const PDFOptions& options)
{
    m_filePath = DesktopFolder() + u"/images.pdf";
    m_folder = options.folder.empty() ? DesktopFolder() : options.folder;
    m_fullScreen->setChecked(options.fullScreen);
}

// The folder comes from m_folder, which changes only when a per-picture run passes its folder
// check, so building a single PDF does not disturb it.
void PDFConvertPage::StoreOptions(PDFOptions& options)
{
    options.folder = m_folder;
    options.fullScreen = m_fullScreen->isChecked();
}

std::u16string PDFConvertPage::PathText() const
{
    return FromQString(m_path->text());
}

bool PDFConvertPage::OnSetActive()
{
    if (Wizard().kind == kPdfImages) {
        // Tells Browse which dialog to open: 1 for a file, 2 for a folder.
        m_mode = 1;
        m_path->setText(ToQString(m_filePath));
    } else {
        m_mode = 2;
        m_path->setText(ToQString(m_folder));
    }
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return true;
}

void PDFConvertPage::Browse()
{
    if (m_mode == 1) {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QString(), ToQString(DesktopFolder() + u"/PDFImages.pdf"),
                                         Text(IDS_PDF_FILTER), nullptr, QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            m_path->setText(ToQString(WithPdfExtension(FromQString(chosen))));
    } else {
        const QString chosen = QFileDialog::getExistingDirectory(this, Text(IDS_PDF_FOLDER_TITLE), m_path->text());
        if (!chosen.isEmpty())
            m_path->setText(chosen);
    }
    SetButtons(m_path->text().isEmpty() ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

int PDFConvertPage::OnWizardNext()
{
    std::u16string path = PathText();
    if (path.empty() && Ask(IDS_PDF_REPLACE, MB_YESNO) != IDYES)
        return kWizardStay;
    if (Wizard().kind == kPdfImages) {
        if (!CheckOutputFile(path))
            return kWizardStay;
        // Build takes the single PDF's path from this field, so the checked name has to be put
        // back.
        m_path->setText(ToQString(path));
        return kBuildPageId;
    }
    if (!CheckOutputFolder(path))
        return kWizardStay;
    // The build gets the folder through the options, and the separator lets file names be appended
    // directly.
    m_folder = WithTrailingSeparator(path);
    m_path->setText(ToQString(m_folder));
    // One question covers all the pictures, however many of their targets exist.
    if (PDFTargetsExist(Wizard().Slides(), m_folder) && Ask(IDS_PDF_TARGETS_EXIST, MB_YESNO) != IDYES)
        return kWizardStay;
    return kBuildPageId;
}

bool PDFConvertPage::CheckOutputFolder(const std::u16string& folder)
{
    if (!PdfPathCharactersValid(folder)) {
        Ask(IDS_PDF_BAD_CHARACTERS, MB_OK | MB_ICONERROR);
        return false;
    }
    if (folder.empty() || folder.front() != u'/') {
        Ask(IDS_PDF_CANNOT_CREATE, MB_OK | MB_ICONERROR);
        return false;
    }
    // One level only: a folder that is there, or whose parent is missing, is left to the next checks.
    const std::string name = orquil::text::Utf16ToUtf8(folder);
    // Success means the folder was missing and has just been made, so the user is asked afterwards
    // and a refusal removes it again. For "/a/b/c" without "/a/b", mkdir fails and nothing is
    // asked; for a single PDF, CanCreateFile then refuses the path.
    if (::mkdir(name.c_str(), 0755) != 0)
        return true;
    if (Ask(IDS_PDF_CREATE_FOLDER, MB_YESNO) == IDYES)
        return true;
    ::rmdir(name.c_str());
    return false;
}

bool PDFConvertPage::CheckOutputFile(std::u16string& path)
{
    // This covers the folder part only; the file name gets its own character check below, once the
    // extension is settled.
    if (!CheckOutputFolder(FolderOf(path)))
        return false;
    path = WithPdfExtension(path);
    m_path->setText(ToQString(path));
    if (!PdfPathCharactersValid(path)) {
        Ask(IDS_PDF_BAD_CHARACTERS, MB_OK | MB_ICONERROR);
        return false;
    }
    if (Exists(path))
        return Ask(IDS_PDF_REPLACE, MB_YESNO) == IDYES;
    if (!CanCreateFile(path)) {
        Ask(IDS_PDF_CANNOT_CREATE, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

// ---- build page

PDFBuildPage::PDFBuildPage(PDFWizard& wizard) : PDFPage(wizard)
{
    SetHeader(Text(10350), Text(10351));
    auto* layout = new QVBoxLayout(Body());
    m_heading = new QLabel(this);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_open = new QPushButton(Text(10313), this);
    layout->addWidget(m_heading);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(m_open, 0, Qt::AlignLeft);
    layout->addStretch();
    m_timer = new QTimer(this);
    // Single shot, so no tick can arrive while Build is running and pumping events; each further
    // step has to start the timer again.
    m_timer->setSingleShot(true);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(m_open, &QPushButton::clicked, this, [this] { OnOpenOutput(); });
}

// Only arms the timer. The build would block this thread, so the delay gives the page a chance to
// appear first. Finish stays disabled and Cancel hidden until the result is known.
bool PDFBuildPage::OnSetActive()
{
    SetButtons(PSWIZB_DISABLEDFINISH);
    Wizard().CancelButton()->hide();
    m_heading->setText(Text(10354));
    m_status->setText(Text(10355));
    m_open->hide();
    m_progress->setValue(0);
    // The steps are 567 to build, 568 to report success, 569 to report failure, and 0 when there
    // is nothing left to do.
    m_step = 567;
    m_timer->start();
    return true;
}

bool PDFBuildPage::OnKillActive()
{
    // Undoes the hiding in OnSetActive, since the Cancel button is shared by all pages.
    Wizard().CancelButton()->show();
    return true;
}

int PDFBuildPage::OnWizardBack()
{
    // Puts Next back in place of Finish before the sheet changes page.
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return kWizardDefaultPage;
}

void PDFBuildPage::OnTimer()
{
    switch (m_step) {
    case 567:
        // Build returns only when the work is over; the outcome is shown on the following tick.
        m_step = Wizard().Build() ? 568 : 569;
        m_timer->start();
        break;
    case 568:
        m_step = 0;
        SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
        m_heading->setText(Text(10352));
        m_status->setText(Text(10356));
        // One PDF per picture leaves no single file to open. After a failure the button stays
        // hidden, as OnSetActive left it.
        m_open->setVisible(Wizard().kind != kPdfPerImage);
        break;
    case 569:
        m_step = 0;
        SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
        m_heading->setText(Text(10353));
        m_status->setText(Text(10357));
        break;
    default: break;
    }
}

void PDFBuildPage::OnOpenOutput()
{
    orquil::dialogs::OpenWithShell(orquil::widgets::HandleFromWidget(this), Wizard().GetOutputPath());
}

void PDFBuildPage::SetProgressRange(int high)
{
    m_progress->setRange(0, high);
}

// QProgressBar ignores values beyond its range, so an overshoot is clamped: 12 of 10 shows as
// full. The range must therefore be set first.
void PDFBuildPage::SetProgress(int position)
{
    m_progress->setValue(std::min(position, m_progress->maximum()));
}

void PDFBuildPage::SetStatus(const std::u16string& text)
{
    m_status->setText(QString::fromStdU16String(text));
}

void PDFBuildPage::Pump()
{
    // The build runs on this thread: keep the window painted between pictures. Input to the
    // wizard is shut off meanwhile (its buttons are disabled and Cancel is hidden).
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

HWND PDFBuildPage::Owner()
{
    return orquil::widgets::HandleFromWidget(&Wizard());
}

// ---- the sheet

PDFWizard::PDFWizard(QWidget* owner, std::u16string keyPath)
    : CPropertySheet(Text(10358), owner, Style{true, true}), m_options(std::move(keyPath)),
      m_intro(new PDFIntroPage(*this)), m_files(new PDFFilesPage(*this)),
      m_fileSettings(new PDFFileSettingsPage(*this)), m_transition(new PDFTransitionPage(*this)),
      m_convert(new PDFConvertPage(*this)), m_buildPage(new PDFBuildPage(*this))
{
    // Pages that pick their successor return these ids from OnWizardNext, so each id must stay
    // with its page.
    AddPage(m_intro, Text(10338), kIntroPageId);
    AddPage(m_files, Text(10341), kFilesPageId);
    AddPage(m_fileSettings, Text(10333), kFileSettingsPageId);
    AddPage(m_transition, Text(10346), kTransitionPageId);
    AddPage(m_convert, Text(10348), kConvertPageId);
    AddPage(m_buildPage, Text(10350), kBuildPageId);
    // m_options has already read the registry in its constructor; the pages are filled only now
    // that they all exist.
    m_transition->LoadOptions(m_options);
    m_convert->LoadOptions(m_options);
}

PDFWizard::~PDFWizard() = default;

// Page values reach the options only here, so a wizard closed before building saves the settings
// it loaded.
bool PDFWizard::Build()
{
    if (kind == kPdfSlideShow) {
        m_transition->StoreOptions(m_options);
        m_outputPath = m_transition->OutputPath();
    } else {
        m_convert->StoreOptions(m_options);
        // With one PDF per picture m_outputPath is left alone; the target folder travels in
        // m_options instead.
        if (kind == kPdfImages)
            m_outputPath = m_convert->PathText();
    }
    return m_build.Run(kind, m_slides, m_options, m_outputPath, *m_buildPage);
}

} // namespace orquil::creators
