/*
 * Keeps the rows of an advanced search and carries their values between three forms: edited text,
 * a catalogue query phrase and a stored criterion. CreateSearchProperty picks the class for a
 * field, and each class offers its own subset of operators and holds its values in public members.
 * AddToPhrase and ToCriterion both read those members with the current operator, and FromCriterion
 * fills them back from storage. The operator decides which values count: a second bound is written
 * only for between. The operator therefore has to be set before a value is entered or a stored
 * list is spread over the bounds.
 */
#include "manage/search/CSearchProperty.h"

#include "metadata/MetadataField.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "manage/search/SearchForms.h"
#include "platform/window/PromptService.h"

#include <QComboBox>
#include <QDateTime>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// String identifiers of operator names are this base plus the operator code, so between (7) is
// string 1231. Renumbering SearchOperator would shift the names as well as the stored criteria.
constexpr DWORD kOperatorNameBase = 1224;
constexpr UINT kDateAtMostName = 1327;
constexpr UINT kDateAtLeastName = 1328;
constexpr UINT kNotANumberMessage = 1371;
constexpr UINT kRatingRangeMessage = 1370;
constexpr UINT kFileNameSuffix = 1344;
constexpr UINT kFolderSuffix = 1345;
constexpr std::int32_t kFileNameTag = 8;
constexpr std::int32_t kFolderTag = 173;

// Widens each char to one UTF-16 unit without decoding, which is right for plain ASCII such as the
// number texts made here, but not for UTF-8.
std::u16string Ascii(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

/// An optional sign, then digits with at most one "."; at least one digit.
bool IsNumberText(const std::u16string& text)
{
    // Accepts "-3", ".5" and "5." and refuses an empty text, a lone sign, a lone dot, blanks and
    // exponents. The number setters rely on this: the text they go on to convert is ASCII and not
    // empty.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digit = false;
    bool dot = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= u'0' && text[i] <= u'9')
            digit = true;
        else if (text[i] == u'.' && !dot)
            dot = true;
        else
            return false;
    }
    return digit;
}

std::string Narrow(const std::u16string& text)
{
    // Cuts each unit down to a char, so it is only for text that IsNumberText has accepted.
    return std::string(text.begin(), text.end());
}

void Inform(UINT id)
{
    SearchMessageBox(nullptr, id, MB_OK | MB_ICONINFORMATION);
}

bool DenominatorSet(const SavedSearchRational& value)
{
    // A denominator of 0 marks a fraction that has no value. This has to be asked before AsDouble,
    // which divides without checking.
    return value.denominator != 0;
}

double AsDouble(const SavedSearchRational& value)
{
    return static_cast<double>(value.numerator) / static_cast<double>(value.denominator);
}

SYSTEMTIME Today(WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME now;
    // Takes the local date and replaces only the time of day. The milliseconds are cleared so that
    // the bounds of a new date row are whole seconds.
    GetLocalTime(&now);
    now.wHour = hour;
    now.wMinute = minute;
    now.wSecond = second;
    now.wMilliseconds = 0;
    return now;
}

bool IsValidSystemTime(const SYSTEMTIME& time)
{
    FILETIME ft{};
    // FILETIME counts from 1601, hence the year check. The conversion then refuses impossible
    // fields such as month 13. The all-zero time fails on its year, which is how a stored open end
    // is recognised when it is read back.
    return time.wYear >= 1601 && SystemTimeToFileTime(&time, &ft) != 0;
}

CDBTimestamp StampOf(const SearchDate& date)
{
    // An end that is not a valid date bounds nothing.
    return date.valid ? CDBTimestamp(date.time) : CDBTimestamp();
}

QDateTime ToQt(const SYSTEMTIME& time)
{
    return QDateTime(QDate(time.wYear, time.wMonth, time.wDay), QTime(time.wHour, time.wMinute, time.wSecond));
}

} // namespace

