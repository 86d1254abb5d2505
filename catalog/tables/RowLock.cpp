#include "catalog/tables/RowLock.h"

#include "catalog/storage/DBResults.h"
#include "platform/xbase/Data4.h"

std::function<void(CDBTableBase& table, long recno)>& BeforeRowLockHook()
{
    static std::function<void(CDBTableBase&, long)> hook;
    return hook;
}

int LockCurrentRow(CDBTableBase& table)
{
    Data4* data = table.GetDataHandle();
    if (!data || !table.IsOpen())
        return kDBTableNotOpen;
    const long recno = data->RecNo();
    if (const auto& hook = BeforeRowLockHook())
        hook(table, recno);
    // Held already (the row, or the whole table): nobody else can have changed it since the read.
    const bool held = data->LockTest(recno);
    int rc = table.LockRecord(recno);
    if (rc != kDBSuccess || held || data->Changed())
        return rc;
    if ((rc = table.MapEngineResult(data->Go(recno))) != kDBSuccess)
        return table.UnlockTable(rc);
    return kDBSuccess;
}
