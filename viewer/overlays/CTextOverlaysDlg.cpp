/*
 * Edits a header and a footer overlay line through two groups of controls built by the same code.
 * The working pair is loaded when the dialog is initialised, copied into the controls, and copied
 * back whenever the enabling is refreshed, fields are inserted or OK is pressed. Fonts and colours
 * bypass the controls: their buttons write straight into the pair, which reaches the registry on
 * OK. Font, colour and field choosers are process-wide hooks shared by all instances of the
 * dialog.
 */
#include "viewer/overlays/CTextOverlaysDlg.h"

#include "core/ProgramKey.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/dialogs/HelpPages.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace {

// The ids are not in list order: centre is 720 and right is 719. The position list is filled left,
// centre, right, so that its index equals horzPos 0, 1, 2.
constexpr UINT kLeftString = 718;
constexpr UINT kCentreString = 720;
constexpr UINT kRightString = 719;
constexpr UINT kViewerTitleString = 960;
constexpr UINT kSlideShowTitleString = 961;

QString DialogText(UINT id, const char16_t* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return QString::fromStdU16String(text.empty() ? std::u16string(fallback) : text);
}

// A COLORREF holds red in the lowest byte, then green, then blue: 0x0000FF becomes QColor(255, 0,
// 0). ToColorRef packs the bytes in the same order.
QColor DialogColor(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

COLORREF ToColorRef(const QColor& color)
{
    return static_cast<COLORREF>(color.red()) | (static_cast<COLORREF>(color.green()) << 8) |
           (static_cast<COLORREF>(color.blue()) << 16);
}

// The static is created on first use and outlives any dialog. An empty function here makes
// OnFontButton fall back to RunFontDialog.
CTextOverlaysDlg::FontChooser& Fonts()
{
    static CTextOverlaysDlg::FontChooser chooser;
    return chooser;
}

CTextOverlaysDlg::ColorChooser& Colors()
{
    static CTextOverlaysDlg::ColorChooser chooser;
    return chooser;
}

CTextOverlaysDlg::FieldPicker& Fields()
{
    static CTextOverlaysDlg::FieldPicker picker;
    return picker;
}

// Two dialogs run in a row, font first, then text colour. Cancelling the first changes nothing and
// returns false; cancelling the second keeps the new font with the old colour and still returns
// true.
bool RunFontDialog(OverlayLogFont& font, COLORREF& color, QWidget* parent)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, QFontFromLogFont(font), parent);
    if (!ok)
        return false;
    const QColor text = QColorDialog::getColor(DialogColor(color), parent);
    font = LogFontFromQFont(chosen);
    if (text.isValid())
        color = ToColorRef(text);
    return true;
}

bool RunColorDialog(COLORREF& color, QWidget* parent)
{
    const QColor chosen = QColorDialog::getColor(DialogColor(color), parent);
    if (!chosen.isValid())
        return false;
    color = ToColorRef(chosen);
    return true;
}

} // namespace

void CTextOverlaysDlg::SetFontChooser(FontChooser chooser)
{
    Fonts() = std::move(chooser);
}

void CTextOverlaysDlg::SetColorChooser(ColorChooser chooser)
{
    Colors() = std::move(chooser);
}

void CTextOverlaysDlg::SetFieldPicker(FieldPicker picker)
{
    Fields() = std::move(picker);
}

// Builds the controls but loads nothing: OnInitDialog must run before the pair and the position
// lists hold anything useful. A null keyPath means the program's own registry key.
CTextOverlaysDlg::CTextOverlaysDlg(QWidget* parent, int target, const char16_t* keyPath)
    : QDialog(parent), m_target(target), m_keyPath(keyPath ? keyPath : kProgramRegistryKey)
{
    setProperty("controlId", kDialogId);
    BuildLine(m_header, kHeaderEnabled, kHeaderLabel1, kHeaderLabel2, QStringLiteral("&Header"));
    BuildLine(m_footer, kFooterEnabled, kFooterLabel1, kFooterLabel2, QStringLiteral("&Footer"));
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTextOverlaysDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTextOverlaysDlg::reject);
    if (QPushButton* help = buttons->button(QDialogButtonBox::Help)) {
        // The help button carries an id as a property but is not put in m_controls, so Control(9)
        // does not find it.
        help->setProperty("controlId", 9);
        connect(help, &QPushButton::clicked, this, [] {
            orquil::dialogs::ShowHelpTopic(nullptr, orquil::text::Utf8ToUtf16(std::to_string(kHelpTopic)));
        });
    }
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("Fields put in with Insert Fields... are filled in for each picture."),
                            this);
    note->setWordWrap(true);
    // Each check box was created with its group box as parent, so parentWidget() leads back to the
    // group without a member for it.
    for (QWidget* group : {m_header.enabled->parentWidget(), m_footer.enabled->parentWidget()})
        layout->addWidget(group);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

