#pragma once
// Small stateless helpers that many windows of the application share: placing a mode window,
// posting with retries, quiet raising, pruning menus, the Pictures location, file-name checks,
// opening a file with its program, auto-completion of path boxes, number texts and writing a
// stream to a file.

#include "core/ShellItemList.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <istream>
#include <string>
#include <string_view>

class COptions;
class QComboBox;
class QMenu;
class QWidget;

/// Restores the window's placement from "ModeWndPos" under HKEY_CURRENT_USER\key, shown or
/// hidden as show asks; a window stored maximised comes back maximised on its own monitor.
void RestoreModeWindowPlacement(const char16_t* key, QWidget* window, bool show);

/// Posts up to 500 times, waiting 50 ms (on the main thread) or 250 ms between attempts; stops
/// at once when the window is gone. The last post's result.
BOOL PostMessageRetry(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/// Puts the window at the bottom without activating it, repaints it, then raises it.
BOOL BringToTopQuietly(QWidget* window);

/// The command target's update handler: sets enabled for a command; false when it has none.
using CommandUpdateHandler = std::function<bool(int commandId, bool& enabled)>;
/// Updates every command of the menu (commands without a handler become disabled), deletes the
/// disabled ones and then the separators left first, last or doubled.
void UpdateAndPruneMenu(QMenu* menu, const CommandUpdateHandler& target);

/// The Pictures folder as an identifier list (the Documents folder when there is none).
BOOL GetMyPicturesPidl(UniquePidl& list);

/// Checks a new file name; on failure shows why when an owner is given. Names longer than the
/// file system takes (255 bytes) are refused too.
BOOL ValidateFileName(HINSTANCE module, HWND owner, std::u16string_view name, UINT captionId);
BOOL ValidateFileNameWithMessage(HINSTANCE module, HWND owner, std::u16string_view name);

/// Opens the file with the program the desktop associates with it ("open" and an empty verb),
/// in folder; TRUE when the opener started.
BOOL ShellOpen(const std::u16string& file, const std::u16string& folder, const std::u16string& verb);

/// Saves the clipboard's picture through the Save As dialog (settings under keyPath, encoder
/// options as "ClipboardSaveOptions"), starting with the format of "SaveClipFormatID" of the active
/// option set, which then keeps the chosen one. FALSE without a picture or when not saved.
BOOL SaveClipboardImageAs(HWND owner, const std::u16string& keyPath, const std::u16string& initialFolder,
                          const std::u16string& defaultName, std::u16string& savedPath);
/// Sets where the helpers find the active frame's option set (the frame management, which lies above
/// them, installs it); an empty function or a null answer means no frame, and a set of the program's
/// own is used.
void SetActiveOptionsSource(std::function<COptions*()> source);

/// The help file beside the running program.
std::u16string HelpFilePath();
/// Opens the help for the window (request kind 0: nothing): through the opener the program set, else
/// the help file with the desktop's opener, the path as its own argument. The opener shows it, so
/// there is never a help window to return.
HWND HelpCallback(HWND window, UINT kind, DWORD_PTR data);
/// Sets how the program opens its help over a window; an empty function restores the help file.
void SetHelpOpener(std::function<void(HWND window)> opener);
/// Whether the shell shows file-name extensions: on this desktop it always does.
BOOL IsShellShowingExtensions();
/// Completes typed paths in the combo box's edit field from the file system.
BOOL EnableShellAutoComplete(QComboBox* combo);

/// An optional sign, then digits with at most one full stop; the empty text counts.
BOOL IsNumberText(std::u16string_view text);

/// TRUE when a decoder other than the media plug-ins opens the file and its first page has a width.
BOOL IsStillImageFile(const std::u16string& path);

/// Writes the stream to the file (its folder made when missing) in 64 KiB blocks; the file is
/// put in place only when every block was written. FALSE when nothing was written.
BOOL SaveStreamToFile(std::istream& stream, const std::u16string& path);
