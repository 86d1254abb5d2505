/*
 * Keeps day records in a map keyed by whole-day number and answers the calendar's store interface
 * from it, with one mutex shared by the methods. Public flags, maps and counters steer and observe
 * it; they carry no lock of their own, so set them before work starts and read them once it has
 * ended. Hold, WaitUntilHolding and Release, called in that order, park FindPicture at a known
 * point while the test acts.
 */
#pragma once
// The days' descriptions and pictures of a catalogue in memory for the calendar's tests: it counts
// its loads and writes, can fail each of them, and can hold a picture search until released.

#include "browser/calendar/CalendarDayStore.h"
#include "imaging/CDIBFactory.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The division drops the time of day, so two stamps within one day share a key: ticks worth two
// and a half days give key 2.
inline std::uint64_t Key(const CDBDate& day) { return day.GetTicks() / CDBTimestamp::kTicksPerDay; }

class FakeDayStore : public ICalendarDayStore {
public:
    bool LoadAll(std::vector<CDBDateInfoRec>& records) override
    {
        std::lock_guard lock(m_lock);
        // Counted before the failure flag is looked at, so a failed load counts too; Write does
        // the same.
        ++loads;
        if (failLoad)
            return false;
        for (const auto& [key, record] : rows)
            records.push_back(record);
        return true;
    }
    bool Read(const CDBDate& day, CDBDateInfoRec& record, bool& found) override
    {
        std::lock_guard lock(m_lock);
        if (failRead)
            return false;
        const auto it = rows.find(Key(day));
        found = it != rows.end();
        if (found)
            record = it->second;
        return true;
    }
    bool Write(const CDBDateInfoRec& record) override
    {
        std::lock_guard lock(m_lock);
        ++writes;
        if (failWrite)
            return false;
        rows[Key(record.DATE)] = record;
        return true;
    }
    bool Remove(const CDBDate& day) override
    {
        std::lock_guard lock(m_lock);
        // True needs a row to have been erased; a day without one gives false.
        return rows.erase(Key(day)) == 1;
    }
    std::int64_t FindPicture(const CDBDate& day, std::int64_t assigned, int) override
    {
        std::unique_lock lock(m_lock);
        ++searches;
        // Set under the lock before the wait. When nothing is held the predicate passes at once
        // and the lock stays taken, so WaitUntilHolding sees the flag only while a search is
        // really parked.
        holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !held; });
        holding = false;
        // An assigned picture counts only if images lists it: 42 comes back as it is, 99 falls
        // through to the day's first item, or to 0.
        if (assigned > 0 && images.count(assigned))
            return assigned;
        const auto it = firstItems.find(Key(day));
        return it == firstItems.end() ? 0 : it->second;
    }
    bool IsCataloguedImage(std::int64_t assetId) override
    {
        std::lock_guard lock(m_lock);
        return images.count(assetId) != 0;
    }

    /// A 4 x 3 thumbnail for the assets listed in thumbnails; the reading threads are noted.
    bool LoadThumbnail(std::int64_t assetId, CDIBPtr& out) override
    {
        std::lock_guard lock(m_lock);
        ++thumbnailReads;
        thumbnailThreads.insert(std::this_thread::get_id());
        if (thumbnails.count(assetId) == 0)
            return false;
        CDIBFactory::CreateInstance();
        out = CDIBFactory::Acquire()->GetDIB(4, 3, 24);
        return out.IsValid();
    }

    void Hold()
    {
        std::lock_guard lock(m_lock);
        held = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_lock);
            held = false;
        }
        m_changed.notify_all();
    }
    bool WaitUntilHolding()
    {
        std::unique_lock lock(m_lock);
        // The limit turns a search that does not arrive into false, so a test fails instead of
        // hanging.
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return holding; });
    }
    CDBDateInfoRec Row(const CDBDate& day)
    {
        std::lock_guard lock(m_lock);
        const auto it = rows.find(Key(day));
        return it == rows.end() ? CDBDateInfoRec() : it->second;
    }
    bool HasRow(const CDBDate& day)
    {
        std::lock_guard lock(m_lock);
        return rows.count(Key(day)) != 0;
    }

    std::map<std::uint64_t, CDBDateInfoRec> rows;
    std::map<std::uint64_t, std::int64_t> firstItems;
    std::set<std::int64_t> images{42, 43, 77};
    bool failLoad = false;
    bool failRead = false;
    bool failWrite = false;
    int loads = 0;
    int writes = 0;
    int searches = 0;
    std::set<std::int64_t> thumbnails;
    int thumbnailReads = 0;
    std::set<std::thread::id> thumbnailThreads;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool held = false;
    bool holding = false;
};

} // namespace
