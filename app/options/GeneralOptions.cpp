/*
 * Two separate option groups, each handing its key path to the base before calling Load.
 * ColorScheme already holds 2, the dark scheme, when CGenericOptions calls Load.
 */
#include "app/options/GeneralOptions.h"

#include <utility>

CGenericOptions::CGenericOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CGenericOptions::~CGenericOptions() = default;

void CGenericOptions::Load() {}

void CGenericOptions::Save() {}

void CGenericOptions::SetDefaults() {}

CPropertiesOptions::CPropertiesOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CPropertiesOptions::~CPropertiesOptions() = default;

void CPropertiesOptions::Load() {}

void CPropertiesOptions::Save() {}

void CPropertiesOptions::SetDefaults() {}
