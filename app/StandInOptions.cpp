/*
 * Moves option values between the registry and plain structs. Constructing a set fills its groups
 * over their built-in defaults. A frame's set then writes single values through SaveValue, while
 * the shared global group is changed in memory and written whole by Save. Each operation opens its
 * own settings object on the same program key, and the shared group's recursive mutex guards
 * changes and saves.
 */
#include "app/StandInOptions.h"

#include "core/PathFunctions.h"
#include "core/RegistrySettings.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <algorithm>

namespace {

// Per-user values first, machine-wide ones as the fallback; writes go per-user.
void OpenOptionKeys(CRegistrySettings& settings, const std::u16string& programKey)
{
    settings.SetWriteKey(HKEY_CURRENT_USER, programKey.c_str());
    settings.SetReadKey(HKEY_CURRENT_USER, programKey.c_str());
    settings.SetFallbackReadKey(HKEY_LOCAL_MACHINE, programKey.c_str());
}

// The field's present value goes in as the default, so the initialisers in the structs are what an
// unset option ends up with. The casts keep the bit pattern: 0xFFFFFFFF passes as -1 and comes
// back as 0xFFFFFFFF.
void ReadOption(CRegistrySettings& settings, const char16_t* name, DWORD& value)
{
    value = static_cast<DWORD>(settings.ReadInt(name, static_cast<std::int32_t>(value)));
}

// Strips only spaces and tabs, and only at the ends; blank text gives an empty string.
std::u16string TrimSpaces(std::u16string_view text)
{
    const auto first = text.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos)
        return {};
    const auto last = text.find_last_not_of(u" \t");
    // Both positions are inclusive, hence the + 1: " ab " has first 1 and last 2, so two
    // characters are kept.
    return std::u16string(text.substr(first, last - first + 1));
}

} // namespace

StandInOptionSet::StandInOptionSet(const std::u16string& programKey) : m_programKey(programKey)
{
    CRegistrySettings settings;
    OpenOptionKeys(settings, programKey);
    ReadOption(settings, u"ColorScheme", m_generic.ColorScheme);
    ReadOption(settings, u"ViewerFullScreenMode", m_viewer.ViewerFullScreenMode);
    ReadOption(settings, u"ViewerSSAuto", m_viewer.ViewerSSAuto);
    ReadOption(settings, u"ViewerSSSequenceMode", m_viewer.ViewerSSSequenceMode);
    ReadOption(settings, u"ViewerViewAll", m_viewer.ViewerViewAll);
    ReadOption(settings, u"ViewerStartupMode", m_viewer.ViewerStartupMode);
    ReadOption(settings, u"AlwaysExcludeRemovableDrives", m_fileList.AlwaysExcludeRemovableDrives);
    ReadOption(settings, u"AlwaysExcludeCDDrives", m_fileList.AlwaysExcludeCDDrives);
    ReadOption(settings, u"ShowXmpFiles", m_fileList.ShowXmpFiles);
    ReadOption(settings, u"GenerateHighQualityThumb", m_fileList.GenerateHighQualityThumb);
    ReadOption(settings, u"UseSmartCompare", m_fileList.UseSmartCompare);
    ReadOption(settings, u"EmbedPendingForTagged", m_fileList.EmbedPendingForTagged);
    ReadOption(settings, u"SaveOriginals", m_fileOperation.SaveOriginals);
    ReadOption(settings, u"SaveClipFormatID", m_fileOperation.SaveClipFormatID);
    ReadOption(settings, u"UseRAWEmbeddedPreview", m_display.UseRAWEmbeddedPreview);
    ReadOption(settings, u"StoreMaxThumbSize", m_thumbnail.StoreMaxThumbSize);
}

// Writes the registry only. The group in memory keeps its value, so a caller that wants both
// changed sets the field itself.
void StandInOptionSet::SaveValue(const char16_t* name, DWORD value)
{
    CRegistrySettings settings;
    OpenOptionKeys(settings, m_programKey);
    settings.WriteInt(name, static_cast<std::int32_t>(value));
}

