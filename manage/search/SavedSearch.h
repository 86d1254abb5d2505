#pragma once
// Saved searches: the record the three search forms export to and import from, its typed
// criteria, and the ".search" file that holds one record.
//
// File layout (little-endian): a 12-byte header {u32 magic "SRCH", u32 version 0x00020000, u32
// block count}, written last so that a half-written file never reads as valid; then the blocks,
// each {u32 type, u32 length} and length bytes of data, in type order: 1 the three flag words,
// 2 the file-name text, 3 the words, 4 the category paths, 5 the folders (each a UTF-16 string
// list: every string with its NUL and one more NUL at the end), 6 one criterion each
// {u64 field key, i32 operator, i32 value kind} and its packed values. docs/saved-searches.md
// has the field table.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IBrowser;

inline constexpr DWORD kSavedSearchMagic = 0x48435253;
inline constexpr DWORD kSavedSearchVersion = 0x00020000;
/// Files larger than this are not saved searches (a few criteria take some hundred bytes).
inline constexpr DWORD kSavedSearchMaxFileSize = 4 * 1024 * 1024;
/// The longest name the name dialog takes.
inline constexpr int kSavedSearchMaxName = 128;

/// Value kinds of a stored criterion.
enum SavedSearchValueKind : std::int32_t {
    kSavedValueNone = 0,
    kSavedValueString = 1,
    kSavedValueSystemTime = 2,
    kSavedValueRational = 3,
    kSavedValueUInt = 4,
    kSavedValueDouble = 5,
};

struct SavedSearchRational {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    friend bool operator==(const SavedSearchRational&, const SavedSearchRational&) = default;
};
static_assert(sizeof(SavedSearchRational) == 8 && sizeof(SYSTEMTIME) == 16);

/// The field keys of criteria: the metadata handler's catalogue client identifier beside a tag.
class ISavedSearchFieldKeys {
public:
    /// 0 when the tag has no key.
    virtual std::int64_t GetKey(std::int32_t tag) const = 0;
    /// -1 when no field carries the key.
    virtual std::int32_t GetTag(std::int64_t key) const = 0;

protected:
    ~ISavedSearchFieldKeys() = default;
};

/// One criterion of the advanced search.
class SavedSearchAdvBase {
public:
    explicit SavedSearchAdvBase(std::int32_t valueKind) : ValueKind(valueKind) {}
    virtual ~SavedSearchAdvBase() = default;

    /// The bytes the values take in the file.
    virtual std::uint32_t GetValuesSize() const = 0;
    /// Appends the values; false when they cannot be stored (a string list without strings).
    virtual bool WriteValues(std::vector<std::uint8_t>& out) const = 0;
    /// Replaces the values by those in the bytes; false when they hold none.
    virtual bool ReadValues(const std::uint8_t* data, std::uint32_t length) = 0;
    virtual std::size_t GetValueCount() const = 0;
    virtual std::unique_ptr<SavedSearchAdvBase> Clone() const = 0;

    std::int32_t Tag = -1;
    std::int32_t Operator = 0;
    const std::int32_t ValueKind;
};

template <class T> class SavedSearchAdv : public SavedSearchAdvBase {
public:
    explicit SavedSearchAdv(std::int32_t valueKind) : SavedSearchAdvBase(valueKind) {}

    std::uint32_t GetValuesSize() const override;
    bool WriteValues(std::vector<std::uint8_t>& out) const override;
    bool ReadValues(const std::uint8_t* data, std::uint32_t length) override;
    std::size_t GetValueCount() const override { return Values.size(); }
    std::unique_ptr<SavedSearchAdvBase> Clone() const override { return std::make_unique<SavedSearchAdv<T>>(*this); }

    std::vector<T> Values;
};

using SavedSearchBoolean = SavedSearchAdv<std::uint32_t>;
using SavedSearchString = SavedSearchAdv<std::u16string>;
using SavedSearchDate = SavedSearchAdv<SYSTEMTIME>;
using SavedSearchRationalValue = SavedSearchAdv<SavedSearchRational>;
using SavedSearchUInt = SavedSearchAdv<std::uint32_t>;
using SavedSearchDouble = SavedSearchAdv<double>;

/// A criterion of the kind, with no values; null for an unknown kind.
std::unique_ptr<SavedSearchAdvBase> MakeSavedSearchCriterion(std::int32_t valueKind);

