#pragma once
// The file operation dialogs as the frames reach them: the application installs them once, before
// the first frame is made.

#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

class CDataManager;
class IBrowser;

/// Installs the move, copy and extract dialog as the Manage frame's destination chooser, numbers
/// the rating, label and tagging messages and gives the label strips their names.
void InstallFileOperationDialogs();

/// Gives the embed command of the Manage frame its summary and error list; called after the
/// application has installed the embed services.
void InstallEmbedSummary();

/// Leaves the default folders (the system's trees, an installed program's folders) out of a
/// catalogue the data manager has just made.
void ApplyNewCatalogueExclusions(CDataManager* manager);

/// The item picker over a frame, for the component host: images only, the chosen paths in order;
/// IDOK or IDCANCEL.
int SelectItemsForFrame(HWND owner, IBrowser* frame, std::vector<std::u16string>& paths);
