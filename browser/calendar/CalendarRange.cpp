/*
 * Does set arithmetic on lists of inclusive date spans and converts them to and from the FILETIME
 * ranges of the browse scope. Because both ends belong to a span, touching spans lie one second
 * apart, and a cut ends one second before or starts one second after what is taken out. The set
 * functions change the caller's vector in place and do not sort it, so ToScopeRanges hands over
 * whatever order earlier calls left.
 */
#include "browser/calendar/CalendarRange.h"

#include <algorithm>

namespace {

const CalendarTimeSpan kRangeSecond(0, 0, 0, 1);

CalendarDateTime Later(const CalendarDateTime& a, const CalendarDateTime& b) { return a > b ? a : b; }

CalendarDateTime Earlier(const CalendarDateTime& a, const CalendarDateTime& b) { return a < b ? a : b; }

} // namespace

bool CalendarRange::Contains(const CalendarDateTime& date) const
{
    // A range with equal start and end falls through to the second test, which then matches just
    // that one second.
    if (start < end)
        return start <= date && date <= end;
    return end <= date && date <= start;
}

bool ContainsDate(const CalendarRangeSet& set, const CalendarDateTime& date)
{
    return std::any_of(set.begin(), set.end(), [&](const CalendarRange& r) { return r.Contains(date); });
}

void MergeRanges(CalendarRangeSet& set)
{
    // Written as i + 1 < size because size() - 1 would wrap around on an empty set.
    for (std::size_t i = 0; i + 1 < set.size(); ++i) {
        std::size_t m = i + 1;
        while (m < set.size()) {
            CalendarRange& a = set[i];
            const CalendarRange b = set[m];
            bool merged = true;
            if (a.Contains(b.start))
                a.end = Later(a.end, b.end);
            else if (a.Contains(b.end))
                a.start = b.start;
            else if (b.Contains(a.start))
                a = b;
            else if (b.Contains(a.end))
                a.end = b.end;
            else if (a.end + kRangeSecond == b.start)
                a.end = b.end;
            else if (b.end + kRangeSecond == a.start)
                a.start = b.start;
            else
                merged = false;
            // After an erase the next range stands at m, so m advances only when nothing was
            // joined.
            if (merged)
                set.erase(set.begin() + static_cast<std::ptrdiff_t>(m));
            else
                ++m;
        }
    }
}

// One pass can fall short: with the seconds 1-3, 10-12 and 3-9, the first range skips 10-12, then
// grows to 1-9 and now touches it. The second pass joins them to 1-12. Each join removes one
// range, so an unchanged size means an unchanged set.
void MergeRangesFully(CalendarRangeSet& set)
{
    std::size_t before = 0;
    do {
        before = set.size();
        MergeRanges(set);
    } while (set.size() != before);
}

// The span's start must not be later than its end.
void SubtractRange(CalendarRangeSet& set, const CalendarRange& span)
{
    std::size_t j = 0;
    while (j < set.size()) {
        CalendarRange& r = set[j];
        if (span.start > r.start) {
            if (span.start < r.end && span.end >= r.end) {
                // The span covers the tail: 1-10 less 5-12 leaves 1-4.
                r.end = span.start - kRangeSecond;
            } else if (span.start < r.end) {
                // The span lies inside: 1-10 less 4-6 leaves 7-10 at j and 1-3 behind it. The
                // later part is written through r before the insert, since the insert may move the
                // vector's storage and leave r dangling.
                const CalendarRange head(r.start, span.start - kRangeSecond);
                r.start = span.end + kRangeSecond;
                set.insert(set.begin() + static_cast<std::ptrdiff_t>(j + 1), head);
                // Steps over both parts; neither can meet the span again.
                j += 2;
                continue;
            }
        } else if (span.end >= r.start) {
            if (span.end >= r.end) {
                // The next range moves to j, so j stays.
                set.erase(set.begin() + static_cast<std::ptrdiff_t>(j));
                continue;
            }
            r.start = span.end + kRangeSecond;
        }
        ++j;
    }
}

void InsertRangeOrdered(CalendarRangeSet& set, const CalendarRange& range)
{
    const auto at = std::find_if(set.begin(), set.end(), [&](const CalendarRange& r) { return !(r.start < range.start); });
    set.insert(at, range);
}

void ClipRangesToSpan(CalendarRangeSet& set, const CalendarDateTime& first, const CalendarDateTime& last)
{
    std::size_t i = 0;
    while (i < set.size()) {
        const CalendarRange r = set[i];
        // The ends are put in order first, because a range may run backwards; SubtractRange needs
        // an ordered span, and a range that is kept is stored with its earlier end first.
        const CalendarDateTime low = Earlier(r.start, r.end);
        const CalendarDateTime high = Later(r.start, r.end);
        if (high < first || low > last) {
            SubtractRange(set, CalendarRange(low, high));
            // The subtraction took the range out, so the next one now stands at i.
            if (i < set.size() && set[i] == r)
                ++i;
            continue;
        }
        CalendarRange& kept = set[i];
        kept = CalendarRange(Later(low, first), Earlier(high, last));
        ++i;
    }
}

FILETIME ToCatalogTime(const CalendarDateTime& date)
{
    FILETIME time{};
    // Whatever a failed conversion may have written is cleared, so the result is either a valid
    // time or zero.
    if (!date.ToFileTime(time))
        time = FILETIME{};
    return time;
}

CalendarDateTime FromCatalogTime(const FILETIME& time)
{
    CalendarDateTime date;
    if (!IsCatalogTimeEmpty(time))
        date.FromFileTime(time);
    return date;
}

bool IsCatalogTimeEmpty(const FILETIME& time)
{
    const std::uint64_t value = (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // A FILETIME counts units of 100 ns, so 10,000 of them make one millisecond; a time less than
    // that after the start of 1601 counts as unset.
    return value < 10'000;
}

std::unique_ptr<Table<CCalendarDateRange>> ToScopeRanges(const CalendarRangeSet& set)
{
    auto table = std::make_unique<Table<CCalendarDateRange>>();
    table->SetOwnsItems(true);
    for (const CalendarRange& r : set) {
        auto range = std::make_unique<CCalendarDateRange>();
        range->SetStart(ToCatalogTime(r.start));
        range->SetEnd(ToCatalogTime(r.end));
        // Ownership passes to the table, which was set to own its items before the first one was
        // added.
        table->Add(range.release());
    }
    return table;
}

CalendarRangeSet FromScopeRanges(const Table<CCalendarDateRange>& ranges)
{
    CalendarRangeSet set;
    for (int i = 0; i < ranges.GetCount(); ++i) {
        const CCalendarDateRange* range = ranges.GetAt(i);
        if (!range)
            continue;
        FILETIME start{};
        FILETIME end{};
        range->GetStart(start);
        range->GetEnd(end);
        // A zero written by ToCatalogTime for an invalid date is caught here, so such a range does
        // not come back.
        if (IsCatalogTimeEmpty(start) || IsCatalogTimeEmpty(end))
            continue;
        set.emplace_back(FromCatalogTime(start), FromCatalogTime(end));
    }
    return set;
}
