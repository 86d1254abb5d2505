/*
 * Keeps an ordered list of counted entry references behind the slot interface. Its methods forward
 * to the table base, which is given a release function and told to own its items. Erase switches
 * that ownership off for one removal, and Move builds on it to shift a reference.
 */
#include "plugins/CIDirRefTable.h"

#include <utility>

namespace {

int CompareEntryReferences(const CIDirEntryRefCountPtr& a, const CIDirEntryRefCountPtr& b)
{
    const IDirEntry* left = a.GetEntryOrNull();
    const IDirEntry* right = b.GetEntryOrNull();
    return left < right ? -1 : (right < left ? 1 : 0);
}

// The copy passed in is released when it goes out of scope.
void ReleaseEntryReference(CIDirEntryRefCountPtr reference)
{
    reference.Release();
}

} // namespace

CIDirRefTable::CIDirRefTable() : Base(&CompareEntryReferences, &ReleaseEntryReference)
{
    SetOwnsItems(true);
}

CIDirRefTable::~CIDirRefTable() = default;

void CIDirRefTable::Destroy()
{
    delete this;
}

void CIDirRefTable::Add(CIDirEntryRefCountPtr reference)
{
    // The qualified call matters: a plain Add would name this override again and never end.
    Base::Add(reference);
}

void CIDirRefTable::RemoveAt(int index)
{
    Base::RemoveAt(index);
}

void CIDirRefTable::Erase(int index)
{
    const bool owns = OwnsItems();
    SetOwnsItems(false);
    Base::RemoveAt(index);
    SetOwnsItems(owns);
}

void CIDirRefTable::Move(int from, int to)
{
    const int count = Base::GetCount();
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    // The local reference keeps the entry counted while its slot goes. The index to counts after
    // the removal: with four items, Move(0, 3) leaves three and inserts at 3, the end.
    CIDirEntryRefCountPtr moved = std::move(Items()[from]);
    Erase(from);
    InsertAt(to, moved);
}

CIDirEntryRefCountPtr* CIDirRefTable::GetAt(int index)
{
    if (index < 0 || index >= Base::GetCount())
        return nullptr;
    return &Items()[index];
}

int CIDirRefTable::GetCount()
{
    return Base::GetCount();
}

void CIDirRefTable::InsertAt(int index, const CIDirEntryRefCountPtr& reference)
{
    Base::InsertAt(index, reference);
}