std::u16string FormatSearchDouble(double value)
{
    char buffer[64];
    // to_chars ignores the locale, so the decimal sign is a dot for every user: 2.5 becomes
    // "2.500000".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return Ascii(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::u16string FormatSearchInt(std::int64_t value)
{
    return Ascii(std::to_string(value));
}

void AddRatingPhrase(CDBQueryPhraseRec& phrase, const std::u16string& fieldName, std::int32_t op, std::int32_t value)
{
    // With a bound of 1 the range shrinks to one value: at most 1 becomes equals 1, and less than
    // 1 becomes equals 0.
    if (value == 1) {
        phrase.Set(fieldName, kOpEquals, op == kOpAtMost ? u"1" : u"0", nullptr, nullptr);
        return;
    }
    // The range starts at 1 to keep unrated pictures out. At most 3 gives 1 to 3, and less than 3
    // gives 1 to 2. The bound must be above 0, which CIntSearchProperty checks before calling; a
    // bound of 0 would give the reversed range 1 to 0.
    phrase.Set(fieldName, kOpBetween, u"1", nullptr, nullptr);
    phrase.AppendValue(FormatSearchInt(op == kOpAtMost ? value : value - 1));
}

// ---- Base ----

CSearchProperty::CSearchProperty(const MetadataField* field, std::int32_t valueType,
                                 std::vector<std::int32_t> operators)
    : m_operator(operators.empty() ? 0 : operators.front()), m_operators(std::move(operators)), m_valueType(valueType),
      m_field(field)
{
}

CSearchProperty::~CSearchProperty() = default;

std::u16string CSearchProperty::GetOperatorName(std::int32_t op, bool date)
{
    // Dates have their own wording for at most and at least only. Between on a date uses the same
    // name as for other types.
    if (date && op == kOpAtMost)
        return orquil::lang::LoadString(kDateAtMostName);
    if (date && op == kOpAtLeast)
        return orquil::lang::LoadString(kDateAtLeastName);
    return orquil::lang::LoadString(kOperatorNameBase + static_cast<UINT>(op));
}

std::u16string CSearchProperty::GetOperatorName() const
{
    return GetOperatorName(m_operator, m_valueType == kFieldTypeDateTime);
}

void CSearchProperty::FillOperatorCombo(QComboBox* combo, std::u16string& longest) const
{
    // Cleared before the null check, so a caller without a combo gets an empty text and not a
    // stale one.
    longest.clear();
    if (!combo)
        return;
    // Clearing and adding items changes the current index. Blocking signals keeps handlers
    // connected to the combo from taking the refill for a choice by the user.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (std::int32_t op : m_operators) {
        const std::u16string name = GetOperatorName(op, m_valueType == kFieldTypeDateTime);
        combo->addItem(QString::fromStdU16String(name), op);
        // Length is counted in UTF-16 units, not in pixels, and the first of several equally long
        // names is kept.
        if (name.size() > longest.size())
            longest = name;
        // The item just added is the last one, so count minus 1 is its index.
        if (op == m_operator)
            combo->setCurrentIndex(combo->count() - 1);
    }
}

std::u16string CSearchProperty::GetDisplayName() const
{
    if (!m_field)
        return {};
    std::u16string name = m_field->Name();
    // The file name and folder fields get an extra word from the language strings after their own
    // name.
    if (m_field->GetTag() == kFileNameTag)
        name += u" " + orquil::lang::LoadString(kFileNameSuffix);
    else if (m_field->GetTag() == kFolderTag)
        name += u" " + orquil::lang::LoadString(kFolderSuffix);
    return name;
}

std::int32_t CSearchProperty::GetFieldTag() const
{
    // -1 stands for a row without a field, so comparisons with the rating tag are false for it.
    return m_field ? m_field->GetTag() : -1;
}

std::int64_t CSearchProperty::GetFieldClientID() const
{
    return m_field ? m_field->GetExtra() : 0;
}

bool CSearchProperty::SetOperator(std::int32_t op)
{
    // An operator that is not offered leaves the current one as it was. TakeCriterion depends on
    // the result to fall back to the first operator offered.
    for (std::int32_t allowed : m_operators)
        if (allowed == op) {
            m_operator = op;
            return true;
        }
    return false;
}

void CSearchProperty::StartPhrase(CDBQueryPhraseRec& phrase, std::int32_t op, const std::u16string& value) const
{
    // Set receives the first value only; further values are added by the callers with AppendValue,
    // so this must come first.
    phrase.Set(FormatSearchInt(GetFieldClientID()), op, value, nullptr, nullptr);
}

std::unique_ptr<SavedSearchAdvBase> CSearchProperty::NewCriterion(std::int32_t kind, std::int32_t op) const
{
    // The kind chooses the concrete criterion, and callers then static_cast it to reach its
    // Values. That cast is unchecked, so the kind and the class named in the cast must belong
    // together. Criteria identify the field by its tag, whereas phrases use the client identifier.
    std::unique_ptr<SavedSearchAdvBase> criterion = MakeSavedSearchCriterion(kind);
    criterion->Tag = GetFieldTag();
    criterion->Operator = op;
    return criterion;
}

