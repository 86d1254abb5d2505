#pragma once
// Making a new, empty item inside a folder: a subfolder with a free default name, or a shortcut
// made with the new-shortcut wizard.

#include "imageio/SaverServices.h"

#include <string>

/// Creates a subfolder named string 17105 ("New Folder", then "New Folder (2)", ...). Nonzero when
/// made, with its path in newPath; 0 (the reason shown) otherwise.
int CreateNewFolder(const SaverEntryPtr& folder, std::u16string& newPath);

/// The new-shortcut wizard: asks the user for the item and turns the placeholder file at
/// placeholderPath into a shortcut to it (or leaves it as it is when the user cancels).
using NewShortcutWizard = void (*)(HWND owner, const std::u16string& placeholderPath);
/// Installs the wizard (the user interface does); null for none. Answers the previous one.
NewShortcutWizard SetNewShortcutWizard(NewShortcutWizard wizard);

/// Makes an empty placeholder under a free name (string 17103, then numbered) and runs the wizard
/// on it while the owner window is disabled; an existing file of that name is never touched.
/// Nonzero when the wizard ran; a placeholder the wizard left empty is removed again.
int CreateNewShortcut(HWND owner, const SaverEntryPtr& folder);
