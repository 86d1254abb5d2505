#include "core/DescriptionFile.h"

#include "core/ReplaceFileSafely.h"
#include "platform/base/FileAttributes.h"
#include "core/TextFileLines.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iconv.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxLine = 131071;

int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string Convert(std::string_view text, const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(text);
    std::string out;
    std::string input(text);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character the target lacks, or a broken sequence: one '?' and go on.
            out.push_back('?');
            ++in;
            --inLeft;
            if (std::string_view(from) == "UTF-8")
                while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                    ++in;
                    --inLeft;
                }
        }
    }
    ::iconv_close(cd);
    return out;
}

// Lines of the file; a line longer than the limit is read in pieces, as separate lines.
std::optional<std::vector<std::string>> ReadLines(const std::string& path)
{
    std::optional<std::vector<std::string>> lines = orquil::text::ReadFileLines(path);
    if (!lines)
        return lines;
    std::vector<std::string> pieces;
    for (std::string_view line : *lines) {
        while (line.size() > kMaxLine) {
            pieces.emplace_back(line.substr(0, kMaxLine));
            line.remove_prefix(kMaxLine);
        }
        pieces.emplace_back(line);
    }
    return pieces;
}

std::string EntryLine(std::string_view name, std::string_view description)
{
    std::string line;
    const bool quote = name.find(' ') != std::string_view::npos;
    if (quote)
        line += '"';
    line += name;
    if (quote)
        line += '"';
    line += ' ';
    line += description;
    line += "\r\n";
    return line;
}

bool WriteWhole(const std::string& path, const std::string& content, bool hideFile)
{
    SafeFileWriter writer;
    const std::u16string target = orquil::text::Utf8ToUtf16(path);
    if (!writer.Open(target) || !writer.WriteAll(content.data(), content.size()) || !writer.Commit())
        return false;
    SetHiddenMark(target, hideFile);
    return true;
}

std::string FolderDescriptionPath(const std::filesystem::path& file)
{
    return (file.parent_path() / "descript.ion").string();
}

} // namespace

