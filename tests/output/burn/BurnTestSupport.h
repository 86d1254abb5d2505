/*
 * Stands in for real directory entries, the entry manager and load progress, so that code which
 * handles burn baskets can run on plain files or on paths that do not exist. The manager makes an
 * entry when a path is first asked for and keeps it in a map, so a test can set that entry's
 * public fields and the code under test meets the same object. Existence and size are read from
 * disk at each call, so a file written or removed later is noticed.
 */
#pragma once
// Disk entries and a data manager small enough to reason about: an entry knows its path, its
// size and an asset number shared by all entries of one disk file.

#include "core/ShellItemList.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "output/burn/BurnBasketFile.h"
#include "platform/base/Text.h"

#include <filesystem>
#include <map>
#include <string>

namespace orquil::test {

using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

// Type questions are answered without touching the disk: IsFile is true even for a path that names
// nothing, and IsImage goes by a lower-case ".jpg" ending, so "a.JPG" does not count as an image.
class FakeDiskEntry final : public CDirEntry {
public:
    /// record: the item's record, for an entry whose marks a test reads; none by default.
    FakeDiskEntry(std::u16string path, std::uint32_t asset, bool withList, AssetPtr record = {})
        : CDirEntry(std::move(record), nullptr, DirEntryRefCountPtr(), nullptr, 0, kEntryOrdinary, nullptr),
          m_path(std::move(path)), m_asset(asset)
    {
        // When withList is false, m_list stays default-constructed and GetPIDL returns it like
        // that.
        if (withList)
            m_list = CPidlHolder(PathToPidl(m_path, nullptr).release(), false);
    }
    std::u16string GetPath(bool = false) override { return m_path; }
    std::u16string GetName(bool = false) override
    {
        return Utf8ToUtf16(std::filesystem::path(Utf16ToUtf8(m_path)).filename().string());
    }
    std::uint32_t GetAssetUniqueID() override { return m_asset; }
    const CPidlHolder& GetPIDL(bool = false) override { return m_list; }
    bool CanDelete() override { return true; }
    bool IsFile(bool = false) override { return true; }
    bool IsFolder(int, bool = false, bool = true) override { return false; }
    bool Exists(bool = false) override
    {
        // The error_code overload does not throw; a failed query reads as "does not exist".
        std::error_code error;
        return std::filesystem::exists(Utf16ToUtf8(m_path), error);
    }
    bool GetFileSize(std::uint64_t& size, int) override
    {
        std::error_code error;
        // On failure file_size yields the largest 64-bit value, so size means something only when
        // the result is true.
        size = std::filesystem::file_size(Utf16ToUtf8(m_path), error);
        return !error;
    }
    bool GetModifiedTime(FILETIME& time, int) override
    {
        // The time is written even when hasTime is false; the caller has to go by the result.
        time = modified;
        return hasTime;
    }
    std::int64_t GetAssetID(int) override { return assetId; }
    bool IsOutsideCatalog(int, bool) override { return outside; }
    bool IsImage() override { return m_path.ends_with(u".jpg"); }
    bool IsVideoOrAudio() override { return false; }
    // No file format behind the fake: no metadata kind is supported.
    bool SupportsCommentMetadata(int& yes, int) override { return (yes = 0), false; }
    bool SupportsExifMetadata(int& yes, int) override { return (yes = 0), false; }
    bool SupportsIptcMetadata(int& yes, int) override { return (yes = 0), false; }
    bool SupportsColorProfileMetadata(int& yes, int) override { return (yes = 0), false; }
    bool SupportsAudioMetadata(int& yes, int) override { return (yes = 0), false; }
    bool SupportsMediaMetadata(int& yes, int) override { return (yes = 0), false; }

    bool outside = false;
    FILETIME modified{};
    bool hasTime = false;
    std::int64_t assetId = 0;

private:
    std::u16string m_path;
    std::uint32_t m_asset;
    CPidlHolder m_list;
};

/// Hands out one entry object per path (every path gets one, on disk or not); paths listed in
/// `gone` have no entry at all, as on a drive that is unplugged.
class FakeDiskData final : public IEntryDataManager {
public:
    void OnEntryReleased(CDirEntry*) override {}
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path, const DirEntryRefCountPtr&) override
    {
        // Checked before the map, so a path can vanish after its entry was handed out. Only the
        // key counts; the mapped number is not read.
        if (gone.count(path))
            return {};
        auto found = m_entries.find(path);
        if (found == m_entries.end()) {
            // Asset numbers run 1, 2, 3 in order of first request. The key is the path's exact
            // text, so two spellings of one file get two entries and two numbers. withLists is
            // read only here: changing it leaves existing entries as they are.
            DirEntryRefCountPtr entry;
            entry.AttachNew(new FakeDiskEntry(path, m_nextAsset++, withLists));
            found = m_entries.emplace(path, entry).first;
        }
        return found->second;
    }
    DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST) override
    {
        ++pidlLookups;
        return {};
    }
    VirtualFolderPtr CreateFolderObject(const std::u16string&, const std::u16string&, const CPidlHolder&,
                                        const DirEntryRefCountPtr&, bool, std::int32_t,
                                        const DirEntryRefCountPtr&) override
    {
        return nullptr;
    }
    ICatalogAccess* GetCatalogAccess() override { return nullptr; }
    IImageTypeTable* GetImageTypeTable() override { return nullptr; }
    std::int64_t LookupFileTypeID(const std::u16string&) override { return 0; }

    DirEntryRefCountPtr Entry(const std::filesystem::path& path) { return GetDirEntryFromPathString(Utf8ToUtf16(path.string()), {}); }
    // The path must not be in `gone`, as there would be no entry to refer to. The cast holds
    // because the map is filled only with FakeDiskEntry objects.
    FakeDiskEntry& Disk(const std::filesystem::path& path) { return static_cast<FakeDiskEntry&>(Entry(path).GetEntry()); }

    bool withLists = true;
    std::map<std::u16string, int> gone;
    int pidlLookups = 0;

private:
    std::map<std::u16string, DirEntryRefCountPtr> m_entries;
    std::uint32_t m_nextAsset = 1;
};

/// The reader's progress side, scripted.
class ScriptedLoadProgress final : public CBurnPersistenceEngine::IProgress {
public:
    void Step(const std::u16string&) override { ++steps; }
    // With cancelAfter at 2 this turns true after the second Step; 0 cancels before the first, and
    // a negative value never does.
    bool IsCancelled() override { return cancelAfter >= 0 && steps >= cancelAfter; }
    bool AskContinueWithoutMissing() override
    {
        // Only the first question reads continueWithoutMissing. Later ones repeat that answer even
        // if the field has changed, while asked goes on counting.
        if (asked++ == 0)
            remembered = continueWithoutMissing;
        return remembered;
    }

    int steps = 0;
    int asked = 0;
    int cancelAfter = -1;
    bool continueWithoutMissing = true;

private:
    bool remembered = true;
};

} // namespace orquil::test
