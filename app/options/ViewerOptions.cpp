/*
 * Gives the key path to the base; the empty Load leaves the header's initial values standing.
 */
#include "app/options/ViewerOptions.h"

#include <utility>

CViewerOptions::CViewerOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CViewerOptions::~CViewerOptions() = default;

void CViewerOptions::Load() {}

void CViewerOptions::Save() {}

void CViewerOptions::SetDefaults() {}
