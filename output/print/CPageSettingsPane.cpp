/*
 * Checks and steps the typed numbers of the print dialog and runs the pane for margins, page
 * position, copies and fit. The free functions turn text into a value plus a correction to show,
 * without touching widgets; the pane's handlers apply that result to the edit and pass the value
 * to the dialog. Margins are stored in inches and shown multiplied by m_unitFactor, so reads
 * multiply and writes divide. LoadControls fills the controls under m_loading, which stops the
 * handlers from treating that as user input.
 */
#include "output/print/CPageSettingsPane.h"

#include "output/print/CPrintDlg.h"
#include "output/print/PrintStrings.h"
#include "platform/base/WholeNumber.h"

#include "platform/lang/LanguageBundle.h"
#include "ui/dialogs/DialogServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace orquil::print {

namespace {

// Top, bottom, left, right is the side order used throughout: sides below 2 are vertical, and side
// ^ 1 is the opposite margin, so 2 pairs with 3.
constexpr UINT IDS_MARGIN_LABELS[4] = {13477, 13478, 13479, 13480};
constexpr UINT IDS_COPIES_LABEL = 13476;
const char* const kMarginFallbacks[4] = {"Top", "Bottom", "Left", "Right"};
const char* const kPositionFallbacks[9] = {"Top left",    "Top centre",    "Top right",
                                           "Middle left", "Centre",        "Middle right",
                                           "Bottom left", "Bottom centre", "Bottom right"};

/// Sends the Up and Down keys of an edit to its step, and greys its arrows with it.
class CStepKeys : public QObject {
public:
    // Being a child of the edit, the filter is deleted along with it.
    CStepKeys(QLineEdit* edit, std::function<void(int)> step, std::initializer_list<QWidget*> arrows)
        : QObject(edit), m_step(std::move(step)), m_arrows(arrows)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                m_step(key == Qt::Key_Up ? 1 : -1);
                // Consumes the key, so the edit itself does not see Up or Down.
                return true;
            }
        } else if (event->type() == QEvent::EnabledChange) {
            // Qt sends EnabledChange after the state has changed, so isEnabled() already gives the
            // new one.
            for (QWidget* arrow : m_arrows)
                arrow->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> m_step;
    std::vector<QWidget*> m_arrows;
};

} // namespace

std::optional<int> ParseWholeNumber(const std::u16string& text)
{
    return orquil::text::ReadWholeNumber(text, 9);
}

