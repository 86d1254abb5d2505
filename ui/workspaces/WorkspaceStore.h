#pragma once
// Where the saved workspaces live: one key per workspace under the program key's workspace folder
// (named by the workspace root word), and "LastWorkspaceName" beside that folder. Every call
// answers a registry error code; names with a backslash, which would reach another key, and empty
// names are refused.

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

struct WorkspaceLocation {
    std::u16string programKey; // under HKEY_CURRENT_USER
    std::u16string rootWord;   // at most 7 characters
    std::u16string Folder() const { return programKey + u"\\" + rootWord; }
};

class WorkspaceStore {
public:
    static constexpr std::size_t kLastNameLongest = 259;

    explicit WorkspaceStore(WorkspaceLocation location) : m_location(std::move(location)) {}

    /// The sub-key names of the workspace folder, in the registry's order.
    LONG EnumerateNames(std::vector<std::u16string>& names) const;
    /// "LastWorkspaceName" (at most 259 characters, up to its first NUL); empty when missing,
    /// unreadable or not a string.
    std::u16string ReadLastWorkspaceName() const;
    LONG WriteLastWorkspaceName(std::u16string_view name) const;
    /// The workspace's key with all it holds moves to the new name in one transaction.
    LONG Rename(std::u16string_view oldName, std::u16string_view newName) const;
    /// The workspace's key with everything below it.
    LONG Delete(std::u16string_view name) const;

private:
    WorkspaceLocation m_location;
};
