#pragma once
// Whether a batch of changed or deleted entries touches what the frame shows. Both sides can run
// to tens of thousands of entries, so each test hashes one side once and probes it with the other.

#include "filemodel/CDirRefTable.h"

namespace orquil::browser {

/// Whether any deleted entry is the same entry (same unique ID) as one of the scope's entries.
bool AnySameEntry(const CDirRefTable& scope, const CDirRefTable& deleted);

/// Whether any changed entry has the same asset as one of the selected entries. Entries without
/// an asset share none.
bool AnySameAsset(const CDirRefTable& selected, const CDirRefTable& changed);

} // namespace orquil::browser
