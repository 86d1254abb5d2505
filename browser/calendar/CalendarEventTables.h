#pragma once
// The events list's days: a table of months, each with its dated days and their item counts.
// Months sort by year and month, days by date; dates compare at whole milliseconds. The tables
// have no lock of their own: the events list guards them.

#include "catalog/requests/CDBTimestamp.h"

#include <memory>
#include <vector>

class CYearMonthItem;

class CDateItem {
public:
    CDateItem(const CDBTimestamp& date, int itemCount) : m_date(date), m_itemCount(itemCount) {}
    virtual ~CDateItem() = default;

    const CDBTimestamp& GetDate() const { return m_date; }
    int GetItemCount() const { return m_itemCount; }
    void SetItemCount(int count) { m_itemCount = count; }
    bool IsInMonthOf(const CYearMonthItem* month) const;
    static bool IsSameDay(const CDateItem* a, const CDateItem* b);
    static bool IsEarlierDay(const CDateItem* a, const CDateItem* b);

private:
    CDBTimestamp m_date;
    int m_itemCount;
};

/// -1 when a's day is earlier, 0 for the same day, 1 otherwise.
int CompareDays(const CDateItem* a, const CDateItem* b);

class CDateTable {
public:
    virtual ~CDateTable() = default;
    void Add(std::unique_ptr<CDateItem> item);
    /// The item count of the first day with the date, 0 when none.
    int GetItemCount(const CDBTimestamp& date) const;
    /// Removes the first day with the date; nothing when none.
    void Remove(const CDBTimestamp& date);
    void Sort();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    /// Null out of range.
    CDateItem* GetAt(int index) const;
    bool IsSorted() const { return m_sorted; }

private:
    std::vector<std::unique_ptr<CDateItem>> m_items;
    bool m_sorted = true;
};

class CYearMonthItem {
public:
    explicit CYearMonthItem(const CDBTimestamp& key) : m_key(key) {}
    virtual ~CYearMonthItem() = default;

    /// Takes the day: adds it, or sets the count of the day with its date. False without an item.
    bool AddDay(std::unique_ptr<CDateItem> item);
    void RemoveDay(const CDBTimestamp& date);
    const CDBTimestamp& GetKey() const { return m_key; }
    int GetDayCount() const { return m_dates.GetCount(); }
    CDateTable* GetDates() { return &m_dates; }
    bool GetDate(int day, CDBTimestamp& out) const;
    int GetItemCount(int day) const;
    int GetItemTotal() const { return m_itemTotal; }

private:
    CDateTable m_dates;
    CDBTimestamp m_key;
    int m_itemTotal = 0;
};

/// -1 when a's month is earlier (year, then month), 0 for the same month, 1 otherwise.
int CompareMonths(const CYearMonthItem* a, const CYearMonthItem* b);

class CYearMonthTable {
public:
    virtual ~CYearMonthTable() = default;
    void Sort();
    /// Appends (a null month is ignored).
    void Add(std::unique_ptr<CYearMonthItem> month);
    void RemoveAt(int index);
    int GetCount() const { return static_cast<int>(m_months.size()); }
    /// Null out of range.
    CYearMonthItem* GetAt(int index) const;
    /// The first month holding the date's year and month; -1 when none.
    int FindMonth(const CDBTimestamp& date) const;
    bool GetMonthKey(int month, CDBTimestamp& out) const;
    int GetDayCount(int month) const;
    bool GetDate(int month, int day, CDBTimestamp& out) const;
    int GetItemCount(int month, int day) const;
    bool IsSorted() const { return m_sorted; }
    void Clear() { m_months.clear(); m_sorted = true; }

private:
    std::vector<std::unique_ptr<CYearMonthItem>> m_months;
    bool m_sorted = true;
};
