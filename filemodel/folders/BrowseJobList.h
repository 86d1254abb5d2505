#pragma once
// The running browse and scan jobs of one item of the browse-and-scan manager, under a lock.
// Jobs are added and removed by their threads; RemoveAll (and the destructor) deletes the jobs
// still listed.

#include "filemodel/folders/FolderServices.h"

#include <list>
#include <mutex>

class BrowseJobList {
public:
    BrowseJobList() = default;
    ~BrowseJobList() { RemoveAll(); }
    BrowseJobList(const BrowseJobList&) = delete;
    BrowseJobList& operator=(const BrowseJobList&) = delete;

    /// Nothing happens for a null job.
    void AddJob(BrowseJob* job);
    /// Takes the job off the list without deleting it; nothing for a null or unlisted job.
    void RemoveJob(BrowseJob* job);
    int GetCount();
    /// The job at index, or null; callers walking the list hold Lock.
    BrowseJob* GetAt(int index);
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    /// Cancels and deletes every job still listed.
    void RemoveAll();

private:
    std::recursive_mutex m_lock;
    std::list<BrowseJob*> m_jobs;
};
