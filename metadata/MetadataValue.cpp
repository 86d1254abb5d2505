/*
 * Holds one metadata value as a field pointer, a variant with the data and a flag that says it was
 * set, and turns it into display text or compares it. The field's type decides which variant
 * alternative is stored, and getters check both the type and the alternative before reading. Tags
 * 22 and 23 are the exception: they hold a list of catalog IDs, whose text builder and joined
 * names are made on demand and kept with the list. Fields and catalogs are referred to by plain
 * pointers, so they must outlive the values that use them.
 */
#include "metadata/MetadataValue.h"

#include "core/LocaleFormat.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdarg>

namespace {

// Meant for short number texts: a result over 127 characters is cut to the buffer, because
// vsnprintf reports the full length and the view must not run past what was written.
std::u16string Printf(const char* format, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0)
        return {};
    return orquil::text::Utf8ToUtf16(std::string_view(buffer, static_cast<std::size_t>(std::min<int>(length, sizeof buffer - 1))));
}

std::u16string Word(UINT id) { return orquil::lang::LoadString(id); }

// Sorts by UTF-16 code unit, not by language rules, so the same names give the same text whatever
// order they were stored in: "b" and "a" give "a, b".
std::u16string JoinSorted(std::vector<std::u16string> texts)
{
    std::sort(texts.begin(), texts.end());
    std::u16string joined;
    for (const auto& text : texts) {
        if (!joined.empty())
            joined += u", ";
        joined += text;
    }
    return joined;
}

/// How a field keeps its data; keyword and category values are a kind of their own.
enum class Storage { None, Word, Box, Double, Text, Blob, List, Rational, IDList };

Storage StorageOf(const MetadataField* field)
{
    if (!field)
        return Storage::None;
    // Tested before the type, because these two tags hold an ID list whatever type their field
    // declares.
    if (field->GetTag() == 22 || field->GetTag() == 23)
        return Storage::IDList;
    switch (field->GetType()) {
    case kFieldTypeInteger:
    case kFieldTypeBoolean:
        return Storage::Word;
    case kFieldTypeID:
    case kFieldTypeDateTime:
        return Storage::Box;
    case kFieldTypeDouble:
        return Storage::Double;
    case kFieldTypeString:
    case kFieldTypeMemo:
        return Storage::Text;
    case kFieldTypeBinaryMemo:
        return Storage::Blob;
    case kFieldTypeSingleLookupList:
    case kFieldTypeMultiLookupList:
    case kFieldTypeMultiStringList:
        return Storage::List;
    case kFieldTypeRational:
        return Storage::Rational;
    default:
        return Storage::None;
    }
}

} // namespace

