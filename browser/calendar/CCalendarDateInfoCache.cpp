/*
 * Keeps each day's catalogue record and its resolved text and picture in memory, with one worker
 * thread filling in the resolved part. A getter that misses puts the day in the queue; the worker
 * takes it out, resolves it, reads its picture and notifies observers from its own thread, after
 * which the getter can answer from memory. Separate mutexes guard the records, the resolved info
 * with its pictures, and the queue. Where two are held together, the records lock is taken before
 * the resolved lock; the queue lock is not nested with either. Days are keyed with their time set
 * to zero, so any hour of a day finds the same entry.
 */
#include "browser/calendar/CCalendarDateInfoCache.h"

#include "browser/UpdateTypes.h"
#include "browser/calendar/CalendarRange.h"
#include "core/ThreadLib.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"

#include <algorithm>

namespace {

CalendarDateTime DayOf(const CalendarDateTime& d) { return CalendarDateTime(d.m_year, d.m_month, d.m_day, 0, 0, 0); }

// Pictures kept at most; the whole set goes when it is reached (a screenful is read again).
constexpr std::size_t kMaxPictures = 1000;

} // namespace

CCalendarDateInfoCache::CCalendarDateInfoCache(ICalendarDayStore* store)
    : m_store(store), m_token(new CThreadStore::CQuitThread)
{
    ThreadLib::Initialize();
    // The thread gets this, so it must start in the body: by now every member, including those
    // declared after the queue, is constructed.
    m_workerId = ThreadLib::CreateThread(&CCalendarDateInfoCache::LoaderMain, this);
    if (m_workerId == 0 || !ThreadLib::ResumeThread(m_workerId)) {
        if (m_workerId != 0)
            ThreadLib::KillThread(m_workerId);
        m_workerId = 0;
        std::lock_guard lock(m_queueLock);
        // With no worker running, nobody else would set this flag, and the destructor would wait
        // for it forever.
        m_workerDone = true;
    }
}