// Returns a row with the edit and two arrow buttons; the caller adds it to its layout. The edit
// needs its parent beforehand, since the arrows are created under the same one. The name gets "Up"
// or "Down" appended, as in "Margin0Up".
QLayout* EditWithStepArrows(QLineEdit* edit, std::function<void(int)> step, const QString& name)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(edit, 1);
    QToolButton* arrows[2] = {};
    for (int i = 0; i < 2; ++i) {
        const int direction = i == 0 ? 1 : -1;
        auto* arrow = new QToolButton(edit->parentWidget());
        arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus in the edit.
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setObjectName(name + (direction > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
        arrow->setEnabled(edit->isEnabled());
        QObject::connect(arrow, &QToolButton::clicked, edit, [edit, step, direction] {
            if (edit->isEnabled())
                step(direction);
        });
        row->addWidget(arrow);
        arrows[i] = arrow;
    }
    // The step is moved only here, after both arrow lambdas have taken their copies; moving it
    // earlier would leave them an empty function.
    new CStepKeys(edit, std::move(step), {arrows[0], arrows[1]});
    return row;
}

// Accepts 1 to 9999. Empty text, "0" and "10000" all set the replacement "1"; an empty replacement
// means that the text can stay.
CountEntry CheckCopies(const std::u16string& text)
{
    CountEntry entry;
    const std::optional<int> value = ParseWholeNumber(text);
    if (value && *value >= 1 && *value <= 9999)
        entry.count = *value;
    else
        entry.replacement = u"1";
    return entry;
}

// Fractions are cut, not rounded, and the text is then left alone: "2.9" counts as 2 and "999.9"
// as 999. Unreadable text or a value below 1 asks for "1", and 1000 or more is held at 999.
CountEntry CheckLayoutCopies(const std::u16string& text, char16_t decimalSeparator)
{
    CountEntry entry;
    const std::optional<double> value = ParsePrintNumber(text, decimalSeparator);
    const double whole = value ? std::trunc(*value) : 0.0;
    if (whole < 1) {
        entry.replacement = u"1";
    } else if (whole >= 1000) {
        entry.count = 999;
        entry.replacement = u"999";
    } else {
        entry.count = static_cast<int>(whole);
    }
    return entry;
}

// Accepts digits with either a point or the locale's separator, so "1,5" reads as 1.5 where the
// comma is the separator. Signs, spaces and exponents are refused, which means a result is never
// negative.
std::optional<double> ParsePrintNumber(const std::u16string& text, char16_t decimalSeparator)
{
    if (text.empty())
        return std::nullopt;
    std::string narrow;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9')
            narrow.push_back(static_cast<char>(c));
        else if (c == u'.' || c == decimalSeparator)
            narrow.push_back('.');
        else
            return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // The whole text must be used up: "1.2.3" stops at the second point and is refused, as is a
    // number too large for a double.
    if (result.ec != std::errc() || result.ptr != narrow.data() + narrow.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Writes a point in any locale, which ParsePrintNumber accepts beside the locale's separator, so
// shown text can be read back. A value too long for the buffer gives "0.00".
std::u16string FormatPrintNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return result.ec == std::errc() ? std::u16string(buffer, result.ptr) : u"0.00";
}

std::u16string StepMargin(const std::u16string& text, char16_t decimalSeparator, int tenths)
{
    const double value = ParsePrintNumber(text, decimalSeparator).value_or(0.0);
    // Unreadable text counts as 0. Rounding to hundredths keeps binary residue from building up
    // over repeated steps: "1.25" goes up to "1.35", and "0.05" goes down to "0.00", not below.
    return FormatPrintNumber(std::max(0.0, std::round((value + 0.1 * tenths) * 100.0) / 100.0));
}

// The typed value is in the shown unit, while the paper and the opposite margin are in inches. On
// 8.5 inch paper with 1 inch opposite and a factor of 25.4, the largest margin is 7.5 * 25.4 =
// 190.50, so "200" becomes 190.50 with replaced set.
MarginEntry CheckMargin(const std::u16string& text, char16_t decimalSeparator, double unitFactor, double paperInches,
                        double oppositeInches)
{
    MarginEntry entry;
    const std::optional<double> value = ParsePrintNumber(text, decimalSeparator);
    if (!value || *value < 0) {
        entry.replaced = true;
        return entry;
    }
    entry.shown = *value;
    // A paper size of 0 means that it is not known, and no upper limit applies.
    if (paperInches > 0) {
        // Both margins together never pass the paper: this one gets what the other leaves.
        const double largest = std::max(0.0, paperInches - std::max(0.0, oppositeInches)) * unitFactor;
        // Rounded down to the two decimals shown, since rounding up could pass the paper: 203.708
        // gives 203.70. The small addition keeps an exact hundredth from dropping one step through
        // binary error.
        const double largestShown = std::floor(largest * 100.0 + 1e-6) / 100.0;
        if (entry.shown > largestShown + 1e-9) {
            entry.shown = largestShown;
            entry.replaced = true;
        }
    }
    return entry;
}

// Holds the value within 0.1 to 3.0. Unreadable text becomes 0.1, and replaced tells the caller
// that the shown text has to change.
MarginEntry CheckGamma(const std::u16string& text, char16_t decimalSeparator)
{
    MarginEntry entry;
    const std::optional<double> value = ParsePrintNumber(text, decimalSeparator);
    entry.shown = value ? *value : 0.1;
    entry.replaced = !value;
    if (entry.shown < 0.1) {
        entry.shown = 0.1;
        entry.replaced = true;
    } else if (entry.shown > 3.0) {
        entry.shown = 3.0;
        entry.replaced = true;
    }
    return entry;
}

CPageSettingsPane::CPageSettingsPane(CPrintDlg& dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog)
{
    setObjectName(QStringLiteral("PageSettingsPane"));
    // Metric locales show millimetres.
    if (QLocale().measurementSystem() == QLocale::MetricSystem)
        m_unitFactor = 25.4;
    const QString point = QLocale().decimalPoint();
    if (!point.isEmpty())
        m_separator = point.at(0).unicode();
    auto* form = new QFormLayout(this);
    for (int side = 0; side < 4; ++side) {
        m_margins[side] = new QLineEdit(this);
        // textEdited fires for typing but not for setText, so code that sets the text must call
        // the handler itself.
        connect(m_margins[side], &QLineEdit::textEdited, this, [this, side] { OnMarginEdited(side); });
        form->addRow(PrintText(IDS_MARGIN_LABELS[side], kMarginFallbacks[side]),
                     EditWithStepArrows(m_margins[side], [this, side](int tenths) { StepMarginOf(side, tenths); },
                                        QStringLiteral("Margin%1").arg(side)));
    }
    m_position = new QComboBox(this);
    for (int i = 0; i < 9; ++i)
        m_position->addItem(PrintText(IDS_POSITION_FIRST + static_cast<UINT>(i), kPositionFallbacks[i]));
    // Connected after the list is filled, so the first addItem does not reach the handler.
    connect(m_position, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_loading || index < 0 || m_dialog.GetFormat() != 1 || index == m_dialog.FullPage().nPosition)
            return;
        m_dialog.FullPage().nPosition = static_cast<std::uint8_t>(index);
        m_dialog.Repaginate();
    });
    form->addRow(m_position);
    m_copies = new QLineEdit(this);
    m_copies->setObjectName(QStringLiteral("CopiesEdit"));
    connect(m_copies, &QLineEdit::textEdited, this, [this] { OnCopiesEdited(); });
    form->addRow(PrintText(IDS_COPIES_LABEL, "Copies of each image:"),
                 EditWithStepArrows(m_copies, [this](int step) { StepCopies(step); }, QStringLiteral("Copies")));
    m_autoRotate = new QCheckBox(PrintText(IDS_PRINT_ROTATE_TO_FIT_THE_PAGE, "Rotate to fit the page"), this);
    m_keepAspect = new QCheckBox(PrintText(IDS_PRINT_KEEP_THE_PROPORTIONS, "Keep the proportions"), this);
    m_crop = new QRadioButton(PrintText(IDS_PRINT_CROP_TO_FILL, "Crop to fill"), this);
    m_fit = new QRadioButton(PrintText(IDS_PRINT_FIT_INSIDE, "Fit inside"), this);
    connect(m_autoRotate, &QCheckBox::toggled, this, [this](bool on) {
        // An unchanged value is neither stored nor laid out again.
        if (!m_loading && m_dialog.FullPage().fIsAutoRotate != (on ? 1 : 0)) {
            m_dialog.FullPage().fIsAutoRotate = on ? 1 : 0;
            m_dialog.Repaginate();
        }
    });
    connect(m_keepAspect, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_dialog.FullPage().fMaintainAspect = on ? 1 : 0;
        // Passes on the box's own enabled state, so just the crop and fit buttons change with the
        // tick.
        EnableAspectControls(m_keepAspect->isEnabled());
        m_dialog.Repaginate();
    });
    // Crop and fit share a parent and exclude each other, so choosing fit unticks crop and this
    // one handler records both choices.
    connect(m_crop, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_loading && m_dialog.FullPage().fIsCropToFit != (on ? 1 : 0)) {
            m_dialog.FullPage().fIsCropToFit = on ? 1 : 0;
            m_dialog.Repaginate();
        }
    });
    form->addRow(m_autoRotate);
    form->addRow(m_keepAspect);
    form->addRow(m_crop);
    form->addRow(m_fit);
}

