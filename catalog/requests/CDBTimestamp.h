#pragma once
// Catalogue times: a timestamp (FILETIME units, compared at whole milliseconds) and a day (a
// timestamp always cut to midnight UTC). 0 means no date.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

/// The metadata tag of the catalogue date, the date the date queries read unless told another.
inline constexpr std::int32_t kCatalogDateTag = 18;

/// What the date queries leave out: assets of other asset types (an empty list keeps every type)
/// and, with skipHidden, assets marked hidden.
struct CDBDateFilter {
    std::vector<std::int64_t> assetTypes;
    bool skipHidden = false;
};

class CDBTimestamp {
public:
    static constexpr std::int64_t kTicksPerMillisecond = 10'000;
    static constexpr std::int64_t kTicksPerDay = 864'000'000'000;

    CDBTimestamp() = default;
    explicit CDBTimestamp(std::uint64_t ticks) : m_ticks(ticks) {}
    explicit CDBTimestamp(const FILETIME& time);
    /// An all-zero SYSTEMTIME gives 0.
    explicit CDBTimestamp(const SYSTEMTIME& time);
    virtual ~CDBTimestamp() = default;

    static CDBTimestamp Now();

    std::uint64_t GetTicks() const { return m_ticks; }
    void SetTicks(std::uint64_t ticks) { m_ticks = ticks; }
    FILETIME ToFileTime() const;
    /// 0 gives an all-zero SYSTEMTIME.
    SYSTEMTIME ToSystemTime() const;
    bool IsEmpty() const { return m_ticks < static_cast<std::uint64_t>(kTicksPerMillisecond); }
    void Clear() { m_ticks = 0; }

    int Compare(const CDBTimestamp& other) const;
    bool operator==(const CDBTimestamp& other) const { return Compare(other) == 0; }
    bool operator!=(const CDBTimestamp& other) const { return Compare(other) != 0; }
    bool operator<(const CDBTimestamp& other) const { return Compare(other) < 0; }
    bool operator>(const CDBTimestamp& other) const { return Compare(other) > 0; }
    bool operator<=(const CDBTimestamp& other) const { return Compare(other) <= 0; }
    bool operator>=(const CDBTimestamp& other) const { return Compare(other) >= 0; }

    void AddDays(int days) { m_ticks += static_cast<std::uint64_t>(static_cast<std::int64_t>(days) * kTicksPerDay); }
    void SubtractDays(int days) { AddDays(-days); }

    /// "YYYYMMDD HH:MM:SS.mmm" in UTC.
    std::u16string ToText() const;
    /// Reads the form ToText writes; text too short or not a date gives 0.
    bool FromText(const std::u16string& text);

protected:
    std::uint64_t m_ticks = 0;
};

class CDBDate : public CDBTimestamp {
public:
    CDBDate() = default;
    explicit CDBDate(const CDBTimestamp& time) { Assign(time.GetTicks()); }
    explicit CDBDate(const SYSTEMTIME& time) : CDBDate(CDBTimestamp(time)) {}
    CDBDate& operator=(const CDBTimestamp& time)
    {
        Assign(time.GetTicks());
        return *this;
    }

    bool operator==(const CDBDate& other) const { return Compare(other) == 0; }
    bool operator!=(const CDBDate& other) const { return Compare(other) != 0; }
    /// Against a timestamp cut to its day.
    bool operator==(const CDBTimestamp& other) const { return Compare(CDBDate(other)) == 0; }
    bool operator!=(const CDBTimestamp& other) const { return !(*this == other); }

    /// "YYYYMMDD".
    std::u16string ToText() const;
    bool FromText(const std::u16string& text);

private:
    void Assign(std::uint64_t ticks) { m_ticks = ticks - ticks % static_cast<std::uint64_t>(kTicksPerDay); }
};
