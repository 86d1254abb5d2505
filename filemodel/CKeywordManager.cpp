// Keyword hierarchy changes and keyword assignments through the catalogue gateway.

#include "filemodel/CKeywordManager.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"

namespace {

bool QuitRequested(const CThreadStore::CQuitThread* quit)
{
    return quit != nullptr && quit->IsQuitRequested() != 0;
}

} // namespace

void CollectCataloguedEntries(const EntryList& entries, std::vector<std::int64_t>& ids, EntryList* kept)
{
    ids.clear();
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull() || entry->IsOutsideCatalog(0, true))
            continue;
        const std::int64_t id = entry->GetAssetID(1);
        if (id <= 0)
            continue;
        ids.push_back(id);
        if (kept != nullptr)
            kept->push_back(entry);
    }
}

bool ResolveAssetIDs(ITreeCatalog& catalog, const EntryList& entries, std::vector<std::int64_t>& ids,
                     const CThreadStore::CQuitThread* quit, bool forgetInfo)
{
    ids.assign(entries.size(), 0);
    std::vector<AssetNameRecord> names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (QuitRequested(quit))
            return false;
        const DirEntryRefCountPtr& entry = entries[i];
        if (entry.IsNull())
            continue;
        ids[i] = entry->GetAssetID(0);
        if (ids[i] == 0) {
            AssetNameRecord record;
            record.folderId = entry->GetFolderID();
            record.name = entry->GetName();
            record.fileTypeId = entry->GetFileTypeID();
            names.push_back(std::move(record));
        }
        if (forgetInfo && entry->GetAsset() != nullptr)
            entry->GetAsset()->ForgetCatalogueInfo();
    }
    if (names.empty())
        return true;
    catalog.GetAssetIDList(names, true);
    std::size_t next = 0;
    for (std::size_t i = 0; i < ids.size() && next < names.size(); ++i) {
        if (ids[i] != 0 || entries[i].IsNull())
            continue;
        if (QuitRequested(quit))
            return false;
        ids[i] = names[next++].assetId;
    }
    return true;
}

void CKeywordManager::Notify(KeywordChangeKind kind, const KeywordRecord& record, const CTree* origin)
{
    KeywordChangeHint hint;
    hint.kind = kind;
    hint.keyword = CKeyword(record);
    hint.origin = origin;
    NotifyObservers(&hint);
}

void CKeywordManager::GetKeywordTrees(std::vector<std::vector<KeywordRecord>>& trees)
{
    std::vector<KeywordRecord> roots;
    if (!m_catalog->GetKeywordRootRecList(roots))
        return;
    for (const KeywordRecord& root : roots) {
        std::vector<KeywordRecord> tree;
        if (m_catalog->GetKeywordTree(root.KW_ID, -1, tree))
            trees.push_back(std::move(tree));
    }
}

bool CKeywordManager::GetKeywordTree(std::int64_t keywordId, std::vector<KeywordRecord>& tree)
{
    return m_catalog->GetKeywordTree(keywordId, -1, tree);
}

bool CKeywordManager::GetKeywordInfo(std::int64_t keywordId, KeywordRecord& record)
{
    return m_catalog->GetKeywordInfo(keywordId, record);
}

void CKeywordManager::AddKeyword(const CKeyword* parent, const std::u16string& name, std::int64_t& newId,
                                 std::uint32_t& attributes, const CTree* origin)
{
    const std::int64_t parentId = parent != nullptr ? parent->GetID() : 0;
    if (!m_catalog->AddKeyword(parentId, name, newId))
        return;
    KeywordRecord record;
    if (m_catalog->GetKeywordInfo(newId, record))
        attributes = record.ATTRIBS;
    else
        record = KeywordRecord{};
    Notify(KeywordAdded, record, origin);
}

bool CKeywordManager::FindOrAddKeywordPath(const std::u16string& path, std::int64_t& keywordId, const CTree* origin)
{
    keywordId = 0;
    std::vector<std::u16string> names;
    for (std::size_t start = 0;;) {
        const std::size_t bar = path.find(u'|', start);
        names.push_back(path.substr(start, bar == std::u16string::npos ? std::u16string::npos : bar - start));
        if (bar == std::u16string::npos)
            break;
        start = bar + 1;
    }
    std::int64_t parentId = 0;
    KeywordRecord parent;
    for (const std::u16string& name : names) {
        if (name.empty())
            return false;
        std::vector<KeywordRecord> level;
        if (parentId == 0 ? !m_catalog->GetKeywordRootRecList(level) : !m_catalog->GetKeywordTree(parentId, 1, level))
            return false;
        std::int64_t found = 0;
        for (const KeywordRecord& record : level)
            if (record.PRNT_ID == parentId && record.KW_ID != parentId &&
                orquil::text::EqualsNoCase(record.NAME, name)) {
                found = record.KW_ID;
                break;
            }
        if (found == 0) {
            std::uint32_t attributes = 0;
            const CKeyword parentKeyword(parent);
            AddKeyword(parentId == 0 ? nullptr : &parentKeyword, name, found, attributes, origin);
            if (found == 0)
                return false;
        }
        parentId = found;
        parent.KW_ID = found;
        parent.NAME = name;
    }
    keywordId = parentId;
    return keywordId != 0;
}

