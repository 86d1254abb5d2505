#pragma once
// A stored metadata preset as the metadata tab's groups read it when they apply it.

#include "properties/CPropsDynamicGroup.h"

#include <string>

class CMetadataPresetValues : public IPresetValues {
public:
    explicit CMetadataPresetValues(std::u16string presetName) : m_name(std::move(presetName)) {}

    bool GetString(const std::u16string& name, std::u16string& value) override;
    bool GetDate(const std::u16string& name, DWORD& enabled, FILETIME& value) override;

    const std::u16string& GetName() const { return m_name; }

private:
    std::u16string m_name;
};
