/*
 * Runs a three-page export wizard: a picture list, the presentation options and the slide texts.
 * The pages share one settings object in the sheet. Each page fills its controls from it or from
 * working copies of its own, and writes back only when the user leaves by Next, or by Back on the
 * text page. Page order matters, because the text page reads the layout and the first picture that
 * the earlier pages stored. Its Next builds the presentation from the collected settings and
 * closes the sheet, even when the build reports an automation error.
 */
#include "output/creators/CPPTWizard.h"

#include "output/creators/PdfBuild.h"
#include "output/slideshow/SlideShowItem.h"

#include "core/ui/DibView.h"
#include "imaging/CDIB.h"
#include "imaging/SurfaceDIB.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPalette>
#include <QPixmap>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>

namespace orquil::creators {

using orquil::dialogs::FromQString;
using orquil::dialogs::ToQString;
using namespace orquil::ui;

namespace {

// The side of the square the first picture is fitted into on the text page.
constexpr int kPreviewSide = 120;

QString PptText(UINT id)
{
    return ToQString(orquil::lang::LoadString(id));
}

// The page must already have a layout of its own. The body is a child widget inside it, so that
// each page constructor can give its controls a separate layout.
QWidget* PptBody(CPropertyPage* page)
{
    auto* body = new QWidget(page);
    page->layout()->addWidget(body);
    return body;
}

// Shows the string as a message box without a caption of its own and returns the box's answer; the
// callers here only use OK boxes and ignore it.
int PptAsk(QWidget* owner, UINT id, UINT type)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return MessageBoxW(orquil::widgets::HandleFromWidget(owner), text.c_str(), nullptr, type);
}

/// A file the presentation program can open: there, and not a folder.
bool PptUsableFile(const std::u16string& path)
{
    // An empty path is refused before the file system is asked. stat follows symbolic links, so a
    // link to a regular file passes and a link to a folder does not.
    struct stat st {};
    return !path.empty() && ::stat(orquil::text::Utf16ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The order is the meaning: the combo index becomes layoutIndex in the settings, and index 0 is
// the one that CPPTTextPage::Single() takes for slides of one picture. Moving an entry changes
// which layout offers title and notes.
constexpr UINT kPptLayoutTexts[] = {452, 453, 454, 455, 456, 457};

// All three pages open this same topic.
void ShowPresentationHelp(QWidget* owner)
{
    orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(owner), u"16000");
}

} // namespace

void CPPTImageSelectionPage::OnHelp()
{
    ShowPresentationHelp(&m_wizard);
}

void CPPTPresentationPage::OnHelp()
{
    ShowPresentationHelp(&m_wizard);
}

void CPPTTextPage::OnHelp()
{
    ShowPresentationHelp(&m_wizard);
}

bool IsPresentationPicture(const std::u16string& path)
{
    struct stat st {};
    // The tests run from cheap to costly: a missing path or a folder ends the chain before
    // IsStillPicture is asked about the content.
    return ::stat(orquil::text::Utf16ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsStillPicture(path);
}

// ---- pictures

CPPTImageSelectionPage::CPPTImageSelectionPage(CPPTWizard& wizard) : m_wizard(wizard)
{
    SetHeader(PptText(437), PptText(438));
    auto* layout = new QHBoxLayout(PptBody(this));
    // Pictures dropped on the list go in where they land; rows are dragged to a new place.
    m_list = new orquil::presentations::CGallivoFileList(this, true);
    // The list gets the same test that AddFiles and the first filling use, so one rule decides
    // what counts as a picture on this page.
    m_list->SetPictureTest([](const std::u16string& path) { return IsPresentationPicture(path); });
    layout->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(PptText(1464), this);
    m_remove = new QPushButton(PptText(1465), this);
    m_up = new QPushButton(PptText(10300), this);
    m_down = new QPushButton(PptText(10301), this);
    for (QPushButton* button : {add, m_remove, m_up, m_down})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { PickFiles(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(m_up, &QPushButton::clicked, this, [this] { MoveUp(); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveDown(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // Dropped pictures reach the list without passing AddFiles. Without this connection Next would
    // stay disabled after a drop into an empty list.
    connect(m_list->model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateButtons(); });
}

bool CPPTImageSelectionPage::OnSetActive()
{
    // The initial files go in on the first visit only. Coming back from the next page must neither
    // list them again nor bring back pictures the user removed. The owner therefore has to call
    // SetInitialFiles before this page is first activated.
    if (!m_filled) {
        m_filled = true;
        // Files that fail the test are left out silently here, while AddFiles reports them.
        for (const std::u16string& path : m_wizard.InitialFiles())
            if (IsPresentationPicture(path))
                m_list->InsertEntry(m_list->count(), path);
    }
    UpdateButtons();
    return true;
}

void CPPTImageSelectionPage::UpdateButtons()
{
    const bool selected = !m_list->selectedItems().isEmpty();
    m_remove->setEnabled(selected);
    m_up->setEnabled(selected && !m_list->IsFirstRowSelected());
    m_down->setEnabled(selected && !m_list->IsLastRowSelected());
    // The sheet's buttons belong to whichever page is showing, so a change to the list while
    // another page is active must not touch them. An empty list offers no Next, and so the later
    // pages are reached with at least one picture; Back is not offered on this first page.
    if (m_wizard.GetActivePage() == this)
        m_wizard.SetWizardButtons(m_list->count() > 0 ? PSWIZB_NEXT : 0);
}

void CPPTImageSelectionPage::AddFiles(const std::vector<std::u16string>& paths)
{
    bool refused = false;
    for (const std::u16string& path : paths) {
        if (!IsPresentationPicture(path)) {
            refused = true;
            continue;
        }
        // The entries are read again for each path, so a path given twice in one call is also
        // caught: {a, a} adds a once. Paths are compared as exact text, and two spellings of the
        // same file count as two pictures.
        const std::vector<std::u16string> listed = m_list->Entries();
        if (std::find(listed.begin(), listed.end(), path) == listed.end())
            m_list->InsertEntry(m_list->count(), path);
    }
    // One message after the loop covers all refused files, and the usable ones have been added by
    // then.
    if (refused)
        PptAsk(this, 1468, MB_OK);
    UpdateButtons();
}

void CPPTImageSelectionPage::PickFiles()
{
    std::vector<std::u16string> paths;
    // When a picker is set, its Cancel returns no value and leaves the paths empty; the plain file
    // dialog does not open as a second try.
    if (const orquil::presentations::BoundPicturePicker& picker = m_wizard.GetPicturePicker()) {
        if (std::optional<std::vector<std::u16string>> chosen = picker(this))
            paths = std::move(*chosen);
    } else {
        for (const QString& name : QFileDialog::getOpenFileNames(this, PptText(10671)))
            paths.push_back(FromQString(name));
    }
    // Cancel too ends with the buttons brought up to date.
    if (paths.empty())
        UpdateButtons();
    else
        AddFiles(paths);
}

void CPPTImageSelectionPage::RemoveSelected()
{
    m_list->RemoveSelectedEntries();
    UpdateButtons();
}

void CPPTImageSelectionPage::MoveUp()
{
    // After the move the selection may touch the first or last row, or no longer touch it, which
    // decides whether the two arrows are enabled.
    m_list->MoveSelection(true);
    UpdateButtons();
}

void CPPTImageSelectionPage::MoveDown()
{
    m_list->MoveSelection(false);
    UpdateButtons();
}

int CPPTImageSelectionPage::OnWizardNext()
{
    // The stored list is rebuilt from the rows each time, so removals and the new order carry over
    // after a visit back to this page. The first row becomes the picture of the text page's
    // preview.
    std::vector<std::u16string>& images = m_wizard.Settings().images;
    images.clear();
    for (int row = 0; row < m_list->count(); ++row)
        images.push_back(m_list->PathAt(row));
    return kWizardDefaultPage;
}

// ---- presentation

CPPTPresentationPage::CPPTPresentationPage(CPPTWizard& wizard) : m_wizard(wizard)
{
    SetHeader(PptText(439), PptText(440));
    auto* layout = new QFormLayout(PptBody(this));
    m_new = new QRadioButton(PptText(458), this);
    m_existing = new QRadioButton(PptText(459), this);
    m_seconds = new QSpinBox(this);
    m_seconds->setRange(0, 99);
    m_presentation = new QLineEdit(this);
    m_browsePresentation = new QPushButton(PptText(10310), this);
    m_insert = new QComboBox(this);
    m_insert->addItem(PptText(450));
    m_insert->addItem(PptText(451));
    m_layout = new QComboBox(this);
    for (UINT id : kPptLayoutTexts)
        m_layout->addItem(PptText(id));
    m_link = new QCheckBox(PptText(460), this);
    m_useTemplate = new QCheckBox(PptText(461), this);
    m_template = new QLineEdit(this);
    m_browseTemplate = new QPushButton(PptText(10310), this);

    layout->addRow(m_new);
    layout->addRow(PptText(462), m_seconds);
    layout->addRow(m_useTemplate);
    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(m_template, 1);
    templateRow->addWidget(m_browseTemplate);
    layout->addRow(PptText(464), templateRow);
    layout->addRow(m_existing);
    auto* presentationRow = new QHBoxLayout;
    presentationRow->addWidget(m_presentation, 1);
    presentationRow->addWidget(m_browsePresentation);
    layout->addRow(PptText(473), presentationRow);
    layout->addRow(PptText(474), m_insert);
    layout->addRow(PptText(463), m_layout);
    layout->addRow(m_link);

    // This runs while the wizard itself is still being constructed. It works because m_settings is
    // declared before the page pointers in CPPTWizard and so already exists; keep that order of
    // members.
    const CPowerPoint& settings = wizard.Settings();
    (settings.createNew ? m_new : m_existing)->setChecked(true);
    m_seconds->setValue(settings.secondsPerSlide);
    m_presentation->setText(ToQString(settings.presentationPath));
    m_template->setText(ToQString(settings.templatePath));
    m_useTemplate->setChecked(settings.useTemplate);
    m_link->setChecked(settings.linkPictures);
    m_insert->setCurrentIndex(settings.insertPosition);
    m_layout->setCurrentIndex(settings.layoutIndex);

    // Connected only after the stored values are set, so that the setters above don't run
    // UpdateControls on a half-filled page; the call at the end of the constructor does it once.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{m_new, m_existing, m_useTemplate})
        connect(button, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    connect(m_browsePresentation, &QPushButton::clicked, this, [this] {
        // The dialog starts from the path now in the field, and a cancelled dialog returns an
        // empty string, which leaves the field as it was.
        const QString chosen = QFileDialog::getOpenFileName(this, QString(), m_presentation->text(), PptText(444));
        if (!chosen.isEmpty())
            m_presentation->setText(chosen);
    });
    connect(m_browseTemplate, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, QString(), m_template->text(), PptText(445));
        if (!chosen.isEmpty())
            m_template->setText(chosen);
    });
    UpdateControls();
}

// Splits the controls between a new and an existing presentation. The layout and link controls
// serve both and are not touched. A disabled control keeps its value, and OnWizardNext stores it
// all the same.
void CPPTPresentationPage::UpdateControls()
{
    const bool fresh = m_new->isChecked();
    m_seconds->setEnabled(fresh);
    m_useTemplate->setEnabled(fresh);
    m_template->setEnabled(fresh && m_useTemplate->isChecked());
    m_browseTemplate->setEnabled(fresh && m_useTemplate->isChecked());
    m_presentation->setEnabled(!fresh);
    m_browsePresentation->setEnabled(!fresh);
    m_insert->setEnabled(!fresh);
}

bool CPPTPresentationPage::OnSetActive()
{
    m_wizard.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    UpdateControls();
    return true;
}

// Both path checks come before the first write to the settings, so a refused Next leaves them
// unchanged. Each refusal shows its message, puts the focus in the field concerned and keeps the
// page open.
int CPPTPresentationPage::OnWizardNext()
{
    // The template is checked whenever its box is ticked, also when adding to a presentation.
    if (m_useTemplate->isChecked() && !PptUsableFile(FromQString(m_template->text()))) {
        PptAsk(this, 446, MB_OK | MB_ICONEXCLAMATION);
        m_template->setFocus();
        return kWizardStay;
    }
    if (m_existing->isChecked() && !PptUsableFile(FromQString(m_presentation->text()))) {
        PptAsk(this, 447, MB_OK | MB_ICONEXCLAMATION);
        m_presentation->setFocus();
        return kWizardStay;
    }
    CPowerPoint& settings = m_wizard.Settings();
    settings.linkPictures = m_link->isChecked();
    settings.useTemplate = m_useTemplate->isChecked();
    settings.templatePath = FromQString(m_template->text());
    settings.presentationPath = FromQString(m_presentation->text());
    settings.secondsPerSlide = m_seconds->value();
    settings.createNew = m_new->isChecked();
    // A combo box without a current entry reports -1, for example when the stored index was out of
    // range; that becomes entry 0 here.
    settings.layoutIndex = std::max(m_layout->currentIndex(), 0);
    settings.insertPosition = std::max(m_insert->currentIndex(), 0);
    return kWizardDefaultPage;
}

// ---- texts

CPPTTextPage::CPPTTextPage(CPPTWizard& wizard) : m_wizard(wizard)
{
    SetHeader(PptText(441), PptText(442));
    auto* layout = new QGridLayout(PptBody(this));
    const UINT names[] = {465, 466, 467}; // notes, title, caption
    const CPowerPoint& settings = wizard.Settings();
    // The page edits copies. Font, colour and fill changes go into m_texts at once, the other
    // controls are read by Store, and the settings change only there.
    m_texts[kNotesText] = settings.notes;
    m_texts[kTitleText] = settings.title;
    m_texts[kCaptionText] = settings.caption;
    // Counts grid rows. Each text takes two, so title has 0 and 1, caption 2 and 3, notes 4 and 5.
    // The previews follow: title in row 6, the picture in 7, caption in 8, notes in 9, and the
    // stretch goes to row 10.
    int line = 0;
    for (int kind : {kTitleText, kCaptionText, kNotesText}) {
        const PPTTextSettings& text = m_texts[kind];
        m_enabled[kind] = new QCheckBox(PptText(names[kind]), this);
        m_enabled[kind]->setChecked(text.enabled);
        m_templates[kind] = new QLineEdit(ToQString(text.textTemplate), this);
        m_alignments[kind] = new QComboBox(this);
        for (UINT id : {468u, 469u, 470u})
            m_alignments[kind]->addItem(PptText(id));
        // Alignments are stored as 1 to 3 and the combo counts from 0: a stored 3 selects entry 2,
        // and a stored 0 is raised to 1 and selects entry 0. Store adds the 1 again.
        m_alignments[kind]->setCurrentIndex(std::clamp(text.alignment, 1, 3) - 1);
        m_font[kind] = new QPushButton(PptText(475), this);
        m_insertField[kind] = new QPushButton(PptText(26299), this);
        layout->addWidget(m_enabled[kind], line, 0);
        layout->addWidget(m_templates[kind], line, 1, 1, 3);
        layout->addWidget(m_alignments[kind], line, 4);
        layout->addWidget(m_insertField[kind], line + 1, 0);
        layout->addWidget(m_font[kind], line + 1, 1);
        connect(m_insertField[kind], &QPushButton::clicked, this, [this, kind] {
            const CPPTWizard::FieldPicker& picker = m_wizard.GetFieldPicker();
            if (!picker)
                return;
            const std::optional<std::u16string> fields = picker(this);
            // A cancelled picker and an empty choice both leave the text and its selection alone.
            if (!fields || fields->empty())
                return;
            // The fields go in where the cursor was, replacing a selection as typing would.
            m_templates[kind]->insert(ToQString(*fields));
            m_templates[kind]->setFocus();
        });
        connect(m_font[kind], &QPushButton::clicked, this, [this, kind] {
            bool ok = false;
            QFont current(ToQString(m_texts[kind].faceName));
            // Heights are stored as negative pixel sizes, so -16 opens the dialog at 16 pixels.
            // The lower bound is there because Qt accepts only sizes above zero.
            current.setPixelSize(std::max(1, -m_texts[kind].height));
            current.setBold(m_texts[kind].weight >= 700);
            current.setItalic(m_texts[kind].italic);
            current.setUnderline(m_texts[kind].underline);
            const QFont chosen = QFontDialog::getFont(&ok, current, this);
            if (ok)
                SetFont(kind, chosen);
        });
        // The notes are written in black without a background, as the design has it.
        if (kind != kNotesText) {
            // These three controls exist for title and caption only. Their pointers stay null for
            // the notes, so code that loops over all kinds has to test them first, as
            // UpdateControls does.
            m_color[kind] = new QPushButton(PptText(476), this);
            m_fill[kind] = new QCheckBox(PptText(477), this);
            m_fill[kind]->setChecked(text.fill);
            m_fillColor[kind] = new QPushButton(PptText(478), this);
            layout->addWidget(m_color[kind], line + 1, 2);
            layout->addWidget(m_fill[kind], line + 1, 3);
            layout->addWidget(m_fillColor[kind], line + 1, 4);
            connect(m_color[kind], &QPushButton::clicked, this, [this, kind] {
                // Colours are packed with red in the lowest byte, then green, then blue: 0xFF8040
                // is red 0x40, green 0x80, blue 0xFF. The choice is packed the same way on its
                // return.
                const std::uint32_t c = m_texts[kind].textColor;
                const QColor chosen = QColorDialog::getColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), this);
                if (chosen.isValid())
                    SetTextColor(kind, static_cast<std::uint32_t>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)));
            });
            connect(m_fillColor[kind], &QPushButton::clicked, this, [this, kind] {
                const std::uint32_t c = m_texts[kind].fillColor;
                const QColor chosen = QColorDialog::getColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), this);
                if (chosen.isValid())
                    SetFillColor(kind, static_cast<std::uint32_t>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)));
            });
            connect(m_fill[kind], &QCheckBox::toggled, this, [this, kind](bool on) {
                m_texts[kind].fill = on;
                UpdateControls();
            });
        }
        line += 2;
        connect(m_enabled[kind], &QCheckBox::toggled, this, [this] { UpdateControls(); });
        connect(m_templates[kind], &QLineEdit::textChanged, this, [this, kind] { UpdatePreview(kind); });
        connect(m_alignments[kind], &QComboBox::currentIndexChanged, this, [this, kind] { UpdatePreview(kind); });
    }
    // A preview of each text as it will look: the title above the first picture, the caption
    // under it, the notes below.
    for (int kind : {kTitleText, kCaptionText, kNotesText}) {
        m_previews[kind] = new QLabel(this);
        if (kind == kCaptionText) {
            // The window class has to be registered before the DibView below is made.
            RegisterDibViewClass(orquil::lang::GetResourceHandle());
            m_pictureArea = new QWidget(this);
            // With a picture side of 120 the box is 124 pixels square, which leaves 2 pixels on
            // each side of a picture that fills the full length.
            m_pictureArea->setFixedSize(kPreviewSide + 4, kPreviewSide + 4);
            m_picture = new DibView(m_pictureArea);
            m_picture->SetClientEdge(true);
            m_picture->setGeometry(m_pictureArea->rect());
            layout->addWidget(m_pictureArea, line++, 0, 1, 5, Qt::AlignHCenter);
        }
        layout->addWidget(m_previews[kind], line++, 0, 1, 5);
    }
    layout->setRowStretch(line, 1);
    UpdateControls();
}

