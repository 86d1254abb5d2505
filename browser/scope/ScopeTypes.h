#pragma once
// What a browse scope holds: its mode bits, the organize selection with its flags, the folders and
// the calendar date ranges, with the few rules over them that history, captions, persistence and
// the commands share.

#include "filemodel/CDirRefTable.h"
#include "filemodel/data/CCalendarDateRange.h"
#include "metadata/CCategory.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

namespace orquil::scope {

// Mode bits ("ViewFilterMode").
inline constexpr DWORD kModeFolders = 0x01;
inline constexpr DWORD kModeOrganize = 0x02;
inline constexpr DWORD kModeCalendar = 0x04;
inline constexpr DWORD kModeSearch = 0x08;
inline constexpr DWORD kModeSelective = 0x10;
/// The saved mode a new scope starts with: the first switch turns on every part.
inline constexpr DWORD kInitialSavedMode = kModeFolders | kModeOrganize | kModeCalendar | kModeSelective;

// Organize flags ("CatBrowsingType").
inline constexpr DWORD kOrganizeImageWell = 0x001;
inline constexpr DWORD kOrganizeUncategorized = 0x002;
inline constexpr DWORD kOrganizeRatings = 0x004;
inline constexpr DWORD kOrganizeTagged = 0x008;
inline constexpr DWORD kOrganizeMetadata = 0x010;
inline constexpr DWORD kOrganizeEmbedPending = 0x020;
inline constexpr DWORD kOrganizeLabels = 0x040;
inline constexpr DWORD kOrganizeKeywords = 0x080;
inline constexpr DWORD kOrganizeNoKeywords = 0x100;
/// The choices that select by themselves, with no list behind them.
inline constexpr DWORD kOrganizeStandalone =
    kOrganizeImageWell | kOrganizeUncategorized | kOrganizeTagged | kOrganizeEmbedPending | kOrganizeNoKeywords;

// Caption string ids of the scope kinds.
inline constexpr UINT IDS_SCOPE_EMPTY = 1319;
inline constexpr UINT IDS_SCOPE_FOLDERS = 1329;
inline constexpr UINT IDS_SCOPE_ORGANIZE = 1330;
inline constexpr UINT IDS_SCOPE_CALENDAR = 1331;
inline constexpr UINT IDS_SCOPE_SELECTIVE = 1332;
inline constexpr UINT IDS_SCOPE_SEARCH = 1336;
inline constexpr UINT IDS_SCOPE_BUSY = 1373;
inline constexpr UINT IDS_SCOPE_METADATA = 204;

/// One metadata value of an organize selection: the field it belongs to and its texts.
struct ScopeMetadataValue {
    std::int32_t field = 0;
    std::u16string fieldName;
    std::u16string value;
    bool operator==(const ScopeMetadataValue&) const = default;
};

/// Everything a scope selects; history snapshots and the stored scope are made of it.
struct ScopeSelection {
    DWORD mode = kModeFolders;
    DWORD organizeFlags = 0;
    CDirRefTable folders;
    std::vector<CCategory> categories;
    std::vector<CKeyword> keywords;
    std::vector<std::int32_t> ratings;
    /// Colour-label names; an empty name stands for images without a label.
    std::vector<std::u16string> labels;
    std::vector<ScopeMetadataValue> metadataValues;
    std::vector<CCalendarDateRange> dateRanges;

    bool HasMode(DWORD bits) const { return (mode & bits) == bits; }
    /// Whether the organize part selects anything.
    bool HasOrganizeSelection() const;
    /// How many organize criteria there are (1 for a stand-alone choice).
    int GetOrganizeCount() const;
    void ClearOrganize();
};

/// The caption kind's string id: busy while a browse is pending, else by the first mode bit set
/// among selective, search, organize, calendar and folders.
UINT GetCaptionID(DWORD mode, DWORD organizeFlags, bool browsePending);

} // namespace orquil::scope
