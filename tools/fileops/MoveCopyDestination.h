#pragma once
// What OK of the move, copy and extract dialog decides about the typed destination: refuse it,
// create it on request, turn a copy into shortcuts, or take it. The questions go through the
// prompt service, so this runs without windows.

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

/// The dialog's modes.
enum MoveCopyMode : int { kMoveCopyModeMove = 0, kMoveCopyModeCopy = 1, kMoveCopyModeExtract = 2 };

/// Message and title strings of the dialog.
inline constexpr UINT IDS_MOVECOPY_TITLE_COPY = 969;
inline constexpr UINT IDS_MOVECOPY_TITLE_MOVE = 970;
inline constexpr UINT IDS_MOVECOPY_TITLE_EXTRACT = 971;
inline constexpr UINT IDS_MOVECOPY_NO_DESTINATION = 972;
inline constexpr UINT IDS_MOVECOPY_FAILED = 973;
inline constexpr UINT IDS_MOVECOPY_CREATE_QUESTION = 975;
inline constexpr UINT IDS_MOVECOPY_INSIDE_SOURCE = 625;
inline constexpr UINT IDS_MOVECOPY_NO_ENTRY = 646;
inline constexpr UINT IDS_MOVECOPY_NETWORK_MISSING = 1481;
inline constexpr UINT IDS_APPLICATION_NAME = 647;

struct MoveCopyDestinationRules {
    int mode = kMoveCopyModeCopy;
    /// The paths of the operation's entries.
    std::vector<std::u16string> sourcePaths;
    /// Relative destinations are resolved against this folder (the first entry's folder).
    std::u16string sourceFolder;
    HWND owner = nullptr;
    /// Whether files can be written into the folder; on failure the system's text in error.
    std::function<bool(const std::u16string& folder, std::u16string& error)> canWriteInto;
    /// Whether the folder can take shortcuts in place of copies.
    std::function<bool(const std::u16string& folder)> acceptsShortcuts;
    /// Whether the folder has an entry the data manager can make.
    std::function<bool(const std::u16string& folder)> hasEntry;
};

struct MoveCopyDestinationOutcome {
    bool accepted = false;
    /// The absolute destination folder.
    std::u16string folder;
    /// The folder did not exist and was made.
    bool created = false;
    /// A copy becomes the creation of shortcuts.
    bool makeShortcuts = false;
};

/// An absolute, lexically clean path: a relative text is joined to the base folder.
std::u16string ResolveDestinationPath(const std::u16string& text, const std::u16string& baseFolder);
/// Whether a path lies on a network mount (cifs, nfs, sshfs, ...), judged by its nearest existing folder.
bool IsNetworkPath(const std::u16string& path);
/// The write test of a folder: a temporary file with the prefix "zel" is made and removed.
bool CanWriteIntoFolder(const std::u16string& folder, std::u16string& error);

/// The checks of OK, in order: empty (972), a source path inside the text (625), then for an
/// existing folder the entry (646) and the write test (973 with Retry), for a missing one the
/// network test (1481) and the question to create it (973 + 975).
MoveCopyDestinationOutcome ValidateMoveCopyDestination(const std::u16string& text,
                                                       const MoveCopyDestinationRules& rules);
