#pragma once
// The import commands of the Manage frame: choose the source (a card, a disc, a folder), list it,
// run the import dialog over it. One import runs or waits at a time; a second command brings
// the running import's status window forward.

#include "import/dialog/ImportDialogContext.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IImportController;

namespace orquil::importdialog {

/// The entry's result codes (those of OpenImportDialog): 0 the dialog ran (or preparing was
/// cancelled), 1 a running import came forward, 2 a dialog is open, 3 no source was chosen, 4
/// the source is for the acquire wizard.
int RunImportCommand(const ImportDialogContext& context, std::uint32_t sourceKind,
                     const std::u16string* sourcePath = nullptr);

/// The controller of the camera or phone a device identifier of the source selection names
/// (a camera's "model\nport", a phone's "mtp:bus\ndevice"); null when it does not answer or the
/// program has no device back ends.
std::shared_ptr<IImportController> OpenImportDevice(const std::u16string& objectId);

/// The phones the MTP library reaches, as identifiers OpenImportDevice takes; none where the
/// program has no MTP library.
std::vector<std::u16string> FindMtpImportDevices();

/// The source kind of a frame command: 2028 cards (removable drives), 21654 a folder, 21655
/// and 21656 cameras and phones; 0 for any other command.
std::uint32_t ImportSourceKindOfCommand(unsigned command);

/// Where the folder chooser of a folder import opens: the folder chosen last time while it still
/// exists, else the user's Pictures folder, else the home folder.
std::u16string ImportSourceStartFolder(HKEY root, const std::u16string& keyPath);
/// Keeps a chosen source folder for the next folder import.
void RememberImportSourceFolder(HKEY root, const std::u16string& keyPath, const std::u16string& folder);

} // namespace orquil::importdialog
