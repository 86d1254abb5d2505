/*
 * Reads and writes field values in the table's record buffer, converting between the stored bytes
 * and text, numbers, dates and UTF-16. A Field4 holds a table pointer and a field index and looks
 * up the definition at each call; on a closed table its readers give empty or zero values and its
 * writers e4fieldName. Writers convert first, then store, then clear the field's null bit and set
 * m_changed; memo text waits in m_pendingMemos, which is consulted before the memo file. For
 * copying many records, PrepareStoredColumns checks the column pairs once and AssignStoredColumns
 * then moves bytes for as long as both layouts still match. The Tag4 members at the end give read
 * access to an index tag's definition and key.
 */
#include "platform/xbase/Data4.h"

#include "platform/base/Text.h"
#include "platform/xbase/Data4Impl.h"
#include "platform/xbase/Date4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orquil::xbase {

using namespace format;

namespace {

// The day number goes into bytes 0 to 3 and the milliseconds of the day into bytes 4 to 7. Ranges
// are not checked here, so callers refuse a negative day beforehand.
void PutDateTime(char* p, std::int32_t julian, std::int32_t ms)
{
    PutLE32(reinterpret_cast<std::uint8_t*>(p), std::uint32_t(julian));
    PutLE32(reinterpret_cast<std::uint8_t*>(p + 4), std::uint32_t(ms));
}

std::string_view CutUtf8(std::string_view s, std::size_t width)
{
    if (s.size() <= width)
        return s;
    std::size_t cut = width;
    // s[cut] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back to that character's first byte. With width 4,
    // "abcé" has five bytes, the cut moves from 4 to 3 and "abc" remains.
    while (cut > 0 && (std::uint8_t(s[cut]) & 0xC0) == 0x80)
        --cut;
    return s.substr(0, cut);
}

// A varying-length field ('V', 'Q') holds its value's length in its last byte while the value is
// shorter than the width (its bit in _NullFlags set).
std::string_view VarValue(const Data4::Impl& im, const FieldDef& f)
{
    std::string_view raw(im.record.data() + f.offset, std::size_t(f.length));
    if (!im.FlagBit(f.varBit))
        return raw;
    // The limit of width minus one keeps the length byte itself out of the value: in a column of
    // 10, a last byte of 3 gives three bytes and a last byte of 200 gives nine.
    std::size_t used = std::uint8_t(raw.back());
    return raw.substr(0, std::min(used, raw.size() - 1));
}

// Currency text with exactly four decimals, from the stored count of ten-thousandths.
std::string CurrencyText(std::int64_t v)
{
    bool negative = v < 0;
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart in the
    // signed type. The sign is printed apart so that it survives a whole part of zero: -5 becomes
    // "-0.0005".
    std::uint64_t magnitude = negative ? 0 - std::uint64_t(v) : std::uint64_t(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "", (unsigned long long)(magnitude / 10000),
                  (unsigned long long)(magnitude % 10000));
    return buf;
}

// Decimal text into ten-thousandths without passing through a double (which cannot hold every
// currency value); rounds half away from zero past the fourth decimal. False when it is no number
// or does not fit.
bool ParseCurrency(std::string_view text, std::int64_t& out)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    // 128 bits leave room for the scaling below: value is held to 2^64 while digits are read, and
    // a factor of at most 10000 cannot overflow it after that.
    unsigned __int128 value = 0;
    // Stays -1 until the point is seen, then counts the digits after it. A second point therefore
    // reaches the digit test and is refused.
    int decimals = -1;
    bool digits = false, roundUp = false;
    for (char c : text) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        digits = true;
        // The fifth decimal alone decides the rounding; later ones must be digits but are
        // otherwise dropped. "1.23456" leaves 12345 with roundUp set and ends as 12346.
        if (decimals >= 4) {
            if (decimals == 4)
                roundUp = c >= '5';
            ++decimals;
            continue;
        }
        value = value * 10 + unsigned(c - '0');
        if (value > (unsigned __int128)(1) << 64)
            return false;
        if (decimals >= 0)
            ++decimals;
    }
    if (!digits)
        return false;
    // Brings text with fewer than four decimals up to ten-thousandths: "2.5" has value 25 and one
    // decimal, so three multiplications give 25000.
    for (int d = std::max(decimals, 0); d < 4; ++d)
        value *= 10;
    if (roundUp)
        ++value;
    // The negative side reaches one further than the positive one. The test comes after the
    // rounding, which may itself push a value over the limit.
    unsigned __int128 limit = negative ? (unsigned __int128)(1) << 63 : ((unsigned __int128)(1) << 63) - 1;
    if (value > limit)
        return false;
    out = negative ? std::int64_t(0 - std::uint64_t(value)) : std::int64_t(value);
    return true;
}

} // namespace

