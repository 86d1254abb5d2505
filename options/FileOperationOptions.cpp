/*
 * Loads and saves four groups of settings through tables that tie a registry value name to a
 * member and its defaults. Each constructor passes its key path to the base and then loads, and
 * each destructor saves, so an object holds the stored values from the start and writes its
 * changes when it goes, if not before. Three groups share the two templates below; file operations
 * has its own Load and Save because a string and a character sit beside its table. SetDefaults
 * changes memory only, and the next Save stores the result.
 */
#include "options/FileOperationOptions.h"

#include "options/OptionValueTable.h"

#include <array>
#include <memory>
#include <utility>

using orquil::options::IntOption;

namespace {

using FileOperationOption = IntOption<CFileOperationOptions>;
// "OpenFolder" and "RenameSeparator" are not plain numbers: Load and Save handle them beside the table.
const std::array kFileOperationValues{
    FileOperationOption{u"ShowOpenPreview", &CFileOperationOptions::ShowOpenPreview, 1, {}},
    FileOperationOption{u"OpenDefFilter", &CFileOperationOptions::OpenDefFilter, 0, {}},
    FileOperationOption{u"ConfirmDelete", &CFileOperationOptions::ConfirmDelete, 1, {}},
    FileOperationOption{u"UseRecycleBin", &CFileOperationOptions::UseRecycleBin, 1, {}},
    FileOperationOption{u"ConfirmDirectoryDelete", &CFileOperationOptions::ConfirmDirectoryDelete, 1, {}},
    FileOperationOption{u"ConfirmReadOnly", &CFileOperationOptions::ConfirmReadOnly, 1, {}},
    FileOperationOption{u"SaveClipFormatID", &CFileOperationOptions::SaveClipFormatID, 0, {}},
    FileOperationOption{u"SASEmbedColorProfile", &CFileOperationOptions::SASEmbedColorProfile, 1, {}},
    FileOperationOption{
        u"ShowMoveToPrivateFolderWarning", &CFileOperationOptions::ShowMoveToPrivateFolderWarning, 1, {}},
    FileOperationOption{u"SaveAsPreserveDBInfo", &CFileOperationOptions::SaveAsPreserveDBInfo, 1, {}},
    FileOperationOption{u"CopyPreserveDBInfo", &CFileOperationOptions::CopyPreserveDBInfo, 1, {}},
    FileOperationOption{u"SaveAsPreserveMetadata", &CFileOperationOptions::SaveAsPreserveMetadata, 1, {}},
    FileOperationOption{u"SaveOriginals", &CFileOperationOptions::SaveOriginals, 1, {}},
    FileOperationOption{u"SaveAsPreserveDevelopSettings", &CFileOperationOptions::SaveAsPreserveDevelopSettings, 0, {}},
};
// Shared by Load and SetDefaults, so a missing value and a reset give the same character.
constexpr char16_t kDefaultRenameSeparator = u'_';

using MoveCopyOption = IntOption<CMoveCopyOptions>;
// The last entry of each row is empty: this group has no reset values, in line with its empty
// SetDefaults.
const std::array kMoveCopyValues{
    MoveCopyOption{u"MoveCopyShowImages", &CMoveCopyOptions::MoveCopyShowImages, 1, {}},
    MoveCopyOption{u"MoveCopyScrollUnison", &CMoveCopyOptions::MoveCopyScrollUnison, 1, {}},
    MoveCopyOption{u"MoveCopyCollideAction", &CMoveCopyOptions::MoveCopyCollideAction, 0, {}},
    MoveCopyOption{u"MoveCopyTab", &CMoveCopyOptions::MoveCopyTab, 0, {}},
};

using FolderTreeOption = IntOption<CFolderTreeOptions>;
// The third entry of a row applies when nothing is stored, the fourth when SetDefaults runs. They
// differ for FolderTreeConfirmMove: an empty key loads 0, a reset gives 1.
const std::array kFolderTreeValues{
    FolderTreeOption{u"ShowFolderTreeEasySelect", &CFolderTreeOptions::ShowFolderTreeEasySelect, 1, 1},
    FolderTreeOption{u"EnableFolderTreeEasySelectTooltip", &CFolderTreeOptions::EnableFolderTreeEasySelectTooltip, 1,
                     1},
    FolderTreeOption{u"FolderTreeMode", &CFolderTreeOptions::FolderTreeMode, 0, 0},
    FolderTreeOption{u"FolderTreeConfirmMove", &CFolderTreeOptions::FolderTreeConfirmMove, 0, 1},
    FolderTreeOption{u"FolderTreeShowExcludedOverlay", &CFolderTreeOptions::FolderTreeShowExcludedOverlay, 1, 1},
};

using SearchOption = IntOption<CSearchOptions>;
// These load defaults are not the members' initial zeros, so they take effect only through Load.
// With nothing stored, SearchQuickFlags goes from 0 to 0x5D, which is bits 0, 2, 3, 4 and 6.
const std::array kSearchValues{
    SearchOption{u"SearchQuickFlags", &CSearchOptions::SearchQuickFlags, 0x5D, {}},
    SearchOption{u"SearchBasicFlags", &CSearchOptions::SearchBasicFlags, 3, {}},
    SearchOption{u"SearchPaneFlags", &CSearchOptions::SearchPaneFlags, 7, {}},
    SearchOption{u"SearchType", &CSearchOptions::SearchType, 0, {}},
    SearchOption{u"SearchUseBrowserSettings", &CSearchOptions::SearchUseBrowserSettings, 1, {}},
    SearchOption{u"SearchFastDBSearch", &CSearchOptions::SearchFastDBSearch, 1, {}},
};

// Every group here is a plain table in the group's own key.
template <class Group, std::size_t N>
void LoadFileOperationFamily(Group& group, const std::array<IntOption<Group>, N>& values)
{
    // The key is opened anew for each Load and each Save.
    CRegistrySettings settings;
    settings.Open(group.GetRootKey(), group.GetKeyPath().c_str());
    orquil::options::LoadIntOptions<Group>(settings, group, values);
}

// Group is deduced from both arguments, so passing the table of another group fails to compile.
template <class Group, std::size_t N>
void SaveFileOperationFamily(const Group& group, const std::array<IntOption<Group>, N>& values)
{
    CRegistrySettings settings;
    settings.Open(group.GetRootKey(), group.GetKeyPath().c_str());
    // Set before the first write so that it covers the whole table.
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<Group>(settings, group, values);
}

} // namespace