// ---- Integers ----

CIntSearchProperty::CIntSearchProperty(const MetadataField* field)
    : CSearchProperty(field, kFieldTypeInteger, {1, 2, 3, 4, 5, 6, 7})
{
}

bool CIntSearchProperty::AddToPhrase(CDBQueryPhraseRec& phrase) const
{
    // Only a rating with an upper limit above 0 needs the special rule. A limit of 0 goes out as
    // an ordinary comparison, as do the other operators.
    if (GetFieldTag() == kRatingTag && (m_operator == kOpLess || m_operator == kOpAtMost) && Value > 0) {
        AddRatingPhrase(phrase, FormatSearchInt(GetFieldClientID()), m_operator, Value);
        return true;
    }
    StartPhrase(phrase, m_operator, FormatSearchInt(Value));
    if (m_operator == kOpBetween)
        phrase.AppendValue(FormatSearchInt(Value2));
    return true;
}

std::unique_ptr<SavedSearchAdvBase> CIntSearchProperty::ToCriterion() const
{
    // Stores the same meaning that AddRatingPhrase gives to a bound of 1, so such a row is read
    // back as equals 1 or equals 0. Larger bounds are stored with their own operator, and the
    // rating rule is applied again when the phrase is built.
    if (GetFieldTag() == kRatingTag && (m_operator == kOpLess || m_operator == kOpAtMost) && Value == 1) {
        auto criterion = NewCriterion(kSavedValueUInt, kOpEquals);
        static_cast<SavedSearchUInt&>(*criterion).Values = {m_operator == kOpAtMost ? 1u : 0u};
        return criterion;
    }
    // The stored values are unsigned. A negative number wraps, -1 to 4294967295, and the cast in
    // ReadRange turns it back into -1.
    return NewRangeCriterion<SavedSearchUInt>(kSavedValueUInt, static_cast<std::uint32_t>(Value),
                                              static_cast<std::uint32_t>(Value2));
}

bool CIntSearchProperty::FromCriterion(const SavedSearchAdvBase& criterion)
{
    const auto* values = TakeCriterion<SavedSearchUInt>(criterion, kSavedValueUInt);
    if (!values)
        return false;
    // A bound missing from the stored list keeps its present value.
    ReadRange(*values, Value, Value2);
    return true;
}

void CIntSearchProperty::Normalize()
{
    // Bounds can cross when the operator changes after the values were entered. With Value 5 and
    // Value2 still 0, switching to between raises Value2 to 5.
    if (m_operator == kOpBetween && Value2 < Value)
        Value2 = Value;
}

std::u16string CIntSearchProperty::FormatValue(bool upper) const
{
    return FormatSearchInt(upper ? Value2 : Value);
}

bool CIntSearchProperty::SetValueFromText(const std::u16string& text, bool upper)
{
    if (!IsNumberText(text)) {
        Inform(kNotANumberMessage);
        return false;
    }
    // Reading stops at the dot, so "3.7" gives 3 and ".5" gives 0.
    const long long read = std::strtoll(Narrow(text).c_str(), nullptr, 10);
    // strtoll stops at the limits of long long on overflow, and this clamps the result to 32 bits.
    // A very long number therefore ends at the largest or smallest value instead of wrapping.
    const std::int32_t value = read > INT32_MAX   ? INT32_MAX
                               : read < INT32_MIN ? INT32_MIN
                                                  : static_cast<std::int32_t>(read);
    if (GetFieldTag() == kRatingTag && (value < 0 || value > 5)) {
        Inform(kRatingRangeMessage);
        return false;
    }
    // A bound that would cross the other one is refused without a message, and the old value
    // stays. With 10 to 20 set, 25 is refused as the lower bound and 5 as the upper. Equal bounds
    // are allowed.
    if (m_operator == kOpBetween && ((upper && value < Value) || (!upper && value > Value2)))
        return false;
    (upper ? Value2 : Value) = value;
    return true;
}

// ---- Doubles ----

CDoubleSearchProperty::CDoubleSearchProperty(const MetadataField* field)
    : CSearchProperty(field, kFieldTypeDouble, {1, 2, 3, 4, 5, 6, 7})
{
}