bool CKeywordManager::DeleteKeyword(std::int64_t keywordId, int flag, const CTree* origin)
{
    if (!m_catalog->DeleteKeyword(keywordId, flag))
        return false;
    KeywordRecord record;
    record.KW_ID = keywordId;
    Notify(KeywordDeleted, record, origin);
    return true;
}

bool CKeywordManager::RenameKeyword(std::int64_t keywordId, const std::u16string& name, const CTree* origin)
{
    KeywordRecord record;
    if (!m_catalog->GetKeywordInfo(keywordId, record))
        return false;
    record.NAME = name;
    // The trees would otherwise show a name the catalogue never took.
    if (!m_catalog->EditKeyword(record, true))
        return false;
    Notify(KeywordRenamed, record, origin);
    return true;
}

bool CKeywordManager::MoveKeyword(std::int64_t keywordId, std::int64_t newParentId, const CTree* origin)
{
    if (!m_catalog->MoveKeywordTree(keywordId, newParentId))
        return false;
    KeywordRecord record;
    record.KW_ID = keywordId;
    record.PRNT_ID = newParentId;
    Notify(KeywordMoved, record, origin);
    return true;
}

bool CKeywordManager::CopyKeyword(std::int64_t keywordId, std::int64_t newParentId, std::int64_t& newId,
                                  std::vector<KeywordRecord>* tree, const CTree* origin)
{
    if (!m_catalog->CopyKeywordTree(keywordId, newParentId, newId))
        return false;
    KeywordRecord record;
    if (!m_catalog->GetKeywordInfo(newId, record))
        return false;
    record.ATTRIBS = 0;
    m_catalog->EditKeyword(record, false);
    if (tree != nullptr)
        m_catalog->GetKeywordTree(newId, -1, *tree);
    Notify(KeywordCopied, record, origin);
    return true;
}

bool CKeywordManager::MergeKeywords(std::int64_t keywordId, std::int64_t targetId)
{
    return m_catalog->MergeKeywords(keywordId, targetId);
}

bool CKeywordManager::AssignKeywordToEntries(std::int64_t keywordId, const EntryList& entries,
                                             const CThreadStore::CQuitThread* quit)
{
    return AssignKeywordsToEntries({keywordId}, entries, quit, false);
}

bool CKeywordManager::AssignKeywordsToEntries(const std::vector<std::int64_t>& keywordIds, const EntryList& entries,
                                              const CThreadStore::CQuitThread* quit, bool noFlag)
{
    std::vector<std::int64_t> ids;
    if (!ResolveAssetIDs(*m_catalog, entries, ids, quit, true))
        return false;
    if (!m_catalog->AddAssetsToKeywords(keywordIds, ids, noFlag))
        return false;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull() || entry->GetAsset() == nullptr || entry->IsOutsideCatalog(0, true))
            continue;
        entry->GetAsset()->SetHasKeywords(1);
        if (!noFlag)
            entry->GetAsset()->SetEmbedPending(true);
    }
    return true;
}

bool CKeywordManager::RemoveKeywordFromEntries(std::int64_t keywordId, const EntryList& entries)
{
    std::vector<std::int64_t> ids;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull())
            continue;
        ids.push_back(entry->GetAssetID(1));
        if (entry->GetAsset() != nullptr)
            entry->GetAsset()->ForgetCatalogueInfo();
    }
    if (!m_catalog->RemoveAssetsFromKeyword(keywordId, ids))
        return false;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull() || entry->GetAsset() == nullptr)
            continue;
        entry->GetAsset()->HasKeywords(false, true);
        entry->GetAsset()->SetEmbedPending(true);
    }
    return true;
}

bool CKeywordManager::RemoveAllKeywordsFromEntries(const EntryList& entries, bool noFlag)
{
    if (entries.empty())
        return true;
    std::vector<std::int64_t> ids;
    EntryList kept;
    CollectCataloguedEntries(entries, ids, &kept);
    for (const DirEntryRefCountPtr& entry : entries)
        if (!entry.IsNull() && entry->GetAsset() != nullptr)
            entry->GetAsset()->ForgetCatalogueInfo();
    if (ids.empty())
        return true;
    if (!m_catalog->RemoveAssetsKeywords(ids, noFlag))
        return false;
    for (const DirEntryRefCountPtr& entry : kept)
        entry->GetAsset()->SetHasKeywords(0);
    return true;
}

bool CKeywordManager::GetKeywordStatusList(const EntryList& entries, std::vector<MetadataIDEntry>& list)
{
    list.clear();
    std::vector<std::int64_t> ids;
    CollectCataloguedEntries(entries, ids, nullptr);
    return !ids.empty() && m_catalog->GetKeywordStatusList(ids, list);
}
