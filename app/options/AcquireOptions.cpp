/*
 * The constructor passes the key path to the base, then calls Load once that base is complete.
 */
#include "app/options/AcquireOptions.h"

#include <utility>

CAcquireOptions::CAcquireOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CAcquireOptions::~CAcquireOptions() = default;

void CAcquireOptions::Load() {}

void CAcquireOptions::Save() {}

void CAcquireOptions::SetDefaults() {}
