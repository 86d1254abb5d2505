/*
 * Makes a new folder or shortcut file in the folder that an entry stands for, under the first free
 * name. Both ways resolve the entry to a path, stop with a message box if nothing can be made
 * there, and then try numbered names. The folder is created through the entry, while the shortcut
 * starts as an empty file that is handed to the wizard. That wizard must have been set through
 * SetNewShortcutWizard, or the empty file is removed again and an error shown.
 */
#include "imageio/NewFolderAndShortcut.h"

#include "core/MessageBoxes.h"
#include "core/PathFunctions.h"
#include "imageio/SaverPaths.h"
#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orquil::saving;

namespace orquil::newitems {
namespace {

enum : UINT {
    kStrNewShortcutName = 17103,
    kStrNewShortcutCaption = 17104,
    kStrNewFolderName = 17105,
    kNewItemProgramTitle = 57344,
};

// Shared by the whole program and null until a wizard is set; atomic, so it can be exchanged while
// another thread reads it.
std::atomic<NewShortcutWizard> g_wizard{nullptr};

std::u16string TextOr(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    // An empty string counts as missing, so a new item has a name even without a translation.
    return text.empty() ? std::u16string(fallback) : text;
}

std::u16string Number(int value)
{
    return orquil::text::Utf8ToUtf16(std::to_string(value));
}

/// The folder an entry stands for (a link's target), or empty.
std::u16string FolderPathOf(const SaverEntryPtr& folder)
{
    const SaverEntryPtr resolved = ResolveShortcut(folder);
    return resolved ? resolved->GetPath() : std::u16string();
}

/// Shows why nothing can be made in the folder; false when something can.
bool RefusesNewItems(HWND owner, const std::u16string& folder, UINT captionId)
{
    // An online folder's path names no local folder, though the file system would take it for one.
    if (IsOnlineStoragePath(folder))
        errno = ENOTSUP;
    else if (::access(orquil::text::Utf16ToUtf8(folder).c_str(), W_OK) == 0)
        return false;
    // Both cases above leave their reason in errno, which has to be carried over before another
    // call changes it.
    orquil::SetLastErrorFromErrno();
    ShowLastErrorBox(orquil::lang::GetResourceHandle(), owner, captionId);
    return true;
}

} // namespace
} // namespace orquil::newitems

using namespace orquil::newitems;

int CreateNewFolder(const SaverEntryPtr& folder, std::u16string& newPath)
{
    const std::u16string parent = FolderPathOf(folder);
    if (parent.empty())
        return 0;
    if (RefusesNewItems(nullptr, parent, kNewItemProgramTitle))
        return 0;
    const std::u16string base = TextOr(kStrNewFolderName, u"New Folder");
    // The first try has no number, so the names run "New Folder", "New Folder (2)", "New Folder
    // (3)".
    for (int number = 1; number < 100000; ++number) {
        const std::u16string candidate = JoinPath(parent, number == 1 ? base : base + u" (" + Number(number) + u")");
        if (PathExists(candidate))
            continue;
        bool alreadyExists = false;
        if (folder->CreateFolder(candidate, alreadyExists)) {
            newPath = candidate;
            return 1;
        }
        // Someone else took the name in between: the next number.
        if (!alreadyExists)
            return 0;
    }
    return 0;
}

NewShortcutWizard SetNewShortcutWizard(NewShortcutWizard wizard)
{
    // Hands back the previous wizard, so a caller can restore it later.
    return g_wizard.exchange(wizard);
}

int CreateNewShortcut(HWND owner, const SaverEntryPtr& folder)
{
    const std::u16string parent = FolderPathOf(folder);
    if (parent.empty())
        return 0;
    if (RefusesNewItems(owner, parent, kStrNewShortcutCaption))
        return 0;
    const std::u16string name = TextOr(kStrNewShortcutName, u"New Shortcut.lnk");
    const std::size_t dot = name.find_last_of(u'.');
    // The number goes before the extension: "New Shortcut.lnk" splits at 12, and the second try is
    // "New Shortcut (2).lnk". A name with no dot, or with only a leading one, has no extension.
    const std::u16string base = dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::u16string extension = dot == std::u16string::npos || dot == 0 ? std::u16string() : name.substr(dot);
    std::u16string placeholder;
    // Made new, never opened over an existing file: a file of that name keeps its content.
    for (int number = 1; number < 100000 && placeholder.empty(); ++number) {
        const std::u16string candidate =
            JoinPath(parent, number == 1 ? name : base + u" (" + Number(number) + u")" + extension);
        // O_EXCL makes the check and the creation one step, so no other program can take the name
        // in between.
        const int fd = ::open(orquil::text::Utf16ToUtf8(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              0666);
        if (fd >= 0) {
            ::close(fd);
            placeholder = candidate;
        } else if (errno != EEXIST) {
            orquil::SetLastErrorFromErrno();
            ShowLastErrorBox(orquil::lang::GetResourceHandle(), owner, kStrNewShortcutCaption);
            return 0;
        }
    }
    // Loaded once, so the pointer tested for null is the one called.
    const NewShortcutWizard wizard = g_wizard.load();
    if (placeholder.empty() || wizard == nullptr) {
        if (!placeholder.empty())
            ::unlink(orquil::text::Utf16ToUtf8(placeholder).c_str());
        SetLastError(placeholder.empty() ? ERROR_FILE_EXISTS : ERROR_NOT_SUPPORTED);
        ShowLastErrorBox(orquil::lang::GetResourceHandle(), owner, kStrNewShortcutCaption);
        return 0;
    }
    wizard(owner, placeholder);
    // A cancelled wizard leaves the empty placeholder behind; it is ours to remove.
    struct stat info {};
    const std::string native = orquil::text::Utf16ToUtf8(placeholder);
    // lstat does not follow links, so a symbolic link or a file with content put there by the
    // wizard stays.
    if (::lstat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
        ::unlink(native.c_str());
    // Reached after a cancelled wizard too; 0 means that the wizard was not run.
    return 1;
}
