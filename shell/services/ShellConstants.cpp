/*
 * Keeps the shell's shared values in function-local statics, made on first use and then the same
 * object for every caller, and looks up known command extensions. Lookups by name share one
 * search, which drops the folder and ignores case.
 */
#include "shell/services/ShellConstants.h"

#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"

#include <algorithm>

// Returned by reference, so an assignment changes the name for later callers too.
std::u16string& OnlineClientName()
{
    static std::u16string name = u"Orquil365Client";
    return name;
}

CRegistrySettings& CatalogServerSettings()
{
    // Opening the key in a constructor makes it part of the static's initialisation, which runs
    // once even when two threads call first together.
    struct OpenedSettings {
        OpenedSettings() { settings.Open(HKEY_CURRENT_USER, kCatalogServerKey); }
        CRegistrySettings settings;
    };
    static OpenedSettings opened;
    return opened.settings;
}

const ImportWindowMessages& GetImportWindowMessages()
{
    static const ImportWindowMessages messages{
        RegisterWindowMessageW(u"IMPORT_FLC_ITEM_SELECTION_CHANGED"),
        RegisterWindowMessageW(u"IMPORT_INFO_PROGRESS_CHANGED"),
        RegisterWindowMessageW(u"IMPORT_IMPORT_COMPLETE"),
        RegisterWindowMessageW(u"Orquil.ImportDialog.ThumbnailSizeChanged"),
    };
    return messages;
}

std::u16string_view PlugInFileNamePart(std::u16string_view path)
{
    const auto separator = path.find_last_of(u"/\\");
    // Without a separator the whole text is the name; after a trailing one the name is empty. The
    // view points into the caller's text and must not outlive it.
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

const KnownCommandExtension* FindKnownCommandExtension(std::u16string_view pathOrFileName)
{
    const std::u16string_view name = PlugInFileNamePart(pathOrFileName);
    for (const KnownCommandExtension& row : KnownCommandExtensions) {
        if (orquil::text::EqualsNoCase(name, row.fileName))
            return &row;
    }
    return nullptr;
}

std::int32_t GetKnownCommandExtensionId(std::u16string_view pathOrFileName)
{
    const KnownCommandExtension* row = FindKnownCommandExtension(pathOrFileName);
    return row ? row->commandId : 0;
}

bool IsKnownCommandExtensionId(std::int32_t commandId)
{
    return std::any_of(KnownCommandExtensions.begin(), KnownCommandExtensions.end(),
                       [commandId](const KnownCommandExtension& row) { return row.commandId == commandId; });
}
