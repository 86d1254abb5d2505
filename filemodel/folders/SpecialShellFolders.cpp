/*
 * Resolves the well-known folders into a table of nine slots shared by the whole process, and
 * answers lookups by slot or by name from it. InitShellSpecialFolders builds a new table and swaps
 * it in under g_slotLock; EnsureShellSpecialFolders calls it only while g_slotsFilled is false.
 * Readers take the same lock and hand out copies, and until one of the two has run they find the
 * slots empty.
 */
#include "filemodel/folders/SpecialShellFolders.h"

#include "core/ShellItemList.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

constexpr UINT kComputerNameText = 17452; // "Computer"
constexpr UINT kNetworkNameText = 17453;  // "Network"

std::mutex g_slotLock;
// Indexed by the value of SpecialShellSlot, Desktop 0 to Libraries 8, so a new slot needs a larger
// array here and in InitShellSpecialFolders.
std::array<SpecialShellFolder, 9> g_slots;
bool g_slotsFilled = false;

// The reference points into g_slots, so the caller holds g_slotLock for as long as it uses it.
SpecialShellFolder& Slot(SpecialShellSlot slot)
{
    return g_slots[static_cast<std::size_t>(slot)];
}

/// A slot for an existing folder: its own name in the address bar, its path for parsing.
SpecialShellFolder FolderSlot(const std::filesystem::path& folder)
{
    SpecialShellFolder slot;
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return slot;
    const std::string native = folder.string();
    const std::u16string path = orquil::text::Utf8ToUtf16Lossless(native);
    // An empty parsingPath marks a slot as empty, so nothing is filled in until the item list
    // exists.
    UniquePidl list = PathToPidl(path, nullptr);
    if (!list)
        return slot;
    slot.parsingPath = path;
    slot.addressBarName = orquil::text::Utf8ToUtf16Lossless(folder.filename().string());
    // A path ending in a slash has no file name: for "/data/music/" the whole path becomes the
    // name.
    if (slot.addressBarName.empty())
        slot.addressBarName = path;
    slot.list.Set(list.get(), true);
    return slot;
}

std::u16string TextOr(UINT id, const char16_t* fallback)
{
    // An empty text counts as missing: a nameless slot could not be matched by
    // LookupSpecialFolder, which refuses empty names.
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

} // namespace

void InitShellSpecialFolders()
{
    std::array<SpecialShellFolder, 9> slots;
    const auto at = [&](SpecialShellSlot slot) -> SpecialShellFolder& {
        return slots[static_cast<std::size_t>(slot)];
    };
    at(SpecialShellSlot::Desktop) = FolderSlot(orquil::SpecialFolderPath(orquil::SpecialFolder::DesktopDirectory));
    // Computer is the namespace root; Network has no place in the file system of its own.
    {
        SpecialShellFolder& computer = at(SpecialShellSlot::Computer);
        computer.addressBarName = TextOr(kComputerNameText, u"Computer");
        computer.parsingPath = kComputerParsingName;
        UniquePidl root = PathToPidl(u"/", nullptr);
        if (root)
            computer.list.Set(root.get(), true);
        // Network gets a parsing path but no item list, so IsEmpty is false for it and a lookup by
        // name still finds it.
        SpecialShellFolder& network = at(SpecialShellSlot::Network);
        network.addressBarName = TextOr(kNetworkNameText, u"Network");
        network.parsingPath = kNetworkParsingName;
    }
    at(SpecialShellSlot::Documents) = FolderSlot(orquil::SpecialFolderPath(orquil::SpecialFolder::Documents));
    at(SpecialShellSlot::Profile) = FolderSlot(orquil::SpecialFolderPath(orquil::SpecialFolder::Profile));
    // Pictures fall back to the documents folder when the user has none.
    at(SpecialShellSlot::Pictures) = FolderSlot(orquil::SpecialFolderPath(orquil::SpecialFolder::Pictures));
    if (at(SpecialShellSlot::Pictures).IsEmpty())
        at(SpecialShellSlot::Pictures) = at(SpecialShellSlot::Documents);
    // The public folder is the user's shared folder, when there is one apart from home.
    const std::filesystem::path publicShare = orquil::UserDirectory("PUBLICSHARE");
    // A public directory that is home itself leaves the slot empty.
    if (publicShare != orquil::SpecialFolderPath(orquil::SpecialFolder::Profile))
        at(SpecialShellSlot::Public) = FolderSlot(publicShare);
    // Locked only for the swap: the file-system and text lookups above run without it, and readers
    // see the old table or the new one, never a mix.
    std::lock_guard guard(g_slotLock);
    g_slots = std::move(slots);
    g_slotsFilled = true;
}

