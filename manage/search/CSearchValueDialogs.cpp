/*
 * Implements two modal value editors, one for a signed fraction and one for a date range, with the
 * calendar arithmetic behind the range presets. The fraction dialog sends its edits through
 * SetValue, which keeps the numbers, the fields, the preview and the OK button in step. In the
 * range dialog a preset fills the dates and ticks, and UpdateKind then derives the comparison kind
 * from the two ticks. Callers read the results through the getters after the dialog is accepted.
 */
#include "manage/search/CSearchValueDialogs.h"

#include "manage/search/SearchForms.h"
#include "platform/base/TimeConv.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

namespace {

constexpr UINT kNegativeText = 23970;
constexpr UINT kFractionTitle = 23971;
constexpr UINT kTimeRangeTitle = 23972;
constexpr UINT kTodayText = 23973;
constexpr UINT kPastWeekText = 23974;
constexpr UINT kPastMonthText = 23975;
constexpr UINT kPastYearText = 23976;
constexpr UINT kCustomText = 23977;
constexpr UINT kFromText = 23978;
constexpr UINT kToText = 23979;

// The month must be 1 to 12, as it indexes the table without a check; callers turn month 0 into
// December of the year before first.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Milliseconds are dropped, so a time that passes through the dialog comes back in whole seconds.
QDateTime ToDialogTime(const SYSTEMTIME& time)
{
    return QDateTime(QDate(time.wYear, time.wMonth, time.wDay), QTime(time.wHour, time.wMinute, time.wSecond));
}

SYSTEMTIME FromDialogTime(const QDateTime& time)
{
    SYSTEMTIME value{};
    value.wYear = static_cast<WORD>(time.date().year());
    value.wMonth = static_cast<WORD>(time.date().month());
    value.wDay = static_cast<WORD>(time.date().day());
    // Qt counts Monday as 1 to Sunday as 7, while SYSTEMTIME has Sunday as 0; the remainder turns
    // 7 into 0 and leaves the other days alone.
    value.wDayOfWeek = static_cast<WORD>(time.date().dayOfWeek() % 7);
    value.wHour = static_cast<WORD>(time.time().hour());
    value.wMinute = static_cast<WORD>(time.time().minute());
    value.wSecond = static_cast<WORD>(time.time().second());
    return value;
}

} // namespace

// ---- Fractions ----

CSearchRationalDlg::CSearchRationalDlg(std::int32_t numerator, std::int32_t denominator, QWidget* parent)
    : QDialog(parent), m_numeratorEdit(new QLineEdit(this)), m_denominatorEdit(new QLineEdit(this)),
      m_negativeBox(new QCheckBox(SearchText(kNegativeText), this)), m_preview(new QLabel(this))
{
    setWindowTitle(SearchText(kFractionTitle));
    m_numeratorEdit->setProperty("controlId", kNumeratorId);
    m_denominatorEdit->setProperty("controlId", kDenominatorId);
    m_negativeBox->setProperty("controlId", kNegativeId);
    m_preview->setProperty("controlId", kPreviewId);
    // Both fields take no minus sign, so the sign can be changed only with the check box.
    m_numeratorEdit->setValidator(new QIntValidator(0, INT32_MAX, this));
    m_denominatorEdit->setValidator(new QIntValidator(0, INT32_MAX, this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_numeratorEdit, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("/"), this), 0, 1);
    grid->addWidget(m_denominatorEdit, 0, 2);
    grid->addWidget(m_negativeBox, 1, 0, 1, 3);
    grid->addWidget(m_preview, 2, 0, 1, 3);
    grid->addWidget(buttons, 3, 0, 1, 3);
    // The fraction is negative when exactly one part is below zero: -3/4 and 3/-4 both show 3, 4
    // and a tick, while -3/-4 shows no tick. The call also needs m_ok, which is why the button is
    // fetched earlier.
    SetValue(std::abs(numerator), denominator == 0 ? 1 : std::abs(denominator), (numerator < 0) != (denominator < 0));
    // textEdited reports typing only, so the setText calls made by SetValue don't come back here
    // and loop.
    connect(m_numeratorEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { SetValue(text.toInt(), m_denominator, m_negativeBox->isChecked()); });
    connect(m_denominatorEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int denominator = text.toInt();
        if (denominator != 0) {
            SetValue(m_numerator, denominator, m_negativeBox->isChecked());
            return;
        }
        // A fraction cannot have 0 below the line: the last good denominator comes back.
        m_denominatorEdit->setText(QString::number(m_denominator));
    });
    connect(m_negativeBox, &QCheckBox::clicked, this,
            [this](bool on) { SetValue(m_numeratorEdit->text().toInt(), m_denominator, on); });
}

