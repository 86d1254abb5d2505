#pragma once
// Application-wide values the shell sets at start-up and other windows read: the product's
// display name and edition, the word naming the saved-workspaces key, and the shell-integration
// profile's path.

#include <filesystem>
#include <string>

struct ProductNameStrings {
    std::u16string displayName = u"Orquil Vantor";
    std::u16string edition;
};
ProductNameStrings& GetProductNameStrings();

/// At most 7 characters: the key under the program key that holds the saved workspaces.
std::u16string& WorkspaceRootWord();
/// Stores the word cut to its 7 characters.
void SetWorkspaceRootWord(std::u16string word);

/// "OrquilVantor.sip" until start-up finds that file beside the program.
std::u16string& ShellIntegrationProfilePath();
/// Makes the profile path absolute when the file lies in the program's folder; false otherwise.
bool ResolveShellIntegrationProfilePath(const std::filesystem::path& programFolder);
