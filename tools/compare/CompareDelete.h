#pragma once
// Deleting a compared picture's file with its companions, as the program's file operation options
// say: to the Trash or for good, asked first or not.

#include "filemodel/CDirEntry.h"
#include "platform/base/WinTypes.h"

class CDataManager;
class COptions;

namespace orquil::compare {

/// The keys held while the delete was asked for: Shift deletes for good, Ctrl skips the question.
struct DeleteKeys {
    bool shift = false;
    bool ctrl = false;
};

/// The keys held now.
DeleteKeys HeldDeleteKeys();

/// The flags of the delete for the options ("UseRecycleBin", "ConfirmDelete", "ConfirmReadOnly",
/// each on without options) and the held keys.
std::uint32_t DeleteFlags(COptions* options, DeleteKeys keys);

/// Deletes the entry's file and its companions; true when the file is gone afterwards. Nothing
/// happens without a data manager, and a refused question leaves the file.
bool DeleteEntryFile(const DirEntryRefCountPtr& entry, CDataManager* manager, COptions* options, HWND owner,
                     DeleteKeys keys);

} // namespace orquil::compare
