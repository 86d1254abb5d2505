#pragma once
// The category and keyword trees of a data manager's catalogue as the receivers of embedded
// categories and keywords change them for one entry, and the application call-backs that put a
// file's embedded category XML and keyword paths onto its entry when it is catalogued.

#include "filemodel/DirEntryRefCountPtr.h"
#include "metadata/CategoryKeywordText.h"

#include <cstdint>
#include <string>
#include <vector>

class CDataManager;
class ITreeCatalog;
struct DataManagerAppCallbacks;

class CEntryCategoryKeywordTrees final : public ICategoryKeywordTrees {
public:
    CEntryCategoryKeywordTrees(CDataManager& dataManager, DirEntryRefCountPtr entry);

    /// Catalogues the entry when it is not yet; false for an excluded entry or no catalogue.
    bool CanCatalogue() override;
    void RemoveAllCategories() override;
    void RemoveAllKeywords() override;
    /// A top-level category is the top category of the root of that name (made when missing).
    std::int64_t FindOrCreateCategory(std::int64_t parent, const std::u16string& name) override;
    std::int64_t FindOrCreateKeyword(std::int64_t parent, const std::u16string& name) override;
    void AssignCategory(std::int64_t category) override;
    void AssignKeyword(std::int64_t keyword) override;

private:
    CDataManager& m_dataManager;
    DirEntryRefCountPtr m_entry;
    ITreeCatalog* m_catalog = nullptr;
    std::int64_t m_assetId = 0;
};

/// The call-backs' slots AssignCategoriesFromXml and AssignKeywords: 1 when the texts were put
/// onto the entry, 0 when the entry has no data manager or catalogue or a text was refused
/// (nothing changed then).
int AssignEmbeddedCategories(const DirEntryRefCountPtr* entry, const char* xmlUtf8);
int AssignEmbeddedKeywords(const DirEntryRefCountPtr* entry, const std::vector<std::u16string>* keywords);
/// Fills both slots of the table.
void InstallEmbeddedTreeCallbacks(DataManagerAppCallbacks& table);