// Points into the record of the current format, so fetch it anew for each edit. It is null for
// formats other than 1 and 2, and OnMarginEdited then checks the text without storing it.
float* CPageSettingsPane::MarginField(int side)
{
    const int format = m_dialog.GetFormat();
    if (format != 1 && format != 2)
        return nullptr;
    CommonPrintSettings& s = format == 1 ? static_cast<CommonPrintSettings&>(m_dialog.FullPage())
                                         : static_cast<CommonPrintSettings&>(m_dialog.ContactSheet());
    float* fields[4] = {&s.marginTop, &s.marginBottom, &s.marginLeft, &s.marginRight};
    return fields[side];
}

void CPageSettingsPane::LoadControls()
{
    m_loading = true;
    const int format = m_dialog.GetFormat();
    // Formats other than 2 and 3 show the full-page margins.
    const CommonPrintSettings& s = format == 2 || format == 3
                                       ? static_cast<const CommonPrintSettings&>(m_dialog.ContactSheet())
                                       : static_cast<const CommonPrintSettings&>(m_dialog.FullPage());
    const float values[4] = {s.marginTop, s.marginBottom, s.marginLeft, s.marginRight};
    for (int side = 0; side < 4; ++side)
        m_margins[side]->setText(QString::fromStdU16String(FormatPrintNumber(values[side] * m_unitFactor)));
    // Repairs a stored position outside the nine entries; top centre takes its place.
    if (m_dialog.FullPage().nPosition > 8)
        m_dialog.FullPage().nPosition = 1;
    m_position->setCurrentIndex(s.nPosition <= 8 ? s.nPosition : 1);
    const FullPageSettings& full = m_dialog.FullPage();
    m_autoRotate->setChecked(full.fIsAutoRotate != 0);
    m_keepAspect->setChecked(full.fMaintainAspect != 0);
    m_crop->setChecked(full.fIsCropToFit != 0);
    m_fit->setChecked(full.fIsCropToFit == 0);
    const bool fullPage = format == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{m_position, m_autoRotate})
        w->setEnabled(fullPage);
    // The proportion controls also stay grey on a full page whose nSize is 1.
    EnableAspectControls(fullPage && full.nSize != 1);
    m_loading = false;
    // Called after the flag is cleared because ShowCopies sets and clears m_loading itself; inside
    // the block above it would end the protection early.
    ShowCopies();
}

