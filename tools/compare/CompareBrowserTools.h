#pragma once
// Tools > Compare of the Manage frame opens the comparison window on the selected pictures; the
// frame hides until the window closes, and its category tree applies to the window's current item.

#include "filemodel/CDirRefTable.h"

class CBrowser;
class CImageComparator;

/// Wraps the tool services installed so far; call after the other tools are installed.
void InstallImageComparison();

/// Opens the comparison window over the frame with these entries (one to four are shown); the
/// window deletes itself when it closes. Null when there is nothing to compare.
CImageComparator* OpenImageComparison(CBrowser& frame, const CDirRefTable& entries);