bool CPPTTextPage::Single() const
{
    // Reads the stored layout, not the combo box of the page before, so the answer changes only
    // once that page's Next has stored its choice.
    return m_wizard.Settings().layoutIndex == 0;
}

// Brings the rows in line with the layout, the ticks and the field picker, then redraws each
// preview. It also runs from the constructor, when no picker can have been set yet, so the Insert
// Field buttons start disabled and are settled by the next activation.
void CPPTTextPage::UpdateControls()
{
    const bool single = Single();
    for (int kind : {kTitleText, kCaptionText, kNotesText}) {
        // The caption is offered for every layout. With layout index 2, a ticked title is disabled
        // together with its row, but the tick itself stays and counts again when the user returns
        // to layout 0.
        const bool offered = kind == kCaptionText || single;
        const bool on = offered && m_enabled[kind]->isChecked();
        m_enabled[kind]->setEnabled(offered);
        m_templates[kind]->setEnabled(on);
        m_alignments[kind]->setEnabled(on);
        m_font[kind]->setEnabled(on);
        m_insertField[kind]->setEnabled(on && m_wizard.GetFieldPicker());
        if (m_fill[kind]) {
            m_color[kind]->setEnabled(on);
            m_fill[kind]->setEnabled(on);
            m_fillColor[kind]->setEnabled(on && m_fill[kind]->isChecked());
        }
        UpdatePreview(kind);
    }
}

