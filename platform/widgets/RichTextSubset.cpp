/*
 * Turns marked-up text into runs of upright or italic characters and back, and fills a text edit
 * from such runs. Reading is a single pass whose state is an index and an italic flag; each piece
 * of text it finds goes through Append, which joins neighbours of one style. Writing works run by
 * run and leaves out empty ones. No state is kept between calls.
 */
#include "platform/widgets/RichTextSubset.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <string>

namespace orquil::widgets {

namespace {

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

void Append(std::vector<RichTextRun>& runs, std::u16string_view text, bool italic)
{
    if (text.empty())
        return;
    if (!runs.empty() && runs.back().italic == italic)
        runs.back().text += text;
    else
        runs.push_back({std::u16string(text), italic});
}

} // namespace

std::u16string EscapeRichText(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\';
        out += c;
    }
    return out;
}

std::u16string ToAsciiRichText(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c <= 127) {
            out += c;
            continue;
        }
        out += u"\\u";
        const std::string digits = std::to_string(static_cast<unsigned>(c));
        out.append(digits.begin(), digits.end());
        out += u'?';
    }
    return out;
}

std::u16string WriteRichTextSubset(const std::vector<RichTextRun>& runs)
{
    std::u16string out = u"{\\rtf1 ";
    for (const RichTextRun& run : runs) {
        if (run.text.empty())
            continue;
        const std::u16string body = ToAsciiRichText(EscapeRichText(run.text));
        // The space ends the control word and the reader swallows it, so a run that itself begins
        // with a space keeps it.
        if (run.italic)
            out += u"\\i " + body + u"\\i0 ";
        else
            out += body;
    }
    out += u'}';
    return out;
}

bool IsRichText(std::u16string_view text) { return text.substr(0, 5) == u"{\\rtf"; }

std::vector<RichTextRun> ParseRichTextSubset(std::u16string_view text)
{
    std::vector<RichTextRun> runs;
    if (!IsRichText(text)) {
        Append(runs, text, false);
        return runs;
    }
    bool italic = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const char16_t c = text[at];
        if (c == u'{' || c == u'}' || c == u'\r' || c == u'\n') {
            ++at;
            continue;
        }
        if (c != u'\\') {
            const std::size_t end = text.find_first_of(u"\\{}\r\n", at);
            const std::size_t stop = end == std::u16string_view::npos ? text.size() : end;
            Append(runs, text.substr(at, stop - at), italic);
            at = stop;
            continue;
        }
        ++at;
        if (at >= text.size())
            break;
        const char16_t next = text[at];
        if (!IsLetter(next)) {
            // A control symbol: the escapes stand for themselves, others are dropped.
            if (next == u'\\' || next == u'{' || next == u'}')
                Append(runs, std::u16string_view(&text[at], 1), italic);
            ++at;
            continue;
        }
        const std::size_t wordStart = at;
        while (at < text.size() && IsLetter(text[at]))
            ++at;
        const std::u16string_view word = text.substr(wordStart, at - wordStart);
        bool negative = false;
        // A minus belongs to the control word only when a digit follows; in "\i-a" it stays text
        // and gives an italic "-a".
        if (at < text.size() && text[at] == u'-' && at + 1 < text.size() && IsDigit(text[at + 1])) {
            negative = true;
            ++at;
        }
        bool hasNumber = false;
        long long number = 0;
        while (at < text.size() && IsDigit(text[at])) {
            hasNumber = true;
            // Further digits are consumed but no longer counted, so the value stays below 10000000
            // however long the number is.
            if (number < 1000000)
                number = number * 10 + (text[at] - u'0');
            ++at;
        }
        if (negative)
            number = -number;
        // Just one space is taken as the delimiter; a second one is text.
        if (at < text.size() && text[at] == u' ')
            ++at;
        if (word == u"i") {
            italic = !hasNumber || number != 0;
        } else if (word == u"u" && hasNumber) {
            // Numbers may be written as signed 16-bit values: -3913 becomes 61623.
            const char16_t unit = static_cast<char16_t>(number < 0 ? number + 65536 : number);
            Append(runs, std::u16string_view(&unit, 1), italic);
            // The stand-in character for readers without Unicode.
            if (at < text.size() && text[at] != u'\\' && text[at] != u'{' && text[at] != u'}')
                ++at;
        }
    }
    return runs;
}

void SetRichTextSubset(QTextEdit& edit, std::u16string_view text)
{
    edit.clear();
    QTextCursor cursor(edit.document());
    for (const RichTextRun& run : ParseRichTextSubset(text)) {
        QTextCharFormat format;
        format.setFontItalic(run.italic);
        cursor.insertText(QString::fromStdU16String(run.text), format);
    }
}

} // namespace orquil::widgets
