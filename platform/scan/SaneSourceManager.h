#pragma once
// The scan source manager over SANE: DSM_Entry answers the scan session's triplets with the
// scanners SANE lists (SaneSourceModule.h tells how). The manager lives in a module beside the
// programs, opened by the first call and kept, so SANE stays out of every start; when it cannot
// be opened every call fails and SourceManagerError names the file.
//
// Everything runs on the thread that opened the manager (the user-interface thread).

#include "platform/scan/SaneSourceModule.h"

#include <string>

namespace orquil::scan {

/// The widget of the open source's own interface (null when it is not shown, or the manager was
/// never opened), for tests and screenshots.
QWidget* SourceDialog();

/// Why the manager's module could not be opened (naming the file); empty once it is open.
std::u16string SourceManagerError();

/// Opens the module at path in place of the one beside the program (empty: beside it again).
void SetSourceManagerModule(std::u16string path);

/// True once a SANE backend's reader asked for asynchronous cancellation and was given deferred
/// cancellation instead (see SaneSourceManager.cpp), for tests.
bool ReaderCancellationDeferred();

} // namespace orquil::scan

extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF data);