bool CPPTTextPage::LoadPreviewPicture()
{
    // Only a picture that was shown sets this flag, so one that failed to decode is tried again on
    // the next activation.
    if (m_pictureLoaded)
        return true;
    // The view is emptied before anything can fail, so an empty list or an unreadable picture
    // leaves no old image standing.
    ClearPreviewPicture();
    const std::vector<std::u16string>& images = m_wizard.Settings().images;
    if (images.empty())
        return false;
    const orquil::slideshow::CSlideShowItem first(images.front());
    const QImage picture = first.LoadPicture(QSize(kPreviewSide, kPreviewSide), false, 0);
    // A picture that did not load skips the conversion and ends as a null bitmap, which the next
    // test turns into a failure.
    CDIBPtr dib = picture.isNull() ? CDIBPtr() : SurfaceToDIB(picture.convertToFormat(QImage::Format_RGB888), false);
    if (dib.IsNull())
        return false;
    // The member must hold the bitmap before the view is given pointers into it; with the local
    // variable alone the bits could go at the end of this function.
    m_pictureDib = dib;
    // The window sizes itself to the bitmap within the box and centres itself there.
    const QRect area = m_pictureArea->rect();
    // The right and bottom edges of a RECT lie outside the area, so they are computed from width
    // and height. QRect::right() would give one less: 123 for a width of 124.
    m_picture->ShowInRect(m_pictureDib->GetBitmapInfo(), m_pictureDib->GetBits(),
                          RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    m_pictureLoaded = true;
    return true;
}

void CPPTTextPage::ClearPreviewPicture()
{
    // The window lets go of the bitmap before the bitmap goes.
    m_picture->SetDib(nullptr, nullptr);
    m_pictureDib = CDIBPtr();
}

// Turns a Qt font into the stored form. A font sized in pixels is taken as it is; one sized in
// points is converted with the screen's dpi, or 72 when none is known. At 96 dpi, 12 points give
// 12 * 96 / 72 + 0.5 = 16.5, cut to 16 and stored as -16.
void CPPTTextPage::SetFont(int kind, const QFont& font)
{
    PPTTextSettings& text = m_texts[kind];
    text.faceName = FromQString(font.family());
    const int dpi = m_wizard.Settings().dpi > 0 ? m_wizard.Settings().dpi : 72;
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF() * dpi / 72.0 + 0.5);
    text.height = -std::max(pixels, 1);
    // Only two weights are stored, so a font of another weight comes back from the dialog as 400
    // or 700.
    text.weight = font.bold() ? 700 : 400;
    text.italic = font.italic();
    text.underline = font.underline();
    UpdatePreview(kind);
}

