/*
 * Converts transfer payloads to and from their byte form: a header line, the text as UTF-8, then
 * the raw data. Serialize writes the lengths that the input constructor later uses to cut text and
 * data apart. The parser is lenient about the header's fields but strict about their sums, and
 * leaves the payload empty instead of taking a partial one.
 */
#include "onlineclient/TransferPayload.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

void CBinaryBlock::SetBytes(const void* bytes, std::size_t length)
{
    if (!bytes || length == 0) {
        m_bytes.clear();
        return;
    }
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    m_bytes.assign(begin, begin + length);
}

void COTMOutputPayload::Serialize(CBinaryBlock& out) const
{
    // Converted first because the header counts UTF-8 bytes, not characters: "hello" with 3 data
    // bytes gives "doff=5&dl=3\r\n", 21 bytes in all.
    const std::string text = m_text.ToUtf8();
    const std::size_t dataLength = m_data.GetLength();
    std::string header = "\r\n";
    if (dataLength > 0)
        header = "doff=" + std::to_string(text.size()) + "&dl=" + std::to_string(dataLength) + "\r\n";
    std::vector<std::uint8_t>& bytes = out.Bytes();
    bytes.clear();
    bytes.reserve(header.size() + text.size() + dataLength);
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), m_data.Bytes().begin(), m_data.Bytes().end());
}

namespace {

std::string_view TrimBlank(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Only the first argument is lowered, and only A to Z, so the second must be given in lower case.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

// A decimal length; anything that is not one (a sign, garbage, an overflow) is refused.
bool ReadLength(std::string_view text, std::uint64_t& value)
{
    value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the whole text to be consumed refuses "12x", which from_chars alone would accept
    // as 12; an empty value fails as well.
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

COTMInputPayload::COTMInputPayload(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return;
    const void* lf = std::memchr(bytes, '\n', length);
    if (!lf)
        return;
    // Counts the line feed too, so the body starts exactly at this offset.
    const std::size_t headerLength = static_cast<const std::uint8_t*>(lf) - bytes + 1;
    std::string header;
    for (std::size_t i = 0; i < headerLength; ++i)
        if (bytes[i] != '\r' && bytes[i] != '\n')
            header.push_back(static_cast<char>(bytes[i]));
    std::uint64_t textLength = 0;
    std::uint64_t dataLength = 0;
    std::string_view rest = TrimBlank(header);
    for (;;) {
        const std::size_t amp = rest.find('&');
        const std::string_view field = rest.substr(0, amp);
        const std::size_t eq = field.find('=');
        // Fields without a name or an equals sign are skipped, as are unknown names; if a name is
        // repeated, the last one counts, and an unreadable number resets its length to 0.
        if (eq != std::string_view::npos && eq > 0) {
            const std::string_view name = TrimBlank(field.substr(0, eq));
            const std::string_view value = TrimBlank(field.substr(eq + 1));
            std::uint64_t number = 0;
            const bool isNumber = ReadLength(value, number);
            if (EqualsNoCase(name, "doff"))
                textLength = isNumber ? number : 0;
            else if (EqualsNoCase(name, "dl"))
                dataLength = isNumber ? number : 0;
        }
        if (amp == std::string_view::npos)
            break;
        rest = rest.substr(amp + 1);
    }
    const std::uint64_t available = length - headerLength;
    // Subtracting instead of adding the two lengths keeps a huge dl from wrapping round; the first
    // test ensures the subtraction cannot go below zero. With 21 bytes and a 13-byte header, 8 are
    // available: 5 fits, and 3 fits the remaining 3.
    if (textLength > available || dataLength > available - textLength)
        return;
    m_text = CString::FromUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes + headerLength), static_cast<std::size_t>(textLength)));
    m_data.SetBytes(bytes + headerLength + textLength, static_cast<std::size_t>(dataLength));
}
