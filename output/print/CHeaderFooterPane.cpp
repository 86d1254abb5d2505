/*
 * Builds one text pane and ties its controls to the settings record that Record() picks by the
 * dialog's format. User changes go from a control's signal into the field for m_kind and then to
 * the dialog's Repaginate, at once for the options and through m_textTimer for typed text.
 * UpdateControls moves values the other way and holds m_loading meanwhile, so that filling a
 * control does not write back or lay out. The local pointer arrays are indexed by m_kind, so their
 * order must stay header, footer, caption like the Kind enum.
 */
#include "output/print/CHeaderFooterPane.h"

#include "output/print/CCaptionFieldPicker.h"
#include "output/print/CPrintDlg.h"
#include "output/print/PrintStrings.h"

#include "platform/lang/LanguageBundle.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace orquil::print {

namespace {

constexpr UINT IDS_USE_FOOTER = 13343;
constexpr UINT IDS_USE_HEADER = 13344;
// These ids run left, right, centre, but the list is filled left, centre, right; the list index is
// the value stored.
constexpr UINT IDS_ALIGN_LEFT = 13345;
constexpr UINT IDS_ALIGN_RIGHT = 13346;
constexpr UINT IDS_ALIGN_CENTRE = 13347;
constexpr UINT IDS_INSERT_FIELD = 13350;
constexpr UINT IDS_INSERT_PROPERTY = 13351;
constexpr UINT IDS_USE_CAPTION = 13352;
// The caption places offered: the rows above and below the thumbnail.
constexpr int kCaptionPlaces[6] = {0, 1, 2, 6, 7, 8};

} // namespace

// The lists are filled and the range set before any signal is connected: the first addItem moves a
// combo box to index 0 and setRange(1, 99) lifts the spin box from 0 to 1, and connected handlers
// would take both for user input.
CHeaderFooterPane::CHeaderFooterPane(CPrintDlg& dialog, Kind kind, QWidget* parent)
    : QWidget(parent), m_dialog(dialog), m_kind(kind)
{
    auto* grid = new QGridLayout(this);
    m_use = new QCheckBox(kind == Header   ? PrintText(IDS_USE_HEADER, "Print a &header")
                          : kind == Footer ? PrintText(IDS_USE_FOOTER, "Print a &footer")
                                           : PrintText(IDS_USE_CAPTION, "Print &captions"),
                          this);
    m_text = new QPlainTextEdit(this);
    m_text->setTabChangesFocus(true);
    m_insert = new QPushButton(kind == Caption ? PrintText(IDS_INSERT_PROPERTY, "Insert field")
                                               : PrintText(IDS_INSERT_FIELD, "Insert page number"),
                               this);
    m_font = new QPushButton(PrintText(IDS_PRINT_FONT, "Font..."), this);
    m_align = new QComboBox(this);
    m_align->addItem(PrintText(IDS_ALIGN_LEFT, "Left"));
    m_align->addItem(PrintText(IDS_ALIGN_CENTRE, "Centre"));
    m_align->addItem(PrintText(IDS_ALIGN_RIGHT, "Right"));
    m_position = new QComboBox(this);
    for (int place : kCaptionPlaces)
        m_position->addItem(PrintText(IDS_POSITION_FIRST + static_cast<UINT>(place), "Place"));
    m_fixedLines = new QCheckBox(PrintText(IDS_PRINT_FIXED_NUMBER_OF_LINES, "Fixed number of lines"), this);
    m_lines = new QSpinBox(this);
    m_lines->setRange(1, 99);
    m_textTimer = new QTimer(this);
    m_textTimer->setSingleShot(true);
    m_textTimer->setInterval(500);
    grid->addWidget(m_use, 0, 0, 1, 2);
    grid->addWidget(m_text, 1, 0, 1, 2);
    grid->addWidget(m_insert, 2, 0);
    grid->addWidget(m_font, 2, 1);
    grid->addWidget(m_align, 3, 0);
    grid->addWidget(m_position, 3, 1);
    grid->addWidget(m_fixedLines, 4, 0);
    grid->addWidget(m_lines, 4, 1);

    connect(m_use, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading || !Record())
            return;
        std::uint8_t* flags[3] = {&Record()->fUseHeader, &Record()->fUseFooter, &Record()->fUseCaption};
        *flags[m_kind] = on ? 1 : 0;
        // Must come before setFocus, because Qt ignores a focus request on a disabled widget.
        UpdateEnabling();
        if (on) {
            m_text->setFocus();
            m_text->moveCursor(QTextCursor::End);
        }
        m_dialog.Repaginate();
    });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading || !Record())
            return;
        std::u16string* texts[3] = {&Record()->strHdrText, &Record()->strFtrText, &Record()->strCaptionText};
        *texts[m_kind] = m_text->toPlainText().toStdU16String();
        // The text is already stored; only the layout waits. Starting a running timer restarts it,
        // so keys at 0, 300 and 600 ms give one layout at 1100 ms.
        m_textTimer->start();
    });
    connect(m_textTimer, &QTimer::timeout, this, [this] { m_dialog.Repaginate(); });
    connect(m_align, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_loading || index < 0 || !Record())
            return;
        std::uint8_t* aligns[3] = {&Record()->hdrAlign, &Record()->ftrAlign, &Record()->capAlign};
        if (*aligns[m_kind] == index)
            return;
        *aligns[m_kind] = static_cast<std::uint8_t>(index);
        m_dialog.Repaginate();
    });
    connect(m_position, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_loading || index < 0 || index > 5)
            return;
        // For sheets capAlign holds a place, not a list index: index 4 stores place 7.
        ContactSheetSettings& sheet = m_dialog.ContactSheet();
        if (sheet.capAlign == kCaptionPlaces[index])
            return;
        sheet.capAlign = static_cast<std::uint8_t>(kCaptionPlaces[index]);
        m_dialog.Repaginate();
    });
    connect(m_fixedLines, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading || !Record())
            return;
        // The b...NumLines fields are the on/off switches; the similarly named fields without the
        // b hold the counts.
        std::int32_t* fixed[3] = {&Record()->bHeaderNumLines, &Record()->bFooterNumLines, &Record()->bCaptionNumLines};
        *fixed[m_kind] = on ? 1 : 0;
        UpdateEnabling();
        m_dialog.Repaginate();
    });
    connect(m_lines, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_loading || !Record())
            return;
        std::int32_t* lines[3] = {&Record()->headerNumLines, &Record()->footerNumLines, &Record()->captionNumLines};
        // Counts below one would reserve negative heights.
        *lines[m_kind] = std::clamp(value, 1, 99);
        m_dialog.Repaginate();
    });
    connect(m_font, &QPushButton::clicked, this, [this] { ChooseFont(); });
    connect(m_insert, &QPushButton::clicked, this, [this] {
        if (m_kind == Caption) {
            InsertCaptionFields();
            return;
        }
        QMenu menu(this);
        menu.addAction(PrintText(IDS_PAGE_TOKEN, "[Page]"), this, [this] { InsertPageToken(true); });
        menu.addAction(PrintText(IDS_PAGES_TOKEN, "[Pages]"), this, [this] { InsertPageToken(false); });
        menu.exec(m_insert->mapToGlobal(m_insert->rect().bottomRight()));
    });
    // Widget context limits both shortcuts to the time when the text edit has the focus.
    auto* number = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), m_text, nullptr, nullptr,
                                 Qt::WidgetShortcut);
    connect(number, &QShortcut::activated, this, [this] { InsertPageToken(true); });
    auto* count = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), m_text, nullptr, nullptr,
                                Qt::WidgetShortcut);
    connect(count, &QShortcut::activated, this, [this] { InsertPageToken(false); });
}

