/*
 * Keeps values in a hash map keyed by field and record packed into one 64-bit number, and finds
 * them by place or by key text. The setters and appenders end in SetAt, which takes ownership,
 * writes the place into the value and widens the counts. Lookup depends on that stored place to
 * get from a matched key in field 0 to its partner in field 1. Pointers given out by GetAt, Find
 * and Lookup stay owned by the table and dangle once the value is replaced or the table cleared.
 */
#include "batch/settings/CXTable.h"

#include <algorithm>

CXTable::~CXTable() = default;

void CXTable::SetAt(int32_t field, int32_t record, CXTData* value)
{
    // Owning the value before the check is what deletes it on the early return. The caller must
    // pass an object made with new that nothing else owns.
    std::unique_ptr<CXTData> owned(value);
    if (!owned || field < 0 || record < 0)
        return;
    owned->SetPlace(field, record);
    m_entries[PlaceKey(field, record)] = std::move(owned);
    m_fieldCount = std::max(m_fieldCount, field + 1);
    m_recordCount = std::max(m_recordCount, record + 1);
}

CXTData* CXTable::GetAt(int32_t field, int32_t record) const
{
    if (field < 0 || record < 0)
        return nullptr;
    auto found = m_entries.find(PlaceKey(field, record));
    return found == m_entries.end() ? nullptr : found->second.get();
}

int32_t CXTable::NextRecord(int32_t field) const
{
    // Starts from the record count of the whole table, not of this field. With keys in records 0
    // to 2 and values in 0 and 1, field 1 skips the gap at 2 and gets 2, so the next value lands
    // beside its key.
    for (int32_t record = m_recordCount - 1; record >= 0; --record)
        if (GetAt(field, record))
            return record + 1;
    return 0;
}

void CXTable::Append(int32_t field, CXTData* value)
{
    if (!value)
        return;
    SetAt(field, NextRecord(field), value);
}

void CXTable::AppendString(int32_t field, const CString& text)
{
    Append(field, new CXTStr(text));
}

void CXTable::SetInt(int32_t field, int32_t record, int32_t number)
{
    if (field >= 0 && record >= 0)
        SetAt(field, record, new CXTInt(number));
}

void CXTable::SetString(int32_t field, int32_t record, const CString& text)
{
    if (field >= 0 && record >= 0)
        SetAt(field, record, new CXTStr(text));
}

// The options survive; only the values and the counts are reset.
void CXTable::Clear()
{
    m_entries.clear();
    m_fieldCount = 0;
    m_recordCount = 0;
}

CXTable* CXTable::Clone() const
{
    auto* copy = new CXTable;
    for (const auto& [place, value] : m_entries)
        copy->m_entries[place].reset(value->Clone());
    // A cloned value comes back with place -1, -1, so the place is unpacked from the map key:
    // 0x100000003 is field 1, record 3. Without this, Lookup in the copy would ask for record -1
    // and find nothing.
    for (auto& [place, value] : copy->m_entries)
        value->SetPlace(static_cast<int32_t>(place >> 32), static_cast<int32_t>(place & 0xFFFFFFFFu));
    copy->m_fieldCount = m_fieldCount;
    copy->m_recordCount = m_recordCount;
    copy->m_options = m_options;
    return copy;
}

int32_t CXTable::FieldWidth(int32_t field) const
{
    if (field < 0 || field >= m_fieldCount)
        return 0;
    int32_t width = 0;
    for (int32_t record = 0; record < m_recordCount; ++record) {
        CXTData* value = GetAt(field, record);
        width = std::max(width, value ? value->GetText().GetLength() : 6);
    }
    return width;
}

bool CXTable::Matches(CXTData* value, const CString& text, int32_t mask)
{
    if (!value)
        return false;
    const CString own = value->GetText();
    const bool anyCase = (mask & MATCH_ANY_CASE) != 0;
    // MATCH_WHOLE wins when MATCH_PART is set too. MATCH_ANY_CASE alone selects no comparison and
    // matches nothing.
    if (mask & MATCH_WHOLE)
        return anyCase ? own.CompareNoCase(text) == 0 : own == text;
    if (mask & MATCH_PART) {
        if (!anyCase)
            return own.Find(text) >= 0;
        CString upperOwn = own;
        CString upperText = text;
        return upperOwn.MakeUpper().Find(upperText.MakeUpper()) >= 0;
    }
    return false;
}

void CXTable::Find(const CString& text, int32_t mask, std::vector<CXTData*>& list) const
{
    list.clear();
    if (m_fieldCount < 1)
        return;
    for (int32_t record = 0; record < m_recordCount; ++record) {
        CXTData* key = GetAt(0, record);
        if (Matches(key, text, mask))
            list.push_back(key);
    }
}

CXTData* CXTable::Lookup(const CString& key) const
{
    std::vector<CXTData*> found;
    Find(key, MATCH_WHOLE | MATCH_ANY_CASE, found);
    // A key held by two records is as good as absent, so neither value is picked by chance. The
    // result can also be null when the one matching record has no field 1.
    if (found.size() != 1)
        return nullptr;
    return GetAt(1, found.front()->GetRecord());
}

void CXTable::SetOption(int32_t index)
{
    // std::bitset::set throws on an index outside its 16 bits; here such an index is ignored.
    if (index >= 0 && index < 16)
        m_options.set(static_cast<size_t>(index));
}

bool CXTable::HasOption(int32_t index) const
{
    return index >= 0 && index < 16 && m_options.test(static_cast<size_t>(index));
}

CString CXTable::Dump() const
{
    const bool pretty = HasOption(PRETTY_PRINT);
    const bool typed = HasOption(PRINT_TYPE);
    CString out;
    for (int32_t record = 0; record < m_recordCount; ++record) {
        for (int32_t field = 0; field < m_fieldCount; ++field) {
            CXTData* value = GetAt(field, record);
            CString cell = value ? value->GetText() : CString(u"<null>");
            if (typed && value)
                cell = CString(u"[") + CXTData::GetKindName(value->GetKind()) + u"]" + cell;
            if (pretty)
                while (cell.GetLength() < FieldWidth(field))
                    cell += u' ';
            if (field > 0)
                out += u" | ";
            out += cell;
        }
        out += u'\n';
    }
    return out;
}
