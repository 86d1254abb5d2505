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

/// The folder the item picker opens at: the frame's default folder ("DefaultFolderPIDL"), or the
/// Pictures folder when none is stored or it is no existing folder; Pictures is then stored as
/// the default folder.
std::u16string ItemPickerStartFolder(IBrowser* frame);

/// The item picker over a frame, for the component host: images only, the chosen paths in order;
/// IDOK or IDCANCEL.
int SelectItemsForFrame(HWND owner, IBrowser* frame, std::vector<std::u16string>& paths);
