/*
 * Keeps the list of window-family managers and carries a cancel or shut-down to them. m_lock
 * guards the list and flags for short moments, while m_cancelLock is held through a whole cancel,
 * waits included. Where both are needed, m_cancelLock is taken first. Managers are held as plain
 * pointers and not owned.
 */
#include "filemodel/browse/CBrowseAndScanService.h"

#include "filemodel/browse/CBrowseAndScanManager.h"

#include <algorithm>

namespace orquil::browse {

CBrowseAndScanService::~CBrowseAndScanService()
{
    Shutdown();
}

bool CBrowseAndScanService::Start()
{
    std::lock_guard guard(m_lock);
    if (m_closed)
        return false;
    m_started = true;
    return true;
}

std::vector<CBrowseAndScanManager*> CBrowseAndScanService::ManagersOf(int family)
{
    std::lock_guard guard(m_lock);
    std::vector<CBrowseAndScanManager*> managers;
    for (const Member& member : m_members)
        if (family == 0 || member.family == family)
            managers.push_back(member.manager);
    return managers;
}

void CBrowseAndScanService::CancelFamilyJobs(int family, bool wait)
{
    // The list is copied out, so a manager's wait does not hold up families being made; a family
    // being closed waits at RemoveFamilyManager until the cancel is over.
    std::lock_guard cancelling(m_cancelLock);
    const std::vector<CBrowseAndScanManager*> managers = ManagersOf(family);
    // Every chosen manager is told to cancel before the first wait, so their jobs wind down side
    // by side.
    for (CBrowseAndScanManager* manager : managers)
        manager->CancelAllJobs();
    if (wait)
        for (CBrowseAndScanManager* manager : managers)
            manager->CancelAllAndWait();
}

void CBrowseAndScanService::Shutdown()
{
    {
        // Closing comes first, so a manager is either listed before the cancel copies the list or
        // refused. The block drops m_lock because ManagersOf takes it again.
        std::lock_guard guard(m_lock);
        m_closed = true;
    }
    CancelFamilyJobs(0, true);
}

bool CBrowseAndScanService::AddFamilyManager(int family, CBrowseAndScanManager* manager)
{
    if (!manager || family < 1)
        return false;
    std::lock_guard guard(m_lock);
    if (m_closed)
        return false;
    const bool known = std::any_of(m_members.begin(), m_members.end(),
                                   [manager](const Member& member) { return member.manager == manager; });
    // A manager added twice keeps its first family number, and the call still succeeds.
    if (!known)
        m_members.push_back({family, manager});
    return true;
}

void CBrowseAndScanService::RemoveFamilyManager(CBrowseAndScanManager* manager)
{
    std::lock_guard cancelling(m_cancelLock);
    std::lock_guard guard(m_lock);
    std::erase_if(m_members, [manager](const Member& member) { return member.manager == manager; });
}

int CBrowseAndScanService::GetManagerCount(int family)
{
    return static_cast<int>(ManagersOf(family).size());
}

} // namespace orquil::browse
