#pragma once
// The options of one file list: which items it shows, how it looks and behaves, its sort and
// grouping, the details-view columns (sub-keys "Columns" and "TPColumns" of the group's key) and the
// field lists of tiles, thumbnails and info tips. Saves itself when destroyed.

#include "options/COptionsTemplate.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CRegistrySettings;

/// The number that names a metadata field of an item.
using METADATA_TAG = std::int32_t;

/// One details-view column: the field it shows and the field's metadata group.
struct FileListColumnInfo {
    METADATA_TAG tag = -1;
    std::int32_t group = -1;
    friend bool operator==(const FileListColumnInfo&, const FileListColumnInfo&) = default;
};

/// One line of a tiles, thumbnail or info-tip field list.
struct CTilesInfo {
    METADATA_TAG tag = 0;
    std::int32_t group = 0;
    std::int32_t count = 1;
    friend bool operator==(const CTilesInfo&, const CTilesInfo&) = default;
};

class CFileListOptions : public COptionsTemplate {
public:
    enum FieldList { kTilesList = 0, kThumbsList = 1, kInfoTipsList = 2 };
    static constexpr std::int32_t kDefaultColumnWidth = 100;

    explicit CFileListOptions(std::u16string keyPath);
    ~CFileListOptions() override;

    void Load() override;
    void Save() override;
    /// Leaves columns, field lists, sort, grouping, view filters, tool bars and the filmstrip alone.
    void SetDefaults() override;

    // Columns.
    int GetColumnCount() const { return int(m_columns.size()); }
    std::optional<FileListColumnInfo> GetColumn(int index) const;
    std::vector<FileListColumnInfo> GetColumns() const { return m_columns; }
    /// Copies of the descriptors; sort positions 0, 1, 2 ... and every width 100.
    void SetColumns(const std::vector<FileListColumnInfo>& columns);
    const std::vector<std::int32_t>& GetSortPositions() const { return m_sortPositions; }
    /// Takes one position per column; a list of another length is refused.
    bool SetSortPositions(const std::vector<std::int32_t>& positions);
    /// 100 outside the columns.
    std::int32_t GetColumnWidth(int index) const;
    void SetColumnWidth(int index, std::int32_t width);
    std::int32_t GetTPColumnWidth(int index) const;
    void SetTPColumnWidth(int index, std::int32_t width);

    // Sort and grouping.
    METADATA_TAG GetSortFieldTag() const { return m_sortFieldTag; }
    void SetSortFieldTag(METADATA_TAG tag);
    /// The index of the first column carrying the sort tag; false when none does or column sort is off.
    bool GetSortColumnIndex(int& index);
    /// The run-time user-order flag (never stored): the list shows the folder's own order, so no
    /// column is the sort column.
    void SetNoColumnSort(bool on) { m_noColumnSort = on; }
    bool GetNoColumnSort() const { return m_noColumnSort; }
    void SetUserSortFieldTag(METADATA_TAG tag);
    bool GetUserSortFieldTag(METADATA_TAG& tag) const;
    METADATA_TAG GetGroupingFieldTag() const { return GroupingFieldTag; }
    void SetGroupingFieldTag(METADATA_TAG tag) { GroupingFieldTag = tag; }

    // Field lists.
    /// The kept count: the number of items, or for info tips -1 while none was ever stored.
    std::int32_t GetFieldCount(FieldList list) const { return m_fieldCounts[list]; }
    /// The sum of the items' counts (thumbnails and info tips).
    std::int32_t GetFieldCountSum(FieldList list) const { return m_fieldSums[list]; }
    std::optional<CTilesInfo> GetField(FieldList list, int index) const;
    std::vector<CTilesInfo> GetFields(FieldList list) const { return m_fields[list]; }
    void SetFields(FieldList list, const std::vector<CTilesInfo>& fields);

    DWORD HighlightSortColumn = 1;
    DWORD SortReverse = 0;
    DWORD ShowInfoTips = 1;
    DWORD ShowPopupsWithShift = 0;
    DWORD AutoHideInfoTips = 0;
    DWORD ShowTextInfoTips = 0;
    DWORD ShowTipThumbs = 1;
    DWORD ShowGrid = 0;
    DWORD FullRowSelect = 1;
    DWORD FilmstripMode = 0;
    DWORD GroupArchives = 0;
    DWORD AutoSelectNewFiles = 1;
    DWORD AutoRefresh = 1;
    DWORD FLStyle = 0;
    DWORD UseAnimations = 1;
    DWORD ClickToRename = 1;
    DWORD UseEmbeddedThumbnails = 1;
    DWORD GenerateHighQualityThumb = 1;
    DWORD UseSmartCompare = 1;
    DWORD ShowFilelistToolbar = 1;
    DWORD ShowFilelistBottomToolbar = 1;
    DWORD HighlightStyle = 2;
    DWORD RememberFolderSort = 1;
    /// The rating filter of the list, -1 for none.
    std::int32_t ViewByRating = -1;
    std::int32_t ViewByCategory = -1;
    DWORD ViewByCategoryID = 0xFFFFFFFFu;
    DWORD ColumnAutoWidth = 0;
    DWORD ShowAllFiles = 1;
    DWORD ShowImageFiles = 1;
    DWORD ShowMediaFiles = 1;
    DWORD ShowArchiveFiles = 1;
    DWORD ShowFolders = 1;
    DWORD ShowHiddenFiles = 0;
    DWORD ShowThmFiles = 0;
    DWORD ShowXmpFiles = 0;
    DWORD GroupByID = 0;
    DWORD GroupReverse = 0;
    METADATA_TAG GroupingFieldTag = -1;
    DWORD ImportExifMetadata = 1;
    DWORD DBDateMode = 1;
    DWORD AlwaysExcludeRemovableDrives = 1;
    DWORD AlwaysExcludeCDDrives = 1;
    DWORD EmbedPendingForTagged = 0;

private:
    void LoadFieldLists(CRegistrySettings& settings);
    void SaveFieldLists(CRegistrySettings& settings) const;
    void LoadColumns();
    void SaveColumns() const;

    std::vector<FileListColumnInfo> m_columns;
    // One entry per column once columns are loaded or set; empty before.
    std::vector<std::int32_t> m_sortPositions;
    std::vector<std::int32_t> m_widths;
    std::vector<std::int32_t> m_tpWidths;
    METADATA_TAG m_sortFieldTag = -1;
    METADATA_TAG m_userSortFieldTag = -1;
    bool m_hasUserSortFieldTag = false;
    bool m_noColumnSort = false;
    bool m_sortIndexValid = false;
    int m_sortIndex = -1;

    std::array<std::vector<CTilesInfo>, 3> m_fields;
    std::array<std::int32_t, 3> m_fieldCounts{};
    std::array<std::int32_t, 3> m_fieldSums{};
};
