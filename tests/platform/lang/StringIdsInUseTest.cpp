// Every string id the program's code asks for is in the English bundle. The ids are found in the
// sources the way the code writes them:
//  - named ids and id tables: every number but 0 (no text) in the initializer of a
//    `constexpr UINT k...` declaration (the program's own constants, not the platform's);
//  - literal ids handed to the loaders (LoadString, LoadStringW, LoadText, LoadMakerNoteText,
//    LoadFormatString, and the online windows' OnlineText, whose English fall-back only serves
//    when no bundle is loaded), including both arms of a conditional;
//  - the metadata texts (metadata/): every number in their id ranges, 35001-35711 and
//    37812-38249, since the maker-note and EXIF tables list them inline.
// Comments, string and character literals are skipped, so a tag or a text never counts as an id.

#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceRoot = ORQUIL_SOURCE_DIR;
const fs::path kEnglish = fs::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc";

struct Use {
    unsigned id;
    std::string where;
};

// The source with comments and the contents of string and character literals blanked, line
// breaks kept so that positions still give line numbers.
std::string CodeOnly(const std::string& text)
{
    std::string code = text;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code.compare(i, 2, "//") == 0) {
            while (i < code.size() && code[i] != '\n')
                code[i++] = ' ';
        } else if (code.compare(i, 2, "/*") == 0) {
            const std::size_t end = std::min(code.find("*/", i + 2), code.size() - 2) + 2;
            for (; i < end; ++i)
                if (code[i] != '\n')
                    code[i] = ' ';
            --i;
        } else if (code[i] == '"' ||
                   (code[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(code[i - 1]))))) {
            // (A quote after a hex digit is a digit separator, not a character literal.)
            const char quote = code[i];
            for (++i; i < code.size() && code[i] != quote; ++i) {
                if (code[i] == '\\' && i + 1 < code.size())
                    code[i++] = ' ';
                if (code[i] != '\n')
                    code[i] = ' ';
            }
        }
    }
    return code;
}

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The decimal integer literals of a piece of code with their offsets (suffixes u, l allowed;
// hexadecimal numbers and floating-point numbers are not ids).
std::vector<std::pair<unsigned long, std::size_t>> DecimalLiterals(const std::string& code, std::size_t from,
                                                                   std::size_t to)
{
    std::vector<std::pair<unsigned long, std::size_t>> numbers;
    for (std::size_t i = from; i < to; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(code[i])) ||
            (i > 0 && (IsWordChar(code[i - 1]) || code[i - 1] == '.')))
            continue;
        std::size_t end = i;
        while (end < to && std::isdigit(static_cast<unsigned char>(code[end])))
            ++end;
        const std::size_t digitsEnd = end;
        while (end < to && (code[end] == 'u' || code[end] == 'U' || code[end] == 'l' || code[end] == 'L'))
            ++end;
        if (end < to && (IsWordChar(code[end]) || code[end] == '.')) {
            while (end < to && (IsWordChar(code[end]) || code[end] == '.'))
                ++end;
        } else if (digitsEnd - i <= 9) {
            numbers.emplace_back(std::stoul(code.substr(i, digitsEnd - i)), i);
        }
        i = end;
    }
    return numbers;
}

