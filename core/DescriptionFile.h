#pragma once
// "descript.ion": one line per file of a folder, the file's name (quoted when it holds a
// space), one space, its description. Text is 8-bit: UTF-8, or CP850 for a file kept in OEM form.
// The file is never rewritten in place, and a file that exists but could not be read is never
// written over.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DescriptionFile {
public:
    struct Pair {
        std::string name;
        std::optional<std::string> description;
    };

    /// Reads the file when load is set. hideFile marks the written file hidden ("user.hidden");
    /// oem converts descriptions given to SetDescription to CP850.
    DescriptionFile(std::u16string_view path, bool hideFile, bool oem, bool load);
    /// Writes the file when something changed (see Write).
    ~DescriptionFile();
    DescriptionFile(const DescriptionFile&) = delete;
    DescriptionFile& operator=(const DescriptionFile&) = delete;

    /// The stored description (as stored, no conversion), or null.
    const char* GetDescription(std::string_view name) const;
    /// Replaces or adds the pair; answers its index in the sorted table.
    int SetDescription(std::string_view name, std::string_view description);
    void RemoveDescription(std::string_view name);

    /// Puts the pairs in place of the file (or nothing when the file could not be read); false
    /// when nothing was written. The destructor calls it when dirty.
    bool Write();

    const std::vector<Pair>& Pairs() const { return m_pairs; }
    bool IsLoaded() const { return m_loaded; }
    bool IsDirty() const { return m_dirty; }

private:
    int InsertSortedNoCase(Pair pair);

    std::vector<Pair> m_pairs; // descending by name, case-insensitive
    bool m_dirty = false;
    bool m_hideFile = false;
    bool m_oem = false;
    bool m_loaded = true;
    bool m_unreadable = false; // the file exists but could not be read: never written
    std::string m_path;
};

/// -1 when a's name is greater (case-insensitive), 1 when smaller, 0 when equal.
int ComparePairNames(const DescriptionFile::Pair& a, const DescriptionFile::Pair& b);
bool EqualNoCase(std::string_view a, std::string_view b);
bool GreaterNoCase(std::string_view a, std::string_view b);

/// The description of filePath from the "descript.ion" of its folder, cut at a byte 0x04
/// (converted from CP850 when oem); none when absent.
std::optional<std::string> ReadFolderDescription(std::u16string_view filePath, bool oem);
/// Sets (or, with an empty or no description, removes) the description of filePath in its
/// folder's "descript.ion"; lines that are not entries are kept as they stand. The file is
/// deleted when no line remains. 1 on success, 0 when the file could not be read or written.
int WriteFolderDescription(std::u16string_view filePath, const char* description, bool hideFile, bool oem);

namespace orquil::descript {
/// UTF-8 to CP850 and back (characters CP850 lacks become '?').
std::string Utf8ToOem(std::string_view text);
std::string OemToUtf8(std::string_view text);
/// One line (without its line end) as an entry; none when it is not one.
std::optional<DescriptionFile::Pair> ParseDescriptionLine(std::string_view line);
} // namespace orquil::descript
