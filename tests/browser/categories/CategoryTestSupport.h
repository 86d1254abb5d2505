/*
 * Gives each test a catalogue in a temporary folder, keyword and category managers that can be
 * made to fail, and a frame driven by plain members. CatalogueFixture puts RefusingTreeCatalog
 * between its own two managers and the real gateway, while m_data and m_gateway still reach the
 * catalogue directly. CategoryFrame answers a control from members the test sets, and records what
 * the control reports in lists the test reads. The objects hold raw pointers to one another, so
 * teardown goes from the managers through the refusing gateway to the catalogue.
 */
#pragma once
// What the category tree tests share: a catalogue in a test folder, a gateway that can refuse
// chosen requests, and a frame over the catalogue with its own targets and scope.

#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/CCategoryTree.h"
#include "browser/categories/CKeywordTree.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace orquil::test {

/// Forwards every request to the real gateway, except those it is told to refuse; a refused
/// request changes nothing and answers false, an "empty" add answers true with no ID.
class RefusingTreeCatalog final : public ITreeCatalog {
public:
    // The real gateway is borrowed and called without a null test, so it must be valid and outlive
    // this object.
    explicit RefusingTreeCatalog(ITreeCatalog* real) : m_real(real) {}
    // Holds method names exactly as the methods below pass them to Refused, for instance
    // "EditCategory". A name that no method passes has no effect: reads, merges, copies and asset
    // assignments are forwarded whatever stands here.
    std::set<std::string> refuse;
    // Concerns the three adds (keyword, category root, category) and is tested before refuse. With
    // this set and "AddCategory" refused as well, AddCategory still answers true with ID 0.
    bool emptyAdds = false;

    bool GetAssetIDList(std::vector<AssetNameRecord>& r, bool add) override { return m_real->GetAssetIDList(r, add); }
    bool AddKeyword(std::int64_t parentId, const std::u16string& name, std::int64_t& newId) override
    {
        if (emptyAdds) {
            newId = 0;
            return true;
        }
        // The refusal short-circuits, so the real gateway is not called and newId keeps whatever
        // the caller had in it. The empty add above differs in that it writes 0.
        return !Refused("AddKeyword") && m_real->AddKeyword(parentId, name, newId);
    }
    bool GetKeywordInfo(std::int64_t id, KeywordRecord& record) override { return m_real->GetKeywordInfo(id, record); }
    bool EditKeyword(const KeywordRecord& record, bool pending) override
    {
        return !Refused("EditKeyword") && m_real->EditKeyword(record, pending);
    }
    bool DeleteKeyword(std::int64_t id, int flag) override
    {
        return !Refused("DeleteKeyword") && m_real->DeleteKeyword(id, flag);
    }
    bool MoveKeywordTree(std::int64_t id, std::int64_t parent) override
    {
        return !Refused("MoveKeywordTree") && m_real->MoveKeywordTree(id, parent);
    }
    bool CopyKeywordTree(std::int64_t id, std::int64_t parent, std::int64_t& newId) override
    {
        // Forwarded without a refusal test, unlike the move above.
        return m_real->CopyKeywordTree(id, parent, newId);
    }
    bool MergeKeywords(std::int64_t id, std::int64_t target) override { return m_real->MergeKeywords(id, target); }
    bool GetKeywordRootRecList(std::vector<KeywordRecord>& roots) override
    {
        return m_real->GetKeywordRootRecList(roots);
    }
    bool GetKeywordTree(std::int64_t id, int depth, std::vector<KeywordRecord>& tree) override
    {
        return m_real->GetKeywordTree(id, depth, tree);
    }
    bool AddAssetsToKeywords(const std::vector<std::int64_t>& k, const std::vector<std::int64_t>& a, bool f) override
    {
        return m_real->AddAssetsToKeywords(k, a, f);
    }
    bool RemoveAssetsFromKeyword(std::int64_t k, const std::vector<std::int64_t>& a) override
    {
        return m_real->RemoveAssetsFromKeyword(k, a);
    }
    bool RemoveAssetsKeywords(const std::vector<std::int64_t>& a, bool f) override
    {
        return m_real->RemoveAssetsKeywords(a, f);
    }
    bool GetKeywordStatusList(const std::vector<std::int64_t>& a, std::vector<MetadataIDEntry>& l) override
    {
        return m_real->GetKeywordStatusList(a, l);
    }
    bool GetCategoryRootList(std::vector<CategoryRootRecord>& roots) override
    {
        return m_real->GetCategoryRootList(roots);
    }
    bool AddCategoryRoot(const std::u16string& name, std::uint32_t icon, bool createTop, std::int64_t& rootId,
                         std::int64_t& topId) override
    {
        if (emptyAdds) {
            // Both IDs are cleared, so the caller sees no top category even when it asked for one
            // with createTop.
            rootId = 0;
            topId = 0;
            return true;
        }
        return !Refused("AddCategoryRoot") && m_real->AddCategoryRoot(name, icon, createTop, rootId, topId);
    }
    bool EditCategoryRoot(const CategoryRootRecord& root, bool pending) override
    {
        return !Refused("EditCategoryRoot") && m_real->EditCategoryRoot(root, pending);
    }
    bool DeleteCategoryRoot(std::int64_t rootId) override
    {
        return !Refused("DeleteCategoryRoot") && m_real->DeleteCategoryRoot(rootId);
    }
    bool GetCategoryIDByRootID(std::int64_t rootId, std::int64_t& top) override
    {
        return m_real->GetCategoryIDByRootID(rootId, top);
    }
    bool GetCategoryTree(std::int64_t rootId, std::int64_t id, int depth, std::vector<CategoryRecord>& tree) override
    {
        return m_real->GetCategoryTree(rootId, id, depth, tree);
    }
    bool AddCategory(std::int64_t rootId, std::int64_t parentId, const std::u16string& name,
                     std::int64_t& newId) override
    {
        if (emptyAdds) {
            newId = 0;
            return true;
        }
        return !Refused("AddCategory") && m_real->AddCategory(rootId, parentId, name, newId);
    }
    bool GetCategoryInfo(std::int64_t id, CategoryRecord& record) override
    {
        return m_real->GetCategoryInfo(id, record);
    }
    bool EditCategory(const CategoryRecord& record, bool pending) override
    {
        return !Refused("EditCategory") && m_real->EditCategory(record, pending);
    }
    bool DeleteCategory(std::int64_t id, int flag) override
    {
        return !Refused("DeleteCategory") && m_real->DeleteCategory(id, flag);
    }
    bool MoveCategoryTree(std::int64_t id, std::int64_t rootId, std::int64_t parentId, std::int64_t topId) override
    {
        return !Refused("MoveCategoryTree") && m_real->MoveCategoryTree(id, rootId, parentId, topId);
    }
    bool CopyCategoryTree(std::int64_t id, std::int64_t rootId, std::int64_t parentId, std::int64_t topId,
                          std::int64_t& newId) override
    {
        return m_real->CopyCategoryTree(id, rootId, parentId, topId, newId);
    }
    bool MergeCategories(std::int64_t id, std::int64_t target) override { return m_real->MergeCategories(id, target); }
    bool AddAssetsToCategory(std::int64_t id, const std::vector<std::int64_t>& a, bool pending) override
    {
        return m_real->AddAssetsToCategory(id, a, pending);
    }
    bool RemoveAssetsFromCategory(std::int64_t id, const std::vector<std::int64_t>& a) override
    {
        return m_real->RemoveAssetsFromCategory(id, a);
    }
    bool UncategorizeAssets(const std::vector<std::int64_t>& a, bool f) override
    {
        return m_real->UncategorizeAssets(a, f);
    }
    bool GetCategoryStatusList(const std::vector<std::int64_t>& a, std::vector<MetadataIDEntry>& l) override
    {
        return m_real->GetCategoryStatusList(a, l);
    }

private:
    // The comparison is exact and case-sensitive; the set is read on each call, so a test may add
    // or erase names between two requests.
    bool Refused(const char* name) const { return refuse.count(name) != 0; }
    ITreeCatalog* m_real;
};