// Binds only when the field's type fits the argument; a null field or another type binds nothing.
// Integers and booleans are narrowed to 32 bits, while dates keep all 64.
MetadataValue::MetadataValue(const MetadataField* field, std::int64_t value)
{
    if (field && (field->GetType() == kFieldTypeInteger || field->GetType() == kFieldTypeBoolean))
        Bind(field, static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
    else if (field && field->GetType() == kFieldTypeDateTime)
        Bind(field, value);
}

MetadataValue::MetadataValue(const MetadataField* field, std::u16string_view text)
{
    if (field && (field->GetType() == kFieldTypeString || field->GetType() == kFieldTypeMemo))
        Bind(field, std::u16string(text));
}

MetadataValue::MetadataValue(const MetadataField* field, double value)
{
    if (field && field->GetType() == kFieldTypeDouble)
        Bind(field, value);
}

// An empty list is bound as "set, but no data", so GetStringList answers false for it.
// SetStringList differs: it keeps the empty list, and GetStringList then succeeds.
MetadataValue::MetadataValue(const MetadataField* field, LookupItemList items)
{
    if (field && MetadataField::IsListType(field->GetType())) {
        if (items.empty())
            Bind(field, std::monostate{});
        else
            Bind(field, std::move(items));
    }
}

MetadataValue::MetadataValue(const MetadataField* field, Blob bytes)
{
    if (field && field->GetType() == kFieldTypeBinaryMemo)
        Bind(field, std::move(bytes));
}

MetadataValue::MetadataValue(const MetadataValue& other) { Assign(other); }

MetadataValue& MetadataValue::operator=(const MetadataValue& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

MetadataValue::~MetadataValue() = default;

// Marks the value as set even when the data is empty; Reset relies on that.
void MetadataValue::Bind(const MetadataField* field, Data data)
{
    m_field = field;
    m_data = std::move(data);
    m_set = true;
}

void MetadataValue::Assign(const MetadataValue& other)
{
    // Cleared first, so the early returns below leave a copy without data instead of one holding
    // data that belongs to its former field.
    m_data = std::monostate{};
    m_field = other.m_field;
    m_set = other.m_set;
    if (!m_field || StorageOf(m_field) == Storage::None)
        return;
    if (const IDList* list = other.GetIDList()) {
        // Entries only: the copy makes its own builder and text when asked.
        auto copy = std::make_shared<IDList>();
        copy->catalog = list->catalog;
        copy->entries = list->entries;
        m_data = std::move(copy);
        return;
    }
    // Reached only when the other value holds a null list pointer; sharing an ID list between two
    // values is avoided in either case.
    if (std::holds_alternative<std::shared_ptr<IDList>>(other.m_data))
        return;
    m_data = other.m_data;
}

// The common gate of the typed getters: the value must be set, have a field, and that field must
// be of one of the given types. It does not look at the variant, so callers check the held
// alternative themselves.
bool MetadataValue::Usable(std::initializer_list<std::int32_t> types) const
{
    if (!m_set || !m_field)
        return false;
    return std::find(types.begin(), types.end(), m_field->GetType()) != types.end();
}

const MetadataValue::IDList* MetadataValue::GetIDList() const
{
    auto* list = std::get_if<std::shared_ptr<IDList>>(&m_data);
    return list ? list->get() : nullptr;
}

MetadataValue::IDList* MetadataValue::GetIDList()
{
    auto* list = std::get_if<std::shared_ptr<IDList>>(&m_data);
    return list ? list->get() : nullptr;
}

bool MetadataValue::GetTag(std::int32_t& tag) const
{
    // Without a field the tag is -1 and the answer is false.
    tag = m_field ? m_field->GetTag() : -1;
    return m_field != nullptr;
}

bool MetadataValue::GetInt64(std::int64_t& value) const
{
    // Only date fields are answered here; integer fields share the same 64-bit alternative but are
    // read through GetInt.
    if (!Usable({kFieldTypeDateTime}) || !std::holds_alternative<std::int64_t>(m_data))
        return false;
    value = std::get<std::int64_t>(m_data);
    return true;
}

bool MetadataValue::GetDouble(double& value) const
{
    if (Usable({kFieldTypeDouble}) && std::holds_alternative<double>(m_data)) {
        value = std::get<double>(m_data);
        return true;
    }
    // Rationals are read as their quotient, so 1/4 gives 0.25. A zero denominator answers false
    // and leaves the caller's variable untouched.
    if (Usable({kFieldTypeRational}) && std::holds_alternative<Rational>(m_data)) {
        const Rational& r = std::get<Rational>(m_data);
        if (r.GetDenominator() == 0)
            return false;
        value = static_cast<double>(r.GetNumerator()) / static_cast<double>(r.GetDenominator());
        return true;
    }
    return false;
}

bool MetadataValue::GetInt(std::int32_t& value) const
{
    if (!Usable({kFieldTypeInteger, kFieldTypeBoolean}))
        return false;
    // A field that was reset has no number; it reads as 0 and still succeeds.
    const auto* word = std::get_if<std::int64_t>(&m_data);
    value = word ? static_cast<std::int32_t>(*word) : 0;
    return true;
}

bool MetadataValue::SetString(const MetadataField* field, std::u16string_view text)
{
    if (!field || (field->GetType() != kFieldTypeString && field->GetType() != kFieldTypeMemo))
        return false;
    // The ID list tags take their content through SetKeywords and SetCategories only, whatever
    // their field type, as plain text would not be found by GetIDList.
    if (field->GetTag() == 22 || field->GetTag() == 23)
        return false;
    Bind(field, std::u16string(text));
    return true;
}

bool MetadataValue::SetInt64(const MetadataField* field, std::int64_t value)
{
    if (!field || field->GetType() != kFieldTypeDateTime)
        return false;
    Bind(field, value);
    return true;
}

bool MetadataValue::SetDouble(const MetadataField* field, double value)
{
    if (!field || field->GetType() != kFieldTypeDouble)
        return false;
    Bind(field, value);
    return true;
}

bool MetadataValue::SetInt(const MetadataField* field, std::int32_t value)
{
    if (!field || (field->GetType() != kFieldTypeInteger && field->GetType() != kFieldTypeBoolean))
        return false;
    Bind(field, static_cast<std::int64_t>(value));
    return true;
}

// Sets the value to "no data" for the field. A null field is accepted too, but the typed getters
// then refuse the value.
bool MetadataValue::Reset(const MetadataField* field)
{
    Bind(field, std::monostate{});
    return true;
}

bool MetadataValue::SetListFromText(const MetadataField* field, std::u16string_view text)
{
    if (!field)
        return false;
    m_field = field;
    m_data = std::monostate{};
    if (const MetadataLookupItem* item = field->FindLookupItemByKey(text)) {
        m_data = LookupItemList{*item};
        m_set = true;
    }
    // The answer says only that a field was given. A key the field does not know leaves the value
    // without data.
    return true;
}

bool MetadataValue::GetStringList(LookupItemList& list) const
{
    const auto* items = std::get_if<LookupItemList>(&m_data);
    // On failure the caller's list is emptied, so old items cannot be taken for this value's.
    if (!Usable({kFieldTypeSingleLookupList, kFieldTypeMultiLookupList, kFieldTypeMultiStringList}) || !items) {
        list.clear();
        return false;
    }
    list = *items;
    return true;
}

bool MetadataValue::SetStringList(const MetadataField* field, const LookupItemList& list)
{
    if (!field || !MetadataField::IsListType(field->GetType()))
        return false;
    Bind(field, list);
    return true;
}

bool MetadataValue::SetLookupItemByID(const MetadataField* field, std::int64_t itemId)
{
    if (!field)
        return false;
    const MetadataLookupItem* item = field->FindLookupItemByID(itemId);
    // An ID the field does not know is kept as a one-item list whose other members are zero or
    // empty, so the ID itself is not lost.
    Bind(field, LookupItemList{item ? *item : MetadataLookupItem{itemId, 0, {}, {}}});
    return true;
}

bool MetadataValue::GetRational(Rational& value) const
{
    // Must come first: std::get throws when the variant holds something else.
    if (!HasRational())
        return false;
    value = std::get<Rational>(m_data);
    return true;
}

bool MetadataValue::HasRational() const
{
    return Usable({kFieldTypeRational}) && std::holds_alternative<Rational>(m_data);
}

bool MetadataValue::SetRational(const MetadataField* field, const Rational& value)
{
    if (!field || field->GetType() != kFieldTypeRational)
        return false;
    Bind(field, value);
    return true;
}

bool MetadataValue::GetBlob(const std::uint8_t*& bytes, std::int32_t& length) const
{
    const auto* blob = std::get_if<Blob>(&m_data);
    if (!Usable({kFieldTypeBinaryMemo}) || !blob) {
        bytes = nullptr;
        length = 0;
        return false;
    }
    // Points into this value's own storage, so the bytes are valid only until the value is
    // changed, reassigned or destroyed.
    bytes = blob->data();
    length = static_cast<std::int32_t>(blob->size());
    return true;
}

bool MetadataValue::SetBlob(const MetadataField* field, Blob bytes)
{
    if (!field || field->GetType() != kFieldTypeBinaryMemo)
        return false;
    Bind(field, std::move(bytes));
    return true;
}

bool MetadataValue::SetIDList(const MetadataField* field, int tag, std::vector<MetadataIDEntry> entries,
                              IMetadataCatalog* catalog)
{
    // The tag must match exactly, so a category list cannot be bound to the keyword field or the
    // other way round.
    if (!field || field->GetTag() != tag)
        return false;
    auto list = std::make_shared<IDList>();
    list->catalog = catalog;
    list->entries = std::move(entries);
    Bind(field, std::move(list));
    return true;
}

bool MetadataValue::SetKeywords(const MetadataField* field, std::vector<MetadataIDEntry> entries,
                                IMetadataCatalog* catalog)
{
    return SetIDList(field, 22, std::move(entries), catalog);
}

bool MetadataValue::SetCategories(const MetadataField* field, std::vector<MetadataIDEntry> entries,
                                  IMetadataCatalog* catalog)
{
    return SetIDList(field, 23, std::move(entries), catalog);
}

bool MetadataValue::GetKeywordIDs(const MetadataIDEntry*& entries, std::int64_t& count) const
{
    entries = nullptr;
    count = 0;
    // Either tag will do, which is why GetCategoryIDs can simply forward here. The entries stay
    // owned by the list, and IsEqual may reorder them in place.
    const IDList* list = HasTag(22) || HasTag(23) ? GetIDList() : nullptr;
    if (!list)
        return false;
    entries = list->entries.data();
    count = static_cast<std::int64_t>(list->entries.size());
    return true;
}

bool MetadataValue::GetCategoryIDs(const MetadataIDEntry*& entries, std::int64_t& count) const
{
    return GetKeywordIDs(entries, count);
}

// Makes the text builder at the first request and keeps it with the list, so later requests reuse
// it. It answers null for another tag or a missing list, which the callers pass on as false with
// empty output.
IMetadataIDTextBuilder* MetadataValue::Builder(int tag)
{
    IDList* list = HasTag(tag) ? GetIDList() : nullptr;
    if (!list)
        return nullptr;
    if (!list->builder) {
        list->builder = MakeMetadataIDTextBuilder(tag, list->catalog);
        if (!list->builder)
            return nullptr;
        if (!list->builder->AddEntries(list->entries))
            return nullptr;
    }
    return list->builder.get();
}

bool MetadataValue::GetKeywordPathList(std::vector<std::u16string>& paths)
{
    paths.clear();
    IMetadataIDTextBuilder* builder = Builder(22);
    return builder && builder->GetPathList(paths);
}

bool MetadataValue::GetCategoriesXml(std::u16string& text)
{
    text.clear();
    IMetadataIDTextBuilder* builder = Builder(23);
    return builder && builder->WriteXml(text);
}

bool MetadataValue::GetCategoryPathList(std::u16string& text)
{
    text.clear();
    IMetadataIDTextBuilder* builder = Builder(23);
    return builder && builder->GetPathText(text);
}

bool MetadataValue::KeywordCategoryText(std::u16string& text)
{
    IDList* list = GetIDList();
    // No list counts as an empty text, not as a failure.
    if (!list)
        return true;
    // The joined names are looked up once and then reused. An empty cache is not told apart from
    // an unfilled one, so a list whose IDs are all unknown is looked up again on the next call.
    if (list->cachedText.empty() && !list->entries.empty() && list->catalog) {
        const bool keywords = m_field->GetTag() == 22;
        std::vector<std::u16string> names;
        for (const auto& entry : list->entries) {
            std::u16string name;
            std::int64_t parent = 0;
            const bool found = keywords ? list->catalog->GetKeywordInfo(entry.id, name, parent)
                                        : list->catalog->GetCategoryInfo(entry.id, name, parent);
            // IDs the catalog does not know are left out of the text.
            if (found)
                names.push_back(std::move(name));
        }
        list->cachedText = JoinSorted(std::move(names));
    }
    text = list->cachedText;
    return true;
}

bool MetadataValue::FormatInteger(std::u16string& text) const
{
    const auto* word = std::get_if<std::int64_t>(&m_data);
    const std::int32_t value = word ? static_cast<std::int32_t>(*word) : 0;
    // Picks one of four words by value, so every list passed in must have exactly four IDs; values
    // outside 0 to 3 give no text.
    auto enumerated = [&](std::initializer_list<UINT> ids) {
        if (value < 0 || value > 3)
            return false;
        text = Word(*(ids.begin() + value));
        return true;
    };
    switch (m_field->GetTag()) {
    case 21:
    case 105:
    case 106:
    case 108:
        if (value <= 0)
            return false;
        text = Printf("%d", value);
        return true;
    case 74:
        if (value <= 0)
            return false;
        text = Printf("ISO %d", value);
        return true;
    case 125:
        if (value <= 0)
            return false;
        text = Printf("%d mm", value);
        return true;
    case 85: {
        static constexpr const char16_t* kComponents[] = {u"Y", u"Cb", u"Cr", u"R", u"G", u"B"};
        // Up to four component codes are packed one per byte, lowest byte first, and a zero byte
        // ends them. 0x00030201 gives 1, 2, 3 and so "YCbCr"; codes above 6 are skipped. The
        // unsigned copy keeps the shifts free of sign bits.
        const auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t component = (bits >> (8 * i)) & 0xFF;
            if (component == 0)
                break;
            if (component <= 6)
                text += kComponents[component - 1];
        }
        return true;
    }
    case 186:
        // Splits into whole sixties and a two-digit rest: 125 gives "2:05".
        text = Printf("%d:%2.2d", value / 60, value % 60);
        return true;
    case 187:
        return enumerated({35292, 35293, 35294, 35295});
    case 192:
        return enumerated({35291, 35296, 35297, 35298});
    case 193:
        return enumerated({35299, 35300, 35301, 35302});
    default:
        text = Printf("%d", value);
        return true;
    }
}

bool MetadataValue::FormatRational(std::u16string& text) const
{
    const auto* rational = std::get_if<Rational>(&m_data);
    if (!rational)
        return false;
    // 64-bit arithmetic: -2^31 / -1 overflows 32 bits and traps.
    const std::int64_t n = rational->GetNumerator();
    const std::int64_t d = rational->GetDenominator();
    // 0/0 carries no value and gives no text. Other zero denominators go on with v as 0, which
    // avoids dividing by zero.
    if (n == 0 && d == 0)
        return false;
    const double v = d == 0 ? 0.0 : static_cast<double>(n) / static_cast<double>(d);
    // The common form: a zero denominator gives a word, a numerator of 1 stays a fraction, and the
    // rest become a short decimal. 1/250 stays "1/250", while 28/10 becomes "2.8".
    auto general = [&](std::u16string_view prefix, std::u16string_view suffix) {
        text = prefix;
        if (d == 0)
            text += Word(35407);
        else if (n == 1 && d != 1)
            text += Printf("1/%lld", static_cast<long long>(d));
        else
            text += Printf("%g", v);
        text += suffix;
        return true;
    };
    switch (m_field->GetTag()) {
    case 58:
    case 59:
    case 111:
    case 112:
        // Keeps the fraction form and reduces it only when it divides evenly: 144/2 gives "72/1",
        // but 5/2 stays "5/2".
        if (d == 0)
            text = Word(35407);
        else if (n % d == 0)
            text = Printf("%lld/%d", static_cast<long long>(n / d), 1);
        else
            text = Printf("%lld/%lld", static_cast<long long>(n), static_cast<long long>(d));
        return true;
    case 70:
        // Reduces to a unit fraction where possible: 10/1250 gives "1/125 s", 5/5 gives "1 s" and
        // 3/10 gives "0.3 s". The test for a zero numerator must precede d % n.
        if (d == 0)
            text = Word(35407);
        else if (n == d)
            text = Printf("%d s", 1);
        else if (n != 0 && d % n == 0)
            text = Printf("%d/%lld s", 1, static_cast<long long>(d / n));
        else
            general(u"", u" s");
        return true;
    case 71:
        return general(u"f/", u"");
    case 87: {
        // v is a power-of-two exponent: 7 gives "1/128 s" and -1 gives "2.000000 s". Exponents
        // whose power or reciprocal is not finite are shown as the plain number instead.
        const double seconds = std::pow(2.0, -v);
        if (!std::isfinite(seconds) || !std::isfinite(1.0 / seconds))
            return general(u"", u"");
        text = v < 0 ? Printf("%f s", seconds) : Printf("1/%.0f s", std::pow(2.0, v));
        return true;
    }
    case 88:
    case 91: {
        // v counts powers of the square root of two: 4 gives 4.0 and 5 gives about 5.7.
        const double fNumber = std::pow(std::sqrt(2.0), v);
        if (!std::isfinite(fNumber))
            return general(u"", u"");
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "f/%.1f", fNumber);
        std::string form(buffer);
        // Drops a trailing ".0", so "f/4.0" is shown as "f/4" while "f/5.7" stays.
        if (form.size() >= 2 && form.back() == '0')
            form.resize(form.size() - 2);
        text = orquil::text::Utf8ToUtf16(form);
        return true;
    }
    case 89:
        if (n == -1)
            text = Word(35174);
        else
            general(u"", u"");
        return true;
    case 90:
        text = Printf("%0.2f eV", v);
        return true;
    case 92:
        // The numerator alone selects the two special words, whatever the denominator is, so both
        // tests come before the general form. 5/2 gives "2.5 m".
        if (n == -1)
            text = Word(35407);
        else if (n == 0)
            text = Word(35174);
        else
            general(u"", u" m");
        return true;
    case 96:
        return general(u"", u" mm");
    case 146:
        return general(u"", u" m");
    default:
        return general(u"", u"");
    }
}