void ForgetShellSpecialFolders()
{
    std::lock_guard guard(g_slotLock);
    g_slots = {};
    g_slotsFilled = false;
}

void EnsureShellSpecialFolders()
{
    {
        // This scope ends the lock before InitShellSpecialFolders takes it: std::mutex is not
        // recursive, so holding it across the call would deadlock.
        std::lock_guard guard(g_slotLock);
        if (g_slotsFilled)
            return;
    }
    InitShellSpecialFolders();
}

SpecialShellFolder GetSpecialShellFolder(SpecialShellSlot slot)
{
    std::lock_guard guard(g_slotLock);
    return Slot(slot);
}

SpecialShellFolder GetDesktopFolder() { return GetSpecialShellFolder(SpecialShellSlot::Desktop); }
SpecialShellFolder GetComputerFolder() { return GetSpecialShellFolder(SpecialShellSlot::Computer); }
SpecialShellFolder GetNetworkFolder() { return GetSpecialShellFolder(SpecialShellSlot::Network); }
SpecialShellFolder GetDocumentsFolder() { return GetSpecialShellFolder(SpecialShellSlot::Documents); }
SpecialShellFolder GetProfileFolder() { return GetSpecialShellFolder(SpecialShellSlot::Profile); }
SpecialShellFolder GetPicturesFolder() { return GetSpecialShellFolder(SpecialShellSlot::Pictures); }
SpecialShellFolder GetPublicFolder() { return GetSpecialShellFolder(SpecialShellSlot::Public); }
SpecialShellFolder GetPublicDocumentsFolder() { return GetSpecialShellFolder(SpecialShellSlot::PublicDocuments); }
SpecialShellFolder GetLibrariesFolder() { return GetSpecialShellFolder(SpecialShellSlot::Libraries); }

bool LookupSpecialFolder(const std::u16string& name, std::u16string& parsingPath, CPidlHolder& list)
{
    // The order settles equal names: when Pictures fell back to Documents, both slots carry one
    // name and Documents answers.
    static constexpr SpecialShellSlot kOrder[] = {
        SpecialShellSlot::Documents, SpecialShellSlot::Desktop, SpecialShellSlot::Computer,
        SpecialShellSlot::Network,   SpecialShellSlot::Pictures, SpecialShellSlot::Profile,
        SpecialShellSlot::Public,    SpecialShellSlot::PublicDocuments, SpecialShellSlot::Libraries,
    };
    if (name.empty())
        return false;
    const std::u16string wanted = orquil::text::ToLower(name);
    std::lock_guard guard(g_slotLock);
    for (SpecialShellSlot slot : kOrder) {
        const SpecialShellFolder& folder = Slot(slot);
        if (folder.IsEmpty() || orquil::text::ToLower(folder.addressBarName) != wanted)
            continue;
        // After false both outputs are as the caller left them.
        parsingPath = folder.parsingPath;
        list = folder.list;
        return true;
    }
    return false;
}

bool FindLibraryByName(const std::u16string& /*name*/, std::u16string& /*fileName*/, CPidlHolder& /*list*/)
{
    return false;
}