namespace orquil::descript {

std::string Utf8ToOem(std::string_view text)
{
    return Convert(text, "CP850", "UTF-8");
}

std::string OemToUtf8(std::string_view text)
{
    return Convert(text, "UTF-8", "CP850");
}

std::optional<DescriptionFile::Pair> ParseDescriptionLine(std::string_view line)
{
    DescriptionFile::Pair pair;
    std::string_view rest;
    if (!line.empty() && line.front() == '"') {
        const std::size_t close = line.find('"', 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        pair.name = line.substr(1, close - 1);
        rest = line.substr(close + 1);
        if (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
    } else {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        pair.name = line.substr(0, space);
        rest = line.substr(space + 1);
    }
    if (pair.name.empty())
        return std::nullopt;
    pair.description = std::string(rest);
    return pair;
}

} // namespace orquil::descript

int ComparePairNames(const DescriptionFile::Pair& a, const DescriptionFile::Pair& b)
{
    return -CompareNoCase(a.name, b.name);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return CompareNoCase(a, b) == 0;
}

bool GreaterNoCase(std::string_view a, std::string_view b)
{
    return CompareNoCase(a, b) > 0;
}

DescriptionFile::DescriptionFile(std::u16string_view path, bool hideFile, bool oem, bool load)
    : m_hideFile(hideFile), m_oem(oem), m_path(orquil::text::Utf16ToUtf8(path))
{
    if (!load)
        return;
    std::optional<std::vector<std::string>> lines = ReadLines(m_path);
    if (!lines) {
        m_loaded = false;
        m_unreadable = true;
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(m_path, error))
        m_loaded = false;
    for (const std::string& line : *lines) {
        std::optional<Pair> pair = orquil::descript::ParseDescriptionLine(line);
        if (pair && pair->description && !pair->description->empty())
            m_pairs.push_back(std::move(*pair));
    }
    std::stable_sort(m_pairs.begin(), m_pairs.end(),
                     [](const Pair& a, const Pair& b) { return ComparePairNames(a, b) < 0; });
}

DescriptionFile::~DescriptionFile()
{
    if (m_dirty)
        Write();
}

const char* DescriptionFile::GetDescription(std::string_view name) const
{
    for (const Pair& pair : m_pairs)
        if (EqualNoCase(pair.name, name))
            return pair.description ? pair.description->c_str() : nullptr;
    return nullptr;
}

int DescriptionFile::InsertSortedNoCase(Pair pair)
{
    m_pairs.push_back(std::move(pair));
    std::size_t at = m_pairs.size() - 1;
    while (at > 0 && CompareNoCase(m_pairs[at - 1].name, m_pairs[at].name) < 0) {
        std::swap(m_pairs[at - 1], m_pairs[at]);
        --at;
    }
    return static_cast<int>(at);
}

int DescriptionFile::SetDescription(std::string_view name, std::string_view description)
{
    Pair pair{std::string(name), m_oem ? orquil::descript::Utf8ToOem(description) : std::string(description)};
    std::erase_if(m_pairs, [&](const Pair& p) { return EqualNoCase(p.name, name); });
    m_dirty = true;
    return InsertSortedNoCase(std::move(pair));
}

void DescriptionFile::RemoveDescription(std::string_view name)
{
    const std::size_t before = m_pairs.size();
    std::erase_if(m_pairs, [&](const Pair& p) { return EqualNoCase(p.name, name); });
    if (m_pairs.size() != before)
        m_dirty = true;
}

bool DescriptionFile::Write()
{
    if (m_unreadable)
        return false;
    std::string content;
    for (const Pair& pair : m_pairs)
        content += EntryLine(pair.name, pair.description ? *pair.description : std::string_view());
    if (!WriteWhole(m_path, content, m_hideFile))
        return false;
    m_dirty = false;
    return true;
}

std::optional<std::string> ReadFolderDescription(std::u16string_view filePath, bool oem)
{
    const std::filesystem::path file(std::u16string{filePath});
    const std::string wanted = file.filename().string();
    std::optional<std::vector<std::string>> lines = ReadLines(FolderDescriptionPath(file));
    if (!lines)
        return std::nullopt;
    for (const std::string& line : *lines) {
        std::optional<DescriptionFile::Pair> pair = orquil::descript::ParseDescriptionLine(line);
        if (!pair || !EqualNoCase(pair->name, wanted))
            continue;
        std::string text = *pair->description;
        if (std::size_t cut = text.find('\x04'); cut != std::string::npos)
            text.resize(cut);
        return oem ? orquil::descript::OemToUtf8(text) : text;
    }
    return std::nullopt;
}

int WriteFolderDescription(std::u16string_view filePath, const char* description, bool hideFile, bool oem)
{
    const std::filesystem::path file(std::u16string{filePath});
    const std::string wanted = file.filename().string();
    const std::string path = FolderDescriptionPath(file);
    std::optional<std::vector<std::string>> lines = ReadLines(path);
    if (!lines)
        return 0;
    const bool set = description && *description;
    const std::string stored = set ? (oem ? orquil::descript::Utf8ToOem(description) : std::string(description)) : "";
    std::string content;
    bool found = false;
    std::size_t kept = 0;
    for (const std::string& line : *lines) {
        std::optional<DescriptionFile::Pair> pair = orquil::descript::ParseDescriptionLine(line);
        if (pair && EqualNoCase(pair->name, wanted)) {
            if (set && !found)
                content += EntryLine(pair->name, stored), ++kept;
            found = true;
            continue;
        }
        content += line;
        content += "\r\n";
        ++kept;
    }
    if (!found && set)
        content += EntryLine(wanted, stored), ++kept;
    if (kept == 0) {
        std::error_code error;
        std::filesystem::remove(path, error);
        return error ? 0 : 1;
    }
    return WriteWhole(path, content, hideFile) ? 1 : 0;
}
