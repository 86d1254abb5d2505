#pragma once
// Taking a row's lock for a change, so that what is written back is the row as it stands under the
// lock and not as it was read before.

#include "catalog/storage/CDBTableBase.h"

#include <functional>

/// Runs after a row was read and before its lock is taken: a seam for tests, which make another
/// writer change the row there. Empty in the program.
std::function<void(CDBTableBase& table, long recno)>& BeforeRowLockHook();

/// Locks the table's current row and reads it again when this handle did not hold it already: a
/// change another writer made to any column after the row was read stays in the whole record written
/// back, and a stamp compared afterwards is the stored one. A buffer already changed is kept as it is.
/// On failure nothing stays locked by it.
int LockCurrentRow(CDBTableBase& table);
