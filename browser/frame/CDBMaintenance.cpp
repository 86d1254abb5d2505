/*
 * Supplies the default maintenance object, whose answers are all false and which leaves its
 * arguments untouched, and the slot for a maker that replaces it. Make consults that slot on each
 * call, so SetMaker affects only objects made afterwards.
 */
#include "browser/frame/CDBMaintenance.h"

#include <utility>

namespace {

CDBMaintenance::Maker& MakerSlot()
{
    // A function-local static is built on first use, so the slot exists however early SetMaker is
    // called.
    static CDBMaintenance::Maker maker;
    return maker;
}

} // namespace

CDBMaintenance::CDBMaintenance(std::u16string catalogPath, std::u16string programKey)
    : m_catalogPath(std::move(catalogPath)), m_programKey(std::move(programKey))
{
}

bool CDBMaintenance::FindOlderCatalog()
{
    return false;
}

void CDBMaintenance::Refresh() {}

bool CDBMaintenance::IsBackupDue()
{
    return false;
}

bool CDBMaintenance::ShowBackupReminder(HWND, DWORD&)
{
    return false;
}

bool CDBMaintenance::RunBackup(HWND, const std::u16string&, IShellDataManager*)
{
    return false;
}

std::unique_ptr<CDBMaintenance> CDBMaintenance::Make(const std::u16string& catalogPath,
                                                     const std::u16string& programKey)
{
    // An empty std::function tests false and falls through to the default.
    if (const Maker& maker = MakerSlot())
        return maker(catalogPath, programKey);
    return std::make_unique<CDBMaintenance>(catalogPath, programKey);
}

void CDBMaintenance::SetMaker(Maker maker)
{
    MakerSlot() = std::move(maker);
}
