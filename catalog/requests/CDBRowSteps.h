#pragma once
// Small steps the request interfaces share over a catalogue table's rows.

#include "catalog/requests/CDBTimestamp.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/tables/CDBDeclaredTable.h"

#include <cstdint>
#include <vector>

namespace rowsteps {

inline bool ReadOnly(CDBConnectionCore& core)
{
    return core.GetAccessMode() == kDBAccessReadOnly;
}

/// A date-time field of the current row; the row's own stamp without a field name.
inline CDBTimestamp Stamp(CDBTableBase& table, const char* field = nullptr)
{
    FILETIME time{};
    if (field)
        table.GetDateTime(field, time);
    else
        table.GetDateTime(nullptr, time);
    return CDBTimestamp(time);
}

/// The values of field on the live rows of a numeric tag's key.
inline int IdsOf(CDBDeclaredTable& table, const char* tag, std::int64_t key, const char* field,
                 std::vector<std::int64_t>& ids)
{
    return table.ForEachNumberRow(tag, double(key), [&](bool&) {
        ids.push_back(table.GetInt64(field));
        return kDBSuccess;
    });
}

/// Deletes the rows one by one, stopping at the first that fails.
inline int DeleteRows(CDBTableBase& table, const std::vector<std::int64_t>& ids)
{
    for (std::int64_t id : ids) {
        const int rc = table.DeleteRecord(id);
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

} // namespace rowsteps
