/*
 * Converts between item-ID lists and text through the desktop folder, so both the lists and the
 * names are taken relative to the desktop root.
 */
#include "shell/options/PidlPathOrName.h"

#include <QString>

bool GetPidlPathOrName(LPCITEMIDLIST list, std::u16string& text)
{
    if (!list)
        return false;
    const std::shared_ptr<ShellFolder> root = SHGetDesktopFolder();
    if (!root)
        return false;
    std::string path;
    if (root->PathOf(list, path)) {
        text = QString::fromStdString(path).toStdU16String();
        return true;
    }
    if (std::optional<std::u16string> name = ShellFolderGetDisplayName(*root, list, SHGDN_NORMAL)) {
        text = std::move(*name);
        return true;
    }
    return false;
}

bool ParseDisplayNameToPidl(std::u16string_view name, LPITEMIDLIST* list)
{
    if (!list)
        return false;
    const std::shared_ptr<ShellFolder> root = SHGetDesktopFolder();
    UniquePidl parsed;
    // The output is written only once every check has passed, so a failure leaves the caller's
    // pointer as it was.
    if (!root || root->ParseDisplayName(name, parsed, nullptr) != S_OK || !parsed)
        return false;
    *list = parsed.release();
    return true;
}