// ---------------------------------------------------------------- Impl helpers

bool Data4::Impl::FlagBit(int bit) const
{
    // A field without a bit (-1) and a table without flag bytes both read as not set, so callers
    // need no test of their own. Bit 10 is bit 2 of the second flag byte.
    if (bit < 0 || nullFlags.length * 8 <= bit)
        return false;
    return std::uint8_t(record[std::size_t(nullFlags.offset + bit / 8)]) >> (bit % 8) & 1;
}

void Data4::Impl::SetFlagBit(int bit, bool on)
{
    // A missing bit is ignored without an error; Field4::Assign relies on this for a 'V' or 'Q'
    // column that has no length flag.
    if (bit < 0 || nullFlags.length * 8 <= bit)
        return;
    auto& byte = reinterpret_cast<std::uint8_t&>(record[std::size_t(nullFlags.offset + bit / 8)]);
    byte = std::uint8_t(on ? byte | (1u << (bit % 8)) : byte & ~(1u << (bit % 8)));
}

// Gives a field of the record buffer as an expression value. On e4fieldName out keeps its old
// content, since it is reset only after the index check. 'C' columns keep their padding here,
// unlike in Field4::Text, while 'W' loses trailing blanks and zeros.
int Data4::Impl::FieldValue(int index, Value& out, const Data4& data) const
{
    if (index < 0 || std::size_t(index) >= fields.size())
        return e4fieldName;
    const FieldDef& f = fields[std::size_t(index)];
    const char* p = record.data() + f.offset;
    out.Reset();
    switch (f.type) {
    case 'C':
        out.type = ExprType::Character;
        out.text.assign(p, std::size_t(f.length));
        return 0;
    case 'V':
    case 'Q':
        out.type = ExprType::Character;
        out.text.assign(VarValue(*this, f));
        return 0;
    case 'W': {
        std::u16string wide;
        // Two bytes make one unit, low byte first; an odd last byte is left out.
        for (int i = 0; i + 1 < f.length; i += 2) {
            char16_t ch = char16_t(std::uint8_t(p[i]) | (std::uint8_t(p[i + 1]) << 8));
            wide.push_back(ch);
        }
        while (!wide.empty() && (wide.back() == u' ' || wide.back() == 0))
            wide.pop_back();
        out.type = ExprType::Character;
        out.text = text::Utf16ToUtf8(wide);
        return 0;
    }
    case 'D':
        out.type = ExprType::Date;
        out.julian = DtosToJulian(std::string_view(p, 8));
        return 0;
    case 'T':
    case '7': {
        out.type = ExprType::DateTime;
        StoredDateTime(p, out.julian, out.ms);
        return 0;
    }
    case 'L':
        out.type = ExprType::Logical;
        out.logical = *p == 'T' || *p == 't' || *p == 'Y' || *p == 'y';
        return 0;
    case 'M':
    case 'X':
    case 'G': {
        out.type = ExprType::Character;
        // Memos go through Field4 so that text assigned but still pending is seen. Field4 takes a
        // non-const table, hence the cast, though only a reading member is called.
        Field4 field(const_cast<Data4&>(data), index);
        out.text = field.Str();
        return 0;
    }
    default:
        out.type = ExprType::Numeric;
        out.number = Field4(const_cast<Data4&>(data), index).Double();
        return 0;
    }
}

// ---------------------------------------------------------------- Field4

namespace {

// IsValid for the field's own members, where it is made inline: they ask it on every call.
inline bool ValidField(const Data4* data, int index)
{
    // A negative fd means the table is not open. The index is compared with the present fields
    // each time, but the pointer is a plain one, so the table object must outlive the field.
    if (!data || index < 0)
        return false;
    const auto& im = data->impl();
    return im.fd >= 0 && std::size_t(index) < im.fields.size();
}

} // namespace

Field4::Field4(Data4& data, std::string_view name) : m_data(&data), m_index(data.FieldNumber(name)) {}

bool Field4::IsValid() const
{
    return ValidField(m_data, m_index);
}

std::string Field4::Name() const
{
    return ValidField(m_data, m_index) ? m_data->impl().fields[std::size_t(m_index)].name : "";
}
char Field4::Type() const
{
    return ValidField(m_data, m_index) ? m_data->impl().fields[std::size_t(m_index)].type : 0;
}
int Field4::Len() const
{
    return ValidField(m_data, m_index) ? m_data->impl().fields[std::size_t(m_index)].length : 0;
}
int Field4::Decimals() const
{
    return ValidField(m_data, m_index) ? m_data->impl().fields[std::size_t(m_index)].decimals : 0;
}
bool Field4::IsMemo() const
{
    return ValidField(m_data, m_index) && m_data->impl().fields[std::size_t(m_index)].IsMemo();
}
bool Field4::IsNull() const
{
    return ValidField(m_data, m_index) && m_data->impl().IsNull(m_data->impl().fields[std::size_t(m_index)]);
}