bool CDoubleSearchProperty::AddToPhrase(CDBQueryPhraseRec& phrase) const
{
    StartPhrase(phrase, m_operator, FormatSearchDouble(Value));
    if (m_operator == kOpBetween)
        phrase.AppendValue(FormatSearchDouble(Value2));
    return true;
}

std::unique_ptr<SavedSearchAdvBase> CDoubleSearchProperty::ToCriterion() const
{
    return NewRangeCriterion<SavedSearchDouble>(kSavedValueDouble, Value, Value2);
}

bool CDoubleSearchProperty::FromCriterion(const SavedSearchAdvBase& criterion)
{
    const auto* values = TakeCriterion<SavedSearchDouble>(criterion, kSavedValueDouble);
    if (!values)
        return false;
    ReadRange(*values, Value, Value2);
    return true;
}

void CDoubleSearchProperty::Normalize()
{
    if (m_operator == kOpBetween && Value2 < Value)
        Value2 = Value;
}

std::u16string CDoubleSearchProperty::FormatValue(bool upper) const
{
    const double value = upper ? Value2 : Value;
    // Whole numbers are shown without decimals, 3 and not "3.000000", while 2.5 is shown as
    // "2.500000". Infinity equals its own truncation, so the finite check is needed to keep it out
    // of this branch.
    if (std::isfinite(value) && value == std::trunc(value)) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
        return Ascii(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    }
    return FormatSearchDouble(value);
}

bool CDoubleSearchProperty::SetValueFromText(const std::u16string& text, bool upper)
{
    if (!IsNumberText(text)) {
        Inform(kNotANumberMessage);
        return false;
    }
    const std::string narrow = Narrow(text);
    double value = 0;
    // from_chars accepts a leading minus but not a plus, so a plus is stepped over. Looking at the
    // first char is valid because IsNumberText has refused an empty text.
    const char* begin = narrow.c_str() + (narrow[0] == '+' ? 1 : 0);
    std::from_chars(begin, narrow.c_str() + narrow.size(), value);
    if (m_operator == kOpBetween && ((upper && value < Value) || (!upper && value > Value2)))
        return false;
    (upper ? Value2 : Value) = value;
    return true;
}

// ---- Yes or no ----

CBooleanSearchProperty::CBooleanSearchProperty(const MetadataField* field)
    : CSearchProperty(field, kFieldTypeBoolean, {1})
{
}

bool CBooleanSearchProperty::AddToPhrase(CDBQueryPhraseRec& phrase) const
{
    // The answer travels in the operator, equals for yes and not equals for no, and the value
    // stays empty. m_operator itself remains equals, the only one this row offers.
    StartPhrase(phrase, Value ? kOpEquals : kOpNotEquals, {});
    return true;
}

std::unique_ptr<SavedSearchAdvBase> CBooleanSearchProperty::ToCriterion() const
{
    return NewCriterion(kSavedValueNone, Value ? kOpEquals : kOpNotEquals);
}

bool CBooleanSearchProperty::FromCriterion(const SavedSearchAdvBase& criterion)
{
    // Both kinds are accepted, but only the operator is read: anything other than not equals means
    // yes. Numbers stored with the criterion are not looked at.
    if (criterion.ValueKind != kSavedValueNone && criterion.ValueKind != kSavedValueUInt)
        return false;
    Value = criterion.Operator != kOpNotEquals;
    m_operator = kOpEquals;
    return true;
}

// ---- Dates ----

CDateSearchProperty::CDateSearchProperty(const MetadataField* field)
    : CSearchProperty(field, kFieldTypeDateTime, {4, 6, 7})
{
    // A new row covers the whole of today, from 00:00:00 to 23:59:59, so switching to between
    // works without further input.
    From = {true, Today(0, 0, 0)};
    To = {true, Today(23, 59, 59)};
}

bool CDateSearchProperty::AddToPhrase(CDBQueryPhraseRec& phrase) const
{
    // At most is limited by To, so To goes into the first place for that operator. At least and
    // between start with From. The second stamp is passed for between alone.
    const CDBTimestamp first = StampOf(m_operator == kOpAtMost ? To : From);
    const CDBTimestamp second = StampOf(To);
    phrase.Set(FormatSearchInt(GetFieldClientID()), m_operator, {}, &first,
               m_operator == kOpBetween ? &second : nullptr);
    return true;
}

