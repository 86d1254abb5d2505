/*
 * Construction sets the header's initial values, then calls Load; SetCurrentDBFile replaces the
 * path held in memory and does not call Save.
 */
#include "app/options/GlobalOptions.h"

#include <utility>

CGlobalOptions::CGlobalOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CGlobalOptions::~CGlobalOptions() = default;

void CGlobalOptions::Load() {}

void CGlobalOptions::Save() {}

void CGlobalOptions::SetDefaults() {}

void CGlobalOptions::SetCurrentDBFile(const std::u16string& path)
{
    DBFile = path;
}