// Only the field's own members here call it: inline, with the null flag's bit only where it has one.
inline void Field4::Changed()
{
    // Storing a value ends the null state; without this IsNull would still answer true after the
    // new bytes were written. The caller must have checked the field already.
    auto& im = m_data->impl();
    if (const int bit = im.fields[std::size_t(m_index)].nullBit; bit >= 0)
        im.SetFlagBit(bit, false);
    m_data->m_changed = true;
}

// Gives the raw content: fixed columns at full width with their padding, binary types as their
// bytes, 'V' and 'Q' cut to the used length, and memos as their whole text.
std::string Field4::Str() const
{
    if (!ValidField(m_data, m_index))
        return {};
    auto& im = m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    if (f.type == 'V' || f.type == 'Q')
        return std::string(VarValue(im, f));
    if (!f.IsMemo())
        return im.record.substr(std::size_t(f.offset), std::size_t(f.length));
    std::string out;
    ReadMemo(out);
    return out;
}

void Field4::ReadMemo(std::string& out) const
{
    out.clear();
    auto& im = m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    // Assigning a memo leaves the block number in the record as it was, so a pending text has to
    // win over it.
    auto pending = m_data->m_pendingMemos.find(m_index);
    if (pending != m_data->m_pendingMemos.end()) {
        out = pending->second;
        return;
    }
    const std::uint32_t block = MemoBlockOf(f, im.record);
    // Block 0 means that the record has no memo, which reads as empty without an error.
    if (!im.memo || block == 0)
        return;
    int rc = im.memo->Read(block, out);
    if (rc < 0) {
        out.clear();
        // General (OLE) fields of other programs may point into the memo header: they read as
        // empty and are reported once per field, not at every read.
        const bool generalInHeader = f.type == 'G' && im.memo->InHeader(block);
        // insert(...).second is true only when the index is new to the set, which gives the single
        // report per general field; other failures are reported at each read. The caller sees just
        // an empty text, and the code goes to the context.
        if (!generalInHeader || im.reportedMemoFields.insert(m_index).second)
            m_data->CodeBase().Error(rc, int(block), im.fptPath.string(),
                                     generalInHeader ? "general field points into the memo header"
                                                     : "memo entry out of range");
    }
}

// Reads the source text straight into this field's pending entry, without the temporary string
// that Assign(from.Str()) would need.
int Field4::AssignMemo(const Field4& from)
{
    if (!ValidField(m_data, m_index) || !ValidField(from.m_data, from.m_index))
        return e4fieldName;
    auto& im = m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    if (!f.IsMemo() || !from.m_data->impl().fields[std::size_t(from.m_index)].IsMemo())
        return e4fieldType;
    // Without this branch ReadMemo would clear the very entry it is about to read from, and a
    // pending text would be lost.
    if (from.m_data == m_data && from.m_index == m_index)
        return Assign(from.Str()); // itself: nothing to read into
    const auto& source = from.m_data->impl();
    const FieldDef& g = source.fields[std::size_t(from.m_index)];
    // True when the source has neither a block nor a pending text, so no read is needed. A memo
    // field of another width is left to ReadMemo.
    const bool none = g.length == 4 &&
                      GetLE32(reinterpret_cast<const std::uint8_t*>(source.record.data() + g.offset)) == 0 &&
                      from.m_data->m_pendingMemos.find(from.m_index) == from.m_data->m_pendingMemos.end();
    // As Assign: nothing is written for an empty value where the record holds no entry.
    const bool noEntry = f.length == 4 && GetLE32(reinterpret_cast<const std::uint8_t*>(im.record.data() + f.offset)) == 0;
    if (none) {
        // Dropping the pending text is enough when the record has no block. Where it has one, an
        // empty text must be queued, or the old memo would show through.
        if (noEntry)
            m_data->m_pendingMemos.erase(m_index);
        else
            m_data->m_pendingMemos[m_index].clear();
    } else {
        std::string& text = m_data->m_pendingMemos[m_index];
        from.ReadMemo(text);
        if (text.empty() && noEntry)
            m_data->m_pendingMemos.erase(m_index);
    }
    Changed();
    return 0;
}

