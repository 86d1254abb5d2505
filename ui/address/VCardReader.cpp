/*
 * Turns vCard text into contacts and tests e-mail addresses for their form. ParseVCards unfolds
 * the text into logical lines, cuts each at its first colon into a head and a value, decodes the
 * values it keeps and converts names and addresses to trimmed UTF-16. A contact builds up after
 * BEGIN and joins the result only at END. What crosses from one line to the next is the open card,
 * the in-card flag and the name taken from N; the helpers hold no state. IsEmailAddress stands
 * apart: the parser does not call it, so addresses are returned untested.
 */
#include "ui/address/VCardReader.h"

#include <QString>

#include <algorithm>
#include <cctype>

namespace orquil::address {

namespace {

std::string Upper(std::string_view text)
{
    // std::toupper is undefined for negative values other than EOF, so each byte goes through
    // unsigned char first.
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

/// The logical lines: a line that starts with a blank or a tab continues the one before.
std::vector<std::string> UnfoldedLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // "FN:Jo" followed by " hn" becomes "FN:John": one leading blank is dropped and the rest
        // appended. A blank-led line with nothing before it is kept as a line of its own.
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty())
            lines.back().append(line.substr(1));
        else
            lines.emplace_back(line);
        // Without a final newline this is one past the size, which ends the loop.
        at = end + 1;
    }
    return lines;
}

/// Backslash escapes of a text value: \n, \, and \; and \\.
std::string Unescaped(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has no partner and is copied as it is. Any character other
        // than n or N simply loses its backslash.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out.push_back(next == 'n' || next == 'N' ? '\n' : next);
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/// Version 2.1's quoted-printable values; a broken escape stays as it stands.
std::string QuotedPrintable(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Both digits must lie inside the value: "=41" becomes "A" (4 * 16 + 1 = 65), while "=4"
        // at the end is copied unchanged.
        if (value[i] == '=' && i + 2 < value.size()) {
            const int high = HexDigit(value[i + 1]);
            const int low = HexDigit(value[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(value[i]);
    }
    return out;
}

std::u16string Utf16(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}

std::u16string Trimmed(std::u16string text)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    return text.substr(first);
}

// The prefix must be given in capitals, since only the text is converted before the comparison.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == prefix;
}

} // namespace