// Offset of the parenthesis closing the one at open, or npos.
std::size_t Closing(const std::string& code, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < code.size(); ++i) {
        if (code[i] == '(' || code[i] == '{' || code[i] == '[')
            ++depth;
        else if ((code[i] == ')' || code[i] == '}' || code[i] == ']') && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// The range of argument `index` of the call whose parenthesis opens at open.
std::pair<std::size_t, std::size_t> Argument(const std::string& code, std::size_t open, int index)
{
    const std::size_t close = Closing(code, open);
    if (close == std::string::npos)
        return {0, 0};
    int depth = 0;
    int argument = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (code[i] == '(' || code[i] == '{' || code[i] == '[')
            ++depth;
        else if (code[i] == ')' || code[i] == '}' || code[i] == ']')
            --depth;
        else if (code[i] == ',' && depth == 0) {
            if (argument == index)
                return {start, i};
            ++argument;
            start = i + 1;
        }
    }
    return argument == index ? std::pair{start, close} : std::pair<std::size_t, std::size_t>{0, 0};
}

class IdCollector {
public:
    void Scan(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        m_file = fs::relative(file, kSourceRoot).generic_string();
        m_code = CodeOnly(text.str());
        NamedIds();
        LoaderArguments();
        if (m_file.rfind("metadata/", 0) == 0)
            MetadataRanges();
    }

    const std::vector<Use>& Uses() const { return m_uses; }

private:
    void Add(unsigned long id, std::size_t at)
    {
        const auto line = 1 + std::count(m_code.begin(), m_code.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        m_uses.push_back({static_cast<unsigned>(id), m_file + ":" + std::to_string(line)});
    }

    void NamedIds()
    {
        for (std::size_t at = m_code.find("constexpr UINT k"); at != std::string::npos;
             at = m_code.find("constexpr UINT k", at + 1)) {
            const std::size_t end = m_code.find(';', at);
            const std::size_t equals = m_code.find('=', at);
            if (end == std::string::npos || equals == std::string::npos || equals > end)
                continue;
            for (const auto& [id, where] : DecimalLiterals(m_code, equals, end))
                if (id != 0)
                    Add(id, where);
        }
    }

    void LoaderArguments()
    {
        static const std::map<std::string, int> kLoaders = {
            {"LoadString", 0},        {"LoadStringW", 1},      {"LoadText", 1},
            {"LoadMakerNoteText", 1}, {"LoadFormatString", 2}, {"OnlineText", 0}};
        for (std::size_t i = 0; i < m_code.size(); ++i) {
            if (!IsWordChar(m_code[i]) || (i > 0 && IsWordChar(m_code[i - 1])))
                continue;
            std::size_t end = i;
            while (end < m_code.size() && IsWordChar(m_code[end]))
                ++end;
            const auto loader = kLoaders.find(m_code.substr(i, end - i));
            std::size_t open = end;
            while (open < m_code.size() && std::isspace(static_cast<unsigned char>(m_code[open])))
                ++open;
            if (loader != kLoaders.end() && open < m_code.size() && m_code[open] == '(') {
                const auto [from, to] = Argument(m_code, open, loader->second);
                for (const auto& [id, where] : DecimalLiterals(m_code, from, to))
                    Add(id, where);
            }
            i = end;
        }
    }

    void MetadataRanges()
    {
        for (const auto& [id, where] : DecimalLiterals(m_code, 0, m_code.size()))
            if ((id >= 35001 && id <= 35711) || (id >= 37812 && id <= 38249))
                Add(id, where);
    }

    std::string m_file;
    std::string m_code;
    std::vector<Use> m_uses;
};

std::vector<Use> IdsUsedByTheSources()
{
    static const std::set<std::string> kNotProgramCode = {"tests",   "fuzz", "bench", "resources",
                                                          "scripts", "docs", "cmake"};
    IdCollector collector;
    for (const fs::directory_entry& top : fs::directory_iterator(kSourceRoot)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name.starts_with(".") || name.starts_with("build") || kNotProgramCode.count(name))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                collector.Scan(entry.path());
        }
    }
    return collector.Uses();
}

} // namespace

TEST(StringIdsInUse, EveryIdTheCodeUsesIsInTheEnglishBundle)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(kEnglish)) << kEnglish;
    const std::vector<Use> uses = IdsUsedByTheSources();
    std::set<unsigned> found;
    for (const Use& use : uses) {
        found.insert(use.id);
        EXPECT_FALSE(orquil::lang::LoadString(use.id).empty()) << "string " << use.id << " used at " << use.where;
    }
    // Each way of naming an id is seen, so a change in how the code writes them cannot empty the
    // check unnoticed: a named id, an id table, a loader's literal, a conditional's arm, a
    // maker-note table entry, a suffixed literal and an online window's text.
    for (const unsigned id : {57344u, 6742u, 6753u, 3221u, 35427u, 37813u, 3009u, 21884u})
        EXPECT_TRUE(found.count(id)) << id;
    orquil::lang::UnloadBundle();
}
