/*
 * Reads and edits values by searching a text for an opening tag and the closing tag after it, then
 * copying or replacing the characters between them. The getters and SetInt share one search
 * helper, whose offsets hold only until the text changes. The methods ending in FromText search a
 * text passed in, the other entry methods the stored one. Loading the default curve leaves the
 * stored text alone and fills a separate buffer.
 */
#include "core/CParameterText.h"

#include <QFile>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr std::u16string_view kIntClose = u"</int>";
constexpr std::u16string_view kStringClose = u"</string>";
constexpr std::u16string_view kParametersClose = u"</parameters>";
constexpr std::u16string_view kWidthTag = u"<int id=\"CroppedRotatedWidth\">";
constexpr std::u16string_view kHeightTag = u"<int id=\"CroppedRotatedHeight\">";

// Offsets into the searched text: for a 12-character tag found at 3 with a one-digit value, tag is
// 3, value is 15 and close is 16.
struct EntrySpan {
    std::size_t tag;   // start of the opening tag
    std::size_t value; // first character of the value
    std::size_t close; // start of the closing tag
};

// The tag must stand at position 2 or later, as in a text that starts with its root element.
std::optional<EntrySpan> FindEntry(std::u16string_view text, std::u16string_view tag, std::u16string_view close)
{
    if (text.size() < 2 || tag.empty())
        return std::nullopt;
    std::size_t at = text.find(tag);
    if (at == std::u16string_view::npos || at < 2)
        return std::nullopt;
    // The search starts at the tag, not behind it, so a tag text that itself contains the closing
    // tag gives an end before value and is turned away below.
    std::size_t end = text.find(close, at);
    if (end == std::u16string_view::npos)
        return std::nullopt;
    std::size_t value = at + tag.size();
    if (end < value)
        return std::nullopt;
    return EntrySpan{at, value, end};
}

// Leading white space, an optional sign, digits up to the first other character; 0 when none.
int WideToInt(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Capped in each round so that a long run of digits cannot overflow. The extra one above
        // INT_MAX lets -2147483648 come through exactly, while the clamp below turns 99999999999
        // into 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::u16string DecimalText(int value)
{
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", value);
    return std::u16string(digits, digits + n);
}

} // namespace

CParameterText::CParameterText(const char16_t* text)
{
    // Assigning a string from a null pointer is undefined, so null just leaves the text empty.
    if (text)
        m_text = text;
}

const std::u16string& CParameterText::LoadDefaultCurveText(std::u16string_view folder)
{
    m_scratch.clear();
    std::u16string path(folder);
    path += u"/RAW Defaults/BrightnessContrastDefaultCurve.xml";
    QFile file(QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size())));
    if (!file.open(QIODevice::ReadOnly))
        return m_scratch;
    QByteArray bytes = file.readAll();
    // Counts whole UTF-16 units; an odd last byte is dropped, so 7 bytes give 3 characters.
    std::size_t characters = static_cast<std::size_t>(bytes.size()) / 2;
    if (characters == 0)
        return m_scratch;
    std::u16string text(characters, u'\0');
    std::memcpy(text.data(), bytes.constData(), characters * 2);
    for (char16_t& c : text)
        c = static_cast<char16_t>(qFromLittleEndian<quint16>(&c));
    // The first unit is dropped unchecked as the byte-order mark. Callers get a reference to
    // m_scratch, so the next load changes the text they still refer to.
    m_scratch = text.substr(1);
    return m_scratch;
}

int CParameterText::GetInt(std::u16string_view openingTag) const
{
    return GetIntFromText(m_text, openingTag);
}

BOOL CParameterText::GetString(std::u16string_view openingTag, std::u16string& value) const
{
    std::optional<EntrySpan> entry = FindEntry(m_text, openingTag, kStringClose);
    if (!entry)
        return FALSE;
    // The characters are copied as they stand, without decoding XML entities. When there is no
    // entry, value keeps its old content.
    value = m_text.substr(entry->value, entry->close - entry->value);
    return TRUE;
}

BOOL CParameterText::SetInt(std::u16string_view openingTag, int value)
{
    std::optional<EntrySpan> entry = FindEntry(m_text, openingTag, kIntClose);
    if (!entry)
        return FALSE;
    m_text.replace(entry->value, entry->close - entry->value, DecimalText(value));
    return TRUE;
}

BOOL CParameterText::AddInt(std::u16string_view openingTag, int value)
{
    if (m_text.size() <= 1)
        return FALSE;
    // Nothing here looks for an entry with the same tag. Searches return the first match, so a
    // second entry added behind it would not be seen; try SetInt first, as SetCroppedRotatedSize
    // does.
    std::size_t at = m_text.find(kParametersClose);
    if (at == std::u16string::npos || at < 2)
        return FALSE;
    std::u16string line = u"\t\t";
    line += openingTag;
    line += DecimalText(value);
    line += kIntClose;
    line += u'\n';
    m_text.insert(at, line);
    return TRUE;
}

BOOL CParameterText::GetCroppedRotatedSize(int& width, int& height) const
{
    // Both outputs are written even when the result is FALSE, and an absent entry looks the same
    // as a stored 0.
    width = GetInt(kWidthTag);
    height = GetInt(kHeightTag);
    return width != 0 && height != 0;
}

void CParameterText::SetCroppedRotatedSize(int width, int height)
{
    if (!SetInt(kWidthTag, width))
        AddInt(kWidthTag, width);
    if (!SetInt(kHeightTag, height))
        AddInt(kHeightTag, height);
}

int CParameterText::GetIntFromText(std::u16string_view text, std::u16string_view openingTag) const
{
    std::optional<EntrySpan> entry = FindEntry(text, openingTag, kIntClose);
    return entry ? WideToInt(text.substr(entry->value, entry->close - entry->value)) : 0;
}

BOOL CParameterText::GetStringFromText(std::u16string_view text, std::u16string_view openingTag, char16_t* buffer,
                                       std::size_t capacity) const
{
    std::optional<EntrySpan> entry = FindEntry(text, openingTag, kStringClose);
    if (!entry || !buffer)
        return FALSE;
    std::size_t length = entry->close - entry->value;
    // Equality is refused too, because the terminator needs a place: a value of 3 characters needs
    // a capacity of 4.
    if (length >= capacity)
        return FALSE;
    std::memcpy(buffer, text.data() + entry->value, length * sizeof(char16_t));
    buffer[length] = u'\0';
    return TRUE;
}
