#include "catalog/interface/CDBRecords.h"

#include <algorithm>
#include <cwctype>

namespace {

char16_t RecordUpper(char16_t c)
{
    return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return RecordUpper(x) == RecordUpper(y); });
}

} // namespace

std::u16string GetCatalogRootPath(const CDBFolderRootRec& root)
{
    for (const char16_t* type : {u"Local", u"Removable", u"Vaultrine", u"Unmarked", u"CD/DVD"})
        if (EqualNoCase(root.ROOT_TYPE, type))
            return root.ROOT_TYPE + u"\\" + root.DISC_ID;
    if (EqualNoCase(root.ROOT_TYPE, u"Remote")) {
        // The share's name without the separators before it ("\\server\share", or a mount point).
        const auto start = root.NAME.find_first_not_of(u"/\\");
        return root.ROOT_TYPE + u"\\" + (start == std::u16string::npos ? std::u16string() : root.NAME.substr(start));
    }
    return {};
}

bool CDBFolderRootList::AddBatch(const std::vector<CDBFolderRootRec*>& records)
{
    for (CDBFolderRootRec* record : records)
        if (!record || !Add(record->FOLD_RT_ID, record))
            return false;
    return true;
}

CDBFolderRootRec* CDBFolderRootList::FindByDBPath(const std::u16string& path) const
{
    for (CDBFolderRootRec* root : Records())
        if (EqualNoCase(GetCatalogRootPath(*root), path))
            return root;
    return nullptr;
}

void CDBFolderRootList::CopyLocalRoots(CDBFolderRootList& target) const
{
    for (CDBFolderRootRec* root : Records()) {
        if (!EqualNoCase(root->ROOT_TYPE, u"Local"))
            continue;
        if (target.OwnsRecords()) {
            auto* copy = new CDBFolderRootRec(*root);
            if (!target.Add(copy->FOLD_RT_ID, copy))
                delete copy;
        } else {
            target.Add(root->FOLD_RT_ID, root);
        }
    }
}

bool LookupListItemBefore(const CDBLookupListItemRec& a, const CDBLookupListItemRec& b)
{
    return std::lexicographical_compare(a.VALUE.begin(), a.VALUE.end(), b.VALUE.begin(), b.VALUE.end(),
                                        [](char16_t x, char16_t y) { return RecordUpper(x) < RecordUpper(y); });
}

void CDBDateRangeArray::Fill(const std::vector<std::pair<CDBTimestamp, CDBTimestamp>>& pairs)
{
    std::int64_t key = 1;
    for (const auto& [start, end] : pairs) {
        auto* range = new CDBDateRangeRec;
        range->Start = start;
        range->End = end;
        if (!Add(key++, range) && OwnsRecords())
            delete range;
    }
}

void CDBQueryPhraseRec::Set(const std::u16string& fieldName, std::int32_t op, const std::u16string& values,
                            const CDBTimestamp* time1, const CDBTimestamp* time2)
{
    std::string narrow;
    for (char16_t c : fieldName)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    const auto first = narrow.find_first_not_of(" \t");
    const auto last = narrow.find_last_not_of(" \t");
    FieldName = first == std::string::npos ? std::string() : narrow.substr(first, last - first + 1);
    Operator = op;
    Values = values;
    Time1 = time1 ? *time1 : CDBTimestamp();
    Time2 = time2 ? *time2 : CDBTimestamp();
}

void CDBQueryPhraseRec::AppendValue(const std::u16string& value)
{
    if (Values.empty()) {
        Values = value;
        return;
    }
    Values.push_back(kValueSeparator);
    Values += value;
}

int CDBQueryPhraseRec::GetValueCount() const
{
    return 1 + static_cast<int>(std::count(Values.begin(), Values.end(), kValueSeparator));
}

std::u16string CDBQueryPhraseRec::GetValue(int index) const
{
    if (index < 1)
        return {};
    std::size_t start = 0;
    for (int i = 1; i < index; ++i) {
        const auto next = Values.find(kValueSeparator, start);
        if (next == std::u16string::npos)
            return {};
        start = next + 1;
    }
    const auto end = Values.find(kValueSeparator, start);
    return Values.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

void CDBQueryPhraseRec::ValuesToUpper()
{
    for (char16_t& c : Values)
        c = RecordUpper(c);
}
