/*
 * Reads and writes INI files by section and key. Every call loads the whole file as UTF-8 lines,
 * finds the section as a range of line indexes and works within that range; nothing is kept
 * between calls. The writing calls edit the lines in memory and then store the complete file
 * through SafeFileWriter, so lines outside the edited part keep their text. Section and key names
 * match without regard to ASCII case, and the first match wins.
 */
#include "core/IniFile.h"

#include "core/ReplaceFileSafely.h"
#include "core/TextFileLines.h"
#include "platform/base/Text.h"


namespace {

// Folds only A to Z. Other UTF-8 bytes must be identical, so "É" and "é" are different names
// whatever the locale.
bool EqualFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char ca = a[i], cb = b[i];
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return false;
    }
    return true;
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Lines without their ends (a leading byte-order mark dropped); empty for a missing file, none
// for one that cannot be read.
std::optional<std::vector<std::string>> Load(const std::string& path)
{
    auto lines = orquil::text::ReadFileLines(path);
    // With the mark left in, a header on the first line would not begin with '[' and its section
    // would not be found.
    if (lines && !lines->empty() && lines->front().compare(0, 3, "\xEF\xBB\xBF") == 0)
        lines->front().erase(0, 3);
    return lines;
}

// Line ends inside a value would make new lines of it.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// Every line gets CR LF, whatever ends the file had before. Commit is reached only after the whole
// content has been written.
bool Store(const std::string& path, const std::vector<std::string>& lines)
{
    std::string content;
    for (const std::string& line : lines)
        content += line + "\r\n";
    SafeFileWriter writer;
    return writer.Open(orquil::text::Utf8ToUtf16(path)) && writer.WriteAll(content.data(), content.size()) &&
           writer.Commit();
}

// [first line after the header, end) of a section; none when missing.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const std::vector<std::string>& lines,
                                                               std::string_view section)
{
    // For the lines "[A]", "x=1", "", "[B]", section A gives the range (1, 3). Blanks inside the
    // brackets are ignored, so "[ A ]" matches too. A section runs to the next line that starts
    // with '[', closed or not, or to the end of the file; a second section of the same name is not
    // looked at.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = Trim(lines[i]);
        if (line.size() < 2 || line.front() != '[' || line.back() != ']' ||
            !EqualFolded(Trim(line.substr(1, line.size() - 2)), section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size()) {
            std::string_view next = Trim(lines[end]);
            if (!next.empty() && next.front() == '[')
                break;
            ++end;
        }
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

// The index of the key's line within the range, or none.
std::optional<std::size_t> FindKey(const std::vector<std::string>& lines, std::pair<std::size_t, std::size_t> range,
                                   std::string_view key)
{
    // The name is what stands before the first '='. A commented-out ";x=1" therefore has the name
    // ";x" and does not match "x".
    for (std::size_t i = range.first; i < range.second; ++i) {
        const std::size_t equals = lines[i].find('=');
        if (equals != std::string::npos && EqualFolded(Trim(std::string_view(lines[i]).substr(0, equals)), key))
            return i;
    }
    return std::nullopt;
}

// A line without '=' still counts as an entry.
bool IsEntry(std::string_view line)
{
    line = Trim(line);
    return !line.empty() && line.front() != ';' && line.front() != '#';
}

// The file's lines and the range of the section within them; none when either is missing.
std::optional<std::pair<std::size_t, std::size_t>> LoadSection(std::u16string_view section, std::u16string_view path,
                                                               std::vector<std::string>& lines)
{
    // A missing file loads as no lines, so it ends as a missing section. The range returned
    // indexes into lines and is meaningless without it.
    auto loaded = Load(orquil::text::Utf16ToUtf8(path));
    if (!loaded)
        return std::nullopt;
    lines = std::move(*loaded);
    return FindSection(lines, orquil::text::Utf16ToUtf8(section));
}

} // namespace

namespace orquil::ini {

// A key with nothing after its '=' answers an empty string, while none means that the file,
// section or key was not found. Further '=' signs belong to the value: "a=b=c" reads as "b=c".
std::optional<std::u16string> ReadString(std::u16string_view section, std::u16string_view key,
                                         std::u16string_view path)
{
    std::vector<std::string> lines;
    const auto range = LoadSection(section, path, lines);
    if (!range)
        return std::nullopt;
    const auto at = FindKey(lines, *range, text::Utf16ToUtf8(key));
    if (!at)
        return std::nullopt;
    const std::string& line = lines[*at];
    return text::Utf8ToUtf16(Trim(std::string_view(line).substr(line.find('=') + 1)));
}

bool WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                 std::u16string_view path)
{
    const std::string file = text::Utf16ToUtf8(path);
    auto lines = Load(file);
    // A missing file passes as empty and gets created. One that cannot be read stops here, so its
    // content is not replaced by a single entry.
    if (!lines)
        return false;
    const std::string sectionName = text::Utf16ToUtf8(section);
    const std::string keyName = text::Utf16ToUtf8(key);
    const std::string entry = OneLine(keyName + "=" + text::Utf16ToUtf8(value));
    auto range = FindSection(*lines, sectionName);
    if (!range) {
        lines->push_back("[" + sectionName + "]");
        lines->push_back(entry);
    } else if (auto at = FindKey(*lines, *range, keyName)) {
        (*lines)[*at] = entry;
    } else {
        // The new entry goes after the section's last non-blank line, which keeps the blank lines
        // before the next header. With "[A]", "x=1", "", "[B]" the index steps from 3 back to 2,
        // just below "x=1". In an empty section it stops right under the header.
        std::size_t insertAt = range->second;
        while (insertAt > range->first && Trim((*lines)[insertAt - 1]).empty())
            --insertAt;
        lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    }
    return Store(file, *lines);
}

// Answers the trimmed lines in file order, repeated keys included. A section without entries gives
// an empty list, a missing one gives none.
std::optional<std::vector<std::u16string>> ReadSection(std::u16string_view section, std::u16string_view path)
{
    std::vector<std::string> lines;
    const auto range = LoadSection(section, path, lines);
    if (!range)
        return std::nullopt;
    std::vector<std::u16string> result;
    for (std::size_t i = range->first; i < range->second; ++i)
        if (IsEntry(lines[i]))
            result.push_back(text::Utf8ToUtf16(Trim(lines[i])));
    return result;
}

bool WriteSection(std::u16string_view section, const std::vector<std::u16string>& entries, std::u16string_view path)
{
    const std::string file = text::Utf16ToUtf8(path);
    auto lines = Load(file);
    if (!lines)
        return false;
    const std::string sectionName = text::Utf16ToUtf8(section);
    std::vector<std::string> body;
    for (const std::u16string& entry : entries)
        body.push_back(OneLine(text::Utf16ToUtf8(entry)));
    auto range = FindSection(*lines, sectionName);
    if (!range) {
        lines->push_back("[" + sectionName + "]");
        lines->insert(lines->end(), body.begin(), body.end());
    } else {
        // The old body goes entirely, with its comments and blank lines; the header stays because
        // the range starts after it. Erasing leaves range->first valid as the place to insert. An
        // empty entries list leaves just the header.
        lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(range->first),
                     lines->begin() + static_cast<std::ptrdiff_t>(range->second));
        lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(range->first), body.begin(), body.end());
    }
    return Store(file, *lines);
}

} // namespace orquil::ini
