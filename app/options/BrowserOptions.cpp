/*
 * Load runs in the constructor body, after the header's member initialisers, so it has the last
 * word on values.
 */
#include "app/options/BrowserOptions.h"

#include <utility>

CBrowserOptions::CBrowserOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CBrowserOptions::~CBrowserOptions() = default;

void CBrowserOptions::Load() {}

void CBrowserOptions::Save() {}

void CBrowserOptions::SetDefaults() {}