void CPageSettingsPane::ShowCopies()
{
    m_loading = true;
    m_copies->setText(QString::number(m_dialog.GetCopies()));
    // A layout counts its own copies.
    m_copies->setEnabled(m_dialog.GetFormat() != 4);
    m_loading = false;
}

void CPageSettingsPane::OnCopiesEdited()
{
    if (m_loading)
        return;
    const CountEntry entry = CheckCopies(m_copies->text().toStdU16String());
    if (!entry.replacement.empty()) {
        orquil::dialogs::Beep();
        m_loading = true;
        m_copies->setText(QString::fromStdU16String(entry.replacement));
        // The replacement is selected, so the next key overwrites it: emptying the box shows "1",
        // and typing 5 then gives 5, not 15.
        m_copies->selectAll();
        m_loading = false;
    }
    m_dialog.SetCopies(entry.count);
}

void CPageSettingsPane::StepCopies(int step)
{
    // Text that cannot be read steps from the dialog's current count instead.
    const int next = ParseWholeNumber(m_copies->text().toStdU16String()).value_or(m_dialog.GetCopies()) + step;
    // Past either end the count stays where it is.
    if (next < 1 || next > 9999) {
        orquil::dialogs::Beep();
        return;
    }
    m_copies->setText(QString::number(next));
    // Needed because setText does not raise textEdited; this call takes the new count to the
    // dialog.
    OnCopiesEdited();
}

// Crop and fit need the proportions kept, so they follow both the argument and that box's tick.
void CPageSettingsPane::EnableAspectControls(bool enable)
{
    m_keepAspect->setEnabled(enable);
    m_crop->setEnabled(enable && m_keepAspect->isChecked());
    m_fit->setEnabled(enable && m_keepAspect->isChecked());
}

// Runs at every key press: checks the text against the paper, puts a corrected value back
// selected, then stores inches and lays the pages out.
void CPageSettingsPane::OnMarginEdited(int side)
{
    if (m_loading)
        return;
    const PageMetrics& m = m_dialog.Metrics();
    const bool vertical = side < 2;
    // Paper size in inches, from device units over resolution; a resolution of 0 gives 0, which
    // turns the limit off in CheckMargin.
    const double paper = vertical ? (m.resY > 0 ? static_cast<double>(m.height) / m.resY : 0)
                                  : (m.resX > 0 ? static_cast<double>(m.width) / m.resX : 0);
    float* field = MarginField(side);
    float* opposite = MarginField(side ^ 1);
    const MarginEntry entry = CheckMargin(m_margins[side]->text().toStdU16String(), m_separator, m_unitFactor, paper,
                                          opposite ? *opposite : 0.0);
    if (entry.replaced) {
        m_loading = true;
        m_margins[side]->setText(QString::fromStdU16String(FormatPrintNumber(entry.shown)));
        m_margins[side]->setFocus();
        m_margins[side]->selectAll();
        m_loading = false;
    }
    if (field) {
        *field = static_cast<float>(entry.shown / m_unitFactor);
        m_dialog.Repaginate();
    }
}

// Steps in tenths of the shown unit and then takes the same path as typing, so the paper limit
// applies to the arrows too.
void CPageSettingsPane::StepMarginOf(int side, int tenths)
{
    QLineEdit* edit = m_margins[side];
    if (!edit || !edit->isEnabled())
        return;
    edit->setText(QString::fromStdU16String(StepMargin(edit->text().toStdU16String(), m_separator, tenths)));
    OnMarginEdited(side);
}

} // namespace orquil::print
