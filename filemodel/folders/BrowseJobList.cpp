#include "filemodel/folders/BrowseJobList.h"

#include <algorithm>
#include <iterator>

void BrowseJobList::AddJob(BrowseJob* job)
{
    if (job == nullptr)
        return;
    std::lock_guard guard(m_lock);
    m_jobs.push_back(job);
}

void BrowseJobList::RemoveJob(BrowseJob* job)
{
    if (job == nullptr)
        return;
    std::lock_guard guard(m_lock);
    if (auto it = std::find(m_jobs.begin(), m_jobs.end(), job); it != m_jobs.end())
        m_jobs.erase(it);
}

int BrowseJobList::GetCount()
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_jobs.size());
}

BrowseJob* BrowseJobList::GetAt(int index)
{
    std::lock_guard guard(m_lock);
    if (index < 0 || index >= static_cast<int>(m_jobs.size()))
        return nullptr;
    return *std::next(m_jobs.begin(), index);
}

void BrowseJobList::RemoveAll()
{
    std::lock_guard guard(m_lock);
    while (!m_jobs.empty()) {
        BrowseJob* job = m_jobs.front();
        m_jobs.pop_front();
        job->Cancel();
        delete job;
    }
}
