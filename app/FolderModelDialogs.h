#pragma once
// The folder model's dialogs, installed as its prompts for the run: the archive password, the
// insert-disc question and the chooser among several discs.

#include "platform/base/WinTypes.h"

/// Installs the dialogs with the language bundle's resources; they stay until removed.
void InstallFolderModelDialogs(HINSTANCE resources);
/// Takes the dialogs out again (exit), so no prompt outlives the window system.
void RemoveFolderModelDialogs();
