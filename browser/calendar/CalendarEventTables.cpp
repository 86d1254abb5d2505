/*
 * Keeps a table of months, each owning a table of dated days with item counts, and answers lookups
 * by index. Days are matched by their full time in milliseconds, months by year and month alone.
 * Adding a month or a new day appends it and clears a sorted flag, so Sort has to run before
 * indexes follow date order. Each month also carries a running item total, which AddDay and
 * RemoveDay adjust as the days change.
 */
#include "browser/calendar/CalendarEventTables.h"

#include <algorithm>

namespace {

// The division drops what lies below a millisecond, so times of 1.2 ms and 1.9 ms both give 1 and
// count as equal.
std::uint64_t Milliseconds(const CDBTimestamp& t) { return t.GetTicks() / CDBTimestamp::kTicksPerMillisecond; }

bool SameMonth(const CDBTimestamp& a, const CDBTimestamp& b)
{
    const SYSTEMTIME x = a.ToSystemTime();
    const SYSTEMTIME y = b.ToSystemTime();
    return x.wYear == y.wYear && x.wMonth == y.wMonth;
}

} // namespace

bool CDateItem::IsInMonthOf(const CYearMonthItem* month) const { return month && SameMonth(m_date, month->GetKey()); }

// The time of day counts as well: 09:00 and 10:00 on one date are different days here, so dates
// meant to match need the same time of day.
bool CDateItem::IsSameDay(const CDateItem* a, const CDateItem* b) { return CompareDays(a, b) == 0; }

bool CDateItem::IsEarlierDay(const CDateItem* a, const CDateItem* b) { return CompareDays(a, b) < 0; }

// Neither pointer may be null; both are read without a check.
int CompareDays(const CDateItem* a, const CDateItem* b)
{
    const std::uint64_t x = Milliseconds(a->GetDate());
    const std::uint64_t y = Milliseconds(b->GetDate());
    return x < y ? -1 : (x == y ? 0 : 1);
}

// The year decides first, so December 2023 comes before January 2024 although 12 is greater than
// 1. The day in the key plays no part.
int CompareMonths(const CYearMonthItem* a, const CYearMonthItem* b)
{
    const SYSTEMTIME x = a->GetKey().ToSystemTime();
    const SYSTEMTIME y = b->GetKey().ToSystemTime();
    if (x.wYear != y.wYear)
        return x.wYear < y.wYear ? -1 : 1;
    if (x.wMonth != y.wMonth)
        return x.wMonth < y.wMonth ? -1 : 1;
    return 0;
}

void CDateTable::Add(std::unique_ptr<CDateItem> item)
{
    if (!item)
        return;
    m_items.push_back(std::move(item));
    m_sorted = false;
}

int CDateTable::GetItemCount(const CDBTimestamp& date) const
{
    for (const auto& item : m_items)
        if (Milliseconds(item->GetDate()) == Milliseconds(date))
            return item->GetItemCount();
    return 0;
}

void CDateTable::Remove(const CDBTimestamp& date)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) {
        return Milliseconds(item->GetDate()) == Milliseconds(date);
    });
    // Erasing keeps the order of the remaining days, so the sorted flag needs no change.
    if (found != m_items.end())
        m_items.erase(found);
}

void CDateTable::Sort()
{
    if (m_sorted)
        return;
    // The items sit behind unique pointers: sorting changes their indexes, while a pointer got
    // from GetAt stays good until its item is removed.
    std::sort(m_items.begin(), m_items.end(),
              [](const auto& a, const auto& b) { return CompareDays(a.get(), b.get()) < 0; });
    m_sorted = true;
}

CDateItem* CDateTable::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

bool CYearMonthItem::AddDay(std::unique_ptr<CDateItem> item)
{
    if (!item)
        return false;
    for (int i = 0; i < m_dates.GetCount(); ++i) {
        CDateItem* day = m_dates.GetAt(i);
        if (!CDateItem::IsSameDay(day, item.get()))
            continue;
        // Only the difference goes into the total: with a total of 10, a day going from 3 to 5
        // adds 2 and gives 12. The day already in the table stays, and the passed item is
        // destroyed on return.
        m_itemTotal += item->GetItemCount() - day->GetItemCount();
        day->SetItemCount(item->GetItemCount());
        return true;
    }
    m_itemTotal += item->GetItemCount();
    m_dates.Add(std::move(item));
    return true;
}

void CYearMonthItem::RemoveDay(const CDBTimestamp& date)
{
    // The count must be read before the day goes. Both calls take the first day with the date, so
    // the total loses exactly what was removed, or 0 when there is none.
    const int count = m_dates.GetItemCount(date);
    m_dates.Remove(date);
    m_itemTotal -= count;
}

// The day is an index into the table, not a day of the month; out is left alone when the index is
// out of range.
bool CYearMonthItem::GetDate(int day, CDBTimestamp& out) const
{
    const CDateItem* item = m_dates.GetAt(day);
    if (!item)
        return false;
    out = item->GetDate();
    return true;
}

int CYearMonthItem::GetItemCount(int day) const
{
    const CDateItem* item = m_dates.GetAt(day);
    return item ? item->GetItemCount() : 0;
}

void CYearMonthTable::Sort()
{
    if (!m_sorted) {
        std::sort(m_months.begin(), m_months.end(),
                  [](const auto& a, const auto& b) { return CompareMonths(a.get(), b.get()) < 0; });
        m_sorted = true;
    }
    // The days are sorted even when the months already were, because adding a day to a month does
    // not clear this table's flag. A day table already in order returns at once.
    for (auto& month : m_months)
        month->GetDates()->Sort();
}

void CYearMonthTable::Add(std::unique_ptr<CYearMonthItem> month)
{
    if (!month)
        return;
    m_months.push_back(std::move(month));
    m_sorted = false;
}

void CYearMonthTable::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount())
        m_months.erase(m_months.begin() + index);
}

CYearMonthItem* CYearMonthTable::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_months[static_cast<std::size_t>(index)].get() : nullptr;
}

// A linear search, so it works before Sort too. The index holds only until months are sorted or
// removed.
int CYearMonthTable::FindMonth(const CDBTimestamp& date) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameMonth(m_months[static_cast<std::size_t>(i)]->GetKey(), date))
            return i;
    return -1;
}

bool CYearMonthTable::GetMonthKey(int month, CDBTimestamp& out) const
{
    const CYearMonthItem* item = GetAt(month);
    if (!item)
        return false;
    out = item->GetKey();
    return true;
}

int CYearMonthTable::GetDayCount(int month) const
{
    const CYearMonthItem* item = GetAt(month);
    return item ? item->GetDayCount() : 0;
}

bool CYearMonthTable::GetDate(int month, int day, CDBTimestamp& out) const
{
    const CYearMonthItem* item = GetAt(month);
    return item && item->GetDate(day, out);
}

int CYearMonthTable::GetItemCount(int month, int day) const
{
    const CYearMonthItem* item = GetAt(month);
    return item ? item->GetItemCount(day) : 0;
}