// The ids of a line run in a fixed order from firstId: enabled, position, background, back colour,
// text, insert, font. With 3044 the text field gets 3044 + 4 = 3048 and the font button 3050. The
// two labels lie outside that run and are passed separately. The header constants must keep this
// order, or Control() returns the wrong widget.
void CTextOverlaysDlg::BuildLine(LineControls& line, int firstId, int label1, int label2, const QString& title)
{
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    // Tags the control for lookup and records it in m_controls. The list does not own it; the
    // group box does, as its Qt parent.
    const auto withId = [&](auto* control, int id) {
        control->setProperty("controlId", id);
        m_controls.push_back(control);
        return control;
    };
    line.enabled = withId(new QCheckBox(title, group), firstId);
    line.label1 = withId(new QLabel(QStringLiteral("&Text:"), group), label1);
    line.text = withId(new QLineEdit(group), firstId + 4);
    static_cast<QLabel*>(line.label1)->setBuddy(line.text);
    line.insert = withId(new QPushButton(QStringLiteral("&Insert Fields..."), group), firstId + 5);
    line.label2 = withId(new QLabel(QStringLiteral("&Position:"), group), label2);
    line.position = withId(new QComboBox(group), firstId + 1);
    static_cast<QLabel*>(line.label2)->setBuddy(line.position);
    line.font = withId(new QPushButton(QStringLiteral("F&ont..."), group), firstId + 6);
    line.background = withId(new QCheckBox(QStringLiteral("&Background"), group), firstId + 2);
    line.backColor = withId(new QPushButton(QStringLiteral("Co&lor..."), group), firstId + 3);
    grid->addWidget(line.enabled, 0, 0, 1, 4);
    grid->addWidget(line.label1, 1, 0);
    grid->addWidget(line.text, 1, 1, 1, 2);
    grid->addWidget(line.insert, 1, 3);
    grid->addWidget(line.label2, 2, 0);
    grid->addWidget(line.position, 2, 1);
    grid->addWidget(line.font, 2, 3);
    grid->addWidget(line.background, 3, 1);
    grid->addWidget(line.backColor, 3, 3);
    // The button handlers capture this flag by value to know their line, as the local variables
    // are gone when a click arrives.
    const bool header = firstId == kHeaderEnabled;
    // clicked is emitted for user action and not by setChecked, so filling the controls in
    // ToControls does not trigger a copy back while they are half filled.
    connect(line.enabled, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    connect(line.background, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    connect(line.font, &QPushButton::clicked, this, [this, header] { OnFontButton(header); });
    connect(line.backColor, &QPushButton::clicked, this, [this, header] { OnColorButton(header); });
    connect(line.insert, &QPushButton::clicked, this, [this, header] { OnInsertButton(header); });
}

QWidget* CTextOverlaysDlg::Control(int id) const
{
    for (QWidget* control : m_controls)
        if (control->property("controlId").toInt() == id)
            return control;
    return nullptr;
}

// The order matters. Defaults come first because Load leaves the pair untouched when it refuses
// the target. The lists need their entries before ToControls can select one, and UpdateEnabling
// comes last because it copies the controls back into the pair.
void CTextOverlaysDlg::OnInitDialog()
{
    m_pair = TextOverlayPair::Defaults();
    m_pair.Load(m_keyPath.c_str(), m_target);
    for (QComboBox* list : {m_header.position, m_footer.position}) {
        // Clearing first keeps a second call from doubling the three entries.
        list->clear();
        list->addItem(DialogText(kLeftString, u"Left"));
        list->addItem(DialogText(kCentreString, u"Centre"));
        list->addItem(DialogText(kRightString, u"Right"));
    }
    ToControls();
    setWindowTitle(m_target == kOverlayTargetViewer ? DialogText(kViewerTitleString, u"Text Overlays")
                                                    : DialogText(kSlideShowTitleString, u"Slide Show Text Overlays"));
    UpdateEnabling();
}

void CTextOverlaysDlg::ToControls()
{
    const auto fill = [](const LineControls& controls, const TextOverlay& line) {
        controls.enabled->setChecked(line.enabled != 0);
        // Load does not limit the stored position, so a value such as 7 is shown as left. The next
        // FromControls then puts 0 into the pair.
        controls.position->setCurrentIndex(line.horzPos >= 0 && line.horzPos <= 2 ? line.horzPos : 0);
        controls.background->setChecked(line.showBackground != 0);
        controls.text->setText(QString::fromStdU16String(line.text));
    };
    fill(m_header, m_pair.header);
    fill(m_footer, m_pair.footer);
}

// Copies what the controls can show. Font, text colour and background colour have no control that
// holds them and stay as they are in the pair.
void CTextOverlaysDlg::FromControls()
{
    const auto take = [](const LineControls& controls, TextOverlay& line) {
        line.enabled = controls.enabled->isChecked() ? 1 : 0;
        // A list with no selection reports -1, which is stored as 0, left.
        line.horzPos = std::max(controls.position->currentIndex(), 0);
        line.showBackground = controls.background->isChecked() ? 1 : 0;
        line.text = controls.text->text().toStdU16String();
    };
    take(m_header, m_pair.header);
    take(m_footer, m_pair.footer);
}

// Decides from the pair and not from the controls, so FromControls has to run before it. The
// enabling check box itself is left out, as otherwise a line switched off could not be switched on
// again.
void CTextOverlaysDlg::EnableLine(const LineControls& controls, const TextOverlay& line)
{
    const bool on = line.enabled != 0;
    for (QWidget* control : {controls.label1, static_cast<QWidget*>(controls.position),
                             static_cast<QWidget*>(controls.background), static_cast<QWidget*>(controls.text),
                             static_cast<QWidget*>(controls.font), controls.label2})
        control->setEnabled(on);
    // The picker is looked up on each refresh, so one set while the dialog is open takes effect at
    // the next UpdateEnabling.
    controls.insert->setEnabled(on && static_cast<bool>(Fields()));
    controls.backColor->setEnabled(on && line.showBackground != 0);
}

void CTextOverlaysDlg::UpdateEnabling()
{
    FromControls();
    EnableLine(m_header, m_pair.header);
    EnableLine(m_footer, m_pair.footer);
}

void CTextOverlaysDlg::OnFontButton(bool header)
{
    TextOverlay& line = header ? m_pair.header : m_pair.footer;
    // The chooser works on copies, so whatever it does to them before a cancel never reaches the
    // pair.
    OverlayLogFont font = line.font;
    COLORREF color = line.color;
    const bool chosen = Fonts() ? Fonts()(font, color, this) : RunFontDialog(font, color, this);
    if (!chosen)
        return;
    line.font = font;
    line.color = color;
}

void CTextOverlaysDlg::OnColorButton(bool header)
{
    TextOverlay& line = header ? m_pair.header : m_pair.footer;
    COLORREF color = line.backColor;
    const bool chosen = Colors() ? Colors()(color, this) : RunColorDialog(color, this);
    if (chosen)
        line.backColor = color;
}

void CTextOverlaysDlg::OnInsertButton(bool header)
{
    if (!Fields())
        return;
    const std::u16string fields = Fields()(this);
    // An empty result means nothing was chosen. Returning here keeps the current selection, which
    // inserting an empty string would delete.
    if (fields.empty())
        return;
    QLineEdit* edit = header ? m_header.text : m_footer.text;
    // Replaces the selection as typing would, so Undo takes it back.
    edit->insert(QString::fromStdU16String(fields));
    edit->setFocus();
    // No signal tracks edits of the text, so the pair is brought up to date here by hand.
    FromControls();
}

// Saves without closing; accept() calls this and then closes the dialog. The copy is needed
// because typed text may not have reached the pair yet.
void CTextOverlaysDlg::OnOK()
{
    FromControls();
    m_pair.Save(m_keyPath.c_str(), m_target);
}

void CTextOverlaysDlg::accept()
{
    OnOK();
    QDialog::accept();
}