/// A frame over the catalogue whose targets (kind 7, or the current item for kind 3) and scope
/// the test sets.
class CategoryFrame final : public FakeBrowserFrame {
public:
    explicit CategoryFrame(CDataManager* manager) : m_manager(manager) {}
    CDataManager* GetDataManager() override { return m_manager; }
    // Kind 3 gets the current item and every other kind gets targets, not just kind 7. The
    // caller's table is replaced rather than appended to, and the last argument is ignored.
    void GetEntries(int kind, CDirRefTable& entries, int) override { entries = kind == 3 ? current : targets; }
    HWND GetFocusedPaneWindow() override { return focusedPane; }
    // Hands out the member itself, so whatever a control changes in the filter can be read
    // straight from scope.
    CViewFilter* GetViewFilter() override { return &scope; }
    /// The busy mark an assignment sets while it runs.
    int GetCustomValue() override { return custom; }
    void SetCustomValue(int value) override { custom = value; }
    void RemoveFromScope(const std::vector<CCategory>& categories, const std::vector<CKeyword>& keywords,
                         const std::vector<CMetadataValueNode>& values) override
    {
        // IDs are recorded before the scope is touched and without asking whether the scope held
        // them, so the lists show what was requested rather than what was really removed.
        for (const CCategory& category : categories)
            removedCategories.push_back(category.GetID());
        for (const CKeyword& keyword : keywords)
            removedKeywords.push_back(keyword.GetID());
        removedValues.insert(removedValues.end(), values.begin(), values.end());
        // Keeps the scope in step with the request, so a test can check the remaining criteria as
        // well as the recorded IDs.
        scope.RemoveCriteria(categories, keywords, values);
    }
    void NotifyCategoriesMerged(std::int64_t merged, std::int64_t into) override
    {
        // The category that disappears comes first and the one that absorbs it second, so merging
        // 5 into 8 is stored as {5, 8}.
        mergedCategories.emplace_back(merged, into);
    }
    void NotifyKeywordsMerged(std::int64_t merged, std::int64_t into) override
    {
        mergedKeywords.emplace_back(merged, into);
    }
    void ShowPaneAndNotify(UpdateType* notification) override
    {
        // Other kinds of notification, and null, fail the cast and are ignored. The fields are
        // copied out, so a record stays valid after the caller's notification is gone.
        if (const auto* search = dynamic_cast<const SavedSearchUT*>(notification))
            savedSearchNotices.push_back(SavedSearchNotice{search->GetKind(), search->GetName().Str(),
                                                           search->GetNewName().Str(), search->GetFromTree()});
    }
    struct SavedSearchNotice {
        std::int32_t kind;
        std::u16string name;
        std::u16string newName;
        std::int32_t fromTree;
        // Compares all four fields, which lets a test compare the whole notice list with an
        // expected one.
        bool operator==(const SavedSearchNotice&) const = default;
    };
    std::vector<SavedSearchNotice> savedSearchNotices;

