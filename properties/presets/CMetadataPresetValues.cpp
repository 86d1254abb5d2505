/*
 * Looks up the stored preset's texts and dates by name at each call; a text that isn't there
 * returns false and leaves the caller's value untouched.
 */
#include "properties/presets/CMetadataPresetValues.h"

#include "properties/presets/CMetadataPreset.h"

bool CMetadataPresetValues::GetString(const std::u16string& name, std::u16string& value)
{
    auto text = ReadMetadataPresetString(m_name, name);
    if (!text)
        return false;
    value = std::move(*text);
    return true;
}

bool CMetadataPresetValues::GetDate(const std::u16string& name, DWORD& enabled, FILETIME& value)
{
    return ReadMetadataPresetDate(m_name, name, enabled, value);
}