std::unique_ptr<SavedSearchAdvBase> CDateSearchProperty::ToCriterion() const
{
    auto criterion = NewCriterion(kSavedValueSystemTime, m_operator);
    auto& values = static_cast<SavedSearchDate&>(*criterion).Values;
    // An end that is not valid is stored as the all-zero time, which bounds nothing.
    auto stored = [](const SearchDate& date) { return date.valid ? date.time : SYSTEMTIME{}; };
    // The same placing as in the phrase: the single value of at most is To. FromCriterion has to
    // mirror this or the bound would return at the wrong end.
    if (m_operator == kOpAtMost) {
        values.push_back(stored(To));
    } else {
        values.push_back(stored(From));
        if (m_operator == kOpBetween)
            values.push_back(stored(To));
    }
    return criterion;
}

bool CDateSearchProperty::FromCriterion(const SavedSearchAdvBase& criterion)
{
    // This also sets m_operator, and the branch below depends on it to know whether the first
    // stored value is To or From.
    const auto* stored = TakeCriterion<SavedSearchDate>(criterion, kSavedValueSystemTime);
    if (!stored)
        return false;
    const auto& values = *stored;
    auto take = [](const SYSTEMTIME& time) { return SearchDate{IsValidSystemTime(time), time}; };
    if (m_operator == kOpAtMost) {
        if (!values.empty())
            To = take(values[0]);
    } else {
        if (!values.empty())
            From = take(values[0]);
        if (values.size() > 1)
            To = take(values[1]);
    }
    return true;
}

void CDateSearchProperty::Normalize()
{
    // An open end has no order to compare, so a range with one is left alone.
    if (m_operator != kOpBetween || !From.valid || !To.valid)
        return;
    // Compared as QDateTime because SYSTEMTIME has no ordering of its own. Milliseconds do not
    // take part.
    if (ToQt(To.time) < ToQt(From.time))
        To = From;
}

std::u16string CDateSearchProperty::FormatValue(bool upper) const
{
    const SearchDate& date = upper ? To : From;
    if (!date.valid)
        return {};
    const QDateTime time = ToQt(date.time);
    return QLocale().toString(time, QLocale::ShortFormat).toStdU16String();
}

bool CDateSearchProperty::ParseValue(const std::u16string& text, bool upper)
{
    const QString input = QString::fromStdU16String(text).trimmed();
    // Tries the user's short date with time first, then the short date alone, taken as midnight,
    // and last the ISO form. When none fits, the bound keeps its old value and the result is
    // false.
    QDateTime time = QLocale().toDateTime(input, QLocale::ShortFormat);
    if (!time.isValid()) {
        const QDate day = QLocale().toDate(input, QLocale::ShortFormat);
        if (day.isValid())
            time = QDateTime(day, QTime(0, 0));
    }
    if (!time.isValid())
        time = QDateTime::fromString(input, Qt::ISODate);
    if (!time.isValid())
        return false;
    SYSTEMTIME value{};
    value.wYear = static_cast<WORD>(time.date().year());
    value.wMonth = static_cast<WORD>(time.date().month());
    value.wDay = static_cast<WORD>(time.date().day());
    // Qt numbers Monday to Sunday as 1 to 7, while SYSTEMTIME has Sunday as 0. The remainder turns
    // 7 into 0 and keeps the other days.
    value.wDayOfWeek = static_cast<WORD>(time.date().dayOfWeek() % 7);
    value.wHour = static_cast<WORD>(time.time().hour());
    value.wMinute = static_cast<WORD>(time.time().minute());
    value.wSecond = static_cast<WORD>(time.time().second());
    (upper ? To : From) = {true, value};
    return true;
}

// ---- Texts ----

CStringSearchProperty::CStringSearchProperty(const MetadataField* field)
    : CStringSearchProperty(field, {1, 2, 8, 10, 11})
{
}

CStringSearchProperty::CStringSearchProperty(const MetadataField* field, std::vector<std::int32_t> operators)
    : CSearchProperty(field, kFieldTypeString, std::move(operators))
{
}