CCalendarDateInfoCache::~CCalendarDateInfoCache()
{
    {
        std::lock_guard lock(m_queueLock);
        m_pending.clear();
        // Set under the queue lock: otherwise the worker could test its wait condition just before
        // the change, go to sleep just after the notify and miss it.
        m_token->SetQuit(1);
    }
    m_wake.notify_all();
    {
        std::unique_lock lock(m_queueLock);
        // This wait has no time limit, so a day being resolved is finished first; the worker uses
        // the members until then.
        m_done.wait(lock, [this] { return m_workerDone; });
    }
    if (m_workerId != 0)
        ThreadLib::JoinThread(m_workerId, 60'000);
}

CDBDate CCalendarDateInfoCache::ToDay(const CalendarDateTime& day)
{
    return CDBDate(CDBTimestamp(ToCatalogTime(DayOf(day))));
}

DWORD CCalendarDateInfoCache::LoaderMain(void* context)
{
    static_cast<CCalendarDateInfoCache*>(context)->RunLoader();
    return 0;
}

void CCalendarDateInfoCache::RunLoader()
{
    for (;;) {
        CalendarDateTime day;
        {
            std::unique_lock lock(m_queueLock);
            m_wake.wait(lock, [this] { return m_token->IsQuitRequested() || !m_pending.empty(); });
            // Quit is tested before the queue, so days still waiting are dropped rather than
            // resolved.
            if (m_token->IsQuitRequested())
                break;
            day = m_pending.front();
            // The day leaves the queue before it is resolved. A QueueDate for it during that work
            // therefore adds it again, and the second pass is cheap because the info is already
            // held.
            m_pending.pop_front();
        }
        Resolve(day);
    }
    std::lock_guard lock(m_queueLock);
    m_workerDone = true;
    // Notified while the lock is held, so the destructor cannot get past its wait before this call
    // has finished with the condition variable.
    m_done.notify_all();
}

// Runs on the loader thread. The store's search and thumbnail read are done with no lock held, so
// the interface thread can go on reading the maps meanwhile.
void CCalendarDateInfoCache::Resolve(const CalendarDateTime& day)
{
    CCalendarDateInfo info;
    bool resolvedBefore = false;
    {
        std::lock_guard lock(m_resolvedLock);
        if (const auto found = m_resolved.find(day); found != m_resolved.end()) {
            info = found->second;
            resolvedBefore = true;
        }
    }
    if (!resolvedBefore) {
        info.date = day;
        std::int64_t assigned = 0;
        {
            std::lock_guard lock(m_recordsLock);
            if (const auto found = m_records.find(day); found != m_records.end()) {
                assigned = found->second.ASSET_ID;
                info.description = found->second.DESC;
            }
        }
        info.pictureId = m_store ? m_store->FindPicture(ToDay(day), assigned, m_dateTag.load()) : 0;
        {
            // A text saved while the picture was searched for is the one kept.
            std::lock_guard records(m_recordsLock);
            if (const auto found = m_records.find(day); found != m_records.end())
                info.description = found->second.DESC;
            else
                info.description.clear();
            // A day the interface thread resolved meanwhile keeps its info.
            std::lock_guard lock(m_resolvedLock);
            const auto [kept, added] = m_resolved.try_emplace(day, info);
            // The local copy follows the map, so the picture read below is the one that getters
            // will look for.
            if (!added)
                info = kept->second;
        }
    }
    const bool pictureRead = info.pictureId > 0 && LoadPicture(info.pictureId);
    // A day that was resolved before and whose picture is already held, missing or unreadable has
    // nothing new to show, so observers are not told. A newly resolved day is announced even
    // without a picture.
    if (resolvedBefore && !pictureRead)
        return;
    CCalendarDateRange range;
    range.SetStart(ToCatalogTime(day));
    range.SetEnd(ToCatalogTime(day));
    CalendarDateRangeUT hint(kCodeDayResolved, range);
    NotifyObservers(&hint);
}

bool CCalendarDateInfoCache::LoadPicture(std::int64_t pictureId)
{
    {
        std::lock_guard lock(m_resolvedLock);
        if (m_pictures.count(pictureId) != 0 || m_unreadable.count(pictureId) != 0)
            return false;
    }
    CDIBPtr dib;
    QImage picture;
    if (m_store && m_store->LoadThumbnail(pictureId, dib) && dib.IsValid())
        picture = DibToQImage(dib->GetBitmapInfo(), dib->GetBits());
    std::lock_guard lock(m_resolvedLock);
    // A failed load, an invalid bitmap and a failed conversion all end here as a null image.
    // Remembering the id keeps each request for the day from reading it again.
    if (picture.isNull()) {
        m_unreadable.insert(pictureId);
        return false;
    }
    // With 1000 pictures held, the next one empties the map and is then its only entry. Days whose
    // picture went this way are queued again by GetDateThumbnail.
    if (m_pictures.size() >= kMaxPictures)
        m_pictures.clear();
    m_pictures[pictureId] = std::move(picture);
    return true;
}

bool CCalendarDateInfoCache::GetDateThumbnail(const CalendarDateTime& day, QImage& out)
{
    CCalendarDateInfo info;
    // When the info itself is missing, GetDateInfo has already queued the day, so nothing more is
    // needed here.
    if (!GetDateInfo(day, info) || info.pictureId <= 0)
        return false;
    {
        std::lock_guard lock(m_resolvedLock);
        if (const auto found = m_pictures.find(info.pictureId); found != m_pictures.end()) {
            out = found->second;
            return true;
        }
        if (m_unreadable.count(info.pictureId) != 0)
            return false;
    }
    QueueDate(day);
    return false;
}

// True only for the call that filled the records. False means either already loaded or failed;
// IsLoaded tells the two apart.
bool CCalendarDateInfoCache::LoadDateInfoRecs()
{
    std::lock_guard lock(m_recordsLock);
    if (m_loaded)
        return false;
    std::vector<CDBDateInfoRec> records;
    if (!m_store || !m_store->LoadAll(records))
        return false; // asked again next time: a failed read is no empty catalogue
    m_records.clear();
    for (const CDBDateInfoRec& record : records) {
        const CalendarDateTime day = DayOf(FromCatalogTime(record.DATE.ToFileTime()));
        // A date that converts to day 0 is no usable key and is left out. If two records fall on
        // one day, the later one in the list wins.
        if (day.m_day != 0)
            m_records[day] = record;
    }
    m_loaded = true;
    return true;
}

bool CCalendarDateInfoCache::IsLoaded()
{
    std::lock_guard lock(m_recordsLock);
    return m_loaded;
}

bool CCalendarDateInfoCache::GetDateInfoRec(const CalendarDateTime& day, CDBDateInfoRec& out)
{
    std::lock_guard lock(m_recordsLock);
    const auto found = m_records.find(DayOf(day));
    if (found == m_records.end())
        return false;
    out.DATE = found->second.DATE;
    out.ASSET_ID = found->second.ASSET_ID;
    // An empty description leaves the caller's DESC as it was, so a caller that reuses a record
    // must clear it first.
    if (!found->second.DESC.empty())
        out.DESC = found->second.DESC;
    return true;
}

bool CCalendarDateInfoCache::FindDateInfo(const CalendarDateTime& day, CCalendarDateInfo& out)
{
    std::lock_guard lock(m_resolvedLock);
    const auto found = m_resolved.find(DayOf(day));
    if (found == m_resolved.end())
        return false;
    out = found->second;
    return true;
}

bool CCalendarDateInfoCache::GetDateInfo(const CalendarDateTime& day, CCalendarDateInfo& out)
{
    const CalendarDateTime key = DayOf(day);
    if (FindDateInfo(key, out))
        return true;
    CCalendarDateInfo info;
    info.date = key;
    {
        std::lock_guard lock(m_recordsLock);
        if (const auto found = m_records.find(key); found != m_records.end() && found->second.ASSET_ID > 0) {
            info.description = found->second.DESC;
            info.pictureId = found->second.ASSET_ID;
        }
    }
    // An assigned picture that is still a catalogued image needs no search; one whose asset is
    // gone leaves the day to the loader, which gives it the day's first item.
    const bool resolved = info.pictureId > 0 && m_store && m_store->IsCataloguedImage(info.pictureId);
    if (resolved) {
        std::lock_guard lock(m_resolvedLock);
        // The loader may have resolved the day since the lookup above; try_emplace then keeps the
        // loader's entry.
        m_resolved.try_emplace(key, info);
    }
    // The loader reads the day's picture (and searches one first when it has none) and announces it.
    QueueDate(key);
    // False even if the day was resolved a moment ago: out has not been filled, and the next call
    // finds the entry.
    return false;
}

// Drops only the resolved info. The record and the picture stay, so the next GetDateInfo builds
// the day anew from them.
void CCalendarDateInfoCache::RemoveDateInfo(const CalendarDateTime& day)
{
    std::lock_guard lock(m_resolvedLock);
    m_resolved.erase(DayOf(day));
}

void CCalendarDateInfoCache::QueueDate(const CalendarDateTime& day)
{
    const CalendarDateTime key = DayOf(day);
    {
        std::lock_guard lock(m_queueLock);
        // Only waiting days are compared, so repeated paints of an unresolved day add it once.
        if (std::find(m_pending.begin(), m_pending.end(), key) != m_pending.end())
            return;
        m_pending.push_back(key);
    }
    m_wake.notify_one();
}

int CCalendarDateInfoCache::GetQueuedCount()
{
    std::lock_guard lock(m_queueLock);
    return static_cast<int>(m_pending.size());
}

void CCalendarDateInfoCache::Reset()
{
    {
        std::lock_guard lock(m_queueLock);
        m_pending.clear();
    }
    std::lock_guard lock(m_resolvedLock);
    m_resolved.clear();
    m_pictures.clear();
    m_unreadable.clear();
}

bool CCalendarDateInfoCache::SaveDescription(const CalendarDateTime& day, const std::u16string& text)
{
    return SaveRecord(day, &text, nullptr);
}

bool CCalendarDateInfoCache::SavePicture(const CalendarDateTime& day, std::int64_t pictureId)
{
    return SaveRecord(day, nullptr, &pictureId);
}

// A null pointer marks the field to keep. Passing an empty text or a picture of 0 is different: it
// clears that field.
bool CCalendarDateInfoCache::SaveRecord(const CalendarDateTime& day, const std::u16string* text,
                                        const std::int64_t* picture)
{
    const CalendarDateTime key = DayOf(day);
    if (!m_store || key.m_day == 0)
        return false;
    if (picture && *picture > 0 && !m_store->IsCataloguedImage(*picture))
        return false;
    // Held from the read to the write, so two saves through this cache cannot each start from the
    // same old record and lose the other's field.
    std::lock_guard lock(m_recordsLock);
    // The catalogue's record as it is now, so the field not being changed is kept.
    CDBDateInfoRec record;
    bool found = false;
    if (!m_store->Read(ToDay(key), record, found))
        return false;
    if (!found)
        record = CDBDateInfoRec();
    record.DATE = ToDay(key);
    if (text)
        record.DESC = *text;
    if (picture)
        record.ASSET_ID = *picture > 0 ? *picture : 0;
    const bool empty = record.DESC.empty() && record.ASSET_ID <= 0;
    // A record with neither text nor picture is removed, or, if there was none, nothing is
    // written. Empty text with ASSET_ID 42 is still written, since the picture remains.
    if (empty ? (found && !m_store->Remove(record.DATE)) : !m_store->Write(record))
        return false;
    if (empty)
        m_records.erase(key);
    else
        m_records[key] = record;
    // Taken inside the records lock, the same order as in Resolve; the reverse order could
    // deadlock with the loader.
    std::lock_guard resolvedLock(m_resolvedLock);
    if (const auto resolved = m_resolved.find(key); resolved != m_resolved.end()) {
        if (text)
            resolved->second.description = *text;
        if (picture) {
            if (*picture > 0)
                resolved->second.pictureId = *picture;
            else
                m_resolved.erase(resolved); // the day's first item may stand in again
        }
    }
    return true;
}

void CCalendarDateInfoCache::AdoptDescription(const CalendarDateTime& day, const std::u16string& text)
{
    const CalendarDateTime key = DayOf(day);
    if (key.m_day == 0)
        return;
    std::lock_guard lock(m_recordsLock);
    auto record = m_records.find(key);
    if (record == m_records.end() && !text.empty()) {
        CDBDateInfoRec added;
        added.DATE = ToDay(key);
        record = m_records.emplace(key, added).first;
    }
    if (record != m_records.end()) {
        record->second.DESC = text;
        // Same rule as in SaveRecord: an empty text removes the record only when no picture is
        // assigned to the day.
        if (text.empty() && record->second.ASSET_ID <= 0)
            m_records.erase(record);
    }
    std::lock_guard resolvedLock(m_resolvedLock);
    if (const auto resolved = m_resolved.find(key); resolved != m_resolved.end())
        resolved->second.description = text;
}
