#pragma once
// The calendar page: first day of the week, which date arranges the files, whether the file list's
// filters apply and the clock.

#include "shell/options/COptionsDlgTemplate.h"

namespace orquil::options {

inline constexpr int IDD_OPTIONS_CALENDAR = 131;
inline constexpr unsigned IDS_OPTIONS_CALENDAR = 1012;
inline constexpr int IDC_CALENDAR_START_OF_WEEK = 3149;
inline constexpr int IDC_CALENDAR_DATE_CATALOGUED = 3150; // 3150 to 3153: the four date sources
inline constexpr int IDC_CALENDAR_USE_FILTERS = 3281;
inline constexpr int IDC_CALENDAR_ALL_FILES = 3282;
inline constexpr int IDC_CALENDAR_12_HOUR = 3154;
inline constexpr int IDC_CALENDAR_24_HOUR = 3157;

/// The (metadata group, tag) pair of each date-source button, 3150 to 3153.
struct CalendarDateSource {
    DWORD group;
    DWORD tag;
};
inline constexpr CalendarDateSource kCalendarDateSources[] = {{2, 18}, {8, 83}, {1, 10}, {1, 11}};

class COptionsCalendarDlg : public COptionsDlgTemplate {
public:
    explicit COptionsCalendarDlg(COptions* options);

    void LoadPage() override;
    void ApplyPage() override;
    void ResetPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x2; }

protected:
    bool OnCommand(int id, int code) override;

private:
    struct Values {
        DWORD startOfWeek = 0;
        DWORD group = 8;
        DWORD tag = 83;
        DWORD useFilters = 0;
        DWORD use24Hour = 0;
    };
    void ShowValues();

    Values m_loaded;
    Values m_values;
};

} // namespace orquil::options