std::vector<VCardContact> ParseVCards(std::string_view text)
{
    std::vector<VCardContact> contacts;
    // The cut may fall inside a card; that card then has no END and is not added.
    if (text.size() > kVCardMaxBytes)
        text = text.substr(0, kVCardMaxBytes);
    bool inCard = false;
    VCardContact card;
    std::u16string structuredName;
    for (const std::string& line : UnfoldedLines(text)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string_view head = std::string_view(line).substr(0, colon);
        const std::string_view rawValue = std::string_view(line).substr(colon + 1);
        // "group.NAME;PARAM=...": the group prefix and the parameters are split off.
        std::string_view name = head.substr(0, head.find(';'));
        if (const std::size_t dot = name.find('.'); dot != std::string_view::npos)
            name = name.substr(dot + 1);
        const std::string property = Upper(name);
        const std::string params = head.size() > name.size() ? Upper(head.substr(head.find(';') + 1)) : std::string();
        // A BEGIN inside an open card throws away what was collected and starts over.
        if (property == "BEGIN" && Upper(rawValue) == "VCARD") {
            inCard = true;
            card = VCardContact();
            structuredName.clear();
            continue;
        }
        if (!inCard)
            continue;
        if (property == "END" && Upper(rawValue) == "VCARD") {
            inCard = false;
            // The fallback waits for END because N and FN may come in either order.
            if (card.displayName.empty())
                card.displayName = structuredName;
            // The number counts the contacts stored so far, so a card without a UID after two
            // stored ones becomes "card-2".
            if (card.uid.empty())
                card.uid = "card-" + std::to_string(contacts.size());
            // The limit is tested before the card is stored, so the result can hold exactly
            // kVCardMaxContacts cards; the next complete one ends the reading.
            if (contacts.size() >= kVCardMaxContacts)
                break;
            contacts.push_back(std::move(card));
            // A moved-from contact has unspecified contents, so a fresh one takes its place.
            card = VCardContact();
            continue;
        }
        // The parameters are in capitals by now, so any letter case matches, with or without
        // "ENCODING=" in front. A value gets one of the two decodings, never both.
        const std::string value = params.find("QUOTED-PRINTABLE") != std::string::npos
                                      ? QuotedPrintable(rawValue)
                                      : Unescaped(rawValue);
        if (property == "FN") {
            card.displayName = Trimmed(Utf16(value));
        } else if (property == "N" && structuredName.empty()) {
            // Family;Given;...: "Given Family" when no formatted name is given.
            const std::size_t semi = value.find(';');
            const std::string family = value.substr(0, semi);
            // For "North;Pat;Q" the family is "North", the rest is "Pat;Q", and the next cut
            // leaves "Pat", giving "Pat North".
            std::string given = semi == std::string::npos ? std::string() : value.substr(semi + 1);
            given = given.substr(0, given.find(';'));
            structuredName = Trimmed(Utf16(given.empty() ? family : given + " " + family));
        } else if (property == "EMAIL") {
            const std::u16string address = Trimmed(Utf16(value));
            if (!address.empty() && card.emails.size() < kVCardMaxValues)
                card.emails.push_back(address);
        } else if (property == "UID") {
            card.uid = value;
        } else if (property == "KIND" || property == "X-ADDRESSBOOKSERVER-KIND") {
            card.isGroup = Upper(value) == "GROUP";
        } else if (property == "MEMBER" || property == "X-ADDRESSBOOKSERVER-MEMBER") {
            // The offsets 7 and 9 below are the lengths of "MAILTO:" and "URN:UUID:" and must
            // change with those prefixes.
            if (StartsWithNoCase(value, "MAILTO:")) {
                if (card.memberEmails.size() < kVCardMaxValues)
                    card.memberEmails.push_back(Trimmed(Utf16(std::string_view(value).substr(7))));
            } else if (card.memberUids.size() < kVCardMaxValues) {
                card.memberUids.push_back(StartsWithNoCase(value, "URN:UUID:") ? value.substr(9) : value);
            }
        }
    }
    return contacts;
}

bool IsEmailAddress(std::u16string_view text)
{
    const auto letterOrDigit = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    };
    const auto labelChar = [&](char16_t c) {
        return letterOrDigit(c) || c == u'!' || c == u'%' || c == u'\'' || c == u'-' || c == u'_';
    };
    const std::size_t at = text.find(u'@');
    // Text is needed on both sides of the first @. This also keeps the domain from being empty,
    // which domain.back() below relies on; a second @ lands in the domain and fails there.
    if (at == std::u16string_view::npos || at == 0 || at + 1 >= text.size())
        return false;
    // The first character has a narrower set than the rest of the local part: a full stop or & may
    // follow but not lead.
    const char16_t first = text[0];
    if (!(labelChar(first) || first == u'/'))
        return false;
    for (std::size_t i = 0; i < at; ++i) {
        const char16_t c = text[i];
        if (!(labelChar(c) || c == u'&' || c == u'.' || c == u'/'))
            return false;
    }
    const std::u16string_view domain = text.substr(at + 1);
    if (domain.find(u'.') == std::u16string_view::npos || domain.back() == u'.')
        return false;
    bool labelEmpty = true;
    for (const char16_t c : domain) {
        if (c == u'.') {
            if (labelEmpty)
                return false;
            labelEmpty = true;
        } else if (labelChar(c)) {
            labelEmpty = false;
        } else {
            return false;
        }
    }
    return !labelEmpty;
}

} // namespace orquil::address