// Answers false when there is nothing to format. True may still come with an empty text, as for a
// zero date, so callers that need visible text must test both. It is not const because ID lists
// fill their cached text here.
bool MetadataValue::GetDisplayText(std::u16string& text)
{
    text.clear();
    if (!m_set || !m_field)
        return false;
    // Must precede the switch, since the type of an ID list field does not describe its data.
    if (IsIDListValue())
        return KeywordCategoryText(text);

    switch (m_field->GetType()) {
    case kFieldTypeInteger:
        return FormatInteger(text);
    case kFieldTypeDouble: {
        const auto* value = std::get_if<double>(&m_data);
        if (!value)
            return false;
        // This tag is shown as a whole number with digit grouping, rounded to nearest; other
        // doubles print with six decimals.
        if (m_field->GetTag() == 8)
            text = ::FormatNumberGrouped(static_cast<std::int64_t>(std::llround(*value)));
        else
            text = Printf("%f", *value);
        return true;
    }
    case kFieldTypeBoolean: {
        const auto* word = std::get_if<std::int64_t>(&m_data);
        const std::int32_t value = word ? static_cast<std::int32_t>(*word) : 0;
        const int tag = m_field->GetTag();
        // Three tags use their own pair of words for 1 and 0. A number other than 0 or 1 gives an
        // empty text and still answers true.
        const bool tagStyle = tag == 24 || tag == 26 || tag == 32;
        if (value == 1)
            text = Word(tagStyle ? 17230 : 17162);
        else if (value == 0)
            text = Word(tagStyle ? 17231 : 17163);
        return true;
    }
    case kFieldTypeDateTime: {
        const auto* value = std::get_if<std::int64_t>(&m_data);
        if (!value)
            return false;
        // Zero stands for no date: the text stays empty, but the call succeeds.
        if (*value == 0)
            return true;
        FILETIME time;
        // The 64-bit value is a FILETIME; it is split into its low and high halves through an
        // unsigned type, so the shift brings in no sign bits.
        time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(*value) & 0xFFFFFFFFu);
        time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(*value) >> 32);
        SYSTEMTIME system{};
        if (!FileTimeToSystemTime(&time, &system))
            return true;
        text = ::FormatDateTimeLocal(system, true, true);
        return true;
    }
    case kFieldTypeString:
    case kFieldTypeMemo: {
        const auto* value = std::get_if<std::u16string>(&m_data);
        if (!value)
            return false;
        text = *value;
        return true;
    }
    case kFieldTypeSingleLookupList:
    case kFieldTypeMultiLookupList:
    case kFieldTypeMultiStringList: {
        const auto* items = std::get_if<LookupItemList>(&m_data);
        if (!items || items->empty())
            return false;
        std::vector<std::u16string> texts;
        // An item that belongs to no lookup list shows its key; the others show their value.
        for (const auto& item : *items)
            texts.push_back(item.lookupListId < 1 ? orquil::text::Utf8ToUtf16(item.key) : item.value);
        text = JoinSorted(std::move(texts));
        return true;
    }
    case kFieldTypeRational:
        return FormatRational(text);
    default:
        return false;
    }
}

