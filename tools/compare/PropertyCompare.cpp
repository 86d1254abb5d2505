/*
 * Turns an image's formatted values into TAB-separated text, compares that text with other images'
 * texts, and writes and reads the rich-text caption showing the result. HighlightDifferences
 * splits, compares and escapes the plain text, AppendCaptionLine can extend the caption, and
 * ParseCaptionRtf turns it back into bold and plain runs. The properties panel has its own path,
 * from BuildPanelBasicText to ParsePanelText. SplitTokens serves both paths and drops empty
 * tokens, so a position is an index among non-empty values. Writer and reader share one markup
 * subset, so a change to one needs the other.
 */
#include "tools/compare/PropertyCompare.h"

#include <algorithm>
#include <cstdint>

namespace orquil::compare {

namespace {

void EraseFirst(std::u16string& text, std::u16string_view what)
{
    if (what.empty())
        return;
    if (const std::size_t at = text.find(what); at != std::u16string::npos)
        text.erase(at, what.size());
}

void Cut(std::u16string& text)
{
    if (text.size() > kInfoTextLimit)
        text.resize(kInfoTextLimit);
}

} // namespace

std::u16string BareTypeText(std::u16string type, std::u16string_view productWord, std::u16string_view kindWord)
{
    EraseFirst(type, productWord);
    // With an empty kind word the two patterns would shrink to a single space, and each call would
    // delete a space from the type text. Otherwise the word goes with one neighbouring space: for
    // the kind word "File", both "PNG File" and "File PNG" become "PNG".
    if (!kindWord.empty()) {
        EraseFirst(type, u" " + std::u16string(kindWord));
        EraseFirst(type, std::u16string(kindWord) + u" ");
    }
    return type;
}

std::u16string BuildPlainInfo(const BasicValues& values, const LabelSwitches& show, std::u16string_view metadata)
{
    std::u16string text;
    const auto add = [&](bool on, const std::u16string& value) {
        if (on)
            text += value;
        // The TAB is written for a hidden value too, so before the cut five TABs precede the
        // metadata whatever the switches say.
        text += u'\t';
    };
    add(show.fileName, values.name);
    add(show.dimensions, values.dimensions);
    add(show.type, values.type);
    add(show.fileSize, values.size);
    add(show.date, values.date);
    if (show.metadata)
        text += metadata;
    Cut(text);
    return text;
}

std::vector<std::u16string> SplitTokens(std::u16string_view text, std::u16string_view separators)
{
    std::vector<std::u16string> tokens;
    if (separators.empty()) {
        if (!text.empty())
            tokens.emplace_back(text);
        return tokens;
    }
    std::size_t start = 0;
    // Reaching text.size() is allowed for a text that ends in a separator: the search finds
    // nothing, the token is empty and the loop ends. For "a\t\tb" split at TAB, start takes the
    // values 0, 2 and 3, and the result is "a", "b".
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of(separators, start);
        const std::size_t stop = end == std::u16string_view::npos ? text.size() : end;
        if (stop > start)
            tokens.emplace_back(text.substr(start, stop - start));
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
    return tokens;
}

std::u16string EscapeRtf(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (c < 0x20 || c > 0x7E) {
            // RTF's \u takes a signed 16-bit number; "?" is the skipped fallback character.
            const int number = static_cast<std::int16_t>(c);
            for (const char ch : "\\u" + std::to_string(number) + "?")
                out += static_cast<char16_t>(ch);
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string HighlightDifferences(const std::u16string& own, const std::vector<std::u16string>& others,
                                    std::u16string_view separators)
{
    const std::vector<std::u16string> tokens = SplitTokens(own, separators);
    std::vector<bool> differs(tokens.size(), false);
    for (const std::u16string& other : others) {
        const std::vector<std::u16string> theirs = SplitTokens(other, separators);
        // Stops at the shorter list, so a token without a counterpart is not marked as different.
        for (std::size_t k = 0; k < tokens.size() && k < theirs.size(); ++k)
            if (tokens[k] != theirs[k])
                differs[k] = true;
    }
    std::u16string body;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const std::u16string token = EscapeRtf(tokens[k]);
        body += u' ';
        // The space after \b ends the control word and is not text. With "a\tb" against "a\tc" the
        // caption is "{\rtf1  a  \b b \b0  }", which ParseCaptionRtf reads as plain " a  ", bold
        // "b " and plain " ".
        body += differs[k] ? u"\\b " + token + u" \\b0" : token;
        body += u' ';
    }
    return u"{\\rtf1 " + body + u" }";
}

std::u16string AppendCaptionLine(const std::u16string& caption, std::u16string_view line)
{
    // Escaped braces from the values stand before the group's closing brace, so the last brace in
    // a finished caption is the closing one. The new line goes in front of it, where bold is
    // already off.
    const std::size_t end = caption.rfind(u'}');
    if (line.empty() || end == std::u16string::npos)
        return caption;
    return caption.substr(0, end) + EscapeRtf(u"\u2028") + EscapeRtf(line) + u' ' + caption.substr(end);
}

std::optional<std::vector<CaptionRun>> ParseCaptionRtf(std::u16string_view rtf)
{
    constexpr std::u16string_view kStart = u"{\\rtf1";
    if (rtf.substr(0, kStart.size()) != kStart)
        return std::nullopt;
    std::vector<CaptionRun> runs;
    bool bold = false;
    // The opening brace is part of the prefix just matched, so one group is open. A nested group
    // is refused below, and a text that ends before the closing brace yields nothing.
    int depth = 1;
    std::size_t i = kStart.size();
    // The space that ends a control word belongs to it.
    if (i < rtf.size() && rtf[i] == u' ')
        ++i;
    // Starts a run only when a character arrives in a changed bold state, so switching bold on and
    // off with no text between leaves no empty run.
    const auto append = [&](char16_t c) {
        if (runs.empty() || runs.back().bold != bold)
            runs.push_back(CaptionRun{{}, bold});
        runs.back().text += c;
    };
    while (i < rtf.size()) {
        const char16_t c = rtf[i];
        if (c == u'}') {
            ++i;
            if (--depth == 0)
                break;
            continue;
        }
        if (c == u'{')
            return std::nullopt;
        if (c != u'\\') {
            append(c);
            ++i;
            continue;
        }
        if (i + 1 >= rtf.size())
            return std::nullopt;
        const char16_t next = rtf[i + 1];
        if (next == u'\\' || next == u'{' || next == u'}') {
            append(next);
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        while (j < rtf.size() && rtf[j] >= u'a' && rtf[j] <= u'z')
            ++j;
        const std::u16string_view word = rtf.substr(i + 1, j - i - 1);
        std::size_t k = j;
        if (k < rtf.size() && rtf[k] == u'-')
            ++k;
        while (k < rtf.size() && rtf[k] >= u'0' && rtf[k] <= u'9')
            ++k;
        const std::u16string_view number = rtf.substr(j, k - j);
        // A bare \b turns bold on and \b0 turns it off. One following space belongs to the control
        // word and is swallowed; a second one would be text.
        if (word == u"b" && (number.empty() || number == u"0")) {
            bold = number.empty();
            if (k < rtf.size() && rtf[k] == u' ')
                ++k;
            i = k;
            continue;
        }
        // These tests keep std::stol from throwing: a lone minus has no digits, and six
        // characters, enough for "-32768", cannot overflow a long.
        if (word == u"u" && !number.empty() && number != u"-" && number.size() <= 6 && k < rtf.size() &&
            rtf[k] == u'?') {
            const long value = std::stol(std::string(number.begin(), number.end()));
            if (value < -32768 || value > 65535)
                return std::nullopt;
            // The wrap to 16 bits undoes the signed form EscapeRtf writes: -10179 becomes 55357,
            // which is U+D83D again.
            append(static_cast<char16_t>(static_cast<std::uint16_t>(value)));
            i = k + 1;
            continue;
        }
        return std::nullopt;
    }
    if (depth != 0)
        return std::nullopt;
    return runs;
}

std::vector<PanelRow> ParsePanelText(std::u16string_view text, bool* endsWithLabel)
{
    std::vector<PanelRow> rows;
    if (endsWithLabel)
        *endsWithLabel = false;
    if (text.size() < 2)
        return rows;
    std::u16string pending;
    bool previousWasLabel = false;
    for (const std::u16string& token : SplitTokens(text, u"\t")) {
        // Calling back() is valid because SplitTokens yields no empty token.
        if (token.back() == u':') {
            if (previousWasLabel)
                rows.push_back(PanelRow{pending, {}});
            pending = token;
            previousWasLabel = true;
        } else {
            // The label stays pending after a value, so "Size:\t1\t2" gives two rows labelled
            // "Size:". A value before the first label gets an empty label.
            rows.push_back(PanelRow{pending, token});
            previousWasLabel = false;
        }
    }
    if (previousWasLabel) {
        rows.push_back(PanelRow{pending, {}});
        if (endsWithLabel)
            *endsWithLabel = true;
    }
    return rows;
}

std::u16string BuildPanelBasicText(const BasicValues& values, const LabelSwitches& show,
                                   const std::u16string (&labels)[5])
{
    std::u16string text;
    const auto add = [&](bool on, const std::u16string& label, const std::u16string& value) {
        // A hidden value leaves nothing here, unlike in BuildPlainInfo. A shown but empty value
        // leaves two TABs in a row; ParsePanelText then meets the next label directly and, if the
        // labels end in colons, makes a row with an empty value.
        if (on)
            text += label + u'\t' + value + u'\t';
    };
    add(show.fileName, labels[0], values.name);
    add(show.fileSize, labels[1], values.size);
    add(show.dimensions, labels[2], values.dimensions);
    add(show.type, labels[3], values.type);
    add(show.date, labels[4], values.date);
    Cut(text);
    return text;
}

} // namespace orquil::compare