std::string Field4::Text() const
{
    if (!ValidField(m_data, m_index))
        return {};
    char t = Type();
    if (t == 'W')
        return text::Utf16ToUtf8(Utf16());
    // Printed from the stored integer, so all four decimals are exact; Str would give the eight
    // raw bytes.
    if (t == 'Y') {
        std::int64_t v;
        std::memcpy(&v, m_data->impl().record.data() + m_data->impl().fields[std::size_t(m_index)].offset, 8);
        return CurrencyText(v);
    }
    // Padding is removed for 'C' alone. A 'V' or 'Q' value with its length flag set carries its
    // own length, so blanks at its end are content.
    std::string s = Str();
    if (t == 'C')
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
            s.pop_back();
    return s;
}

std::u16string Field4::Utf16() const
{
    if (!ValidField(m_data, m_index))
        return {};
    if (Type() != 'W')
        return text::Utf8ToUtf16(Text());
    std::string raw = Str();
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
        wide.push_back(char16_t(std::uint8_t(raw[i]) | (std::uint8_t(raw[i + 1]) << 8)));
    // Blank fills the column with zeros and AssignUtf16 pads with spaces, so both count as
    // padding.
    while (!wide.empty() && (wide.back() == u' ' || wide.back() == 0))
        wide.pop_back();
    return wide;
}

