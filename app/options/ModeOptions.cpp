/*
 * Four option groups with one life cycle: the base takes the key path, the members get their
 * initial values, and the constructor body calls Load. The groups hold no reference to one
 * another.
 */
#include "app/options/ModeOptions.h"

#include <utility>

CDisplayOptions::CDisplayOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    // Must stay in the body: by then the three display values have their initial settings, which a
    // Load called any earlier would see overwritten.
    Load();
}

CDisplayOptions::~CDisplayOptions() = default;

void CDisplayOptions::Load() {}

void CDisplayOptions::Save() {}

void CDisplayOptions::SetDefaults() {}

CDevelopModeOptions::CDevelopModeOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CDevelopModeOptions::~CDevelopModeOptions() = default;

void CDevelopModeOptions::Load() {}

void CDevelopModeOptions::Save() {}

void CDevelopModeOptions::SetDefaults() {}

CEditModeOptions::CEditModeOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CEditModeOptions::~CEditModeOptions() = default;

void CEditModeOptions::Load() {}

void CEditModeOptions::Save() {}

void CEditModeOptions::SetDefaults() {}

CMediaOptions::CMediaOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CMediaOptions::~CMediaOptions() = default;

void CMediaOptions::Load() {}

void CMediaOptions::Save() {}

void CMediaOptions::SetDefaults() {}