// Brings the stored value and all the widgets to one state. The numerator and denominator are
// expected without a sign, which travels in the flag.
void CSearchRationalDlg::SetValue(std::int32_t numerator, std::int32_t denominator, bool negative)
{
    m_numerator = numerator;
    m_negative = negative;
    // The text is rewritten only when its number differs, so typing "05" for 5 isn't disturbed and
    // the cursor stays put. An empty field also reads as 0, so it needs its own test to get a
    // visible "0".
    if (m_numeratorEdit->text().toInt() != numerator || m_numeratorEdit->text().isEmpty())
        m_numeratorEdit->setText(QString::number(numerator));
    m_negativeBox->setChecked(negative);
    // With 0 the last good denominator and preview stay, and OK is off until a call brings a
    // usable denominator. The numerator and sign have already been taken over.
    if (denominator == 0) {
        m_ok->setEnabled(false);
        return;
    }
    m_denominator = denominator;
    if (m_denominatorEdit->text().toInt() != denominator)
        m_denominatorEdit->setText(QString::number(denominator));
    m_preview->setText(
        QStringLiteral("%1%2/%3").arg(negative ? QStringLiteral("-") : QString()).arg(numerator).arg(denominator));
    m_ok->setEnabled(true);
}

// The sign is put back on the numerator, so the denominator stays positive: 3, 4 and a tick give
// -3/4.
SavedSearchRational CSearchRationalDlg::GetValue() const
{
    return {m_negative ? -m_numerator : m_numerator, m_denominator};
}

QString CSearchRationalDlg::GetPreview() const
{
    return m_preview->text();
}

// ---- Time ranges ----

bool IsLeapYear(int year)
{
    // Century years count only when 400 divides them: 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Works on a copy of now, so the past week, month and year keep its time of day; only Today goes
// back to midnight.
SYSTEMTIME TimeRangePresetStart(TimeRangePreset preset, const SYSTEMTIME& now)
{
    SYSTEMTIME start = now;
    switch (preset) {
    case TimeRangePreset::Today: start.wHour = start.wMinute = start.wSecond = start.wMilliseconds = 0; break;
    case TimeRangePreset::PastWeek:
        if (start.wDay > 7) {
            start.wDay = static_cast<WORD>(start.wDay - 7);
        } else {
            int year = start.wYear;
            int month = start.wMonth - 1;
            if (month == 0) {
                month = 12;
                --year;
            }
            start.wYear = static_cast<WORD>(year);
            start.wMonth = static_cast<WORD>(month);
            // The days still missing are taken from the end of the previous month. For 3 March
            // 2024 that is 29 + 3 - 7 = 25, so 25 February; on the 7th it gives the last day of
            // that month.
            start.wDay = static_cast<WORD>(DaysInMonth(year, month) + start.wDay - 7);
        }
        break;
    case TimeRangePreset::PastMonth: {
        int year = start.wYear;
        int month = start.wMonth - 1;
        if (month == 0) {
            month = 12;
            --year;
        }
        start.wYear = static_cast<WORD>(year);
        start.wMonth = static_cast<WORD>(month);
        // The day is cut to the length of the shorter month: 31 March 2023 becomes 28 February
        // 2023 and not a date that doesn't exist.
        start.wDay = static_cast<WORD>(std::min<int>(start.wDay, DaysInMonth(year, month)));
        break;
    }
    case TimeRangePreset::PastYear:
        start.wYear = static_cast<WORD>(start.wYear - 1);
        // This matters for 29 February only: from 2024 it becomes 28 February 2023.
        start.wDay = static_cast<WORD>(std::min<int>(start.wDay, DaysInMonth(start.wYear, start.wMonth)));
        break;
    case TimeRangePreset::Custom: break;
    }
    const QDate day(start.wYear, start.wMonth, start.wDay);
    // The weekday copied from now no longer fits the moved date, so it is worked out again.
    start.wDayOfWeek = static_cast<WORD>(day.dayOfWeek() % 7);
    return start;
}

CSelectTimeRangeDlg::CSelectTimeRangeDlg(std::int32_t kind, SearchDate start, SearchDate end, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_hasStart(new QCheckBox(SearchText(kFromText), this)),
      m_hasEnd(new QCheckBox(SearchText(kToText), this)), m_start(new QDateTimeEdit(this)),
      m_end(new QDateTimeEdit(this))
{
    setWindowTitle(SearchText(kTimeRangeTitle));
    GetLocalTime(&m_now);
    // The order must match TimeRangePreset, because the loop index is cast to the enum here and
    // SelectPreset compares it the other way round.
    const UINT texts[5] = {kTodayText, kPastWeekText, kPastMonthText, kPastYearText, kCustomText};
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 5; ++i) {
        m_radios[i] = new QRadioButton(SearchText(texts[i]), this);
        grid->addWidget(m_radios[i], i, 0, 1, 2);
        connect(m_radios[i], &QRadioButton::clicked, this,
                [this, i] { SelectPreset(static_cast<TimeRangePreset>(i)); });
    }
    for (QDateTimeEdit* edit : {m_start, m_end}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QLocale().dateTimeFormat(QLocale::ShortFormat));
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] { UpdateKind(); });
    }
    for (QCheckBox* box : {m_hasStart, m_hasEnd})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateKind(); });
    grid->addWidget(m_hasStart, 5, 0);
    grid->addWidget(m_start, 5, 1);
    grid->addWidget(m_hasEnd, 6, 0);
    grid->addWidget(m_end, 6, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The date edits and check boxes call UpdateKind as soon as they change, and it uses m_ok, so
    // the button must exist before the first date is set below.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Derives the kind once more from the ticks, so GetKind agrees with them when the dialog
        // closes.
        UpdateKind();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 7, 0, 1, 2);
    const SYSTEMTIME fallback = m_now;
    // Setting the dates can trigger UpdateKind while both boxes are still unticked. It then
    // returns before writing m_kind, so the kind passed in is still there for SelectPreset.
    m_start->setDateTime(ToDialogTime(start.valid ? start.time : fallback));
    m_end->setDateTime(ToDialogTime(end.valid ? end.time : fallback));
    SelectPreset(TimeRangePreset::Custom);
}

