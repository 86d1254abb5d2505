/*
 * Implements the conversions of the typed values and the way they refuse a request. The base
 * getters throw through Refuse and a subclass overrides those it can answer, so an integer value
 * asked for a real throws instead of converting. Refusals end in Fail, which stores the text in
 * the object and throws CXTException. Parsing sits in CXTStr, which reduces its text to ASCII,
 * checks the characters and then leaves the range check to std::from_chars.
 */
#include "batch/settings/CXTData.h"

#include <charconv>
#include <cstdio>
#include <string>

// The text is stored before the throw, so GetErrorText still gives it once the exception has been
// handled; m_errorText is mutable because this method is const. A later successful read does not
// clear it.
void CXTData::Fail(const CString& text) const
{
    m_errorText = text;
    throw CXTException(text);
}

void CXTData::Refuse(const char16_t* type)
{
    Fail(CString(u"CXTData (abstract) cannot deliver ") + type);
}

int32_t CXTData::GetInt()
{
    Refuse(u"an integer");
}
int32_t CXTData::GetLong()
{
    Refuse(u"a long");
}
int32_t CXTData::GetBool()
{
    Refuse(u"a boolean");
}
double CXTData::GetDouble()
{
    Refuse(u"a real");
}

CString CXTData::GetKindName(int32_t kind)
{
    switch (kind) {
    case KIND_INT: return CString(u"INT");
    case KIND_NULL: return CString(u"NULL");
    case KIND_LONG: return CString(u"LONG");
    case KIND_DOUBLE: return CString(u"DOUBLE");
    case KIND_STRING: return CString(u"STRING");
    case KIND_POINTER: return CString(u"POINTER");
    default: return CString();
    }
}

CXTData* CXTInt::Clone() const
{
    return CloneOf(*this);
}
CString CXTInt::GetText() const
{
    return CString(std::to_string(m_value).c_str());
}

CXTData* CXTLong::Clone() const
{
    return CloneOf(*this);
}
CString CXTLong::GetText() const
{
    return CString(std::to_string(m_value).c_str());
}

CXTData* CXTDouble::Clone() const
{
    return CloneOf(*this);
}
CString CXTDouble::GetText() const
{
    // Room for every digit of the largest real, as "%f" writes it.
    char buffer[400];
    // to_chars writes no terminating zero, so the length is taken from result.ptr. The largest
    // double has 309 digits before the point; with a sign, the point and six decimals that makes
    // 317 characters.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, m_value, std::chars_format::fixed, 6);
    return CString::FromUtf8(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

CXTData* CXTNull::Clone() const
{
    return CloneOf(*this);
}

// Copies the address only: the value and its clone point to the same object.
CXTData* CXTPointer::Clone() const
{
    return CloneOf(*this);
}
CString CXTPointer::GetText() const
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "<p>%p", m_value);
    return CString(buffer);
}

CXTData* CXTStr::Clone() const
{
    return CloneOf(*this);
}

namespace {

/// The text as ASCII, or empty when a unit lies above 0x7F (no number holds one).
std::string AsciiOf(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t ch : text) {
        // The lone 0x01 is neither a digit nor a dot, so the character loops of GetInt and
        // GetDouble refuse the text. An empty result would pass those loops and read as 0.
        if (ch > 0x7F)
            return std::string(1, '\x01');
        out.push_back(static_cast<char>(ch));
    }
    return out;
}

/// Where the number proper begins: past one leading sign.
size_t SignLength(const std::string& text)
{
    return !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
}

} // namespace

int32_t CXTStr::GetInt()
{
    if (m_text.IsEmpty())
        Fail(CString(u"empty string"));
    const std::string text = AsciiOf(m_text.View());
    const size_t start = SignLength(text);
    for (size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            Fail(CString(u"invalid string = ") + m_text);
    if (start == text.size())
        return 0; // a sign alone
    int32_t value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // from_chars takes no "+", and its range check refuses what does not fit in 32 bits.
    std::string digits = (text[0] == '-' ? std::string("-") : std::string()) + std::string(first, last);
    // The minus stays in front of the digits so that "-2147483648" converts, while "2147483648" is
    // out of range and refused.
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        Fail(CString(u"invalid string = ") + m_text);
    return value;
}

int32_t CXTStr::GetBool()
{
    if (m_text.CompareNoCase(u"TRUE") == 0)
        return 1;
    if (m_text.CompareNoCase(u"FALSE") == 0)
        return 0;
    Fail(CString(u"invalid boolean string"));
}

double CXTStr::GetDouble()
{
    if (m_text.IsEmpty())
        Fail(CString(u"empty string"));
    const std::string text = AsciiOf(m_text.View());
    const size_t start = SignLength(text);
    for (size_t i = start; i < text.size(); ++i)
        if ((text[i] < '0' || text[i] > '9') && text[i] != '.')
            Fail(CString(u"invalid string = ") + m_text);
    // The number is the longest leading part that converts: "1.2.3" gives 1.2, "-.5" gives -0.5.
    std::string body = text.substr(start);
    double value = 0.0;
    auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::invalid_argument)
        value = 0.0; // "", "." or "-": nothing converts, as the standard conversion gives 0
    else if (result.ec != std::errc())
        Fail(CString(u"invalid string = ") + m_text);
    return text[0] == '-' ? -value : value;
}
