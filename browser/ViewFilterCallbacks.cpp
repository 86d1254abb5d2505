#include "browser/ViewFilterCallbacks.h"

#include "browser/CViewFilter.h"
#include "filemodel/CGroupTable.h"

namespace {

void GroupEntries(void* receiver, CGroupTable* groups, CDirRefTable* entries, int loadType)
{
    if (!groups || !entries || entries->GetCount() == 0)
        return;
    if (auto* scope = static_cast<CViewFilter*>(receiver))
        scope->GroupEntries(*groups, *entries, loadType);
    else
        groups->AddEntriesQuick(*entries);
}

void EndBrowse(void* receiver)
{
    if (auto* scope = static_cast<CViewFilter*>(receiver))
        scope->SetBrowsePending(false);
}

} // namespace

const BrowseResultCallbacks& GetViewFilterCallbacks()
{
    static const BrowseResultCallbacks table{&GroupEntries, nullptr, nullptr, &EndBrowse, nullptr};
    return table;
}
