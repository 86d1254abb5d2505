#pragma once
// Standing a table on one row by its identifier, where a missing row is an answer of its own.

#include "catalog/storage/CDBTableBase.h"
#include "catalog/storage/DBResults.h"

#include <cstdint>

/// Stands the table on the row with the identifier; 1017 when there is none.
inline int SeekRowByID(CDBTableBase& table, std::int64_t id)
{
    bool found = false;
    const int rc = table.FindByID(id, found);
    if (rc != kDBSuccess)
        return rc;
    return found ? kDBSuccess : kDBNotFound;
}
