/*
 * Keeps the expand state of a pane's groups in the per-user registry and reads single 32-bit edit
 * values with a default. Saving and loading build the same key and use the group caption as value
 * name, so a renamed group no longer finds its saved state.
 */
#include "edit/EditRegistry.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "ui/frame/CTasksPane.h"

#include <string>

namespace {

std::u16string StatesKey(const QString& subkey)
{
    std::u16string key = kGroupExpandStatesKey;
    if (!subkey.isEmpty())
        key += u"\\" + subkey.toStdU16String();
    return key;
}

} // namespace

int ReadEditDword(CRegistrySettings& settings, const char16_t* name, int defaultValue)
{
    DWORD type = 0;
    std::int32_t value = 0;
    DWORD size = sizeof value;
    // The size goes in as the buffer's capacity and is checked again afterwards, so a short or
    // differently typed value gives the default.
    if (settings.ReadTyped(name, &type, &value, &size) != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return defaultValue;
    return value;
}

void SaveGroupExpandStates(const CTasksPane& pane, const QString& subkey)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, StatesKey(subkey).c_str());
    for (int group = 0; group < pane.GetGroupCount(); ++group) {
        const std::u16string caption = pane.GetGroupCaption(group).toStdU16String();
        settings.WriteInt(caption.c_str(), pane.IsGroupCollapsed(group) ? 0 : 1);
    }
}

void LoadGroupExpandStates(CTasksPane& pane, const QString& subkey)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, StatesKey(subkey).c_str());
    for (int group = 0; group < pane.GetGroupCount(); ++group) {
        const std::u16string caption = pane.GetGroupCaption(group).toStdU16String();
        // The group's present state is the default, so a group without a saved value stays as it
        // is.
        const int expanded = ReadEditDword(settings, caption.c_str(), pane.IsGroupCollapsed(group) ? 0 : 1);
        pane.SetGroupExpanded(group, expanded != 0);
    }
}
