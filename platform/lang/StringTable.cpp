/*
 * Turns the XML string table into a language id and a map from string id to UTF-16 text.
 * ParseStringTable first tries PlainScan, a single forward pass over the bytes, and hands the
 * whole input to the Qt XML reader when the scan gives up. An empty answer from the scan therefore
 * means undecided, while one from the reader means the table is refused. Both paths apply the same
 * rules: language 1 to 65535, ids 0 to 65535, no id twice.
 */
#include "platform/lang/StringTable.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace orquil::lang {
namespace {

constexpr std::uint32_t kMaxLanguage = 0xFFFF;
constexpr std::uint32_t kMaxId = 0xFFFF;

// Digits are checked first, so signs, spaces and an absent attribute (an empty view) fail. Leading
// zeros pass: "007" is 7. A number too big for 32 bits fails in from_chars, and 65536 fails
// against max.
bool ParseNumber(QStringView text, std::uint32_t max, std::uint32_t& value)
{
    const std::string digits = text.toString().toStdString();
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() && value <= max;
}

// Excludes the surrogates, U+FFFE, U+FFFF and control characters below space other than tab, line
// feed and carriage return.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200, give
    // 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

/// The direct scan of a table written the plain way: an optional UTF-8 declaration, comments and
/// line breaks between the elements, the two attributes in double or single quotes, texts with
/// the five named entities and numeric character references. It answers only what it can tell
/// for sure; anything else (other markup, a doubtful character, an error of any kind) is left to
/// the XML reader, whose answer the scan must equal.
class PlainScan {
public:
    explicit PlainScan(const QByteArray& xml) : m_at(xml.constData()), m_end(xml.constData() + xml.size()) {}

    std::optional<StringTable> Run()
    {
        StringTable table;
        // Only this exact declaration is taken; one with another encoding, spacing or quotes goes
        // to the reader.
        if (!Literal("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") && Ahead("<?"))
            return std::nullopt;
        std::uint32_t language = 0;
        if (!SkipMisc() || !Literal("<strings") || !Space() || !Attribute("language=", kMaxLanguage, language) ||
            language == 0 || !TagEnd())
            return std::nullopt;
        table.language = static_cast<LANGID>(language);
        // Only an estimate to save rehashing; the map still grows when there are more strings.
        table.strings.reserve(static_cast<std::size_t>(m_end - m_at) / 48);
        for (;;) {
            if (!SkipMisc())
                return std::nullopt;
            // Tested before the opening tag. What follows the closing tag is not looked at, and
            // the reader path stops at the same place.
            if (Literal("</strings"))
                return TagEnd() ? std::optional<StringTable>(std::move(table)) : std::nullopt;
            std::uint32_t id = 0;
            // "<string" also matches the start of "<strings", but the white space required next
            // rejects that. An empty-element tag fails at TagEnd and goes to the reader.
            if (!Literal("<string") || !Space() || !Attribute("id=", kMaxId, id) || !TagEnd())
                return std::nullopt;
            std::u16string text;
            if (!Text(text) || !Literal("</string") || !TagEnd())
                return std::nullopt;
            // A repeated id ends the scan; the reader then meets the same repeat and refuses the
            // table.
            if (!table.strings.emplace(id, std::move(text)).second)
                return std::nullopt;
        }
    }

private:
    bool Ahead(std::string_view text) const
    {
        // The length is compared first, so memcmp never reads past m_end.
        return static_cast<std::size_t>(m_end - m_at) >= text.size() && std::memcmp(m_at, text.data(), text.size()) == 0;
    }

