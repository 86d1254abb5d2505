/*
 * The key path is moved into the base, so the constructor body must not read the parameter
 * afterwards.
 */
#include "app/options/ColorMgtOptions.h"

#include <utility>

CColorMgtOptions::CColorMgtOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CColorMgtOptions::~CColorMgtOptions() = default;

void CColorMgtOptions::Load() {}

void CColorMgtOptions::Save() {}

void CColorMgtOptions::SetDefaults() {}
