/*
 * Implements what the batch operations' settings share: two name tables, the collected debug
 * lines, and the text helpers used to write XML. A table turns a code into a name for writing and
 * a name into a code for reading, both by a linear search in the order of adding. The helpers
 * return new strings and keep no state.
 */
#include "batch/settings/CBatchProOperation.h"

#include "core/QuotedUtf8.h"

#include <charconv>
#include <string>

CString CBatchProOperation::ToXml(int) const
{
    return CString();
}

void CBatchProOperation::AppendDebugInfo(const CString& line)
{
    m_debugInfo += line;
    m_debugInfo += u'\n';
}

void CBatchProOperation::Reset()
{
    // PreviewWarning is left alone. The name tables go too, so lookups find nothing until names
    // are added or copied again.
    Activated = 0;
    m_debugInfo.Empty();
    m_names.clear();
    m_formatNames.clear();
}

void CBatchProOperation::CopyFrom(const CBatchProOperation& other)
{
    // Without this check, Reset would empty the tables before they were copied onto themselves.
    if (&other == this)
        return;
    // The warning belongs to this object and is not taken from the other one.
    const int32_t warning = PreviewWarning;
    Reset();
    Activated = other.Activated;
    m_debugInfo = other.m_debugInfo;
    m_names = other.m_names;
    m_formatNames = other.m_formatNames;
    PreviewWarning = warning;
}

int32_t CBatchProOperation::FindIn(const NameTable& table, const CString& name)
{
    // The first match wins, so adding a name again with another code has no effect on this search.
    for (const auto& [text, code] : table)
        if (text.CompareNoCase(name) == 0)
            return code;
    return -1;
}

CString CBatchProOperation::NameIn(const NameTable& table, int32_t code)
{
    for (const auto& [text, value] : table)
        if (value == code)
            return text;
    return CString();
}

CString MakeIndent(int count)
{
    return count > 0 ? CString(u' ', count) : CString();
}

CString BoolToText(int32_t value)
{
    return CString(value == 1 ? u"true" : u"false");
}

CString IntToText(int32_t value)
{
    return CString(std::to_string(value).c_str());
}

CString DoubleToText(double value)
{
    // The longest double needs 317 characters here: a sign, 309 digits, the point and six
    // decimals.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return CString(u"0.000000");
    return CString::FromUtf8(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

CString BytesToHex(const uint8_t* bytes, size_t count)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string out;
    out.reserve(count * 2);
    // A null pointer gives an empty text whatever the count.
    for (size_t i = 0; bytes && i < count; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xF]);
    }
    return CString(std::move(out));
}

CString XmlEscape(const CString& text)
{
    std::u16string out;
    out.reserve(text.View().size());
    // One pass over the input, so the ampersands of entities already written are not escaped
    // again.
    for (char16_t ch : text.View()) {
        switch (ch) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        // A parser turns literal line breaks and tabs in an attribute into blanks.
        case u'\r': out += u"&#13;"; break;
        case u'\n': out += u"&#10;"; break;
        case u'\t': out += u"&#9;"; break;
        default: out.push_back(ch);
        }
    }
    return CString(std::move(out));
}

namespace {

int LastOf(const CString& text, const char16_t* characters)
{
    const std::u16string_view set(characters);
    const auto pos = text.View().find_last_of(set);
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

} // namespace

CString TextAfterLast(const CString& text, const char16_t* characters)
{
    const int pos = LastOf(text, characters);
    // When the text ends in one of the characters, the result is empty, not the whole text.
    return pos < 0 ? text : text.Mid(pos + 1);
}

CString TextFromFirst(const CString& text, const char16_t* characters)
{
    const int pos = text.FindOneOf(characters);
    return pos < 0 ? text : text.Mid(pos);
}

CString TextUpToLast(const CString& text, const char16_t* characters)
{
    const int pos = LastOf(text, characters);
    return pos < 0 ? text : text.Left(pos + 1);
}

CString Attribute(const char16_t* name, const CString& value)
{
    // Nothing is escaped here; a value that may hold quotes or markup must go through
    // EncodeProfileText or XmlEscape first.
    return CString(name) + u"=\"" + value + u"\"";
}

CString EncodeProfileText(const CString& text)
{
    return EncodeQuotedUtf8(XmlEscape(text));
}
