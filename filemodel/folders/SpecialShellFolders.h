#pragma once
// The well-known folders of the namespace, filled once at start-up: the Desktop, Computer and
// Network nodes and the user's Documents, Pictures, home and public folders (from the XDG user
// directories). Computer and Network are synthetic nodes of our own namespace: Computer lists
// the mounted volumes, Network the mounted shares. There are no libraries or public documents
// on this system, so those slots stay empty.

#include "filemodel/DirEntryRefCountPtr.h"

#include <string>

enum class SpecialShellSlot {
    Desktop,
    Computer,
    Network,
    Documents,
    Pictures,
    Profile,
    Public,
    PublicDocuments,
    Libraries,
};

/// One slot: the name the address bar shows, the parsing path (a folder path, or for the
/// synthetic nodes their own name) and the item list (none for an empty slot).
struct SpecialShellFolder {
    std::u16string addressBarName;
    std::u16string parsingPath;
    CPidlHolder list;

    bool IsEmpty() const { return parsingPath.empty(); }
};

/// The parsing names of the synthetic nodes.
inline constexpr char16_t kComputerParsingName[] = u"computer:///";
inline constexpr char16_t kNetworkParsingName[] = u"network:///";

/// Fills the slots (again, when called again: tests set other user directories up).
void InitShellSpecialFolders();
/// Fills the slots unless they were filled before (the roots manager's start).
void EnsureShellSpecialFolders();
/// Empties the slots as before the first filling (tests).
void ForgetShellSpecialFolders();
/// A copy of one slot.
SpecialShellFolder GetSpecialShellFolder(SpecialShellSlot slot);
SpecialShellFolder GetDesktopFolder();
SpecialShellFolder GetComputerFolder();
SpecialShellFolder GetNetworkFolder();
SpecialShellFolder GetDocumentsFolder();
SpecialShellFolder GetProfileFolder();
SpecialShellFolder GetPicturesFolder();
SpecialShellFolder GetPublicFolder();
SpecialShellFolder GetPublicDocumentsFolder();
SpecialShellFolder GetLibrariesFolder();

/// Compares name, ignoring case, with the address-bar names in the order Documents, Desktop,
/// Computer, Network, Pictures, Profile, Public, Public Documents, Libraries (empty slots
/// skipped); on a match the slot's parsing path and a copy of its list.
bool LookupSpecialFolder(const std::u16string& name, std::u16string& parsingPath, CPidlHolder& list);

/// Libraries are not available here: no library is ever found.
bool FindLibraryByName(const std::u16string& name, std::u16string& fileName, CPidlHolder& list);
