#pragma once
// One backup unit with the fields of its set, and one file of a backup's copy list. The backup
// writes them, the information file in the unit folder carries the unit's record, and the restore
// reads both back.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

namespace orquil::backup {

/// Kinds and scope of a backup set (`RootFlags`).
enum : std::uint32_t {
    kNoThumbnails = 0x1,
    kAllThumbnails = 0x2,
    kOfflineThumbnails = 0x4,
    kCatalogueOnly = 0x8,
    kArchiveFiles = 0x10,
    kMediaFiles = 0x20,
    kImageFiles = 0x40,
    kScopeLocalRoots = 0x80,
    kScopeLocalAndRemoteRoots = 0x100,
    kScopeFolderTree = 0x200,
    kRemovableMedia = 0x400,
};

} // namespace orquil::backup

class CBackupInfo {
public:
    virtual ~CBackupInfo() = default;
    void CopyFrom(const CBackupInfo& other) { *this = other; }

    std::u16string Name;
    FILETIME Date{}; ///< local time
    std::int64_t RootID = 0;
    std::int64_t UnitID = 0;
    std::int64_t SpanID = 0;
    std::int64_t RootFolderID = 0;
    std::uint32_t RootFlags = 0;
    std::u16string RootFolder;
    std::u16string BackupPath; ///< the unit folder, no trailing separator
    bool Default = false;
    std::uint32_t SerialNumber = 0;
    std::u16string Label;
    std::u16string Desktop;
    std::u16string MyDocuments;
    std::u16string MyPictures;
    std::u16string MyVideo;
    std::u16string MyMusic;
    std::int32_t UpdateNo = 1;
    bool Master = false;
    FILETIME SetDate{}; ///< the date of the set's first unit, in a normalised list
};

class CBackupAsset {
public:
    virtual ~CBackupAsset() = default;
    std::int64_t UnitID = 0;
    std::int64_t AssetID = 0;   ///< 0 for files the catalogue does not know
    std::u16string SourcePath;  ///< the original's full path; empty for a file that left the set
    std::u16string TargetPath;  ///< full while copying, then below the unit folder ("/..." )
    std::uint32_t Attributes = 0; ///< 1 read-only, 2 hidden
};