std::vector<std::u16string> CStringSearchProperty::SplitValues(const std::u16string& text)
{
    // For example, "new york"; paris with the quotes typed gives the two values new york and
    // paris. Empty text or separators alone give an empty list.
    std::vector<std::u16string> values;
    auto separator = [](char16_t c) { return c == u' ' || c == u';' || c == u','; };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && separator(text[i]))
            ++i;
        if (i >= text.size())
            break;
        if (text[i] == u'"') {
            const std::size_t close = text.find(u'"', i + 1);
            if (close != std::u16string::npos) {
                // An empty pair of quotes adds no value but is still stepped over.
                if (close > i + 1)
                    values.push_back(text.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
        }
        // A quote without a partner also ends up here and stays in the token as an ordinary
        // character. The position is on a non-separator, so the token has at least one character
        // and the loop moves on.
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i]))
            ++i;
        values.push_back(text.substr(start, i - start));
    }
    return values;
}

bool CStringSearchProperty::AddToPhrase(CDBQueryPhraseRec& phrase) const
{
    // Only any of needs separate values. The other operators send the text as typed, with its
    // blanks and quotes.
    if (m_operator == kOpAnyOf) {
        StartPhrase(phrase, kOpAnyOf, {});
        for (const std::u16string& value : SplitValues(Text))
            phrase.AppendValue(value);
        return true;
    }
    StartPhrase(phrase, m_operator, Text);
    return true;
}

std::unique_ptr<SavedSearchAdvBase> CStringSearchProperty::ToCriterion() const
{
    // The text is split for every operator here, unlike in the phrase. Text without a single value
    // yields no criterion.
    std::vector<std::u16string> values = SplitValues(Text);
    if (values.empty())
        return nullptr;
    auto criterion = NewCriterion(kSavedValueString, m_operator);
    static_cast<SavedSearchString&>(*criterion).Values = std::move(values);
    return criterion;
}

bool CStringSearchProperty::FromCriterion(const SavedSearchAdvBase& criterion)
{
    const auto* values = TakeCriterion<SavedSearchString>(criterion, kSavedValueString);
    if (!values)
        return false;
    // Values are joined with one blank, so a;b comes back as a b, which splits into the same two
    // values.
    Text.clear();
    for (const std::u16string& value : *values) {
        if (!Text.empty())
            Text += u' ';
        // Quoted again when it holds a separator, so that it splits into the same values.
        const bool quote =
            value.find_first_of(u" ;,") != std::u16string::npos && value.find(u'"') == std::u16string::npos;
        Text += quote ? u"\"" + value + u"\"" : value;
    }
    return true;
}

CKeywordStringSearchProperty::CKeywordStringSearchProperty(const MetadataField* field)
    : CStringSearchProperty(field, {1, 8, 10, 11})
{
}

// ---- Lookup lists ----

CListSearchProperty::CListSearchProperty(const MetadataField* field)
    : CSearchProperty(field, field ? field->GetType() : kFieldTypeSingleLookupList,
                      field && field->GetType() != kFieldTypeSingleLookupList ? std::vector<std::int32_t>{8, 9}
                                                                              : std::vector<std::int32_t>{8}),
      Multi(field && field->GetType() != kFieldTypeSingleLookupList), LookupListID(field ? field->GetLookupListID() : 0)
{
}

bool CListSearchProperty::AddToPhrase(CDBQueryPhraseRec& phrase) const
{
    // Each chosen item is appended as a decimal number after an empty first value. An empty choice
    // still makes a phrase, whereas ToCriterion returns null for it.
    StartPhrase(phrase, m_operator, {});
    for (std::uint32_t item : Items)
        phrase.AppendValue(FormatSearchInt(item));
    return true;
}

std::unique_ptr<SavedSearchAdvBase> CListSearchProperty::ToCriterion() const
{
    if (Items.empty())
        return nullptr;
    auto criterion = NewCriterion(kSavedValueUInt, m_operator);
    static_cast<SavedSearchUInt&>(*criterion).Values = Items;
    return criterion;
}

bool CListSearchProperty::FromCriterion(const SavedSearchAdvBase& criterion)
{
    const auto* values = TakeCriterion<SavedSearchUInt>(criterion, kSavedValueUInt);
    if (!values)
        return false;
    Items = *values;
    return true;
}

// ---- Fractions ----

CRationalSearchProperty::CRationalSearchProperty(const MetadataField* field)
    : CSearchProperty(field, kFieldTypeRational, {1, 2, 3, 4, 5, 6, 7})
{
}

