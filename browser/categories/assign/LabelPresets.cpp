/*
 * Keeps presets of five label names in the current user's registry, one key for each preset, and
 * tracks which one is current through the default value of the presets key. Reading goes through
 * OpenExisting, which creates no key, while saving goes through CRegistrySettings. Names given for
 * reading, saving or deleting first pass IsValidPresetName, since they become part of a key path.
 * Saving and deleting also touch the current name, so the two stay linked.
 */
#include "browser/categories/assign/LabelPresets.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "ui/bars/CColorLabelMapper.h"

namespace {

// Turns the zero-based array index into the one-based value name: 0 gives "Label1" and 4 gives
// "Label5".
std::u16string LabelValueName(std::size_t index)
{
    return u"Label" + orquil::text::Utf8ToUtf16(std::to_string(index + 1));
}

/// An existing key below the presets key, opened for reading only.
HKEY OpenExisting(const std::u16string& subKey, REGSAM access)
{
    // An empty subKey opens the presets key itself. The caller owns the returned handle and has to
    // close it with RegCloseKey.
    std::u16string path = kLabelPresetsKey;
    if (!subKey.empty())
        path += u"\\" + subKey;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Asks for the size first, then for the data; value is assigned only after both calls succeed, so
// a failure leaves the caller's text as it was.
bool ReadKeyString(HKEY key, const char16_t* name, std::u16string& value)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // The size is in bytes, and the extra character leaves room for an odd last byte: 13 bytes
    // give 13 / 2 + 1 = 7 characters, or 14 bytes of room.
    std::u16string buffer(size / sizeof(char16_t) + 1, u'\0');
    DWORD read = size;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &read) != ERROR_SUCCESS)
        return false;
    buffer.resize(read / sizeof(char16_t));
    // A value stored without its terminator, or with an odd byte, reads as far as whole characters go.
    const std::size_t end = buffer.find(u'\0');
    if (end != std::u16string::npos)
        buffer.resize(end);
    value = std::move(buffer);
    return true;
}

// An empty name would make OpenExisting open the presets key itself, and an embedded NUL would cut
// the name short at c_str().
bool IsValidPresetName(const std::u16string& name)
{
    // A preset is a key of its own: no path separator and nothing empty.
    return !name.empty() && name.find(u'\\') == std::u16string::npos && name.find(u'\0') == std::u16string::npos;
}

} // namespace

std::u16string DefaultLabelPresetName()
{
    return orquil::lang::LoadString(kDefaultPresetNameString);
}

LabelNames DefaultLabelNames()
{
    LabelNames names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = orquil::lang::LoadString(kDefaultLabelNameStrings[i]);
    return names;
}

std::vector<std::u16string> EnumLabelPresetNames()
{
    std::vector<std::u16string> names;
    HKEY key = OpenExisting({}, KEY_READ);
    if (!key)
        return names;
    for (DWORD index = 0;; ++index) {
        char16_t name[1024] = {};
        // Reset on each pass, because RegEnumKeyExW replaces it with the length of the name it
        // found, terminator not counted.
        DWORD length = 1024;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

bool LabelPresetExists(const std::u16string& name)
{
    for (const std::u16string& preset : EnumLabelPresetNames())
        if (orquil::text::EqualsNoCase(preset, name))
            return true;
    return false;
}

std::u16string ReadCurrentLabelPreset()
{
    std::u16string current;
    if (HKEY key = OpenExisting({}, KEY_READ)) {
        ReadKeyString(key, u"", current);
        RegCloseKey(key);
    }
    return current;
}

bool ReadLabelPreset(const std::u16string& name, LabelNames& names)
{
    names = {};
    if (!IsValidPresetName(name))
        return false;
    HKEY key = OpenExisting(name, KEY_READ);
    if (!key)
        return false;
    // A missing value does not end the loop, so the labels that do exist are still filled in when
    // the result is false.
    bool complete = true;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!ReadKeyString(key, LabelValueName(i).c_str(), names[i]))
            complete = false;
    RegCloseKey(key);
    return complete;
}

bool SaveLabelPreset(const std::u16string& name, const LabelNames& names)
{
    if (!IsValidPresetName(name))
        return false;
    CRegistrySettings presets;
    presets.Open(HKEY_CURRENT_USER, kLabelPresetsKey);
    if (presets.WriteString(u"", name.c_str()) != ERROR_SUCCESS)
        return false;
    CRegistrySettings preset;
    preset.OpenChild(presets, name.c_str());
    bool written = true;
    // The write stands left of && so that it runs even after an earlier label failed; the other
    // way round, one failure would skip the rest.
    for (std::size_t i = 0; i < names.size(); ++i)
        written = preset.WriteString(LabelValueName(i).c_str(), names[i].c_str()) == ERROR_SUCCESS && written;
    return written;
}

void DeleteLabelPreset(const std::u16string& name)
{
    if (!IsValidPresetName(name))
        return;
    HKEY key = OpenExisting({}, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
    if (!key)
        return;
    RegDeleteKeyTree(key, name.c_str());
    // The current name is a value of the parent key, so it outlives the deleted preset and can
    // still be compared below.
    RegCloseKey(key);
    // The store finds keys without case, so a current name differing only in case named this one.
    if (orquil::text::EqualsNoCase(ReadCurrentLabelPreset(), name)) {
        CRegistrySettings presets;
        presets.Open(HKEY_CURRENT_USER, kLabelPresetsKey);
        presets.WriteString(u"", DefaultLabelPresetName().c_str());
    }
}
