#pragma once
// The one way the program changes keywords in the catalogue and assigns them to files. Changes of
// the keyword hierarchy are told to the observers (the keyword tree cache); assignments are not.

#include "core/Observable.h"
#include "core/ThreadStore.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/catalog/TreeCatalog.h"
#include "metadata/CCategory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTree;

enum KeywordChangeKind : std::int32_t {
    KeywordAdded = 0,
    KeywordDeleted = 1,
    KeywordRenamed = 2,
    KeywordCopied = 3,
    KeywordMoved = 4,
};

/// The hint handed to the observers: what changed, the keyword after the change and the tree that
/// asked for it (which has applied the change already).
struct KeywordChangeHint {
    KeywordChangeKind kind = KeywordAdded;
    CKeyword keyword;
    const CTree* origin = nullptr;
};

using EntryList = std::vector<DirEntryRefCountPtr>;

class CKeywordManager : public Observable {
public:
    explicit CKeywordManager(ITreeCatalog* catalog) : m_catalog(catalog) {}
    ~CKeywordManager()
    {
        for (const std::function<void()>& listener : m_destroyListeners)
            listener();
        DeleteObservers();
    }
    /// Called when the manager goes, before its observers are dropped: an observer that
    /// outlives it lets go of it there.
    void AddDestroyListener(std::function<void()> listener) { m_destroyListeners.push_back(std::move(listener)); }

    /// One keyword tree (the root and all levels below it) per keyword root.
    void GetKeywordTrees(std::vector<std::vector<KeywordRecord>>& trees);
    bool GetKeywordTree(std::int64_t keywordId, std::vector<KeywordRecord>& tree);
    bool GetKeywordInfo(std::int64_t keywordId, KeywordRecord& record);

    void AddKeyword(const CKeyword* parent, const std::u16string& name, std::int64_t& newId, std::uint32_t& attributes,
                    const CTree* origin);
    /// False, with no notice, when the catalogue refused.
    bool DeleteKeyword(std::int64_t keywordId, int flag, const CTree* origin);
    /// Notifies only when the catalogue took the new name.
    bool RenameKeyword(std::int64_t keywordId, const std::u16string& name, const CTree* origin);
    bool MoveKeyword(std::int64_t keywordId, std::int64_t newParentId, const CTree* origin);
    bool CopyKeyword(std::int64_t keywordId, std::int64_t newParentId, std::int64_t& newId,
                     std::vector<KeywordRecord>* tree, const CTree* origin);
    bool MergeKeywords(std::int64_t keywordId, std::int64_t targetId);
    /// The keyword a path of names names ("Places|Beach", levels split at "|", names without
    /// case); missing levels are added. False for an empty name or a failed request.
    bool FindOrAddKeywordPath(const std::u16string& path, std::int64_t& keywordId, const CTree* origin);

    bool AssignKeywordToEntries(std::int64_t keywordId, const EntryList& entries,
                                const CThreadStore::CQuitThread* quit);
    /// Adds uncatalogued entries to the catalogue first (one lookup for all), then assigns the
    /// keywords to every entry in one request; a quit request stops before the assignment.
    bool AssignKeywordsToEntries(const std::vector<std::int64_t>& keywordIds, const EntryList& entries,
                                 const CThreadStore::CQuitThread* quit, bool noFlag);
    bool RemoveKeywordFromEntries(std::int64_t keywordId, const EntryList& entries);
    bool RemoveAllKeywordsFromEntries(const EntryList& entries, bool noFlag);
    bool GetKeywordStatusList(const EntryList& entries, std::vector<MetadataIDEntry>& list);

private:
    void Notify(KeywordChangeKind kind, const KeywordRecord& record, const CTree* origin);

    ITreeCatalog* m_catalog;
    std::vector<std::function<void()>> m_destroyListeners;
};

/// The catalogued entries inside the catalogue, in list order, with their asset IDs.
void CollectCataloguedEntries(const EntryList& entries, std::vector<std::int64_t>& ids, EntryList* kept);
/// Looks the uncatalogued entries up (adding them) in one request and fills their IDs; false
/// when the quit token asked to stop.
bool ResolveAssetIDs(ITreeCatalog& catalog, const EntryList& entries, std::vector<std::int64_t>& ids,
                     const CThreadStore::CQuitThread* quit, bool forgetInfo);
