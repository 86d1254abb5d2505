/*
 * Takes a width and a height from the user, in tenths of an inch or whole millimetres, and hands
 * them back in inches. Typed text passes through CheckCustomSide at each edit, which replaces
 * unreadable or oversized input at once, while a zero is left standing until OnOk. m_inches
 * decides how both edits are read and written, so it may change only after the old texts are read
 * and before the new ones are shown. GetSize has a result to give once OnOk has set m_accepted.
 */
#include "output/print/CAddCustomFormat.h"

#include "output/print/CPageSettingsPane.h"
#include "output/print/PrintStrings.h"

#include "platform/window/PromptService.h"
#include "ui/dialogs/DialogServices.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orquil::print {

namespace {

constexpr UINT IDS_CUSTOM_SIZE_CAPTION = 13354;
constexpr UINT IDS_CUSTOM_SIZE_INCHES = 13358;
constexpr UINT IDS_CUSTOM_SIZE_MILLIMETRES = 13360;
constexpr UINT IDS_CUSTOM_SIZE_OUT_OF_RANGE = 13361;
constexpr UINT IDS_CUSTOM_SIZE_LARGEST = 13396;
constexpr UINT IDS_CUSTOM_SIZE_TITLE = 13642;
constexpr UINT IDS_CUSTOM_SIZE_WIDTH = 13627;
constexpr UINT IDS_CUSTOM_SIZE_HEIGHT = 13628;

} // namespace

// The two limits are the same length, 120 x 25.4 = 3048, so a side at the limit converts to
// exactly the other limit and not past it.
double LargestCustomSide(bool inches)
{
    return inches ? 120.0 : 3048.0;
}

// Only the upper limit is tested here. A typed 0 comes back unchanged, so that the user can go on
// to type a decimal, and OnOk refuses it later. In inches, 130 gives 120 with both flags set.
CustomSideEntry CheckCustomSide(const std::u16string& text, char16_t decimalSeparator, bool inches)
{
    CustomSideEntry entry;
    const std::optional<double> value = ParsePrintNumber(text, decimalSeparator);
    if (!value) {
        entry.value = inches ? 1.0 : 10.0;
        entry.replaced = true;
        return entry;
    }
    entry.value = *value;
    if (entry.value > LargestCustomSide(inches)) {
        entry.value = LargestCustomSide(inches);
        entry.replaced = true;
        entry.beep = true;
    }
    return entry;
}

// Rounds to the nearest tenth: 100 mm is 3.937 in and shows 3.9. A very small side can vanish, as
// 1 mm gives 0.0, which OnOk refuses.
double ToShownInches(double millimetres)
{
    return std::max(0.0, std::round(millimetres / 25.4 * 10.0) / 10.0);
}

// 3.9 in is 99.06 mm and gives 100, while 5 in gives 127. Switching units back and forth is not
// exact: 10 mm shows as 0.4 in, which returns as 11 mm.
double ToShownMillimetres(double inches)
{
    // Rounded up, less a hair so that a side that is whole millimetres stays as it is.
    return std::max(0.0, std::ceil(inches * 25.4 - 1e-6));
}

