#include "import/acquire/CAcquireSyncDevice.h"

#include "core/Volumes.h"

namespace orquil::acquire {

CAcquireSyncDevice::CAcquireSyncDevice(CCatalogAccess& access, std::u16string root, DWORD serial,
                                       std::u16string_view picturesFolder)
    : m_store(access), m_root(std::move(root)), m_key(SyncDeviceKey(serial)), m_rules(DefaultSyncRules(picturesFolder))
{
    if (const auto loaded = m_store.Load(m_key)) {
        m_id = loaded->id;
        m_rules = loaded->rules;
    }
}

std::u16string CAcquireSyncDevice::DefaultName(std::u16string_view prefix)
{
    const auto devices = m_store.Devices();
    return MakeDefaultDeviceName(devices ? *devices : std::vector<CDBSyncDeviceRec>{}, prefix);
}

bool CAcquireSyncDevice::IsNameFree(std::u16string_view name)
{
    const auto devices = m_store.Devices();
    return !devices || IsSyncDeviceNameFree(*devices, name);
}

bool CAcquireSyncDevice::Register(std::u16string_view name)
{
    if (!IsNew())
        return true;
    m_id = m_store.Register(name, m_key, m_rules);
    return m_id != 0;
}

bool CAcquireSyncDevice::SaveRules()
{
    return !IsNew() && m_store.UpdateRules(m_id, m_rules);
}

std::vector<SyncItem> CAcquireSyncDevice::Items(const CAcquireFLController& controller,
                                                const std::vector<int>& transferredRows) const
{
    std::vector<SyncItem> items = controller.MakeSyncItems();
    for (int row : transferredRows)
        if (row >= 0 && static_cast<std::size_t>(row) < items.size())
            items[static_cast<std::size_t>(row)].transferred = true;
    return items;
}

int CAcquireSyncDevice::CheckNewDeviceImages(CAcquireFLController& controller)
{
    std::vector<SyncItem> items = controller.MakeSyncItems();
    const int ticked = orquil::acquire::CheckNewDeviceImages(items, IsNew() ? std::vector<CDBJoinSyncDeviceAssetRec>{}
                                                                             : m_store.Joins(m_id),
                                                             m_id);
    controller.TakeChecks(items);
    return ticked;
}

void CAcquireSyncDevice::ApplyDeletePageChoice(CAcquireFLController& controller,
                                               const std::vector<int>& transferredRows)
{
    const SyncPlan plan = PlanDeletePageChoice(Items(controller, transferredRows), m_id);
    std::vector<int> rows;
    for (int row : transferredRows)
        if (controller.IsChecked(row))
            rows.push_back(row);
    if (!rows.empty())
        controller.DeleteItems(rows);
    if (!IsNew())
        m_store.Apply(plan);
}

std::vector<std::u16string> CAcquireSyncDevice::FinishSyncTransfer(CAcquireFLController& controller,
                                                                   const std::vector<int>& transferredRows,
                                                                   std::uint64_t now)
{
    if (IsNew())
        return {};
    std::vector<SyncItem> items = Items(controller, transferredRows);
    CardSpace space;
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
    if (GetDiskSpace(m_root, &freeBytes, &totalBytes) == 1) {
        space.known = true;
        space.freeBytes = freeBytes;
        space.totalBytes = totalBytes;
    }
    const SyncPlan plan = PlanFinishSyncTransfer(m_rules, items, m_store.Joins(m_id), m_id, space, now);
    controller.TakeChecks(items);
    m_store.Apply(plan);
    return plan.filesToDelete;
}

} // namespace orquil::acquire
