#pragma once
// The import dialog's presets as they are stored: "ImportSettingsPresets" (where and how files
// are imported) and "ImportOrganizePresets" (metadata values by field), each a binary value
// that concatenates size-prefixed records; the remembered folder lists (item-ID lists) and the
// subfolder text histories (MULTI_SZ). Every reader is bounded by the bytes present: a damaged
// value loses its damaged records, never more, and never reads past its end.

#include "core/ShellItemList.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

using ImportBytes = std::vector<std::byte>;

struct ImportSettingsBase {
    virtual ~ImportSettingsBase() = default;
    /// No record kind is ever "the same" as another (only equality is used).
    virtual bool IsSameAs(const ImportSettingsBase& /*other*/, bool /*ignoreName*/) const { return false; }
    /// Appends the record to out (or only measures it when out is null); its size in bytes.
    virtual std::size_t Serialize(ImportBytes* out) const = 0;
    /// Reads one record from the bytes; consumed tells how many bytes belong to it (also on
    /// failure, so that the next record can be read).
    virtual bool Deserialize(std::span<const std::byte> bytes, std::size_t& consumed) = 0;
    virtual bool IsEqual(const ImportSettingsBase& other, bool ignoreName) const = 0;

    std::u16string name;
    std::uint32_t version = 0;
    bool isDefault = false;
};

struct ImportSettings final : ImportSettingsBase {
    static constexpr std::uint32_t kVersion = 0x10000;
    ImportSettings() { version = kVersion; }

    std::size_t Serialize(ImportBytes* out) const override;
    bool Deserialize(std::span<const std::byte> bytes, std::size_t& consumed) override;
    bool IsEqual(const ImportSettingsBase& other, bool ignoreName) const override;

    UniquePidl destination;
    UniquePidl backup;
    bool backupFlag = false;
    bool subfolderFlag = false;
    bool renameFlag = false;
    bool autoRotate = false;
    bool deleteSources = false;
    bool keepMediaNames = false;
    std::uint16_t subfolderMode = 0;
    std::u16string subfolderText;
    std::u16string templateName;
};

struct BaseTagInfo {
    std::int32_t tag = 0;
    std::int32_t kind = 0; ///< 1 integers, 2 texts
    std::vector<std::int32_t> numbers;
    std::vector<std::u16string> texts;
    bool operator==(const BaseTagInfo&) const = default;
};

struct ImportOrganizePreset final : ImportSettingsBase {
    static constexpr std::uint32_t kVersion = 0x10001;
    ImportOrganizePreset() { version = kVersion; }

    std::size_t Serialize(ImportBytes* out) const override;
    bool Deserialize(std::span<const std::byte> bytes, std::size_t& consumed) override;
    bool IsEqual(const ImportSettingsBase& other, bool ignoreName) const override;

    std::vector<BaseTagInfo> tags;
};

/// A list of presets of one kind, stored as one registry value.
class CImportSettingsBase {
public:
    virtual ~CImportSettingsBase() = default;
    void Init(HKEY rootKey, std::u16string keyPath);
    virtual std::unique_ptr<ImportSettingsBase> CreatePreset() const = 0;
    virtual const char16_t* ValueName() const = 0;

    void Load();
    bool Save() const;
    /// The records of a stored value (only the first nameless one is kept).
    void LoadFromBytes(std::span<const std::byte> bytes);
    ImportBytes SaveToBytes() const;

    /// A default record makes every other one lose its flag; -1 or past the end appends.
    void Add(std::unique_ptr<ImportSettingsBase> record, int index = -1);
    int FindByName(const std::u16string& name) const;
    int FindSame(const ImportSettingsBase* record) const;
    void DeleteByName(const std::u16string& name);
    void RemoveAt(int index);
    ImportSettingsBase* GetAt(int index) const;
    ImportSettingsBase* GetByName(const std::u16string& name) const { return GetAt(FindByName(name)); }
    void Move(int from, int to);
    int GetDefaultIndex() const;
    void RemoveUnnamed();
    int GetCount() const { return static_cast<int>(m_presets.size()); }

private:
    std::vector<std::unique_ptr<ImportSettingsBase>> m_presets;
    HKEY m_root = nullptr;
    std::u16string m_keyPath;
};

class CImportSettings final : public CImportSettingsBase {
public:
    std::unique_ptr<ImportSettingsBase> CreatePreset() const override { return std::make_unique<ImportSettings>(); }
    const char16_t* ValueName() const override { return u"ImportSettingsPresets"; }
};

class CImportOrganizeSettings final : public CImportSettingsBase {
public:
    std::unique_ptr<ImportSettingsBase> CreatePreset() const override
    {
        return std::make_unique<ImportOrganizePreset>();
    }
    const char16_t* ValueName() const override { return u"ImportOrganizePresets"; }
};

namespace orquil::import {

inline constexpr std::size_t kFolderHistoryLimit = 10;

/// The item-ID lists of "ImportDestinationFolder" / "ImportBackupFolder"; a damaged list ends
/// the walk, and at most the limit are taken.
std::vector<UniquePidl> ParseFolderList(std::span<const std::byte> bytes);
/// The lists one after another, then 2 zero bytes.
ImportBytes SerializeFolderList(const std::vector<UniquePidl>& folders);
/// Moves the folder to the top (an equal one moves, a new one drops the oldest past the limit).
void AddFolderToHistory(std::vector<UniquePidl>& folders, LPCITEMIDLIST folder);

/// The texts of a MULTI_SZ value, up to the first empty one, at most the limit; an odd byte
/// or a missing terminator ends the walk there.
std::vector<std::u16string> ParseTextHistory(std::span<const std::byte> bytes);
/// Each text trimmed of spaces, empty ones left out, each with its terminator, then one more.
ImportBytes SerializeTextHistory(const std::vector<std::u16string>& texts);
/// An equal text (case matters) moves to the top; a new one goes on top and drops the oldest.
void AddTextToHistory(std::vector<std::u16string>& texts, const std::u16string& text);

} // namespace orquil::import
