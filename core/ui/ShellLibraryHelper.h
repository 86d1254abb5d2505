#pragma once
// Shell libraries (".library-ms" collections of folders) and the helpers that reach them. This
// system has no such libraries: every call answers E_FAIL and leaves its outputs alone, and the
// callers fall back. The open dialog with a check box is the program's own.

#include "core/ShellItemList.h"
#include "core/StringTable.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <mutex>
#include <string>

class QWidget;

class CShellLibraryHelper {
public:
    /// True when the helper library is there; it never is here, and is looked for once.
    bool EnsureLoaded();
    HRESULT GetKnownFolderIDList(const void* knownFolderId, DWORD flags, HANDLE token, LPITEMIDLIST* list);
    HRESULT GetLibraryFolders(const char16_t* libraryPath, StringTable& folders);

private:
    std::mutex m_lock;
    bool m_loaded = false;
};

/// The process-wide helper: made at start-up, dropped at exit; users take a counted copy.
bool CreateShellLibraryHelper();
int ReleaseShellLibraryHelper();
std::shared_ptr<CShellLibraryHelper> GetShellLibraryHelper();

/// True for a path whose extension is ".library-ms", in any case.
bool IsLibraryPath(const char16_t* path);

/// The open dialog with a check box under the file list: the chosen path and the box's state
/// (starting at state). S_OK with a path; S_FALSE, path empty and state 0 when cancelled.
HRESULT ShowCheckBoxOpenFileDialog(QWidget* owner, const char16_t* initialFolder, const char16_t* typeName,
                                   const char16_t* pattern, const char16_t* title, const char16_t* checkBoxText,
                                   std::u16string& path, int& state);

/// The folder picker returning the chosen folder's item-ID list (the caller frees it); it opens
/// on the start list when one is given. 1 when a folder was chosen.
int BrowseForFolderPidl(QWidget* owner, const CString& title, LPCITEMIDLIST start, LPITEMIDLIST* result,
                        BOOL newFolderButton);
/// The same picker giving the chosen folder's file-system path; false, path untouched, when
/// cancelled or when the folder has none.
bool BrowseForFolderPath(QWidget* owner, const CString& title, LPCITEMIDLIST start, BOOL newFolderButton,
                         std::string& path);
