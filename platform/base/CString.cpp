/*
 * Implements the string's members on a std::u16string, with ints for positions and counts. Three
 * helpers carry the edge cases: ViewOf turns a null text into an empty one, Clamp brings an int
 * into the valid range, and ToInt turns "not found" into -1. Lengths and positions count UTF-16
 * code units, so a character outside the basic plane takes two. UTF-8 conversion, case mapping and
 * formatting are passed on to orquil::text. Writing through GetBuffer must be followed by a
 * ReleaseBuffer call, which settles the length again.
 */
#include "platform/base/CString.h"

#include "platform/base/Text.h"
#include "platform/base/TextFormat.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace {

// A string_view must not be built from a null pointer. The view owns nothing, so it is good only
// while text lives unchanged.
std::u16string_view ViewOf(const char16_t* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

size_t Clamp(int value, size_t high)
{
    // Negative values go first, because the cast would turn -1 into a huge size. With high 5, -3
    // gives 0 and 9 gives 5.
    if (value <= 0)
        return 0;
    return std::min(static_cast<size_t>(value), high);
}

bool IsWhiteSpace(char16_t ch)
{
    return u_isUWhiteSpace(ch);
}

bool IsLeadSurrogate(char16_t ch)
{
    return ch >= 0xD800 && ch <= 0xDBFF;
}

bool IsTrailSurrogate(char16_t ch)
{
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

int ToInt(size_t position)
{
    return position == std::u16string::npos ? -1 : static_cast<int>(position);
}

} // namespace

CString::CString(const char16_t* text) : m_text(ViewOf(text)) {}

// Copies exactly length units, embedded zeros included, so text must really hold that many.
CString::CString(const char16_t* text, int length)
{
    if (text && length > 0)
        m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(char16_t ch, int repeat)
{
    if (repeat > 0)
        m_text.assign(static_cast<size_t>(repeat), ch);
}

CString::CString(const char* utf8)
{
    if (utf8)
        m_text = orquil::text::Utf8ToUtf16(utf8);
}

CString CString::FromUtf8(std::string_view utf8)
{
    return CString(orquil::text::Utf8ToUtf16(utf8));
}

std::string CString::ToUtf8() const
{
    return orquil::text::Utf16ToUtf8(m_text);
}

CString& CString::operator=(char16_t ch)
{
    m_text.assign(1, ch);
    return *this;
}

// The 0 for a bad index looks the same as a zero character stored in the string.
char16_t CString::GetAt(int index) const noexcept
{
    if (index < 0 || static_cast<size_t>(index) >= m_text.size())
        return 0;
    return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char16_t ch) noexcept
{
    if (index >= 0 && static_cast<size_t>(index) < m_text.size())
        m_text[static_cast<size_t>(index)] = ch;
}

// Gives room for the present length only. The pointer is lost once a later change reallocates the
// text.
char16_t* CString::GetBuffer()
{
    return m_text.data();
}

char16_t* CString::GetBuffer(int minLength)
{
    // The string really grows, padded with zeros: "abc" after GetBuffer(10) has length 10 until
    // ReleaseBuffer finds the zero at 3 and cuts it back.
    if (minLength > 0 && static_cast<size_t>(minLength) > m_text.size())
        m_text.resize(static_cast<size_t>(minLength), u'\0');
    return m_text.data();
}

// Unlike GetBuffer(int), this also shortens: text beyond length is cut off.
char16_t* CString::GetBufferSetLength(int length)
{
    m_text.resize(length > 0 ? static_cast<size_t>(length) : 0, u'\0');
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        // Without a zero in the text the whole length stands.
        const size_t end = m_text.find(u'\0');
        if (end != std::u16string::npos)
            m_text.resize(end);
        return;
    }
    // Never lengthens: a count above the present size leaves the text as it is.
    m_text.resize(std::min(static_cast<size_t>(newLength), m_text.size()));
}

void CString::ReleaseBufferSetLength(int newLength)
{
    // A negative length empties the string here instead of starting the search for a zero.
    ReleaseBuffer(std::max(newLength, 0));
}

void CString::Truncate(int newLength)
{
    m_text.resize(Clamp(newLength, m_text.size()));
}

CString& CString::operator+=(const CString& other)
{
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(const char16_t* text)
{
    m_text += ViewOf(text);
    return *this;
}

CString& CString::operator+=(char16_t ch)
{
    m_text.push_back(ch);
    return *this;
}

void CString::Append(const char16_t* text)
{
    m_text += ViewOf(text);
}

void CString::Append(const char16_t* text, int length)
{
    if (text && length > 0)
        m_text.append(text, static_cast<size_t>(length));
}

int CString::Insert(int index, char16_t ch)
{
    // An index past the end appends: Insert(9, u'x') on "abc" gives "abcx" and returns 4.
    m_text.insert(Clamp(index, m_text.size()), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char16_t* text)
{
    m_text.insert(Clamp(index, m_text.size()), ViewOf(text));
    return GetLength();
}

int CString::Delete(int index, int count)
{
    const size_t first = Clamp(index, m_text.size());
    // first is at most the size, so the subtraction cannot wrap. Delete(4, 10) on "abcdef" takes
    // the 2 characters left and returns 4.
    m_text.erase(first, Clamp(count, m_text.size() - first));
    return GetLength();
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.m_text + b.m_text);
}

CString operator+(const CString& a, const char16_t* b)
{
    // Copied and then extended through ViewOf, so that a null operand adds nothing.
    std::u16string out = a.m_text;
    out += ViewOf(b);
    return CString(std::move(out));
}

CString operator+(const char16_t* a, const CString& b)
{
    std::u16string out(ViewOf(a));
    out += b.m_text;
    return CString(std::move(out));
}

CString operator+(const CString& a, char16_t b)
{
    return CString(a.m_text + b);
}

CString operator+(char16_t a, const CString& b)
{
    return CString(a + b.m_text);
}

int CString::Compare(const char16_t* text) const noexcept
{
    const int result = View().compare(ViewOf(text));
    // Only the sign of compare is defined, so it is reduced to -1, 0 or 1. As text ends at its
    // first zero, a string with an embedded zero never equals it.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char16_t* text) const
{
    return orquil::text::CompareNoCase(m_text, ViewOf(text));
}

int CString::Find(char16_t ch, int start) const noexcept
{
    // No character can stand at the end position, so a start equal to the length already fails.
    if (start < 0 || static_cast<size_t>(start) >= m_text.size())
        return -1;
    return ToInt(m_text.find(ch, static_cast<size_t>(start)));
}

int CString::Find(const char16_t* text, int start) const noexcept
{
    // A start equal to the length is allowed here, since an empty text is found there: 3 for
    // "abc".
    if (!text || start < 0 || static_cast<size_t>(start) > m_text.size())
        return -1;
    return ToInt(m_text.find(text, static_cast<size_t>(start)));
}

int CString::ReverseFind(char16_t ch) const noexcept
{
    return ToInt(m_text.rfind(ch));
}

int CString::FindOneOf(const char16_t* set) const noexcept
{
    const std::u16string_view chars = ViewOf(set);
    if (chars.empty())
        return -1;
    return ToInt(m_text.find_first_of(chars));
}

CString CString::Left(int count) const
{
    return CString(m_text.substr(0, Clamp(count, m_text.size())));
}

CString CString::Right(int count) const
{
    // A count above the length gives the whole string, a negative one an empty string.
    const size_t n = Clamp(count, m_text.size());
    return CString(m_text.substr(m_text.size() - n));
}

CString CString::Mid(int first) const
{
    // substr throws for a start beyond the end; clamped to the length it gives an empty string.
    return CString(m_text.substr(Clamp(first, m_text.size())));
}

CString CString::Mid(int first, int count) const
{
    const size_t start = Clamp(first, m_text.size());
    // The count is limited to what follows start, so a large count simply means "to the end".
    return CString(m_text.substr(start, Clamp(count, m_text.size() - start)));
}

CString CString::SpanIncluding(const char16_t* set) const
{
    // Nothing found means that every character is in the set. A null or empty set matches none, so
    // the result is empty.
    const size_t end = m_text.find_first_not_of(ViewOf(set));
    return end == std::u16string::npos ? *this : Left(static_cast<int>(end));
}

CString CString::SpanExcluding(const char16_t* set) const
{
    const std::u16string_view chars = ViewOf(set);
    // An empty set excludes nothing, the opposite of SpanIncluding: the whole string comes back.
    if (chars.empty())
        return *this;
    const size_t end = m_text.find_first_of(chars);
    return end == std::u16string::npos ? *this : Left(static_cast<int>(end));
}

// Empty tokens are skipped. On "a,,b" with "," from 0 the calls give "a" (start 2), then "b"
// (start 5), then an empty string with start -1. Loops should test start, not the text.
CString CString::Tokenize(const char16_t* delimiters, int& start) const
{
    const std::u16string_view set = ViewOf(delimiters);
    if (start < 0 || static_cast<size_t>(start) >= m_text.size()) {
        start = -1;
        return CString();
    }
    if (set.empty()) {
        // Without delimiters the rest is one token; the next call ends the loop.
        CString rest = Mid(start);
        start = GetLength();
        return rest;
    }
    const size_t from = m_text.find_first_not_of(set, static_cast<size_t>(start));
    // Only delimiters are left, as in "a,," from 2, so this call already ends the loop.
    if (from == std::u16string::npos) {
        start = -1;
        return CString();
    }
    size_t until = m_text.find_first_of(set, from);
    if (until == std::u16string::npos)
        until = m_text.size();
    // After a last token without a delimiter start is one past the length; the check at the top of
    // the next call turns that into -1.
    start = static_cast<int>(until) + 1;
    return CString(m_text.substr(from, until - from));
}

CString& CString::MakeUpper()
{
    m_text = orquil::text::ToUpper(m_text);
    return *this;
}

CString& CString::MakeLower()
{
    m_text = orquil::text::ToLower(m_text);
    return *this;
}

CString& CString::MakeReverse()
{
    std::u16string out;
    out.reserve(m_text.size());
    for (size_t i = m_text.size(); i > 0;) {
        --i;
        // Going backwards, a trail unit is met before its lead. Both are written in their old
        // order and i steps over the lead too; a surrogate without its partner is copied alone.
        if (i > 0 && IsTrailSurrogate(m_text[i]) && IsLeadSurrogate(m_text[i - 1])) {
            out.push_back(m_text[i - 1]);
            out.push_back(m_text[i]);
            --i;
        } else {
            out.push_back(m_text[i]);
        }
    }
    m_text = std::move(out);
    return *this;
}

namespace {

template <typename Predicate> void TrimLeftWhere(std::u16string& text, Predicate trim)
{
    size_t first = 0;
    while (first < text.size() && trim(text[first]))
        ++first;
    // One erase after the scan moves the remaining text once, not once per character.
    text.erase(0, first);
}

template <typename Predicate> void TrimRightWhere(std::u16string& text, Predicate trim)
{
    size_t end = text.size();
    // Testing end first lets a string made up only of trimmed characters end as empty.
    while (end > 0 && trim(text[end - 1]))
        --end;
    text.resize(end);
}

auto InSet(const char16_t* set)
{
    // The lambda holds a view, so set must outlive it. A null set contains nothing and trims
    // nothing.
    return [chars = ViewOf(set)](char16_t ch) { return chars.find(ch) != std::u16string_view::npos; };
}

auto Is(char16_t wanted)
{
    return [wanted](char16_t ch) { return ch == wanted; };
}

} // namespace

CString& CString::Trim()
{
    // With the right end cut first, the erase at the front has fewer characters to move.
    TrimRightWhere(m_text, IsWhiteSpace);
    TrimLeftWhere(m_text, IsWhiteSpace);
    return *this;
}

CString& CString::Trim(char16_t ch)
{
    TrimRightWhere(m_text, Is(ch));
    TrimLeftWhere(m_text, Is(ch));
    return *this;
}

CString& CString::Trim(const char16_t* set)
{
    TrimRightWhere(m_text, InSet(set));
    TrimLeftWhere(m_text, InSet(set));
    return *this;
}

CString& CString::TrimLeft()
{
    TrimLeftWhere(m_text, IsWhiteSpace);
    return *this;
}

CString& CString::TrimLeft(char16_t ch)
{
    TrimLeftWhere(m_text, Is(ch));
    return *this;
}

CString& CString::TrimLeft(const char16_t* set)
{
    TrimLeftWhere(m_text, InSet(set));
    return *this;
}

CString& CString::TrimRight()
{
    TrimRightWhere(m_text, IsWhiteSpace);
    return *this;
}

CString& CString::TrimRight(char16_t ch)
{
    TrimRightWhere(m_text, Is(ch));
    return *this;
}

CString& CString::TrimRight(const char16_t* set)
{
    TrimRightWhere(m_text, InSet(set));
    return *this;
}

int CString::Replace(char16_t oldChar, char16_t newChar)
{
    // Equal characters would change nothing, and the result counts as no replacements.
    if (oldChar == newChar)
        return 0;
    int count = 0;
    for (char16_t& ch : m_text) {
        if (ch == oldChar) {
            ch = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const char16_t* oldText, const char16_t* newText)
{
    const std::u16string_view from = ViewOf(oldText);
    // An empty search text would be found at every position without moving done forward, so the
    // loop would not end.
    if (from.empty())
        return 0;
    const std::u16string_view to = ViewOf(newText);
    std::u16string out;
    int count = 0;
    size_t done = 0;
    // The search goes on behind each hit in the old text, so inserted text is not searched again:
    // "aa" to "b" turns "aaa" into "ba" with count 1. m_text stays unchanged until the end, which
    // keeps the positions and any argument pointing into it valid.
    for (size_t hit = m_text.find(from); hit != std::u16string::npos; hit = m_text.find(from, done)) {
        out.append(m_text, done, hit - done);
        out += to;
        done = hit + from.size();
        ++count;
    }
    if (count == 0)
        return 0;
    // Adds what follows the last hit.
    out.append(m_text, done);
    m_text = std::move(out);
    return count;
}

int CString::Remove(char16_t ch)
{
    const size_t before = m_text.size();
    std::erase(m_text, ch);
    // The number removed is the loss in length.
    return static_cast<int>(before - m_text.size());
}

bool CString::FormatVariadic(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is held in a variable because va_end must run before the return.
    const bool ok = FormatV(format, args);
    va_end(args);
    return ok;
}

bool CString::AppendFormatVariadic(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = AppendFormatV(format, args);
    va_end(args);
    return ok;
}

// args is used up by the call; the caller that started it still has to end it.
bool CString::FormatV(const char16_t* format, va_list args)
{
    return orquil::text::FormatV(m_text, format, args);
}

bool CString::AppendFormatV(const char16_t* format, va_list args)
{
    return orquil::text::AppendFormatV(m_text, format, args);
}