CAddCustomFormat::CAddCustomFormat(bool metric, QWidget* parent) : QDialog(parent), m_inches(!metric)
{
    setObjectName(QStringLiteral("AddCustomFormat"));
    setWindowTitle(PrintText(IDS_CUSTOM_SIZE_TITLE, "Add a Print Size"));
    const QString point = QLocale().decimalPoint();
    // Only the first UTF-16 unit is kept; a locale without a decimal point leaves the default '.'.
    if (!point.isEmpty())
        m_separator = point.at(0).unicode();
    auto* form = new QFormLayout;
    m_units = new QComboBox(this);
    m_units->addItem(PrintText(IDS_CUSTOM_SIZE_INCHES, "Inches"));
    m_units->addItem(PrintText(IDS_CUSTOM_SIZE_MILLIMETRES, "Millimetres"));
    form->addRow(m_units);
    m_width = new QLineEdit(this);
    m_height = new QLineEdit(this);
    m_widthLimit = new QLabel(this);
    m_heightLimit = new QLabel(this);
    for (auto [edit, limit, label, fallback] :
         {std::tuple{m_width, m_widthLimit, IDS_CUSTOM_SIZE_WIDTH, "Width"}, std::tuple{m_height, m_heightLimit, IDS_CUSTOM_SIZE_HEIGHT, "Height"}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(limit);
        form->addRow(PrintText(label, fallback), row);
        // A plain copy for the lambda to capture, since structured bindings cannot be captured
        // before C++20.
        QLineEdit* side = edit;
        connect(side, &QLineEdit::textEdited, this, [this, side] { OnSideEdited(side); });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addWidget(buttons);
    ShowSide(m_width, m_inches ? 1.0 : 10.0);
    ShowSide(m_height, m_inches ? 1.0 : 10.0);
    m_units->setCurrentIndex(m_inches ? 0 : 1);
    // Connected after the box has its items and index. Adding the first item selects it, which in
    // a metric dialog would otherwise count as a switch to inches.
    connect(m_units, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means no selection. The comparison also ends the call that SetInches sets off
        // when it moves the box itself, as m_inches already holds the new unit by then.
        if (index >= 0 && (index == 0) != m_inches)
            SetInches(index == 0);
    });
    ShowLimits();
    m_width->setFocus();
    m_width->selectAll();
}

void CAddCustomFormat::ShowSide(QLineEdit* edit, double value)
{
    // OnSideEdited returns while this is set, so text written by the dialog is not checked as if
    // it had been typed.
    m_writing = true;
    edit->setText(m_inches ? QString::number(value, 'f', 1) : QString::number(static_cast<long long>(value)));
    m_writing = false;
}

void CAddCustomFormat::ShowLimits()
{
    // Millimetres are whole numbers.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    // Inches take no validator because they need a decimal separator. setValidator takes no
    // ownership, so the edit is made the parent that deletes the validator.
    for (QLineEdit* edit : {m_width, m_height})
        edit->setValidator(m_inches ? nullptr : new QRegularExpressionValidator(digits, edit));
    const QString unit = m_inches ? QStringLiteral("in") : QStringLiteral("mm");
    const QString text = PrintText(IDS_CUSTOM_SIZE_LARGEST, "largest") + QStringLiteral(" ") +
                         QString::number(LargestCustomSide(m_inches), 'f', 2) + QStringLiteral(" ") + unit;
    m_widthLimit->setText(text);
    m_heightLimit->setText(text);
}

// Applies the same replacements as typing does but leaves the text alone, so the result never
// exceeds the largest side.
double CAddCustomFormat::ReadSide(QLineEdit* edit) const
{
    return CheckCustomSide(edit->text().toStdU16String(), m_separator, m_inches).value;
}

void CAddCustomFormat::SetInches(bool inches)
{
    if (inches != m_inches) {
        // Both sides are read while m_inches still names the old unit, because ReadSide interprets
        // the text by it. 8.5 in becomes 215.9 mm and shows 216.
        const double width = ReadSide(m_width), height = ReadSide(m_height);
        m_inches = inches;
        ShowSide(m_width, inches ? ToShownInches(width) : ToShownMillimetres(width));
        ShowSide(m_height, inches ? ToShownInches(height) : ToShownMillimetres(height));
        m_writing = true;
        m_units->setCurrentIndex(inches ? 0 : 1);
        m_writing = false;
    }
    ShowLimits();
    m_width->setFocus();
    m_width->selectAll();
}

void CAddCustomFormat::OnSideEdited(QLineEdit* edit)
{
    if (m_writing)
        return;
    const CustomSideEntry entry = CheckCustomSide(edit->text().toStdU16String(), m_separator, m_inches);
    if (entry.beep)
        orquil::dialogs::Beep();
    // The replacement is left selected, so the next key typed overwrites it. This also applies
    // when the field has just been emptied.
    if (entry.replaced) {
        ShowSide(edit, entry.value);
        edit->setFocus();
        edit->selectAll();
    }
}

void CAddCustomFormat::OnOk()
{
    double sides[2] = {ReadSide(m_width), ReadSide(m_height)};
    QLineEdit* edits[2] = {m_width, m_height};
    for (int i = 0; i < 2; ++i) {
        // Rounding comes before the range test, so 0.04 in becomes 0 and is refused, and 8.27 is
        // accepted as 8.3.
        if (m_inches)
            sides[i] = std::round(sides[i] * 10.0) / 10.0;
        if (sides[i] > 0 && sides[i] <= LargestCustomSide(m_inches))
            continue;
        // The first side that fails ends the attempt, so a bad height is reported only after the
        // width has passed.
        const std::u16string text =
            PrintText(IDS_CUSTOM_SIZE_OUT_OF_RANGE, "Type a width and a height above 0 and up to the largest size.").toStdU16String();
        const std::u16string caption = PrintText(IDS_CUSTOM_SIZE_CAPTION, "Print").toStdU16String();
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
        ShowSide(edits[i], LargestCustomSide(m_inches));
        edits[i]->setFocus();
        edits[i]->selectAll();
        return;
    }
    const double factor = m_inches ? 1.0 : 25.4;
    // Stored only once both sides have passed, and in inches whatever the unit shown: 254 mm is
    // kept as 10.
    m_widthInches = static_cast<float>(sides[0] / factor);
    m_heightInches = static_cast<float>(sides[1] / factor);
    m_accepted = true;
    accept();
}

// Both outputs are written even when the result is false; before an accepted OK they are 1 by 1
// inch.
bool CAddCustomFormat::GetSize(float& width, float& height) const
{
    width = m_widthInches;
    height = m_heightInches;
    return m_accepted;
}

} // namespace orquil::print
