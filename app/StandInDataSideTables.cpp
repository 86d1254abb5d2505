/*
 * Keeps one process-wide copy of each call-back table, with all slots null until its setter runs.
 * Setters replace the whole table, so the caller's own may be temporary; getters return
 * references, through which later replacements show.
 */
#include "app/StandInDataSideTables.h"

namespace {

DataManagerAppCallbacks g_appCallbacks{};
PrivateFolderPromptCallbacks g_privateFolderPrompts{};
BrowseJobWindowMessages g_browseJobMessages{};

} // namespace

void SetDataManagerAppCallbacks(const DataManagerAppCallbacks& table)
{
    g_appCallbacks = table;
}

void SetPrivateFolderPromptCallbacks(const PrivateFolderPromptCallbacks& table)
{
    g_privateFolderPrompts = table;
}

void SetBrowseJobWindowMessages(const BrowseJobWindowMessages& table)
{
    g_browseJobMessages = table;
}

const DataManagerAppCallbacks& GetDataManagerAppCallbacks()
{
    return g_appCallbacks;
}

const PrivateFolderPromptCallbacks& GetPrivateFolderPromptCallbacks()
{
    return g_privateFolderPrompts;
}

const BrowseJobWindowMessages& GetBrowseJobWindowMessages()
{
    return g_browseJobMessages;
}
