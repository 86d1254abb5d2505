#pragma once
// Gives the Manage frame its import commands (2028, 21654-21656) and the import of an arrived
// card or drive; both open the import dialog over the frame.

#include "filemodel/MetadataTemplate.h"
#include "manage/IBrowserFrameHost.h"

class CBrowser;

void InstallImportCommands();
/// The frame's output date and time formats, as names and groups of imported files show dates.
MetadataDateFormats BrowserDateFormats(CBrowser& browser);
/// Whether an import runs (and a frame already asked it to stop).
IBrowserFrameHost::ImportTaskState QueryRunningImport();
/// Stops the running import without asking; the frame closes once it has stopped.
void StopRunningImport(HWND frame);

#if defined(ORQUIL_HAS_ACQUIRE)
#include "import/acquire/CAcquireWizard.h"

/// The acquire wizard's services over the frame: naming by the catalogue's fields in the frame's
/// date formats, and pictures through the frame's thumbnail cache and decoders.
orquil::acquire::AcquireWizardServices BrowserAcquireServices(CBrowser& browser);
#endif
