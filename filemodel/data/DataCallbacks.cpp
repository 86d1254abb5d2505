/*
 * Holds one private copy of each call-back table, replaced whole by its setter and handed out by
 * reference from its getter. There is no locking.
 */
#include "filemodel/data/DataCallbacks.h"

namespace {

DataManagerAppCallbacks g_appCallbacks{};
PrivateFolderPromptCallbacks g_privateFolderCallbacks{};
BrowseResultCallbacks g_browseResultCallbacks{};

} // namespace

void SetDataManagerAppCallbacks(const DataManagerAppCallbacks* table)
{
    // Copying means the caller's table may go away afterwards; the value-initialised fallback has
    // null in every slot.
    g_appCallbacks = table != nullptr ? *table : DataManagerAppCallbacks{};
}

void SetPrivateFolderPromptCallbacks(const PrivateFolderPromptCallbacks* table)
{
    g_privateFolderCallbacks = table != nullptr ? *table : PrivateFolderPromptCallbacks{};
}

void SetBrowseResultCallbacks(const BrowseResultCallbacks* table)
{
    g_browseResultCallbacks = table != nullptr ? *table : BrowseResultCallbacks{};
}

// The reference names the stored table itself, so a later set shows through it.
const DataManagerAppCallbacks& GetDataManagerAppCallbacks() { return g_appCallbacks; }
const PrivateFolderPromptCallbacks& GetPrivateFolderPromptCallbacks() { return g_privateFolderCallbacks; }
const BrowseResultCallbacks& GetBrowseResultCallbacks() { return g_browseResultCallbacks; }
