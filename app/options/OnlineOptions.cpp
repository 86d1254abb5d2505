/*
 * The base receives the key path first, and only then does the constructor call this class's Load.
 */
#include "app/options/OnlineOptions.h"

#include <utility>

COnlineOptions::COnlineOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

COnlineOptions::~COnlineOptions() = default;

void COnlineOptions::Load() {}

void COnlineOptions::Save() {}

void COnlineOptions::SetDefaults() {}
