/*
 * Each construction calls Load itself, since a base constructor could not reach this class's
 * override.
 */
#include "app/options/CompareOptions.h"

#include <utility>

CCompareOptions::CCompareOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CCompareOptions::~CCompareOptions() = default;

void CCompareOptions::Load() {}

void CCompareOptions::Save() {}

void CCompareOptions::SetDefaults() {}