void CSelectTimeRangeDlg::SelectPreset(TimeRangePreset preset)
{
    m_preset = preset;
    // The radio buttons are wired to clicked, which setChecked doesn't send, so this loop can't
    // call SelectPreset again.
    for (int i = 0; i < 5; ++i)
        m_radios[i]->setChecked(i == static_cast<int>(preset));
    ApplyPreset();
}

void CSelectTimeRangeDlg::ApplyPreset()
{
    switch (m_preset) {
    case TimeRangePreset::Today: {
        // Today runs to 23:59:59, beyond the present moment, while the other presets end at m_now.
        SYSTEMTIME end = m_now;
        end.wHour = 23;
        end.wMinute = 59;
        end.wSecond = 59;
        m_start->setDateTime(ToDialogTime(TimeRangePresetStart(TimeRangePreset::Today, m_now)));
        m_end->setDateTime(ToDialogTime(end));
        m_hasStart->setChecked(true);
        m_hasEnd->setChecked(true);
        break;
    }
    case TimeRangePreset::PastWeek:
    case TimeRangePreset::PastMonth:
    case TimeRangePreset::PastYear:
        m_start->setDateTime(ToDialogTime(TimeRangePresetStart(m_preset, m_now)));
        m_end->setDateTime(ToDialogTime(m_now));
        m_hasStart->setChecked(true);
        m_hasEnd->setChecked(true);
        break;
    case TimeRangePreset::Custom:
        if (m_kind == kOpAtMost || m_kind == kOpBetween || m_kind == kOpAtLeast) {
            m_hasStart->setChecked(m_kind != kOpAtMost);
            m_hasEnd->setChecked(m_kind != kOpAtLeast);
        }
        break;
    }
    // Called here directly as well, because a preset that changes neither a date nor a tick sends
    // no signal.
    UpdateKind();
}

void CSelectTimeRangeDlg::UpdateKind()
{
    const bool start = m_hasStart->isChecked();
    const bool end = m_hasEnd->isChecked();
    m_start->setEnabled(start);
    m_end->setEnabled(end);
    // A range without any limit can't be accepted. m_kind keeps its last value until a box is
    // ticked again.
    if (!start && !end) {
        m_ok->setEnabled(false);
        return;
    }
    // Both ticks mean between, the start alone means on or after, and the end alone means on or
    // before.
    m_kind = start && end ? kOpBetween : start ? kOpAtLeast : kOpAtMost;
    m_ok->setEnabled(true);
}

// The tick decides whether the date counts; the time is filled in either way, so callers must look
// at the valid flag first.
SearchDate CSelectTimeRangeDlg::GetStart() const
{
    return {m_hasStart->isChecked(), FromDialogTime(m_start->dateTime())};
}

SearchDate CSelectTimeRangeDlg::GetEnd() const
{
    return {m_hasEnd->isChecked(), FromDialogTime(m_end->dateTime())};
}