// Compares by content and needs both values set with fields of the same type, so two unset values
// are not equal. It takes a non-const argument because ID lists on both sides are sorted in place.
bool MetadataValue::IsEqual(MetadataValue& other)
{
    if (!m_field || !other.m_field || m_field->GetType() != other.m_field->GetType() || !m_set || !other.m_set)
        return false;
    if (IsIDListValue()) {
        IDList* mine = GetIDList();
        IDList* theirs = other.GetIDList();
        if (!mine || !theirs)
            return !mine && !theirs;
        if (mine->entries.size() != theirs->entries.size())
            return false;
        // Sorting by ID makes the order of entries irrelevant: 7, 3 equals 3, 7. It changes the
        // order seen through pointers that GetKeywordIDs gave out earlier.
        auto byId = [](const MetadataIDEntry& a, const MetadataIDEntry& b) { return a.id < b.id; };
        std::sort(mine->entries.begin(), mine->entries.end(), byId);
        std::sort(theirs->entries.begin(), theirs->entries.end(), byId);
        return std::equal(mine->entries.begin(), mine->entries.end(), theirs->entries.begin(),
                          [](const MetadataIDEntry& a, const MetadataIDEntry& b) { return a.id == b.id; });
    }
    const std::int32_t type = m_field->GetType();
    // A missing number counts as 0, so a reset integer equals one set to 0. Values of types
    // without storage hold no number and therefore compare equal.
    if (type == kFieldTypeInteger || type == kFieldTypeBoolean || StorageOf(m_field) == Storage::None) {
        std::int32_t a = 0, b = 0;
        if (const auto* w = std::get_if<std::int64_t>(&m_data))
            a = static_cast<std::int32_t>(*w);
        if (const auto* w = std::get_if<std::int64_t>(&other.m_data))
            b = static_cast<std::int32_t>(*w);
        return a == b;
    }
    // Two values without data are equal, and one with data never equals one without. This also has
    // to come before the std::get calls below, which throw when the alternative is absent.
    if (!HasData() || !other.HasData())
        return !HasData() && !other.HasData();
    switch (type) {
    case kFieldTypeID:
    case kFieldTypeDateTime:
        return std::get<std::int64_t>(m_data) == std::get<std::int64_t>(other.m_data);
    case kFieldTypeDouble:
        return std::get<double>(m_data) == std::get<double>(other.m_data);
    case kFieldTypeString:
    case kFieldTypeMemo:
        return std::get<std::u16string>(m_data) == std::get<std::u16string>(other.m_data);
    case kFieldTypeBinaryMemo:
        return std::get<Blob>(m_data) == std::get<Blob>(other.m_data);
    case kFieldTypeRational: {
        double a = 0, b = 0;
        // Compares quotients, so 1/2 equals 2/4. A zero denominator makes GetDouble fail, and such
        // a value is not equal even to itself.
        return GetDouble(a) && other.GetDouble(b) && a == b;
    }
    case kFieldTypeSingleLookupList: {
        const auto& a = std::get<LookupItemList>(m_data);
        const auto& b = std::get<LookupItemList>(other.m_data);
        // Both values must hold exactly one item from the same lookup list; the items' text is not
        // compared.
        return m_field->GetLookupListID() == other.m_field->GetLookupListID() && a.size() == 1 && b.size() == 1 &&
               a[0].itemId == b[0].itemId;
    }
    case kFieldTypeMultiLookupList:
    case kFieldTypeMultiStringList: {
        const auto& a = std::get<LookupItemList>(m_data);
        const auto& b = std::get<LookupItemList>(other.m_data);
        if (m_field->GetLookupListID() != other.m_field->GetLookupListID() || a.size() != b.size())
            return false;
        // Items are matched by ID without regard to order, so 3, 7 equals 7, 3.
        return std::all_of(a.begin(), a.end(), [&](const MetadataLookupItem& item) {
            return std::any_of(b.begin(), b.end(),
                               [&](const MetadataLookupItem& o) { return o.itemId == item.itemId; });
        });
    }
    default:
        return false;
    }
}
