#pragma once
// A walk of reads only over a table: one read lock and one look at the files for the whole walk
// instead of one for every row, and rows read in blocks.

#include "catalog/storage/CDBTableBase.h"
#include "platform/xbase/Data4.h"

#include <optional>

/// Writers elsewhere wait for the walk to end as they wait for each row's own lock. Only reads may
/// run on the table while it lives. A table that is missing or shut is simply read as usual. With
/// atFirstSeek the lock is taken by the walk's first seek, for a table the walk may not read.
class ReadWalk {
public:
    explicit ReadWalk(CDBTableBase* table, bool atFirstSeek = false)
    {
        // A changed row still to be written would be written by the first seek: no hold then.
        orquil::xbase::Data4* data = table && table->IsOpen() ? table->GetDataHandle() : nullptr;
        if (data && !data->Changed())
            m_hold.emplace(*data, atFirstSeek);
    }
    explicit ReadWalk(CDBTableBase& table, bool atFirstSeek = false) : ReadWalk(&table, atFirstSeek) {}
    ReadWalk(const ReadWalk&) = delete;
    ReadWalk& operator=(const ReadWalk&) = delete;

private:
    std::optional<orquil::xbase::Data4::ReadHold> m_hold;
};