// A date gives its day number, a logical 1 or 0, and types without a case of their own the number
// at the start of their text. An invalid field and text without a number give 0, so the result
// cannot tell a blank from a stored zero.
double Field4::Double() const
{
    if (!ValidField(m_data, m_index))
        return 0;
    auto& im = m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    const auto* p = reinterpret_cast<const std::uint8_t*>(im.record.data() + f.offset);
    switch (f.type) {
    case 'B': {
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    case 'I': return double(std::int32_t(GetLE32(p)));
    case 'Y': {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return double(v) / 10000.0;
    }
    case 'N':
    case 'F': {
        // Copied first because the column has no closing zero byte, and strtod would read on into
        // the next field.
        std::string s(reinterpret_cast<const char*>(p), std::size_t(f.length));
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        return end == s.c_str() ? 0 : d;
    }
    case 'D': return DtosToJulian(std::string_view(reinterpret_cast<const char*>(p), 8));
    case 'L': return True() ? 1 : 0;
    default: {
        std::string s = Text();
        return std::strtod(s.c_str(), nullptr);
    }
    }
}

long Field4::Long() const
{
    double d = Double();
    // The bounds lie one outside the 32-bit range because the conversion drops the fraction:
    // -2147483648.5 still gives -2147483648, and 2.9 gives 2 where Int64 gives 3. The negated form
    // also turns NaN into 0.
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return 0;
    return long(d);
}

std::int64_t Field4::Int64() const
{
    // Type() is 0 for an invalid field, so the record is touched here only for a valid one.
    if (Type() == 'Y') { // whole units, rounded half away from zero, without a double
        std::int64_t v;
        std::memcpy(&v, m_data->impl().record.data() + m_data->impl().fields[std::size_t(m_index)].offset, 8);
        // The quotient is cut toward zero and rest keeps the sign of v. A stored 25000 (2.5) gives
        // 2 and 5000, hence 3; -25000 gives -2 and -5000, hence -3.
        std::int64_t units = v / 10000, rest = v % 10000;
        return units + (rest >= 5000 ? 1 : rest <= -5000 ? -1 : 0);
    }
    double d = Double();
    // The limits lie a little inside the 64-bit range, so the half added below cannot take the
    // conversion out of it. NaN fails the test as well.
    if (!(d > -9.2e18 && d < 9.2e18))
        return 0;
    return std::int64_t(d < 0 ? d - 0.5 : d + 0.5);
}

bool Field4::True() const
{
    if (!ValidField(m_data, m_index))
        return false;
    std::string s = Str();
    return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

void Field4::DateTime(std::int32_t& julian, std::int32_t& ms) const
{
    julian = ms = 0;
    if (!ValidField(m_data, m_index))
        return;
    const auto& im = m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    if (f.type == 'T' || f.type == '7') { // the stored value itself, without making a Value
        StoredDateTime(im.record.data() + f.offset, julian, ms);
        return;
    }
    Value v;
    if (m_data->impl().FieldValue(m_index, v, *m_data) == 0) {
        julian = v.julian;
        ms = v.ms;
    }
}

long Field4::MemoLen() const
{
    // Loads the whole memo to count its bytes. For a fixed column the result is its width, padding
    // included.
    return long(Str().size());
}

// Stores the empty content of the type: zeros for the binary types and 'W', blanks for the textual
// ones. It ends in Changed, so a blanked field is not null.
int Field4::Blank()
{
    if (!ValidField(m_data, m_index))
        return e4fieldName;
    auto& im = m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    char* p = im.record.data() + f.offset;
    switch (f.type) {
    case 'B':
    case 'I':
    case 'Y':
    case 'T':
    case '7':
    case 'W': std::memset(p, 0, std::size_t(f.length)); break;
    case 'V':
    case 'Q':
        if (f.varBit >= 0 && im.nullFlags.length) { // empty: no bytes used
            // With the flag set and a last byte of zero, VarValue returns no bytes. A column
            // without the flag has no place for a length and is filled with its padding instead.
            std::memset(p, 0, std::size_t(f.length));
            im.SetFlagBit(f.varBit, true);
        } else {
            std::memset(p, f.type == 'V' ? ' ' : 0, std::size_t(f.length));
        }
        break;
    case 'M':
    case 'X':
    case 'G':
        // A four-byte memo field holds a binary block number, zero for none; a wider one is filled
        // with blanks. The pending text must go too, or ReadMemo would still return it.
        if (f.length == 4)
            std::memset(p, 0, 4);
        else
            std::memset(p, ' ', std::size_t(f.length));
        m_data->m_pendingMemos.erase(m_index);
        break;
    default: std::memset(p, ' ', std::size_t(f.length)); break;
    }
    Changed();
    return 0;
}

// Converts text to the column's type and stores it. Each case converts before it writes, so after
// e4fieldType the record still has its former bytes. Cases that return another assign's result
// leave the call of Changed to that member.
int Field4::Assign(std::string_view value)
{
    if (!ValidField(m_data, m_index))
        return e4fieldName;
    auto& im = m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    char* p = im.record.data() + f.offset;
    switch (f.type) {
    case 'C': {
        // The value may be bytes of this very record: moved first, then padded.
        const std::string_view v = CutUtf8(value, std::size_t(f.length));
        std::memmove(p, v.data(), v.size());
        std::memset(p + v.size(), ' ', std::size_t(f.length) - v.size());
        break;
    }
    case 'W': return AssignUtf16(text::Utf8ToUtf16(value));
    case 'V':
    case 'Q': {
        // The copy is needed because the column is cleared before the text goes in, and value may
        // point into it. 'V' is cut between characters, 'Q' at any byte.
        std::string v =
            std::string(f.type == 'V' ? CutUtf8(value, std::size_t(f.length)) : value.substr(0, std::size_t(f.length)));
        // With a width of 10, "abc" is stored as three letters, six zeros and a last byte of 3,
        // with the flag set. Ten bytes fill the column and clear the flag, which tells VarValue
        // that the last byte is data.
        bool shorter = v.size() < std::size_t(f.length) && f.varBit >= 0 && im.nullFlags.length;
        std::memset(p, shorter || f.type == 'Q' ? 0 : ' ', std::size_t(f.length));
        std::memcpy(p, v.data(), v.size());
        if (shorter)
            p[f.length - 1] = char(v.size());
        im.SetFlagBit(f.varBit, shorter);
        break;
    }
    case 'Y': {
        std::int64_t v = 0;
        if (!ParseCurrency(value, v)) {
            // Empty or blank text counts as zero; other text that ParseCurrency rejects is
            // refused.
            if (value.find_first_not_of(' ') != std::string_view::npos)
                return e4fieldType;
            v = 0;
        }
        std::memcpy(p, &v, 8);
        break;
    }
    case 'M':
    case 'X':
    case 'G':
        // Nothing is written for an empty value where the record holds no entry.
        if (value.empty() && f.length == 4 && GetLE32(reinterpret_cast<const std::uint8_t*>(p)) == 0)
            m_data->m_pendingMemos.erase(m_index);
        else
            m_data->m_pendingMemos[m_index] = std::string(value);
        break;
    case 'D': {
        std::string v(value);
        // Longer text is cut to eight characters and shorter text padded, so an empty value
        // becomes the blank date. For the rest, day 0 from DtosToJulian is taken as no date.
        v.resize(8, ' ');
        if (v != "        " && DtosToJulian(v) == 0)
            return e4fieldType;
        std::memcpy(p, v.data(), 8);
        break;
    }
    case 'T':
    case '7': {
        std::string_view v = value;
        while (!v.empty() && v.back() == ' ')
            v.remove_suffix(1);
        if (v.empty()) {
            std::memset(p, 0, 8);
            break;
        }
        std::int32_t julian = 0, ms = 0;
        if (!ParseDateTimeText(v, julian, ms))
            return e4fieldType;
        return AssignDateTime(julian, ms);
    }
    case 'L': {
        char c = value.empty() ? ' ' : value[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == '1')
            *p = 'T';
        else if (c == 'F' || c == 'f' || c == 'N' || c == 'n' || c == '0')
            *p = 'F';
        else if (c == ' ' || c == '?')
            *p = ' ';
        else
            return e4fieldType;
        break;
    }
    default: {
        std::string s(value);
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        // strtod did not move, so there is no number at the start. Blank text is then stored as 0
        // and anything else refused.
        if (end == s.c_str()) {
            bool blank = s.find_first_not_of(' ') == std::string::npos;
            if (!blank)
                return e4fieldType;
            d = 0;
        }
        return AssignDouble(d);
    }
    }
    Changed();
    return 0;
}

int Field4::AssignDouble(double value)
{
    if (!ValidField(m_data, m_index))
        return e4fieldName;
    auto& im = m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    auto* p = reinterpret_cast<std::uint8_t*>(im.record.data() + f.offset);
    switch (f.type) {
    case 'B': std::memcpy(p, &value, 8); break;
    case 'I': {
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
        // 4. The range is tested after rounding, so 2147483647.4 still fits, and NaN is refused.
        double r = std::nearbyint(value);
        if (!(r >= -2147483648.0 && r <= 2147483647.0))
            return e4overflow;
        PutLE32(p, std::uint32_t(std::int32_t(r)));
        break;
    }
    case 'Y': {
        // Scaled to ten-thousandths before rounding. The limit lies inside the 64-bit range, so
        // the conversion that follows is defined.
        double r = std::nearbyint(value * 10000.0);
        if (!(std::fabs(r) < 9.2e18))
            return e4overflow;
        std::int64_t v = std::int64_t(r);
        std::memcpy(p, &v, 8);
        break;
    }
    case 'N':
    case 'F': {
        char buf[64];
        double scale = std::pow(10.0, f.decimals);
        // With length 6 and 2 decimals, 123.456 prints as "123.46" and fits; 1234.5 needs the
        // seven characters of "1234.50" and is refused. Printing goes to buf because snprintf adds
        // a closing zero, which in the record would overwrite the byte after the column.
        double rounded = std::round(value * scale) / scale;
        int n = std::snprintf(buf, sizeof buf, "%*.*f", f.length, f.decimals, rounded);
        if (n < 0 || n > f.length)
            return e4overflow;
        std::memcpy(p, buf, std::size_t(f.length));
        break;
    }
    case 'D': {
        std::string s = JulianToDtos(std::int32_t(value));
        std::memcpy(p, s.data(), 8);
        break;
    }
    case 'L': *p = value != 0 ? 'T' : 'F'; break;
    case 'C':
    case 'M':
    case 'X': {
        char buf[64];
        // Text and memo columns get the number with the column's own decimals and no padding;
        // Assign then pads or queues it.
        std::snprintf(buf, sizeof buf, "%.*f", f.decimals, value);
        return Assign(buf);
    }
    default: return e4fieldType;
    }
    Changed();
    return 0;
}

int Field4::AssignLong(long value)
{
    return AssignInt64(value);
}

int Field4::AssignInt64(std::int64_t value)
{
    // Decimal text keeps every digit of a 64-bit integer, while a double is exact only up to 2^53.
    // For 'Y' the text "123" is parsed into the count 1230000.
    if (const char type = Type(); type == 'C' || type == 'Y') {
        std::string s = std::to_string(value);
        return Assign(s);
    }
    return AssignDouble(double(value));
}

namespace {

// Fields whose stored bytes are what assigning the other's value would store (times once checked).
bool StoredAlike(const FieldDef& to, const FieldDef& from)
{
    // Equal type and width would not be enough for every type: 'N' columns may differ in decimals,
    // and the length flag of 'V' lies outside the field's own bytes.
    return (to.type == 'B' || to.type == 'I' || to.type == 'C' || to.type == 'T' || to.type == '7') &&
           to.type == from.type && to.length == from.length;
}

// Stores the value of a field that StoredAlike pairs with to: its bytes, or for a time what
// Field4::AssignDateTime makes of the value read (blanks and a time past the day as zero, a
// whole-second column cut to the second); false, with nothing changed, for a day it refuses.
bool CopyStored(const FieldDef& to, char* into, const char* bytes)
{
    if (to.type == 'T' || to.type == '7') {
        std::int32_t julian = 0, ms = 0;
        StoredDateTime(bytes, julian, ms);
        if (julian < 0)
            return false;
        PutDateTime(into, julian, to.type == 'T' ? ms / 1000 * 1000 : ms);
    } else if (to.length == 8 && into != bytes) { // numbers: copied without a call
        std::memcpy(into, bytes, 8);
    } else if (to.length == 4 && into != bytes) {
        std::memcpy(into, bytes, 4);
    } else {
        // Also reached when source and target are the same bytes, since memcpy does not allow
        // overlap.
        std::memmove(into, bytes, std::size_t(to.length));
    }
    return true;
}

} // namespace

// Moves the stored bytes without converting to text or double. The source's null bit is not looked
// at and the target ends up non-null, so a caller to whom that matters asks from.IsNull() first.
int Field4::AssignStored(const Field4& from)
{
    if (!ValidField(m_data, m_index) || !ValidField(from.m_data, from.m_index))
        return e4fieldName;
    auto& im = m_data->impl();
    const auto& source = from.m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    const FieldDef& g = source.fields[std::size_t(from.m_index)];
    if (!StoredAlike(f, g))
        return e4fieldType;
    if (!CopyStored(f, im.record.data() + f.offset, source.record.data() + g.offset))
        return e4fieldType;
    Changed();
    return 0;
}

// Works out offsets and null bits once, so that copying the same columns for many records needs no
// field lookup. Each pair is a source index followed by a target index.
int Data4::PrepareStoredColumns(const Data4& from, const std::vector<std::pair<int, int>>& columns,
                                StoredColumnPairs& pairs) const
{
    pairs = StoredColumnPairs{};
    if (!IsOpen() || !from.IsOpen())
        return e4fieldName;
    const Impl& im = *m_impl;
    const Impl& source = *from.m_impl;
    // All pairs are checked before the first one is recorded, so a bad column gives an error and
    // an empty result instead of a partial list.
    for (const auto& [fromIndex, toIndex] : columns) {
        if (fromIndex < 0 || toIndex < 0 || std::size_t(fromIndex) >= source.fields.size() ||
            std::size_t(toIndex) >= im.fields.size())
            return e4fieldName;
        if (!StoredAlike(im.fields[std::size_t(toIndex)], source.fields[std::size_t(fromIndex)]))
            return e4fieldType;
    }
    // A field without a usable null bit leaves byte and mask at their initial values. Null bit 10
    // with the flags at offset 100 gives byte 101 and mask 4.
    auto nullBit = [](const Impl& table, const FieldDef& f, int& byte, std::uint8_t& mask) {
        if (f.nullBit < 0 || table.nullFlags.length * 8 <= f.nullBit)
            return;
        byte = table.nullFlags.offset + f.nullBit / 8;
        mask = std::uint8_t(1u << (f.nullBit % 8));
    };
    for (const auto& [fromIndex, toIndex] : columns) {
        const FieldDef& g = source.fields[std::size_t(fromIndex)];
        const FieldDef& f = im.fields[std::size_t(toIndex)];
        StoredColumnPairs::Copy copy;
        copy.from = g.offset;
        copy.to = f.offset;
        copy.length = f.length;
        // Times keep their letter because their value is checked and perhaps cut. For the rest the
        // width picks the copy, so an eight-byte 'C' column takes '8' just as a 'B' does, and 0
        // leads to memmove.
        copy.kind = f.type == 'T' || f.type == '7' ? f.type : f.length == 8 ? '8' : f.length == 4 ? '4' : 0;
        nullBit(source, g, copy.fromNullByte, copy.fromNullMask);
        nullBit(im, f, copy.toNullByte, copy.toNullMask);
        pairs.m_copies.push_back(copy);
    }
    // Offsets are only good for the layouts they were taken from. AssignStoredColumns compares
    // both and refuses the pairs on a difference, before any byte is written.
    pairs.m_fromLayout = source.layout;
    pairs.m_toLayout = im.layout;
    return 0;
}

// Prepares and copies in one call. For many records, preparing once and passing the pairs avoids
// repeating the checks.
int Data4::AssignStoredColumns(const Data4& from, const std::vector<std::pair<int, int>>& columns)
{
    StoredColumnPairs pairs;
    const int rc = PrepareStoredColumns(from, columns, pairs);
    return rc != 0 ? rc : AssignStoredColumns(from, pairs);
}

int Data4::AssignStoredColumns(const Data4& from, const StoredColumnPairs& pairs)
{
    if (!IsOpen() || !from.IsOpen() || pairs.m_fromLayout != from.m_impl->layout || pairs.m_toLayout != m_impl->layout)
        return e4fieldName;
    char* into = m_impl->record.data();
    const char* bytes = from.m_impl->record.data();
    // Stays false when every column is skipped, so a source row of nulls does not mark the target
    // record as changed.
    bool changed = false;
    for (const StoredColumnPairs::Copy& c : pairs.m_copies) {
        // The target of a null source keeps both its value and its null bit; the null itself is
        // not copied.
        if (c.fromNullByte >= 0 && (std::uint8_t(bytes[c.fromNullByte]) & c.fromNullMask) != 0)
            continue;
        // Pairs run in list order. If both sides are one record, a later pair reads what an
        // earlier one wrote: (0, 1) followed by (1, 0) leaves both fields with the value of field
        // 0.
        char* to = into + c.to;
        const char* p = bytes + c.from;
        switch (c.kind) {
        case '8': { // through a value: the two may be one record
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            std::memcpy(to, &v, 8);
            break;
        }
        case '4': {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            std::memcpy(to, &v, 4);
            break;
        }
        case 'T':
        case '7': {
            std::int32_t julian = 0, ms = 0;
            StoredDateTime(p, julian, ms);
            if (julian < 0)
                continue; // a day AssignDateTime refuses: left as it is
            PutDateTime(to, julian, c.kind == 'T' ? ms / 1000 * 1000 : ms);
            break;
        }
        default: std::memmove(to, p, std::size_t(c.length)); break;
        }
        // Does the null part of Field4::Changed with the prepared mask; the other bits of the byte
        // belong to other fields and are kept.
        if (c.toNullByte >= 0)
            into[c.toNullByte] = char(std::uint8_t(into[c.toNullByte]) & ~c.toNullMask);
        changed = true;
    }
    if (changed)
        m_changed = true;
    return 0;
}

int Field4::AssignLogical(bool value)
{
    return Assign(value ? "T" : "F");
}

int Field4::AssignDateTime(std::int32_t julian, std::int32_t ms)
{
    if (!ValidField(m_data, m_index))
        return e4fieldName;
    auto& im = m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    char* p = im.record.data() + f.offset;
    // Milliseconds run from 0 to 86399999. Day 0 passes, as it stands for an empty date.
    if (ms < 0 || ms >= 86400000 || julian < 0)
        return e4fieldType;
    switch (f.type) {
    // The integer division drops the fraction of a second: 12345 ms become 12000 here, while '7'
    // keeps them.
    case 'T': PutDateTime(p, julian, ms / 1000 * 1000); break;
    case '7': PutDateTime(p, julian, ms); break;
    case 'D': {
        // Day 0 becomes eight blanks, the same content that Blank stores. A date column drops the
        // time of day.
        std::string s = julian == 0 ? std::string(8, ' ') : JulianToDtos(julian);
        std::memcpy(p, s.data(), 8);
        break;
    }
    default: return e4fieldType;
    }
    Changed();
    return 0;
}

int Field4::AssignUtf16(std::u16string_view value)
{
    if (!ValidField(m_data, m_index))
        return e4fieldName;
    // Assign comes back here only for a 'W' field, so the two cannot call each other without end.
    if (Type() != 'W')
        return Assign(text::Utf16ToUtf8(value));
    auto& im = m_data->impl();
    const FieldDef& f = im.fields[std::size_t(m_index)];
    char* p = im.record.data() + f.offset;
    // The length counts bytes, so a column of 20 holds ten units. Longer text is cut there and
    // shorter text filled with spaces; U+00E9 is stored as the bytes E9 00.
    std::size_t chars = std::size_t(f.length) / 2;
    for (std::size_t i = 0; i < chars; ++i) {
        char16_t c = i < value.size() ? value[i] : u' ';
        p[2 * i] = char(c & 0xFF);
        p[2 * i + 1] = char(c >> 8);
    }
    Changed();
    return 0;
}

// ---------------------------------------------------------------- Tag4

const std::string& Tag4::Name() const
{
    return m_name;
}
// Refers to the string inside m_tag, so the reference is good only while that lives. Info makes
// copies that can be kept.
const std::string& Tag4::Expression() const
{
    return m_tag->expression;
}
const std::string& Tag4::Filter() const
{
    return m_tag->filter;
}
bool Tag4::Unique() const
{
    return m_tag->options & kCdxOptUnique;
}
bool Tag4::Candidate() const
{
    return m_tag->options & kCdxOptCandidate;
}
bool Tag4::Descending() const
{
    return m_tag->descending;
}
int Tag4::KeyLength() const
{
    return m_tag->keyLength;
}
ExprType Tag4::KeyType() const
{
    // The type is taken from m_expr, while KeyLength reads m_tag, so the two must describe the
    // same expression.
    return m_expr.Type();
}
int Tag4::Key(std::string& out) const
{
    return m_expr.Key(out);
}

Tag4Info Tag4::Info() const
{
    Tag4Info info;
    info.name = Name();
    info.expression = Expression();
    info.filter = Filter();
    info.unique = Unique();
    info.candidate = Candidate();
    info.descending = Descending();
    return info;
}

} // namespace orquil::xbase
