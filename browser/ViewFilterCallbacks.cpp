/*
 * Supplies the table of callbacks through which browse results reach a CViewFilter. Each callback
 * gets its receiver as an untyped pointer and casts it back, so the receiver must be a CViewFilter
 * or null.
 */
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

// Catalogue results: only what the file-type options show reaches the list.
void FilterEntries(void* receiver, CDirRefTable* source, CDirRefTable* result, int clearFirst)
{
    if (!source || !result)
        return;
    if (auto* scope = static_cast<CViewFilter*>(receiver)) {
        CDirRefTable removed;
        scope->ApplyFileTypeFilter(*source, *result, removed, clearFirst != 0);
        return;
    }
    // Assigning a fresh table empties the result; otherwise the entries are added to those already
    // there.
    if (clearFirst != 0)
        *result = CDirRefTable();
    for (int i = 0; i < source->GetCount(); ++i)
        result->Add(source->GetAt(i));
}

void EndBrowse(void* receiver)
{
    if (auto* scope = static_cast<CViewFilter*>(receiver))
        scope->SetBrowsePending(false);
}

} // namespace

const BrowseResultCallbacks& GetViewFilterCallbacks()
{
    // Static, so the returned reference stays valid after the call.
    static const BrowseResultCallbacks table{&GroupEntries, &FilterEntries, nullptr, &EndBrowse, nullptr};
    return table;
}
