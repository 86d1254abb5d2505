#pragma once
// Names, keys and small tables the whole program shares: product and installation names, the
// window messages the import windows register, and the command-extension plug-ins that own fixed
// commands. All exist before start-up and stay read-only, but for the online client name, which
// the online storage client may replace.

#include "core/ProgramKey.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CRegistrySettings;

inline constexpr char16_t kProductName[] = u"Orquil Vantor";
inline constexpr char16_t kProductVersionText[] = u"7.0";
/// The product's key below the maker's key.
inline constexpr char16_t kShortProductKey[] = u"Orquil Vantor\\70";
inline constexpr char16_t kVersionWord[] = u"70";
inline constexpr char16_t kMainHelpFile[] = u"OrquilVantor7.chm";
/// The stand-alone viewer beside the main program; the shell integration names it as the open handler.
inline constexpr char16_t kViewerExecutable[] = u"OrquilVXVantor7";
inline constexpr char16_t kOfflineDiscWord[] = u"Vaultrine";
inline constexpr char16_t kDeviceStorageTag[] = u"storage#volume";
/// Characters that split category lists in the batch metadata editor's items.
inline constexpr char16_t kListSeparators[] = u",;";
inline constexpr char16_t kSettingsVersionText[] = u"1.0";
inline constexpr char16_t kCatalogServerKey[] = u"Software\\ZEL Systems\\DBLocalServer";
/// Posted to the tray window with a forwarded request's text as its owned payload (a std::u16string).
inline constexpr UINT WM_FORWARDED_REQUEST = 0x0400 + 100; // WM_USER+100

/// The "User-Agent:" of the online storage client; the client may replace it.
std::u16string& OnlineClientName();

/// Catalogue tuning values ("RebuildIndexes", "CBCacheSize"), opened on the current user.
CRegistrySettings& CatalogServerSettings();

/// The numbers the import windows talk with, each registered once.
struct ImportWindowMessages {
    /// "IMPORT_FLC_ITEM_SELECTION_CHANGED": the import dialog's file list selection changed (0, 0).
    UINT itemSelectionChanged = 0;
    /// "IMPORT_INFO_PROGRESS_CHANGED": done * 32768 / total and -1 while copying; 0 and a count after.
    UINT progressChanged = 0;
    /// "IMPORT_IMPORT_COMPLETE": the small import dialog's job finished (0, 0).
    UINT importComplete = 0;
    /// "Orquil.ImportDialog.ThumbnailSizeChanged": thumbnail width, width * 3 / 4.
    UINT thumbnailSizeChanged = 0;
};
const ImportWindowMessages& GetImportWindowMessages();

/// A command-extension plug-in whose command has a fixed identifier in the program's menus.
struct KnownCommandExtension {
    const char16_t* fileName;
    /// The top-level menu that holds its item.
    std::int32_t menuIndex;
    /// The command's index inside the plug-in.
    std::int32_t plugInCommand;
    std::int32_t commandId;
};

inline constexpr std::array<KnownCommandExtension, 7> KnownCommandExtensions{{
    {u"CX_Archive.qxm", 1, 0, 2070},
    {u"CX_DFinder.qxm", 2, 0, 2073},
    {u"CX_Email.qxm", 0, 0, 2071},
    {u"CX_Quimbel.qxm", 1, 0, 2072},
    {u"CX_Ftpuploader.qxm", 0, 0, 21803},
    {u"CX_QuimbelMobile.qxm", 1, 0, 2066},
    {u"CX_Tessaly.qxm", 1, 0, 2074},
}};

/// The file-name part of a plug-in path (after the last '/' or '\').
std::u16string_view PlugInFileNamePart(std::u16string_view path);
/// The row of a plug-in path or file name, compared without case on its file-name part; null if none.
const KnownCommandExtension* FindKnownCommandExtension(std::u16string_view pathOrFileName);
/// The fixed command of a plug-in path or file name; 0 for an ordinary command extension.
std::int32_t GetKnownCommandExtensionId(std::u16string_view pathOrFileName);
bool IsKnownCommandExtensionId(std::int32_t commandId);
