/*
 * Copies five calendar options into m_loaded and m_values, lets the user edit m_values, and writes
 * back the ones that differ from m_loaded. LoadPage has to run before ApplyPage, because m_loaded
 * is what tells an edited value from an untouched one. The week, date and filter choices reach
 * m_values as they are made, through OnCommand, while the clock is taken from its button when the
 * page is applied.
 */
#include "shell/options/COptionsCalendarDlg.h"

#include "shell/options/OptionsPageHelpers.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"

#include <QAbstractButton>
#include <QComboBox>

namespace orquil::options {

COptionsCalendarDlg::COptionsCalendarDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_CALENDAR, nullptr, options, IDS_OPTIONS_CALENDAR)
{
}

// Without options, m_loaded keeps what it holds, at first the defaults of Values.
void COptionsCalendarDlg::LoadPage()
{
    if (m_options) {
        auto group = m_options->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        const CCalendarViewOptions* calendar = guard.Lock();
        m_loaded = {calendar->CalendarStartOfWeek, calendar->CalendarGroupName, calendar->CalendarTagName,
                    calendar->CalendarUseFileListFilters, calendar->CalendarUse24HourClock};
    }
    m_values = m_loaded;
    ShowValues();
}

void COptionsCalendarDlg::ShowValues()
{
    // A stored number past the end of the list selects no line: with 7 lines, 9 gives index -1.
    // m_values still holds the 9, so applying leaves the option alone.
    if (auto* week = qobject_cast<QComboBox*>(GetDlgItem(IDC_CALENDAR_START_OF_WEEK)))
        week->setCurrentIndex(
            m_values.startOfWeek < static_cast<DWORD>(week->count()) ? static_cast<int>(m_values.startOfWeek) : -1);
    // Group and tag must both match, so a stored pair outside the table matches none of the four
    // buttons.
    for (int i = 0; i < 4; ++i)
        SetPageButtonChecked(*this, IDC_CALENDAR_DATE_CATALOGUED + i,
                             kCalendarDateSources[i].group == m_values.group &&
                                 kCalendarDateSources[i].tag == m_values.tag);
    SetPageButtonChecked(*this, IDC_CALENDAR_USE_FILTERS, m_values.useFilters != 0);
    SetPageButtonChecked(*this, IDC_CALENDAR_ALL_FILES, m_values.useFilters == 0);
    SetPageButtonChecked(*this, IDC_CALENDAR_24_HOUR, m_values.use24Hour != 0);
    SetPageButtonChecked(*this, IDC_CALENDAR_12_HOUR, m_values.use24Hour == 0);
}

bool COptionsCalendarDlg::OnCommand(int id, int code)
{
    if (id == IDC_CALENDAR_START_OF_WEEK && code == orquil::ui::notices::CBN_SELCHANGE) {
        auto* week = qobject_cast<QComboBox*>(GetDlgItem(id));
        // Index -1 means no selection; cast to DWORD it would become a huge day number, so the
        // earlier value stays.
        if (week && week->currentIndex() >= 0)
            m_values.startOfWeek = static_cast<DWORD>(week->currentIndex());
        return true;
    }
    if (code != orquil::ui::notices::BN_CLICKED)
        return COptionsDlgTemplate::OnCommand(id, code);
    // The offset from 3150 is the row in the table: 3152 gives row 2, the pair {1, 10}.
    if (id >= IDC_CALENDAR_DATE_CATALOGUED && id < IDC_CALENDAR_DATE_CATALOGUED + 4) {
        const CalendarDateSource& source = kCalendarDateSources[id - IDC_CALENDAR_DATE_CATALOGUED];
        m_values.group = source.group;
        m_values.tag = source.tag;
        return true;
    }
    if (id == IDC_CALENDAR_USE_FILTERS || id == IDC_CALENDAR_ALL_FILES) {
        m_values.useFilters = id == IDC_CALENDAR_USE_FILTERS ? 1 : 0;
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

void COptionsCalendarDlg::ApplyPage()
{
    // The clock is read from its button, the other values from what the commands set.
    if (auto* clock = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_CALENDAR_24_HOUR)))
        m_values.use24Hour = clock->isChecked() ? 1 : 0;
    if (!m_options)
        return;
    auto group = m_options->GetCalendarViewOptions();
    auto guard = group.GetGuard();
    CCalendarViewOptions* calendar = guard.Lock();
    // Compares with the loaded value, not the live one, so an option the user left alone is not
    // overwritten even if it changed elsewhere meanwhile.
    const auto store = [this](DWORD& target, DWORD value, DWORD loaded) {
        if (value == loaded)
            return;
        target = value;
        m_changed = 1;
    };
    store(calendar->CalendarStartOfWeek, m_values.startOfWeek, m_loaded.startOfWeek);
    store(calendar->CalendarGroupName, m_values.group, m_loaded.group);
    store(calendar->CalendarTagName, m_values.tag, m_loaded.tag);
    store(calendar->CalendarUseFileListFilters, m_values.useFilters, m_loaded.useFilters);
    store(calendar->CalendarUse24HourClock, m_values.use24Hour, m_loaded.use24Hour);
}

// Touches the page, not the options. ShowValues has to follow, because ApplyPage reads the clock
// back from its button; the default pair {8, 83} matches button 3151.
void COptionsCalendarDlg::ResetPage()
{
    m_values = Values{};
    ShowValues();
}

} // namespace orquil::options