    // Empty until a test fills it, which stands for a frame with nothing selected.
    CDirRefTable targets;
    CDirRefTable current;
    /// The pane window that had the keyboard focus last.
    HWND focusedPane = nullptr;
    CViewFilter scope;
    int custom = 0;
    /// What left the scope through RemoveFromScope, in call order.
    std::vector<std::int64_t> removedCategories;
    std::vector<std::int64_t> removedKeywords;
    std::vector<CMetadataValueNode> removedValues;
    std::vector<std::pair<std::int64_t, std::int64_t>> mergedCategories;
    std::vector<std::pair<std::int64_t, std::int64_t>> mergedKeywords;

private:
    CDataManager* m_manager;
};

/// A catalogue over a test volume with the bundle loaded, and a gateway that may refuse.
class CatalogueFixture : public BrowserUiTest {
protected:
    // Each step relies on the one before it: the folder, the catalogue in it, the gateway of that
    // catalogue, the refusing wrapper, and last the managers that talk to the wrapper.
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_CATEGORIES_LANGUAGE_BUNDLE));
        std::filesystem::create_directories(m_dir.path() / "volume" / "pics");
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
        m_data = &m_catalog->Manager();
        m_gateway = m_data->GetCatalogGateway();
        // Checked before wrapping, because the wrapper forwards to this pointer without testing
        // it.
        ASSERT_NE(m_gateway, nullptr);
        m_refusing = std::make_unique<RefusingTreeCatalog>(m_gateway);
        // This manager and the category manager below go through the refusing gateway. Those
        // obtained from m_data do not, since m_data is never given the wrapper, so refusals do not
        // reach a tree built on them.
        m_keywords = std::make_unique<CKeywordManager>(m_refusing.get());
        m_categories = std::make_unique<CCategoryManager>(m_refusing.get());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the managers point at the wrapper and the wrapper points at the
        // catalogue's gateway, so each user goes before what it uses.
        m_keywords.reset();
        m_categories.reset();
        m_refusing.reset();
        m_catalog.reset();
    }

    std::filesystem::path Pictures() const { return m_dir.path() / "volume" / "pics"; }
    /// A file on disk, catalogued unless told otherwise.
    DirEntryRefCountPtr File(const std::string& name, bool catalogued = true)
    {
        // One letter of content, not image data: the tests need a file with an entry, not a
        // picture that decodes.
        WriteFile(Pictures() / name, "x");
        DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath((Pictures() / name).u16string(), {});
        // A null entry is returned as it is, so callers that need one must check it.
        if (catalogued && !entry.IsNull()) {
            std::int64_t folderId = 0;
            DirEntryRefCountPtr folder = m_data->GetDirEntryFromPath(Pictures().u16string(), {});
            // AddAsset files the asset under a folder ID, so the folder needs its ID first.
            EXPECT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
            std::int64_t id = 0;
            EXPECT_TRUE(m_gateway->AddAsset(orquil::text::Utf8ToUtf16(name), folderId, id, 2));
            // Looked up again because the first entry was obtained before the asset was added.
            entry = m_data->GetDirEntryFromPath((Pictures() / name).u16string(), {});
        }
        return entry;
    }

    // Declared first and so destroyed last, which keeps the folder on disk until the members below
    // it are gone.
    ScopedTempDir m_dir;
    std::unique_ptr<TestCatalogVolume> m_catalog;
    // This and m_gateway point into what m_catalog holds and are usable from SetUp until TearDown
    // resets the catalogue.
    CDataManager* m_data = nullptr;
    CCatalogAccess* m_gateway = nullptr;
    std::unique_ptr<RefusingTreeCatalog> m_refusing;
    std::unique_ptr<CKeywordManager> m_keywords;
    std::unique_ptr<CCategoryManager> m_categories;
};

} // namespace orquil::test