/// Quick option bits.
inline constexpr DWORD kQuickAllWords = 0x1;
inline constexpr DWORD kQuickWholeWords = 0x2;
inline constexpr DWORD kQuickCaption = 0x4;
inline constexpr DWORD kQuickKeywords = 0x8;
inline constexpr DWORD kQuickNotes = 0x10;
inline constexpr DWORD kQuickCategoryNames = 0x20;
inline constexpr DWORD kQuickImagesOnly = 0x40;
inline constexpr DWORD kQuickFolderNames = 0x80;
inline constexpr DWORD kQuickLabel = 0x100;
/// Basic option bits.
inline constexpr DWORD kBasicSubCategories = 0x1;
inline constexpr DWORD kBasicSubFolders = 0x2;
inline constexpr DWORD kBasicCatalogueOnly = 0x80000000;

/// What one saved search holds.
class SavedSearchState {
public:
    SavedSearchState() = default;
    SavedSearchState(const SavedSearchState& other);
    SavedSearchState& operator=(const SavedSearchState& other);
    SavedSearchState(SavedSearchState&&) = default;
    SavedSearchState& operator=(SavedSearchState&&) = default;

    std::u16string FileName;
    std::vector<std::u16string> Folders;
    /// Names from the top of the category tree, joined by "\".
    std::vector<std::u16string> CategoryPaths;
    std::vector<std::u16string> Words;
    DWORD QuickFlags = 0;
    DWORD SearchType = 0;
    DWORD BasicFlags = 0;
    std::vector<std::unique_ptr<SavedSearchAdvBase>> Criteria;
};

/// The bytes of a ".search" file for the record; keys may be null (every key 0). Criteria whose
/// values cannot be stored make the whole encoding fail (empty result).
std::vector<std::uint8_t> EncodeSavedSearch(const SavedSearchState& state, const ISavedSearchFieldKeys* keys);
/// Fills a new record from the bytes. False when the header is not a saved search's or a block
/// head is cut; a block cut short or too short for what it must hold ends reading with what
/// came before it.
bool DecodeSavedSearch(const std::uint8_t* data, std::size_t size, const ISavedSearchFieldKeys* keys,
                       SavedSearchState& state);

/// The field keys of the frame's metadata handler; empty when the frame or its handler is absent.
class SavedSearchFrameKeys : public ISavedSearchFieldKeys {
public:
    explicit SavedSearchFrameKeys(IBrowser* browser);
    std::int64_t GetKey(std::int32_t tag) const override;
    std::int32_t GetTag(std::int64_t key) const override;
    bool IsAvailable() const { return m_handler != nullptr; }

private:
    const class CMetadataHandler* m_handler = nullptr;
};

// File operations. A folder ends with "/"; names carry no extension.

/// The options' saved-search folder, trimmed of blanks and slashes, with one "/" appended; made
/// (with its parents) when missing.
std::u16string GetSavedSearchFolder();
/// The same for a given folder text.
std::u16string NormalizeSavedSearchFolder(const std::u16string& folder);
std::u16string SavedSearchFilePath(const std::u16string& folder, const std::u16string& name);
/// The names of the ".search" files of the folder, in the order the folder lists them.
void ListSavedSearches(const std::u16string& folder, std::vector<std::u16string>& names);
bool SavedSearchFileExists(const std::u16string& folder, const std::u16string& name);
void DeleteSavedSearchFile(const std::u16string& folder, const std::u16string& name);
/// Moves the file through a temporary name, replacing a file of the new name.
void RenameSavedSearchFile(const std::u16string& folder, const std::u16string& oldName, const std::u16string& newName);
/// Writes through a temporary file that replaces the old one only once it is whole.
bool WriteSavedSearchFile(const std::u16string& folder, const ISavedSearchFieldKeys* keys, const std::u16string& name,
                          const SavedSearchState& state);
bool WriteSavedSearchFile(const std::u16string& folder, IBrowser* browser, const std::u16string& name,
                          const SavedSearchState& state);
bool ReadSavedSearchFile(const std::u16string& folder, const ISavedSearchFieldKeys* keys, const std::u16string& name,
                         SavedSearchState& state);
bool ReadSavedSearchFile(const std::u16string& folder, IBrowser* browser, const std::u16string& name,
                         SavedSearchState& state);
/// Whether the name holds one of the characters a saved-search name may not: <>:"/\|
bool HasInvalidSavedSearchNameCharacter(const std::u16string& name);

namespace orquil::detail {
/// Called before each write of a saved-search file with its number from 0; answering false makes
/// that write fail (tests).
using SavedSearchWriteHook = bool (*)(int write);
void SetSavedSearchWriteHook(SavedSearchWriteHook hook);
} // namespace orquil::detail
