#pragma once
// The Manage mode's group and what the browser shares with the other modes: the preview pane,
// window titles, warnings shown once, output date and time formats, the quick search, the default
// folder and the preview's photo-information fields. Saves itself when destroyed.

#include "core/ShellItemList.h"
#include "options/COptionsTemplate.h"
#include "options/FileListOptions.h"

#include <cstdint>
#include <string>
#include <vector>

class CBrowserOptions : public COptionsTemplate {
public:
    /// The EXIF capture date and time: the photo information shown until the user picks other fields.
    static constexpr METADATA_TAG kDefaultPhotoInfoTag = 83;
    /// The stored block keeps its count in one byte.
    static constexpr std::size_t kMaxPhotoInfoTags = 255;

    explicit CBrowserOptions(std::u16string keyPath);
    ~CBrowserOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    /// Empties the caller's list and appends the tags in order.
    void GetPreviewPhotoInfo(std::vector<METADATA_TAG>& tags) const { tags = PreviewPhotoInfo; }
    void SetPreviewPhotoInfo(const std::vector<METADATA_TAG>& tags) { PreviewPhotoInfo = tags; }
    void ResetPreviewPhotoInfo() { PreviewPhotoInfo = {kDefaultPhotoInfoTag}; }
    /// Keeps a copy; null sets no folder.
    void SetDefaultFolderPidl(LPCITEMIDLIST list) { DefaultFolderPIDL = DuplicatePidl(list); }
    void SetSearchHistory(const std::vector<std::u16string>& history) { SimpleSearchHistory = history; }
    void LoadSearchHistory(CRegistrySettings& settings);
    void SaveSearchHistory(CRegistrySettings& settings) const;

    DWORD ShowNoStartFolderWarning = 1;
    DWORD ClearHistoryOnExit = 0;
    DWORD ShowArchivesInTree = 0;
    DWORD StartInLastDir = 0;
    DWORD ShowFullPathInTitle = 0;
    DWORD ShowDBFileInTitle = 0;
    DWORD PreviewMode = 4;
    DWORD PreviewMCI = 0;
    DWORD PreviewDelay = 10;
    DWORD ShowOpenDialogPreview = 1;
    /// Stored as "GetOpenDialogDefaultFilter".
    DWORD OpenDialogDefaultFilter = 0;
    DWORD ShowPreviewPlaceHolder = 1;
    DWORD PreviewInfoPosition = 1;
    DWORD PreviewHistRed = 1;
    DWORD PreviewHistGreen = 1;
    DWORD PreviewHistBlue = 1;
    DWORD PreviewHistGrey = 0;
    DWORD HotTracking = 1;
    DWORD InformAboutVaultrines = 1;
    DWORD InformAboutRemoveableDrives = 1;
    DWORD InformAboutFolderExclusion = 1;
    DWORD ImageBasketDeleteFromFileSystem = 0;
    DWORD StatusbarDateType = 0;
    std::int32_t OutputCustomFormatSelected = 1;
    /// Read, reset by SetDefaults, never written.
    DWORD AutoOpenPX = 0;
    DWORD ShowSimpleSearch = 1;
    DWORD SimpleSearch = 13;
    std::u16string DefaultUploader;
    std::u16string OutputCustomDateFormat = u"yyyy/MM/dd";
    std::u16string OutputCustomTimeFormat = u"HH:mm:ss";
    /// The start folder; null for none.
    UniquePidl DefaultFolderPIDL;
    std::vector<METADATA_TAG> PreviewPhotoInfo{kDefaultPhotoInfoTag};
    std::vector<std::u16string> SimpleSearchHistory;
    DWORD DontShowEmbedZELInfo = 1;
    DWORD IncludeNetworkFiles = 1;
    DWORD WriteSidecarFiles = 1;
    DWORD PreviewShowInfoImage = 6;
};

/// The "PreviewPhotoInfo" block: the count in byte 0, three zero bytes, then the tags (little-endian).
/// At most 255 tags are written, so the count byte always tells how many follow.
std::vector<BYTE> EncodePreviewPhotoInfo(const std::vector<METADATA_TAG>& tags);
/// The tags of a block; a count past the bytes present yields only the tags that are whole.
std::vector<METADATA_TAG> DecodePreviewPhotoInfo(const BYTE* bytes, std::size_t size);