    // Moves on only after a full match; on failure the position is unchanged and another literal
    // can be tried.
    bool Literal(std::string_view text)
    {
        if (!Ahead(text))
            return false;
        m_at += text.size();
        return true;
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    /// At least one white-space character.
    bool Space()
    {
        const char* start = m_at;
        while (m_at < m_end && IsSpace(*m_at))
            ++m_at;
        return m_at != start;
    }

    /// Optional white space and the '>' closing a tag.
    bool TagEnd()
    {
        Space();
        return Literal(">");
    }

    /// name="digits" (or with single quotes) whose number is at most max.
    bool Attribute(std::string_view name, std::uint32_t max, std::uint32_t& value)
    {
        if (!Literal(name) || m_at == m_end || (*m_at != '"' && *m_at != '\''))
            return false;
        // Remembered because the closing quote must be the same kind as the opening one.
        const char quote = *m_at++;
        const char* digits = m_at;
        value = 0;
        while (m_at < m_end && *m_at >= '0' && *m_at <= '9') {
            value = value * 10 + static_cast<std::uint32_t>(*m_at++ - '0');
            // Checked after each digit, so value is at most 65535 before the next multiplication
            // and cannot overflow, however many digits follow.
            if (value > max)
                return false;
        }
        return m_at != digits && Literal(std::string_view(&quote, 1));
    }

    /// One strictly formed UTF-8 sequence that is an XML character.
    bool Utf8Char(char32_t& c)
    {
        // Callers make sure a byte is left before calling. C3 A9 gives 0x03 and then 0x29,
        // together U+00E9.
        const auto lead = static_cast<unsigned char>(*m_at);
        int length = 0;
        char32_t least = 0;
        // C0 and C1 are left out because they could only begin an overlong form of an ASCII
        // character.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (m_end - m_at < length)
            return false;
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(m_at[i]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // `least` rejects overlong forms: E0 80 80 decodes to 0, below 0x800. F4 90 80 80 would be
        // 0x110000, which IsXmlChar refuses.
        if (c < least || (c >= 0xD800 && c <= 0xDFFF) || !IsXmlChar(c))
            return false;
        m_at += length;
        return true;
    }

    /// White space and comments; false at a comment the scan does not take on.
    bool SkipMisc()
    {
        for (;;) {
            Space();
            if (!Literal("<!--"))
                return true;
            for (;;) {
                if (m_at == m_end)
                    return false;
                if (*m_at == '-') {
                    // The full end mark must be tried first, since it begins with the two hyphens
                    // that the next test rejects inside a comment.
                    if (Literal("-->"))
                        break;
                    if (Ahead("--"))
                        return false;
                    ++m_at;
                    continue;
                }
                char32_t c = 0;
                const auto byte = static_cast<unsigned char>(*m_at);
                if (byte >= 0x80) {
                    if (!Utf8Char(c))
                        return false;
                } else if (byte < 0x20 && !IsSpace(*m_at)) {
                    return false;
                } else {
                    ++m_at;
                }
            }
        }
    }

    /// &name; or &#n; / &#xh; as the character it stands for.
    bool Reference(std::u16string& out)
    {
        static constexpr struct {
            std::string_view name;
            char16_t c;
        } kNamed[] = {{"&amp;", u'&'}, {"&lt;", u'<'}, {"&gt;", u'>'}, {"&quot;", u'"'}, {"&apos;", u'\''}};
        for (const auto& named : kNamed)
            if (Literal(named.name)) {
                out.push_back(named.c);
                return true;
            }
        if (!Literal("&#"))
            return false;
        const bool hex = Literal("x");
        const char* digits = m_at;
        char32_t c = 0;
        while (m_at < m_end && *m_at != ';') {
            const char d = *m_at;
            int value = -1;
            if (d >= '0' && d <= '9')
                value = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                value = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                value = d - 'A' + 10;
            // At most seven digits are taken, so c stays within 32 bits in either base; a longer
            // reference, even one with leading zeros, goes to the reader.
            if (value < 0 || m_at - digits >= 7)
                return false;
            c = c * (hex ? 16 : 10) + static_cast<char32_t>(value);
            ++m_at;
        }
        if (m_at == digits || !Literal(";") || !IsXmlChar(c))
            return false;
        AppendUtf16(out, c);
        return true;
    }

    /// A string's text up to the '<' after it.
    bool Text(std::u16string& out)
    {
        // Running out of input also ends the loop with success; Run then fails on the missing
        // closing tag.
        while (m_at < m_end && *m_at != '<') {
            const auto byte = static_cast<unsigned char>(*m_at);
            if (byte == '&') {
                if (!Reference(out))
                    return false;
            } else if (byte >= 0x80) {
                char32_t c = 0;
                if (!Utf8Char(c))
                    return false;
                AppendUtf16(out, c);
            } else if ((byte < 0x20 && byte != '\t' && byte != '\n') || Ahead("]]>")) {
                // A carriage return is folded by the reader's line-end rule: left to it.
                return false;
            } else {
                out.push_back(static_cast<char16_t>(byte));
                ++m_at;
            }
        }
        return true;
    }

    // Both point into the caller's QByteArray, which must outlive the scan and stay unchanged.
    const char* m_at;
    const char* m_end;
};

} // namespace

std::optional<StringTable> ParseStringTableWithXmlReader(const QByteArray& data)
{
    StringTable table;
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != u"strings")
        return std::nullopt;
    std::uint32_t language = 0;
    if (!ParseNumber(xml.attributes().value(QStringLiteral("language")), kMaxLanguage, language) || language == 0)
        return std::nullopt;
    table.language = static_cast<LANGID>(language);
    while (xml.readNextStartElement()) {
        std::uint32_t id = 0;
        if (xml.name() != u"string" || !ParseNumber(xml.attributes().value(QStringLiteral("id")), kMaxId, id))
            return std::nullopt;
        // A child element inside a string counts as an error, so the table is refused rather than
        // its text pieced together.
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            return std::nullopt;
        if (!table.strings
                 .emplace(id, std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                             static_cast<std::size_t>(text.size())))
                 .second)
            return std::nullopt; // an id given twice: which text is meant is unknowable
    }
    // The loop ends both at the closing tag and at malformed XML; only this test tells them apart.
    if (xml.hasError())
        return std::nullopt;
    return table;
}

std::optional<StringTable> ParseStringTable(const QByteArray& xml)
{
    // The scan fills a table of its own, so nothing half-read carries over when the reader starts
    // again from the first byte.
    if (std::optional<StringTable> plain = PlainScan(xml).Run())
        return plain;
    return ParseStringTableWithXmlReader(xml);
}

} // namespace orquil::lang
