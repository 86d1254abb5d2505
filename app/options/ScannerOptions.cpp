/*
 * Passes the key path to the base class and runs Load as the last step of construction.
 */
#include "app/options/ScannerOptions.h"

#include <utility>

CScannerOptions::CScannerOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CScannerOptions::~CScannerOptions() = default;

void CScannerOptions::Load() {}

void CScannerOptions::Save() {}

void CScannerOptions::SetDefaults() {}