// The record is looked up again on each call, because the dialog's format can change while the
// pane exists. Formats 2 and 3 share the contact-sheet record; for others the result is null and
// callers must leave.
CommonPrintSettings* CHeaderFooterPane::Record() const
{
    switch (m_dialog.GetFormat()) {
    case 1: return &m_dialog.FullPage();
    case 2:
    case 3: return &m_dialog.ContactSheet();
    default: return nullptr;
    }
}

// Without a record the controls keep what they show. The handlers return early under m_loading, so
// the enabling has to be refreshed explicitly at the end.
void CHeaderFooterPane::UpdateControls()
{
    CommonPrintSettings* s = Record();
    if (!s)
        return;
    m_loading = true;
    const std::u16string* texts[3] = {&s->strHdrText, &s->strFtrText, &s->strCaptionText};
    const std::int32_t lines[3] = {s->headerNumLines, s->footerNumLines, s->captionNumLines};
    const std::int32_t fixed[3] = {s->bHeaderNumLines, s->bFooterNumLines, s->bCaptionNumLines};
    const std::uint8_t uses[3] = {s->fUseHeader, s->fUseFooter, s->fUseCaption};
    const std::uint8_t aligns[3] = {s->hdrAlign, s->ftrAlign, s->capAlign};
    m_text->setPlainText(QString::fromStdU16String(*texts[m_kind]));
    m_lines->setValue(std::clamp(lines[m_kind], 1, 99));
    // A caption uses capAlign in two ways: as left, centre or right in format 1, and as a place
    // above or below the thumbnail on a sheet. Just one of the two lists is visible.
    const bool sheetCaption = m_kind == Caption && m_dialog.GetFormat() != 1;
    m_align->setVisible(!sheetCaption);
    m_position->setVisible(sheetCaption);
    if (sheetCaption) {
        const int place = s->capAlign;
        // Turns a place back into its list index: 0 to 2 stay, 6 to 8 lose the 3 places not
        // offered, so place 7 selects index 4.
        m_position->setCurrentIndex(std::clamp(place < 6 ? place : place - 3, 0, 5));
    } else {
        // A stored value above 2 shows as the last entry, Right.
        m_align->setCurrentIndex(std::min<int>(aligns[m_kind], 2));
    }
    m_fixedLines->setChecked(fixed[m_kind] != 0);
    m_use->setChecked(uses[m_kind] != 0);
    UpdateEnabling();
    m_loading = false;
}