CFileOperationOptions::CFileOperationOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    // Runs after the member initialisers, so loaded values replace them. A virtual call in a
    // constructor reaches this class's Load, not an override in a derived class.
    Load();
}

CFileOperationOptions::~CFileOperationOptions()
{
    // Must be called here and not from the base destructor: by then the members are gone and the
    // call would no longer reach this Save.
    Save();
}

void CFileOperationOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    orquil::options::LoadIntOptions<CFileOperationOptions>(settings, *this, kFileOperationValues);
    // The returned buffer belongs to this method and is freed with delete[]; a null result gives
    // an empty folder.
    const std::unique_ptr<char16_t[]> folder(settings.ReadString(u"OpenFolder"));
    OpenFolder = folder ? std::u16string(folder.get()) : std::u16string();
    // The cast keeps the low 16 bits, so a stored 0x1005F would read as 0x5F, the underscore.
    RenameSeparator = static_cast<char16_t>(settings.ReadInt(u"RenameSeparator", kDefaultRenameSeparator));
}

void CFileOperationOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<CFileOperationOptions>(settings, *this, kFileOperationValues);
    settings.WriteString(u"OpenFolder", OpenFolder.c_str());
    // Written as a number: an underscore is stored as 95, a hyphen as 45.
    settings.WriteInt(u"RenameSeparator", std::int32_t(RenameSeparator));
}

void CFileOperationOptions::SetDefaults()
{
    // The rows carry no reset values, so their load defaults serve for the reset too. The two
    // members outside the table have to be set by hand.
    orquil::options::ResetIntOptionsToLoadDefaults<CFileOperationOptions>(*this, kFileOperationValues);
    OpenFolder.clear();
    RenameSeparator = kDefaultRenameSeparator;
}

CMoveCopyOptions::CMoveCopyOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CMoveCopyOptions::~CMoveCopyOptions()
{
    Save();
}

void CMoveCopyOptions::Load()
{
    LoadFileOperationFamily(*this, kMoveCopyValues);
}

void CMoveCopyOptions::Save()
{
    SaveFileOperationFamily(*this, kMoveCopyValues);
}

// A reset leaves this group as it is, and the next Save writes the current values.
void CMoveCopyOptions::SetDefaults() {}

CFolderTreeOptions::CFolderTreeOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CFolderTreeOptions::~CFolderTreeOptions()
{
    Save();
}

void CFolderTreeOptions::Load()
{
    LoadFileOperationFamily(*this, kFolderTreeValues);
}

void CFolderTreeOptions::Save()
{
    SaveFileOperationFamily(*this, kFolderTreeValues);
}

void CFolderTreeOptions::SetDefaults()
{
    // Uses the fourth entry of each row, so the result can differ from loading an empty key.
    orquil::options::ResetIntOptions<CFolderTreeOptions>(*this, kFolderTreeValues);
}

CSearchOptions::CSearchOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    // On an empty key this turns the zeros into 0x5D, 3, 7, 0, 1 and 1.
    Load();
}

CSearchOptions::~CSearchOptions()
{
    Save();
}

void CSearchOptions::Load()
{
    LoadFileOperationFamily(*this, kSearchValues);
}

void CSearchOptions::Save()
{
    SaveFileOperationFamily(*this, kSearchValues);
}

void CSearchOptions::SetDefaults() {}
