/*
 * Builds typed field values from a data type number and keeps them in a map that owns them. The
 * map has two views of the same objects: m_order owns them and fixes the iteration order, while
 * m_byId points at them for lookup by field ID. Both must change together, or a lookup could
 * return a freed value. Pointers from Find and GetAt stay the map's property and end with the
 * removal of their value.
 */
#include "catalog/interface/CDBFieldValue.h"

std::unique_ptr<CDBFieldValueBase> CDBFieldValueBase::Create(int dataType, std::int64_t fieldId, bool memoAllowed)
{
    switch (dataType) {
    case kFieldInteger: return std::make_unique<CDBFieldValueInteger>(fieldId);
    case kFieldID: return std::make_unique<CDBFieldValueID>(fieldId);
    case kFieldDouble: return std::make_unique<CDBFieldValueDouble>(fieldId);
    case kFieldBoolean: return std::make_unique<CDBFieldValueBoolean>(fieldId);
    case kFieldDateTime: return std::make_unique<CDBFieldValueDateTime>(fieldId);
    case kFieldString: return std::make_unique<CDBFieldValueString>(fieldId);
    case kFieldMemo: return memoAllowed ? std::make_unique<CDBFieldValueMemo>(fieldId) : nullptr;
    case kFieldBinaryMemo: return memoAllowed ? std::make_unique<CDBFieldValueBinaryMemo>(fieldId) : nullptr;
    case kFieldSingleLookup: return std::make_unique<CDBFieldValueSingleLookupList>(fieldId);
    case kFieldMultiLookup: return std::make_unique<CDBFieldValueMultiLookupList>(fieldId);
    case kFieldRational: return std::make_unique<CDBFieldValueRational>(fieldId);
    case kFieldMultiStringList: return std::make_unique<CDBFieldValueMultiStringList>(fieldId);
    default: return nullptr;
    }
}

void CDBFieldValueRational::SetRational(std::int32_t numerator, std::int32_t denominator)
{
    // The cast comes before the division, so 1 over 4 gives 0.25 and not the integer result 0.
    // SetValue stores all three numbers at once and marks the value modified.
    SetValue({denominator ? static_cast<double>(numerator) / denominator : 0.0, numerator, denominator});
}

CDBFieldValueRecMap::CDBFieldValueRecMap(const CDBFieldValueRecMap& other)
{
    *this = other;
}

CDBFieldValueRecMap& CDBFieldValueRecMap::operator=(const CDBFieldValueRecMap& other)
{
    // Without this check, RemoveAll would empty the source before it could be copied.
    if (this == &other)
        return *this;
    RemoveAll();
    // Each clone also carries over the modified and loaded flags, as it is copy-constructed.
    for (const auto& value : other.m_order)
        Add(value->Clone());
    return *this;
}

bool CDBFieldValueRecMap::Add(std::unique_ptr<CDBFieldValueBase> value)
{
    if (!value || m_byId.contains(value->GetFieldID()))
        return false;
    // The ID and raw pointer are taken first, because the move on the next line leaves value null.
    m_byId.emplace(value->GetFieldID(), value.get());
    m_order.push_back(std::move(value));
    return true;
}

CDBFieldValueBase* CDBFieldValueRecMap::Find(std::int64_t fieldId) const
{
    auto found = m_byId.find(fieldId);
    return found == m_byId.end() ? nullptr : found->second;
}

bool CDBFieldValueRecMap::Remove(std::int64_t fieldId)
{
    auto found = m_byId.find(fieldId);
    if (found == m_byId.end())
        return false;
    CDBFieldValueBase* value = found->second;
    m_byId.erase(found);
    // Values behind the removed one move up: after index 1 goes, the former index 2 is at 1.
    std::erase_if(m_order, [&](const auto& held) { return held.get() == value; });
    return true;
}

void CDBFieldValueRecMap::RemoveAll()
{
    m_byId.clear();
    m_order.clear();
}

CDBFieldValueBase* CDBFieldValueRecMap::GetAt(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_order.size()
               ? m_order[static_cast<std::size_t>(index)].get()
               : nullptr;
}