CSharedGlobalOptions::CSharedGlobalOptions(std::u16string programKey) : m_programKey(std::move(programKey))
{
    CRegistrySettings settings;
    // The member is used here because the parameter has already been moved from.
    OpenOptionKeys(settings, m_programKey);
    ReadOption(settings, u"RunInTray", m_values.RunInTray);
    ReadOption(settings, u"ShowTrayIcon", m_values.ShowTrayIcon);
    ReadOption(settings, u"UseExceptionFilter", m_values.UseExceptionFilter);
    ReadOption(settings, u"EnableOpenCL", m_values.EnableOpenCL);
    ReadOption(settings, u"ShowStartupWizard", m_values.ShowStartupWizard);
    // The returned array belongs to the caller: it is copied into the string and then freed. Null
    // leaves DBFile as it was.
    if (char16_t* file = settings.ReadString(u"DBFile")) {
        m_values.DBFile = file;
        delete[] file;
    }
    // Catches a missing value and one stored as empty text alike.
    if (m_values.DBFile.empty())
        m_values.DBFile = DefaultCatalogFolder() + u"/Default.dbin";
    StringTable history;
    if (settings.ReadStringList(u"DBFileHistory", history) == ERROR_SUCCESS) {
        for (int i = 0; i < history.GetSize(); ++i)
            m_values.DBFileHistory.emplace_back(history.GetAt(i));
    }
}

CSharedGlobalOptions::~CSharedGlobalOptions()
{
    Save();
}

void CSharedGlobalOptions::SetCatalog(const std::u16string& path)
{
    // Changes memory only; the registry follows at the next Save. With a history of A, B, the path
    // " a " leaves B, a and makes "a" the current catalogue.
    std::lock_guard lock(m_lock);
    const std::u16string trimmed = TrimSpaces(path);
    m_values.DBFile = trimmed;
    auto& history = m_values.DBFileHistory;
    // remove_if keeps the order of the remaining entries, so the history stays sorted from the
    // oldest use to the latest.
    history.erase(std::remove_if(history.begin(), history.end(),
                                 [&](const std::u16string& entry) { return orquil::text::EqualsNoCase(entry, trimmed); }),
                  history.end());
    history.push_back(trimmed);
}

void CSharedGlobalOptions::Save()
{
    // Held to the end so that the values written belong together; being recursive, it also admits
    // a caller that already holds Lock(). Values that came from the machine-wide key or a default
    // are written too, and the per-user key supplies them from then on.
    std::lock_guard lock(m_lock);
    CRegistrySettings settings;
    OpenOptionKeys(settings, m_programKey);
    settings.WriteInt(u"RunInTray", static_cast<std::int32_t>(m_values.RunInTray));
    settings.WriteInt(u"ShowTrayIcon", static_cast<std::int32_t>(m_values.ShowTrayIcon));
    settings.WriteInt(u"UseExceptionFilter", static_cast<std::int32_t>(m_values.UseExceptionFilter));
    settings.WriteInt(u"EnableOpenCL", static_cast<std::int32_t>(m_values.EnableOpenCL));
    settings.WriteInt(u"ShowStartupWizard", static_cast<std::int32_t>(m_values.ShowStartupWizard));
    settings.WriteString(u"DBFile", m_values.DBFile.c_str());
    StringTable history;
    // Set before the duplicates go in, so the table releases them when it goes out of scope.
    history.SetOwnsItems(true);
    for (const auto& entry : m_values.DBFileHistory)
        history.Add(DuplicateWideString(entry.c_str()));
    settings.WriteStringList(u"DBFileHistory", history);
}

std::u16string DefaultCatalogFolder()
{
    const auto folder = orquil::store::DataFolder() / "ZEL Systems" / "Catalogs" / "70Vantor";
    return orquil::text::Utf8ToUtf16(folder.string());
}