void CPPTTextPage::SetTextColor(int kind, std::uint32_t color)
{
    // The notes have no colours to choose, and a call for them changes nothing.
    if (kind == kNotesText)
        return;
    // Keeps the three colour bytes and drops the top one: 0xFF0000FF is stored as 0x0000FF.
    m_texts[kind].textColor = color & 0xFFFFFF;
    UpdatePreview(kind);
}

void CPPTTextPage::SetFillColor(int kind, std::uint32_t color)
{
    if (kind == kNotesText)
        return;
    m_texts[kind].fillColor = color & 0xFFFFFF;
    UpdatePreview(kind);
}

void CPPTTextPage::UpdatePreview(int kind)
{
    // The labels are the last widgets the constructor makes, and until then there is nothing to
    // draw on.
    QLabel* preview = m_previews[kind];
    if (!preview)
        return;
    // Font, colours and fill come from the working copy, while tick, text and alignment are read
    // from the controls, because the copy gets those three only in Store.
    const PPTTextSettings& text = m_texts[kind];
    // Title and notes have no place on slides of several pictures.
    const bool shown = m_enabled[kind]->isChecked() && (kind == kCaptionText || Single());
    // The text's own face at a size that fits the preview.
    QFont font(ToQString(text.faceName));
    font.setPointSize(8);
    font.setBold(text.weight == 700);
    font.setItalic(text.italic);
    font.setUnderline(text.underline);
    preview->setFont(font);
    preview->setText(shown ? m_templates[kind]->text() : QString());
    // Entry 0 is left and entry 2 is right; entry 1 and an empty selection (-1) are centred.
    const int alignment = m_alignments[kind]->currentIndex();
    preview->setAlignment((alignment == 0 ? Qt::AlignLeft : alignment == 2 ? Qt::AlignRight : Qt::AlignHCenter) |
                          Qt::AlignVCenter);
    const auto color = [](std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    // Both colours are always set, but the background shows only while the automatic fill below is
    // on.
    QPalette palette = preview->palette();
    palette.setColor(QPalette::WindowText, color(text.textColor));
    palette.setColor(QPalette::Window, color(text.fillColor));
    preview->setPalette(palette);
    // The notes have no background, whatever the stored value says.
    preview->setAutoFillBackground(shown && text.fill && kind != kNotesText);
    preview->update();
}

bool CPPTTextPage::OnSetActive()
{
    // The layout may have changed on the page before, so the offered rows are worked out anew on
    // every activation.
    UpdateControls();
    LoadPreviewPicture();
    m_wizard.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    m_wizard.SetFinalButton(true);
    return true;
}

bool CPPTTextPage::OnKillActive()
{
    // Next must have its ordinary text back before another page uses the button.
    m_wizard.SetFinalButton(false);
    return true;
}

int CPPTTextPage::OnWizardBack()
{
    Store();
    // LoadPreviewPicture returns at once while this flag is set, so it has to be cleared together
    // with the bitmap.
    m_pictureLoaded = false;
    ClearPreviewPicture();
    return kWizardDefaultPage;
}

void CPPTTextPage::Store()
{
    CPowerPoint& settings = m_wizard.Settings();
    // The order must match the kind constants, as the same index picks the target and the entry of
    // m_texts: notes, title, caption.
    PPTTextSettings* targets[] = {&settings.notes, &settings.title, &settings.caption};
    for (int kind = 0; kind < 3; ++kind) {
        // Title and notes not offered for this layout keep what they were.
        if (kind != kCaptionText && !Single())
            continue;
        m_texts[kind].enabled = m_enabled[kind]->isChecked();
        m_texts[kind].textTemplate = FromQString(m_templates[kind]->text());
        m_texts[kind].alignment = m_alignments[kind]->currentIndex() + 1;
        *targets[kind] = m_texts[kind];
    }
}

int CPPTTextPage::OnWizardNext()
{
    // BuildPresentation works from the settings, so the edits have to be stored first.
    Store();
    try {
        m_wizard.Settings().BuildPresentation();
    } catch (const COleDispatchException& error) {
        // An error without a description falls back to string 471, and one without a source passes
        // a null caption. Only automation errors are handled here; any other exception leaves this
        // method before the wizard closes.
        const std::u16string text = error.Description().empty() ? orquil::lang::LoadString(471) : error.Description();
        const std::u16string& source = error.Source();
        MessageBoxW(orquil::widgets::HandleFromWidget(&m_wizard), text.c_str(), source.empty() ? nullptr : source.c_str(),
                    MB_OK | MB_ICONERROR);
    }
    // Whatever was built stays in the presentation program; the wizard's work is done.
    m_wizard.SetFinalButton(false);
    m_wizard.accept();
    // The sheet has already been accepted, so it is told not to turn a page as well.
    return kWizardStay;
}

// ---- sheet

CPPTWizard::CPPTWizard(QWidget* owner)
    : CPropertySheet(QStringLiteral("Export PPT"), owner, Style{true, true}), m_images(new CPPTImageSelectionPage(*this)),
      m_presentation(new CPPTPresentationPage(*this)), m_text(new CPPTTextPage(*this))
{
    // The pages are added in the order the user walks through them, which the settings passed
    // between them depend on.
    AddPage(m_images, PptText(437), 1);
    AddPage(m_presentation, PptText(439), 2);
    AddPage(m_text, PptText(441), 3);
    // Set after the pages exist, which is early enough because they need the value only when a
    // font is chosen. A resolution that is not positive becomes 72, where a point equals a pixel.
    m_settings.dpi = logicalDpiY() > 0 ? logicalDpiY() : 72;
}

CPPTWizard::~CPPTWizard() = default;

void CPPTWizard::SetFinalButton(bool on)
{
    if (!NextButton())
        return;
    if (on) {
        // An empty m_nextText means that nothing has been saved yet. The button's own text and
        // width are taken only once, so a second call with true can't save the final text as the
        // original.
        if (m_nextText.isEmpty()) {
            m_nextText = NextButton()->text();
            m_nextWidth = NextButton()->minimumWidth();
        }
        NextButton()->setText(PptText(448));
        // Wide enough for its longer text; Back keeps its place beside it in the button row.
        NextButton()->setMinimumWidth(std::max(NextButton()->sizeHint().width(), m_nextWidth));
    } else if (!m_nextText.isEmpty()) {
        NextButton()->setText(m_nextText);
        NextButton()->setMinimumWidth(m_nextWidth);
    }
    // The layout is applied at once, so the button row takes up the changed width without waiting
    // for the next layout pass.
    if (QWidget* row = NextButton()->parentWidget(); row && row->layout())
        row->layout()->activate();
}

} // namespace orquil::creators
