/*
 * Holds the scan folders and switches in memory between a Load in the constructor and a Save in
 * the destructor. A folder is stored as three values sharing a number that counts up from 0, and
 * Load stops at the first number without an item list. Save therefore deletes the stored folder
 * values and writes the list again, numbered without gaps.
 */
#include "options/ScannerOptions.h"

#include "core/StringTable.h"
#include "options/OptionValueTable.h"

#include <array>
#include <utility>

namespace {

using orquil::options::IntOption;

// The number in a row is what Load puts when the value is absent, and it equals the member's
// initialiser in the class. No row has a reset value.
constexpr std::array<IntOption<CScannerOptions>, 5> kScannerSwitches{{
    {u"scanner-buildthumb", &CScannerOptions::BuildThumb, 1},
    {u"scanner-includearchives", &CScannerOptions::IncludeArchives, 0},
    {u"scanner-imagesonly", &CScannerOptions::ImagesOnly, 1},
    {u"scanner-importorginfo", &CScannerOptions::ImportOrgInfo, 1},
    {u"scanner-createrip", &CScannerOptions::CreateRip, 1},
}};

std::u16string ScannerValueName(std::u16string_view stem, std::size_t n)
{
    std::u16string name(stem);
    for (char c : std::to_string(n))
        name += static_cast<char16_t>(c);
    return name;
}

// Whether the name is one of a folder entry's values: a stem followed by decimal digits only.
bool IsScannerFolderValue(std::u16string_view name)
{
    // The stems must stay lower case: only the incoming name is folded before the comparison, so
    // "Scanner-PIDL-12" matches.
    static constexpr std::u16string_view kStems[] = {u"scanner-pidl-", u"scanner-subfolders-", u"scanner-rescan-"};
    for (std::u16string_view stem : kStems) {
        // At least one character has to follow the stem, so the bare "scanner-pidl-" is not taken
        // for an entry.
        if (name.size() <= stem.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < stem.size() && same; ++i) {
            char16_t c = name[i];
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
            same = c == stem[i];
        }
        if (!same)
            continue;
        // Checking the whole rest keeps Save from deleting other values that merely share a stem,
        // such as "scanner-rescan-all".
        bool digits = true;
        for (std::size_t i = stem.size(); i < name.size() && digits; ++i)
            digits = name[i] >= u'0' && name[i] <= u'9';
        if (digits)
            return true;
    }
    return false;
}

} // namespace

CScannerOptions::CScannerOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    // During construction the virtual call resolves to this class's Load; an override in a derived
    // class would not run. The Save in the destructor behaves the same way.
    Load();
}

CScannerOptions::~CScannerOptions()
{
    Save();
}

void CScannerOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    m_folders.clear();
    for (std::size_t n = 0;; ++n) {
        const std::u16string pidlName = ScannerValueName(u"scanner-pidl-", n);
        DWORD size = 0;
        const std::unique_ptr<BYTE[]> bytes(settings.ReadAlloc(pidlName.c_str(), &size));
        // With entries 0, 1 and 3 stored, reading ends at 2; entry 3 is not loaded, and the next
        // Save removes it.
        if (!bytes || size == 0)
            break;
        const DWORD includeSubfolders =
            static_cast<DWORD>(settings.ReadInt(ScannerValueName(u"scanner-subfolders-", n).c_str(), 1));
        const DWORD rescan = static_cast<DWORD>(settings.ReadInt(ScannerValueName(u"scanner-rescan-", n).c_str(), 0));
        // A block that is no whole item list is dropped; the entries after it still count.
        UniquePidl item = PidlFromBytes(std::span(reinterpret_cast<const std::byte*>(bytes.get()), size));
        if (!item)
            continue;
        // The position in the list can differ from the stored number: if entry 1 is dropped,
        // stored entry 2 becomes element 1 and is saved under 1.
        m_folders.push_back({std::move(item), includeSubfolders, rescan});
    }
    orquil::options::LoadIntOptions<CScannerOptions>(settings, *this, kScannerSwitches);
}

void CScannerOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SkipUnchangedWrites();
    // Every stored entry goes, not only those up to the first gap: values left past a gap would
    // come back as soon as the list grows to reach them.
    StringTable names;
    names.SetOwnsItems(true);
    // The names are collected in full before the first deletion, so deleting cannot disturb the
    // enumeration.
    settings.EnumValueNames(names);
    for (const char16_t* name : names) {
        if (name && IsScannerFolderValue(name))
            settings.DeleteValue(name);
    }
    // Numbering by position leaves no gap, which Load needs to reach the last folder.
    for (std::size_t n = 0; n < m_folders.size(); ++n) {
        const ScannerFolder& folder = m_folders[n];
        const std::span<const std::byte> bytes = PidlBytes(folder.item.get());
        settings.WriteBinary(ScannerValueName(u"scanner-pidl-", n).c_str(), bytes.data(),
                             static_cast<DWORD>(bytes.size()));
        settings.WriteInt(ScannerValueName(u"scanner-subfolders-", n).c_str(),
                          static_cast<std::int32_t>(folder.includeSubfolders));
        settings.WriteInt(ScannerValueName(u"scanner-rescan-", n).c_str(), static_cast<std::int32_t>(folder.rescan));
    }
    orquil::options::SaveIntOptions<CScannerOptions>(settings, *this, kScannerSwitches);
}

void CScannerOptions::SetDefaults() {}

void CScannerOptions::AddFolder(LPCITEMIDLIST item, DWORD includeSubfolders, DWORD rescan)
{
    // The entry owns its copy and the caller keeps the list it passed. When no copy results,
    // nothing is added and the caller is not told.
    UniquePidl copy = DuplicatePidl(item);
    if (copy)
        m_folders.push_back({std::move(copy), includeSubfolders, rescan});
}

const CScannerOptions::ScannerFolder* CScannerOptions::GetFolder(int index) const
{
    if (index < 0 || index >= GetFolderCount())
        return nullptr;
    // The pointer leads into the vector, so it holds only until AddFolder, ClearFolders or Load
    // changes the list.
    return &m_folders[static_cast<std::size_t>(index)];
}
