#pragma once
// Save As of a catalogue entry's file as it stands on disc: the Save As dialog gets the file as a
// document, its metadata, the colour profile its pixels are in and the user's keep options, and
// the catalogue information follows the copy afterwards.

#include "filemodel/DirEntryRefCountPtr.h"

#include <functional>
#include <string>

class CDataManager;
class COptions;
struct SaveAsRequest;

struct EntrySaveCopyCalls {
    /// Fills in what the caller decides (owner, proposed name, folder, whether to ask) once the
    /// request holds the document, metadata, options and profile; may be empty.
    std::function<void(SaveAsRequest& request)> prepare;
    /// Replaces RunSaveAsDialog when set.
    std::function<bool(SaveAsRequest& request)> run;
};

/// True when a file was written; savedPath is then its path (cleared first). A copy under another
/// name takes the entry's catalogue information when the request kept it on; saving over the
/// source with it off clears the entry's. The keep options are written back to the file operation
/// options. False, with nothing changed, when the file cannot be opened or the dialog is cancelled.
bool SaveEntryCopy(const DirEntryRefCountPtr& entry, CDataManager* data, COptions* options,
                   const EntrySaveCopyCalls& calls, std::u16string& savedPath);
