#pragma once
// The organising panes' option groups: the burn basket (its own sub-key, with a file-list group of
// its own and the program-wide offline-disc identification mode), the calendar and the category
// and keyword trees.

#include "core/LockedSharedRef.h"
#include "options/COptionsTemplate.h"
#include "options/FileListOptions.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CBurnBasketOptions : public COptionsTemplate {
public:
    explicit CBurnBasketOptions(std::u16string keyPath);
    ~CBurnBasketOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    /// Offline discs are recognised by 0 volume label, 1 serial number, 2 both.
    DWORD VaultrineIdMode = 1;
    DWORD BurnBasketShowWelcomePage = 1;
    std::u16string BurnBasketTempFolder;
    DWORD ViewerWarning = 1;
    /// The split ratio of the basket pane, stored as two 32-bit integers.
    std::int32_t PaneSizeRatio[2] = {2, 8};
    DWORD ShowOptions = 0;
    DWORD IncludeCatalog = 1;
    std::u16string BurnBasketLoadSaveFolder;
    DWORD ShowMultiSessionWarning = 1;
    DWORD ShowAssociatedFilesWarning = 1;

    /// The basket's own file-list group under this group's key, created and loaded on the first call.
    LockedSharedRef<CFileListOptions> GetFileListOptions();

    /// Where a loaded mode goes: the folder model's program-wide identification mode. The
    /// application installs it; without one the mode only stays in the group.
    using IdModeSink = void (*)(std::int32_t mode);
    static void SetIdModeSink(IdModeSink sink);
    /// Hands a mode to the installed sink at once (the burn-basket page on OK).
    static void PassIdMode(std::int32_t mode);

    static std::u16string DefaultTempFolder();

private:
    std::mutex m_fileListLock;
    std::unique_ptr<CFileListOptions> m_fileList;
    LockedSharedRef<CFileListOptions> m_fileListHolder;
};

class CCalendarViewOptions : public COptionsTemplate {
public:
    explicit CCalendarViewOptions(std::u16string keyPath);
    ~CCalendarViewOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD CalendarViewMode = 0;
    DWORD CalendarUse24HourClock = 0;
    DWORD CalendarStartOfWeek = 0;
    DWORD CalendarUseFileListFilters = 0;
    DWORD CalendarGroupName = 8;
    /// 83: the EXIF capture date and time.
    DWORD CalendarTagName = 83;
    std::u16string CalendarYearTime;
    std::u16string CalendarMonthTime;
    std::u16string CalendarMonthExpandedTime;
    std::u16string CalendarDayTime;
};

class CCategoryTreeOptions : public COptionsTemplate {
public:
    explicit CCategoryTreeOptions(std::u16string keyPath);
    ~CCategoryTreeOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD ShowCategoryTreeEasySelect = 1;
    DWORD EnableCategoryTreeEasySelectTooltip = 1;
    DWORD CategoryTreeMatchAll = 0;
    DWORD KeywordTreeMatchAll = 0;
    DWORD CategoryTreeSavedSearchesMatchAll = 0;
    DWORD CategoryTreeIncludeSubCategories = 0;
    DWORD CategoryConfirmDelWithAssigned = 1;
    DWORD CategoryConfirmDelWithSubDirs = 1;
    DWORD CategoryConfirmFileRemoval = 1;
    DWORD CategoryExpandedStates = 127;
    DWORD CategoryShowIcons = 1;
    DWORD CategoryShowAssignButtons = 0;
    std::u16string CategoryBurnImageLocation;
    DWORD ShowImageWellDlg = 1;
    DWORD ShowUncategorizedDlg = 1;
    DWORD ShowUnratedDlg = 1;
    DWORD ShowUnlabeledDlg = 1;
    /// The size of CommonlyUsedSizeBytes; the block is read and written only when it is above 0.
    DWORD CommonlyUsedSize = 0;
    std::vector<BYTE> CommonlyUsedSizeBytes;

    /// Replaces the commonly-used block by a copy; the size becomes the length.
    void SetCommonlyUsed(const BYTE* bytes, DWORD length);

    static std::u16string DefaultImageLocation();
};