bool CRationalSearchProperty::AddToPhrase(CDBQueryPhraseRec& phrase) const
{
    // The catalogue gets the quotient, so 1/250 goes out as 0.004000. If only the second fraction
    // is unset, the phrase has already been started when false is returned, so the result must be
    // checked before the phrase is used.
    if (!DenominatorSet(Value))
        return false;
    StartPhrase(phrase, m_operator, FormatSearchDouble(AsDouble(Value)));
    if (m_operator != kOpBetween)
        return true;
    if (!DenominatorSet(Value2))
        return false;
    phrase.AppendValue(FormatSearchDouble(AsDouble(Value2)));
    return true;
}

std::unique_ptr<SavedSearchAdvBase> CRationalSearchProperty::ToCriterion() const
{
    // The second fraction matters only for between; with other operators it may stay unset.
    // Numerator and denominator are stored as they are, not as a quotient.
    if (!DenominatorSet(Value) || (m_operator == kOpBetween && !DenominatorSet(Value2)))
        return nullptr;
    return NewRangeCriterion<SavedSearchRationalValue>(kSavedValueRational, Value, Value2);
}

bool CRationalSearchProperty::FromCriterion(const SavedSearchAdvBase& criterion)
{
    const auto* values = TakeCriterion<SavedSearchRationalValue>(criterion, kSavedValueRational);
    if (!values)
        return false;
    ReadRange(*values, Value, Value2);
    return true;
}

void CRationalSearchProperty::Normalize()
{
    // Fractions are ordered by quotient, since 1/60 is larger than 1/250 although its denominator
    // is smaller. Both denominators are checked first because AsDouble divides by them.
    if (m_operator == kOpBetween && DenominatorSet(Value) && DenominatorSet(Value2) &&
        AsDouble(Value2) < AsDouble(Value))
        Value2 = Value;
}

bool CRationalSearchProperty::FormatValue(std::u16string& text, bool upper) const
{
    const SavedSearchRational& value = upper ? Value2 : Value;
    if (!DenominatorSet(value))
        return false;
    // The fraction is not reduced: 10/600 is shown as 10/600.
    text = FormatSearchInt(value.numerator) + u"/" + FormatSearchInt(value.denominator);
    return true;
}

bool CRationalSearchProperty::GetValue(std::int32_t& numerator, std::int32_t& denominator, bool upper) const
{
    const SavedSearchRational& value = upper ? Value2 : Value;
    if (!DenominatorSet(value)) {
        // Both outputs are zeroed on failure, so a caller never keeps numbers from an earlier
        // call.
        numerator = denominator = 0;
        return false;
    }
    numerator = value.numerator;
    denominator = value.denominator;
    return true;
}

void CRationalSearchProperty::SetValue(std::int32_t numerator, std::int32_t denominator, bool upper)
{
    (upper ? Value2 : Value) = {numerator, denominator};
}

// ---- Making ----

std::unique_ptr<CSearchProperty> CreateSearchProperty(const MetadataField* field)
{
    if (!field)
        return nullptr;
    std::unique_ptr<CSearchProperty> property;
    // Keywords are recognised by tag before the type is looked at, whatever type the field has.
    // Their row does not offer not equals, which the ordinary text row does.
    if (field->GetTag() == kKeywordsTag) {
        property = std::make_unique<CKeywordStringSearchProperty>(field);
    } else {
        switch (field->GetType()) {
        case kFieldTypeInteger: property = std::make_unique<CIntSearchProperty>(field); break;
        case kFieldTypeDouble: property = std::make_unique<CDoubleSearchProperty>(field); break;
        case kFieldTypeBoolean: property = std::make_unique<CBooleanSearchProperty>(field); break;
        case kFieldTypeDateTime: property = std::make_unique<CDateSearchProperty>(field); break;
        case kFieldTypeString:
        case kFieldTypeMemo: property = std::make_unique<CStringSearchProperty>(field); break;
        // The three list types share one class. Its constructor looks at the type again and offers
        // all of only when it is not the single lookup list.
        case kFieldTypeSingleLookupList:
        case kFieldTypeMultiLookupList:
        case kFieldTypeMultiStringList: property = std::make_unique<CListSearchProperty>(field); break;
        case kFieldTypeRational: property = std::make_unique<CRationalSearchProperty>(field); break;
        // A type without a row class gives null, so callers must be ready for a field that cannot
        // be searched.
        default: return nullptr;
        }
    }
    property->Normalize();
    return property;
}
