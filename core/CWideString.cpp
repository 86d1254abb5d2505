#include "core/CWideString.h"

#include "platform/base/Text.h"

#include <cstring>

void CWideString::Assign(const char16_t* text)
{
    if (text)
        m_text = text;
    else
        m_text.clear();
}

void CWideString::Assign(const CWideString& other)
{
    if (this != &other)
        m_text = other.m_text;
}

void CWideString::Assign(char16_t ch)
{
    m_text.clear();
    if (ch != 0)
        m_text.push_back(ch);
}

void CWideString::Assign(const char* narrow)
{
    m_text = narrow ? orquil::text::Utf8ToUtf16(narrow) : u"";
}

void CWideString::Assign(std::span<const std::byte> bytes)
{
    m_text.resize(bytes.size() / 2);
    if (!m_text.empty())
        std::memcpy(m_text.data(), bytes.data(), m_text.size() * 2);
}

void CWideString::AssignN(const char16_t* text, std::size_t n)
{
    if (text)
        m_text.assign(text, n);
    else
        m_text.clear();
}

CWideString CWideString::Concat(const CWideString& other) const
{
    CWideString result(*this);
    result.Append(other);
    return result;
}

void CWideString::Append(const CWideString& other)
{
    m_text += other.m_text;
}

CWideString CWideString::ToLower() const
{
    CWideString result(*this);
    for (char16_t& ch : result.m_text) {
        if (ch >= u'A' && ch <= u'Z')
            ch = static_cast<char16_t>(ch - u'A' + u'a');
    }
    return result;
}

CWideString CWideString::TrimChar(char16_t ch) const
{
    return TrimChars(CWideString(std::u16string_view(&ch, 1)));
}

CWideString CWideString::TrimChars(const CWideString& set) const
{
    const std::size_t first = m_text.find_first_not_of(set.m_text);
    if (first == std::u16string::npos)
        return CWideString();
    const std::size_t last = m_text.find_last_not_of(set.m_text);
    return CWideString(std::u16string_view(m_text).substr(first, last - first + 1));
}

CWideString CWideString::CollapseSeparators(char16_t ch) const
{
    std::u16string result;
    std::size_t start = 0;
    while (start <= m_text.size()) {
        std::size_t end = m_text.find(ch, start);
        if (end == std::u16string::npos)
            end = m_text.size();
        if (end > start) {
            if (!result.empty())
                result += ch;
            result.append(m_text, start, end - start);
        }
        start = end + 1;
    }
    return CWideString(result);
}

int CWideString::Replace(const CWideString& find, const CWideString& replacement)
{
    if (find.m_text.empty())
        return 0;
    std::u16string result;
    int count = 0;
    std::size_t start = 0;
    for (std::size_t at; (at = m_text.find(find.m_text, start)) != std::u16string::npos;
         start = at + find.m_text.size()) {
        result.append(m_text, start, at - start);
        result += replacement.m_text;
        ++count;
    }
    if (count > 0) {
        result.append(m_text, start);
        m_text = std::move(result);
    }
    return count;
}

bool CWideString::ToNarrow(char* buffer, std::size_t size) const
{
    if (!buffer || size == 0 || size < m_text.size() + 1)
        return false;
    const std::string narrow = orquil::text::Utf16ToUtf8(m_text);
    std::memset(buffer, 0, size);
    if (narrow.size() + 1 > size)
        return false;
    std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
    return true;
}

bool CWideString::EqualsNoCase(const CWideString& other) const
{
    return orquil::text::EqualsNoCase(m_text, other.m_text);
}

int CWideString::Find(const CWideString& other) const
{
    const std::size_t at = m_text.find(other.m_text);
    if (at == std::u16string::npos)
        return 0;
    return at == 0 ? -1 : static_cast<int>(at);
}

CWideString ConcatToString(const char16_t* text, const CWideString& string)
{
    return CWideString(text).Concat(string);
}

CWideString ConcatToString(char16_t ch, const CWideString& string)
{
    return CWideString(ch).Concat(string);
}

bool ContainsNoCase(const CWideString& string, const CWideString& part)
{
    return string.ToLower().Contains(part.ToLower());
}