void CHeaderFooterPane::UpdateEnabling()
{
    const bool on = m_use->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_insert, m_font, m_fixedLines, m_align, m_position})
        w->setEnabled(on);
    // The count needs both switches, the pane's own and the fixed-lines box.
    m_lines->setEnabled(on && m_fixedLines->isChecked());
}

// Does nothing unless a layout is pending. Stopping the timer first keeps the same edit from being
// laid out a second time.
void CHeaderFooterPane::FireTextTimer()
{
    if (!m_textTimer->isActive())
        return;
    m_textTimer->stop();
    m_dialog.Repaginate();
}

bool CHeaderFooterPane::IsTextTimerActive() const { return m_textTimer->isActive(); }

void CHeaderFooterPane::InsertCaptionFields()
{
    // Inserted as it stands when the dialog has no metadata handler to offer fields from.
    QString text = QStringLiteral("<File:Name>");
    if (CMetadataHandler* handler = m_dialog.GetMetadataHandler()) {
        // A cancelled picker changes nothing.
        const std::u16string chosen = m_picker ? m_picker(*handler, this) : PickCaptionFields(*handler, this);
        if (chosen.empty())
            return;
        text = QString::fromStdU16String(chosen);
    }
    // Replaces any selection and raises textChanged, which stores the new text and starts the
    // delayed layout; no direct call is needed here.
    m_text->insertPlainText(text);
    m_text->setFocus();
}

void CHeaderFooterPane::InsertPageToken(bool number)
{
    m_text->insertPlainText(PrintText(number ? IDS_PAGE_TOKEN : IDS_PAGES_TOKEN, number ? "[Page]" : "[Pages]"));
    m_text->setFocus();
}

// Runs the font dialog, then the colour dialog. Cancelling the first leaves the record untouched;
// cancelling the second still applies the font and keeps the old colour.
void CHeaderFooterPane::ChooseFont()
{
    CommonPrintSettings* s = Record();
    if (!s)
        return;
    PrintLogFont* fonts[3] = {&s->fntHeader, &s->fntFooter, &s->fntCaption};
    COLORREF* colours[3] = {&s->clrHeader, &s->clrFooter, &s->clrCaption};
    PrintLogFont& stored = *fonts[m_kind];
    // One unit longer than the 32 copied and zero-filled, so the name ends in a null even if the
    // stored one fills its array.
    char16_t face[33] = {};
    std::copy_n(stored.lfFaceName, 32, face);
    QFont initial(QString::fromUtf16(face));
    // lfHeight is used as a point size here, its sign dropped: -12 opens the dialog at 12 points.
    // The lower bound of 1 is there because QFont rejects sizes of 0 or less.
    initial.setPointSize(std::max(1, std::abs(stored.lfHeight)));
    initial.setBold(stored.lfWeight >= 700);
    initial.setItalic(stored.lfItalic != 0);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, &m_dialog);
    if (!ok)
        return;
    const QColor colour = QColorDialog::getColor(QColor(GetRValue(*colours[m_kind]), GetGValue(*colours[m_kind]),
                                                        GetBValue(*colours[m_kind])),
                                                 &m_dialog);
    // pointSize() is -1 for a font sized in pixels, which would be stored as 1.
    stored.lfHeight = std::max(1, chosen.pointSize());
    stored.lfWeight = chosen.bold() ? 700 : 400;
    stored.lfItalic = chosen.italic() ? 1 : 0;
    stored.lfUnderline = chosen.underline() ? 1 : 0;
    stored.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
    // Cutting at 31 units leaves room for the final null, and clearing the array first removes the
    // tail of a longer old name.
    const std::u16string family = chosen.family().left(31).toStdU16String();
    std::fill(std::begin(stored.lfFaceName), std::end(stored.lfFaceName), u'\0');
    std::copy(family.begin(), family.end(), stored.lfFaceName);
    if (colour.isValid())
        *colours[m_kind] = RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()),
                               static_cast<BYTE>(colour.blue()));
    // A font change with no text to print leaves the pages as they are, so the layout is skipped.
    const std::u16string* texts[3] = {&s->strHdrText, &s->strFtrText, &s->strCaptionText};
    if (!texts[m_kind]->empty())
        m_dialog.Repaginate();
}

} // namespace orquil::print
