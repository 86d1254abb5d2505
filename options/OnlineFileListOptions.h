#pragma once
// The online file list's sort, view mode, transfer warning, highlighting and its own details
// columns, in the program key; saves itself when destroyed. Follows three settings of the frame's
// local file-list group through a counted reference.

#include "core/LockedSharedRef.h"
#include "options/COptionsTemplate.h"
#include "options/FileListOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// One online details column.
struct OnlineColumnInfo {
    METADATA_TAG tag = -1;
    std::int32_t group = -1;
    std::int32_t width = 0;
    friend bool operator==(const OnlineColumnInfo&, const OnlineColumnInfo&) = default;
};

class COnlineFileListOptions : public COptionsTemplate {
public:
    COnlineFileListOptions(std::u16string keyPath, LockedSharedRef<CFileListOptions> fileList);
    ~COnlineFileListOptions() override;

    void Load() override;
    void Save() override;
    /// The five plain values; the columns stay.
    void SetDefaults() override;

    int GetColumnCount() const { return int(m_columns.size()); }
    std::optional<OnlineColumnInfo> GetColumn(int index) const;
    void SetColumnWidth(int index, std::int32_t width);
    const std::vector<std::int32_t>& GetColumnOrder() const { return m_columnOrder; }
    /// Takes one entry per column; a list of another length is refused.
    bool SetColumnOrder(const std::vector<std::int32_t>& order);

    // Read from the frame's file-list group under its lock.
    DWORD GetShowGrid() const;
    DWORD GetHighlightSortColumn() const;
    DWORD GetFullRowSelect() const;

    DWORD GetSortField() const { return OflSortField; }
    void SetSortField(DWORD value) { OflSortField = value; }
    bool GetSortOrder() const { return OflSortOrder; }
    void SetSortOrder(bool ascending) { OflSortOrder = ascending; }
    DWORD GetViewMode() const { return OflViewMode; }
    void SetViewMode(DWORD value) { OflViewMode = value; }
    bool GetShowDataTransferWarning() const { return OflShowDataTransferWarning; }
    void SetShowDataTransferWarning(bool on) { OflShowDataTransferWarning = on; }
    DWORD GetImageHighlighting() const { return OflImageHighlighting; }
    void SetImageHighlighting(DWORD value) { OflImageHighlighting = value; }

    DWORD OflSortField = 4;
    /// Ascending when set.
    bool OflSortOrder = true;
    DWORD OflViewMode = 0;
    bool OflShowDataTransferWarning = true;
    DWORD OflImageHighlighting = 0;

private:
    template <class Read> DWORD ReadFileList(Read read) const;

    LockedSharedRef<CFileListOptions> m_fileList;
    std::vector<OnlineColumnInfo> m_columns;
    std::vector<std::int32_t> m_columnOrder;
};
