// The keyword and category managers over an in-memory catalogue: assignments that add
// uncatalogued files first, quit requests, refused moves and renames, and the hints sent.

#include "FakeEntryServices.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/EntryDatabaseInfo.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace orquil::test {
namespace {

/// Keywords, categories and roots in memory; every request can be refused.
class FakeTreeCatalog final : public ITreeCatalog {
public:
    // Treats the passed names as unknown and never searches for them. With add set, each record
    // takes the next id and is marked as added; without it the ids stay as passed. Names are
    // logged in call order, so a test can see both which files were asked for and that one call
    // covered them. The same name twice would take two ids.
    bool GetAssetIDList(std::vector<AssetNameRecord>& records, bool add) override
    {
        ++lookupCalls;
        for (AssetNameRecord& record : records) {
            lookedUp.push_back(record.name);
            if (add) {
                record.assetId = nextId++;
                record.added = true;
            }
        }
        return true;
    }
    // Stores a fixed 7 with the new keyword but hands back nothing but the id.
    // KeywordHintsOnlyAfterSuccess expects that 7 as the attributes, so it shows that the stored
    // record reaches the caller. Neither the parent nor a duplicate name is checked here.
    bool AddKeyword(std::int64_t parentId, const std::u16string& name, std::int64_t& newId) override
    {
        newId = nextId++;
        keywords[newId] = {newId, parentId, name, 7};
        return true;
    }
    bool GetKeywordInfo(std::int64_t id, KeywordRecord& record) override
    {
        // Testing contains first matters beyond the answer: operator[] on an unknown id would
        // insert a blank keyword and upset the tests that count the map. On refusal the caller's
        // record is left as it was.
        if (refuseReads || !keywords.contains(id))
            return false;
        record = keywords[id];
        return true;
    }
    // Replaces the whole record under its KW_ID, so a caller that changes one field must read the
    // record first and send the rest back unchanged.
    bool EditKeyword(const KeywordRecord& record, bool) override
    {
        if (refuseEdits)
            return false;
        keywords[record.KW_ID] = record;
        return true;
    }
    // Erases this one record and answers false for an unknown id; keywords below it keep their
    // PRNT_ID.
    bool DeleteKeyword(std::int64_t id, int) override { return keywords.erase(id) == 1; }
    bool MoveKeywordTree(std::int64_t id, std::int64_t newParentId) override
    {
        if (refuseMoves)
            return false;
        // Changing one parent id moves the whole subtree, since children refer to their parent by
        // id. The id has to exist already, because operator[] would otherwise create a blank
        // record.
        keywords[id].PRNT_ID = newParentId;
        return true;
    }
    // Copies the one record without its children. The id and parent are overwritten after the
    // copy; otherwise the new entry would still carry the source's KW_ID and sit under the
    // source's parent.
    bool CopyKeywordTree(std::int64_t id, std::int64_t newParentId, std::int64_t& newId) override
    {
        newId = nextId++;
        keywords[newId] = keywords[id];
        keywords[newId].KW_ID = newId;
        keywords[newId].PRNT_ID = newParentId;
        return true;
    }
    bool MergeKeywords(std::int64_t, std::int64_t) override { return true; }
    // A root is a keyword whose PRNT_ID is 0. The roots are appended in ascending id order, and
    // whatever the list held before stays.
    bool GetKeywordRootRecList(std::vector<KeywordRecord>& roots) override
    {
        for (const auto& [id, record] : keywords)
            if (record.PRNT_ID == 0)
                roots.push_back(record);
        return true;
    }
    // Puts the asked keyword first and its direct children after it. A depth other than 1 yields
    // the keyword alone, so deeper levels take one call per level.
    bool GetKeywordTree(std::int64_t id, int depth, std::vector<KeywordRecord>& tree) override
    {
        if (refuseReads || !keywords.contains(id))
            return false;
        tree.push_back(keywords[id]);
        // One level below when asked for (the path lookup reads a level at a time).
        if (depth == 1)
            for (const auto& [childId, record] : keywords)
                if (record.PRNT_ID == id)
                    tree.push_back(record);
        return true;
    }
    bool AddAssetsToKeywords(const std::vector<std::int64_t>& keywordIds, const std::vector<std::int64_t>& assetIds,
                             bool) override
    {
        ++assignCalls;
        // These lists hold the latest call and do not accumulate, while assetKeywords keeps the
        // sum of all assignments. A repeated assignment leaves the set unchanged.
        assigned = assetIds;
        assignedKeywords = keywordIds;
        for (std::int64_t asset : assetIds)
            assetKeywords[asset].insert(keywordIds.begin(), keywordIds.end());
        return true;
    }
    // Removing a keyword that an asset does not have still succeeds; at most it leaves an empty
    // set behind, which adds nothing to a status list.
    bool RemoveAssetsFromKeyword(std::int64_t keywordId, const std::vector<std::int64_t>& assetIds) override
    {
        for (std::int64_t asset : assetIds)
            assetKeywords[asset].erase(keywordId);
        return true;
    }
    bool RemoveAssetsKeywords(const std::vector<std::int64_t>& assetIds, bool) override
    {
        // Notes which ids were sent and leaves assetKeywords alone, so a caller's effect shows in
        // removedFrom and not in the table.
        removedFrom = assetIds;
        return true;
    }
    bool GetKeywordStatusList(const std::vector<std::int64_t>& assetIds, std::vector<MetadataIDEntry>& list) override
    {
        return StatusOf(assetKeywords, assetIds, list);
    }
    // Merges the ids of all given assets: one asset with {1, 2} and another with {2, 3} give 1, 2,
    // 3, once each and ascending. The second value is 1 for every id, so it does not tell whether
    // one asset or both have it. The table is not const because operator[] inserts an empty set
    // for an asset not seen before.
    static bool StatusOf(std::map<std::int64_t, std::set<std::int64_t>>& table, const std::vector<std::int64_t>& assetIds,
                         std::vector<MetadataIDEntry>& list)
    {
        std::set<std::int64_t> ids;
        for (std::int64_t asset : assetIds)
            ids.insert(table[asset].begin(), table[asset].end());
        for (std::int64_t id : ids)
            list.push_back({id, 1});
        return true;
    }

    bool GetCategoryRootList(std::vector<CategoryRootRecord>& list) override
    {
        // Assignment replaces the caller's list, unlike GetKeywordRootRecList, which appends.
        list = roots;
        return true;
    }
    // A root and its top category are two records with two ids: in a fresh catalogue the root gets
    // 5000 and the top category 5001, both with the same name and icon. Without createTop the
    // caller's topId is not written. A refusal comes before any id is taken, so both outputs and
    // the counter stay as they were.
    bool AddCategoryRoot(const std::u16string& name, std::uint32_t icon, bool createTop, std::int64_t& rootId,
                         std::int64_t& topId) override
    {
        if (refuseRoots)
            return false;
        rootId = nextId++;
        roots.push_back({rootId, name, icon});
        if (createTop) {
            topId = nextId++;
            categories[topId] = {topId, rootId, 0, name, 0, icon};
        }
        return true;
    }
    // An unknown root id changes nothing and still counts as success.
    bool EditCategoryRoot(const CategoryRootRecord& root, bool) override
    {
        for (CategoryRootRecord& r : roots)
            if (r.rootId == root.rootId)
                r = root;
        return true;
    }
    bool DeleteCategoryRoot(std::int64_t) override { return true; }
    // Finds the category that stands directly under the root, with parent 0. Should several
    // qualify, the lowest id wins because the map is walked in id order. Without a match topId is
    // left untouched.
    bool GetCategoryIDByRootID(std::int64_t rootId, std::int64_t& topId) override
    {
        for (const auto& [id, record] : categories)
            if (record.CAT_ROOTID == rootId && record.PRNT_ID == 0) {
                topId = id;
                return true;
            }
        return false;
    }
    // Returns the asked category alone, whatever the depth, and does not check that it belongs to
    // the given root.
    bool GetCategoryTree(std::int64_t, std::int64_t id, int, std::vector<CategoryRecord>& tree) override
    {
        if (!categories.contains(id))
            return false;
        tree.push_back(categories[id]);
        return true;
    }
    // Accepts any root and parent without looking them up, and stores icon 0, so an icon seen
    // later on a root made from such a category has another source.
    bool AddCategory(std::int64_t rootId, std::int64_t parentId, const std::u16string& name,
                     std::int64_t& newId) override
    {
        newId = nextId++;
        categories[newId] = {newId, rootId, parentId, name, 3, 0};
        return true;
    }
    bool GetCategoryInfo(std::int64_t id, CategoryRecord& record) override
    {
        if (!categories.contains(id))
            return false;
        record = categories[id];
        return true;
    }
    bool EditCategory(const CategoryRecord& record, bool) override
    {
        categories[record.CAT_ID] = record;
        return true;
    }
    bool DeleteCategory(std::int64_t, int) override { return true; }
    // Rewrites the root and the parent of the moved category alone. A refusal leaves both as they
    // were, and the last argument has no effect.
    bool MoveCategoryTree(std::int64_t id, std::int64_t rootId, std::int64_t parentId, std::int64_t) override
    {
        if (refuseMoves)
            return false;
        categories[id].CAT_ROOTID = rootId;
        categories[id].PRNT_ID = parentId;
        return true;
    }
    // Like CopyKeywordTree this duplicates one record and then gives it its own id and place;
    // children are not copied.
    bool CopyCategoryTree(std::int64_t id, std::int64_t rootId, std::int64_t parentId, std::int64_t,
                          std::int64_t& newId) override
    {
        newId = nextId++;
        categories[newId] = categories[id];
        categories[newId].CAT_ID = newId;
        categories[newId].CAT_ROOTID = rootId;
        categories[newId].PRNT_ID = parentId;
        return true;
    }
    bool MergeCategories(std::int64_t, std::int64_t) override { return true; }
    bool AddAssetsToCategory(std::int64_t categoryId, const std::vector<std::int64_t>& assetIds, bool) override
    {
        // Shares assignCalls and assigned with the keyword side, so one counter is enough to show
        // that neither manager got through. A test that uses both managers sees the latest call in
        // assigned.
        ++assignCalls;
        assigned = assetIds;
        for (std::int64_t asset : assetIds)
            assetCategories[asset].insert(categoryId);
        return true;
    }
    bool RemoveAssetsFromCategory(std::int64_t categoryId, const std::vector<std::int64_t>& assetIds) override
    {
        for (std::int64_t asset : assetIds)
            assetCategories[asset].erase(categoryId);
        return true;
    }
    bool UncategorizeAssets(const std::vector<std::int64_t>& assetIds, bool) override
    {
        // The same list as for RemoveAssetsKeywords, and likewise the table assetCategories is not
        // changed.
        removedFrom = assetIds;
        return true;
    }
    bool GetCategoryStatusList(const std::vector<std::int64_t>& assetIds, std::vector<MetadataIDEntry>& list) override
    {
        return StatusOf(assetCategories, assetIds, list);
    }

    std::map<std::int64_t, KeywordRecord> keywords;
    // Keyed by asset id, with the keyword ids as the value; assetCategories has the same shape,
    // which lets StatusOf serve both.
    std::map<std::int64_t, std::set<std::int64_t>> assetKeywords;
    std::map<std::int64_t, std::set<std::int64_t>> assetCategories;
    std::map<std::int64_t, CategoryRecord> categories;
    std::vector<CategoryRootRecord> roots;
    std::vector<std::u16string> lookedUp;
    std::vector<std::int64_t> assigned;
    std::vector<std::int64_t> assignedKeywords;
    std::vector<std::int64_t> removedFrom;
    // One counter numbers added assets, keywords, roots and categories alike, so no two of them
    // share an id and a mix-up between the tables does not go unnoticed. Tests rely on the start
    // value: the first new id is 5000.
    std::int64_t nextId = 5000;
    int lookupCalls = 0;
    int assignCalls = 0;
    // Covers GetKeywordInfo and GetKeywordTree. The keyword root list and the category reads still
    // answer.
    bool refuseReads = false;
    bool refuseEdits = false;
    // One switch for both keyword and category moves; copies ignore it.
    bool refuseMoves = false;
    bool refuseRoots = false;
};

// Observer that keeps the order and number of keyword notifications, which is all the hint tests
// need.
class HintRecorder final : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        // The hint arrives untyped, and the cast holds only while the sender passes a
        // KeywordChangeHint; the recorder must therefore be attached to nothing but the keyword
        // manager. The kind is copied out at once, so no pointer to the hint outlives the call.
        kinds.push_back(static_cast<KeywordChangeHint*>(hint)->kind);
        return true;
    }
    std::vector<KeywordChangeKind> kinds;
};

class TreeManagers : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_manager.Folder(U16(m_dir.path()));
        m_keywords.AddObserver(&m_hints);
    }
    // Detaches while both objects are alive. m_hints is declared last and so destroyed first, and
    // the manager would otherwise keep a pointer to a dead observer.
    void TearDown() override { m_keywords.RemoveObserver(&m_hints); }

    /// Files a to d; b and d are in the catalogue already.
    EntryList Files()
    {
        EntryList entries;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
            WriteFile(m_dir.path() / name, "x");
            const std::u16string wide = orquil::text::Utf8ToUtf16(name);
            // The row has to be in the catalogue before the id is asked for below; that is what
            // separates b and d from a and c.
            if (wide == u"b.jpg" || wide == u"d.jpg") {
                AssetRecord row;
                row.NAME = wide;
                row.IMAGE_TYPE = kJpegTypeId;
                m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
            }
            DirEntryRefCountPtr entry = m_manager.Child(m_folder, wide);
            // Asks for the id once, so b and d already hold theirs when a manager receives the
            // entries, while a and c have none and must be added.
            entry->GetAsset()->GetAssetID(1);
            entries.push_back(entry);
        }
        return entries;
    }

    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    // Declared before the two managers, which take its address, so that it is built before them
    // and destroyed after them.
    FakeTreeCatalog m_catalog;
    CKeywordManager m_keywords{&m_catalog};
    CCategoryManager m_categories{&m_catalog};
    HintRecorder m_hints;
};

TEST_F(TreeManagers, KeywordAssignmentAddsTheUncataloguedInOneCall)
{
    const EntryList entries = Files();
    ASSERT_TRUE(m_keywords.AssignKeywordToEntries(42, entries, nullptr));
    EXPECT_EQ(m_catalog.lookupCalls, 1);
    // The names b and d are absent because entries that already have an id are not looked up
    // again.
    EXPECT_EQ(m_catalog.lookedUp, (std::vector<std::u16string>{u"a.jpg", u"c.jpg"}));
    EXPECT_EQ(m_catalog.assignCalls, 1);
    ASSERT_EQ(m_catalog.assigned.size(), 4u);
    for (std::int64_t id : m_catalog.assigned)
        EXPECT_GT(id, 0);
    // The ids arrive in the order of the entries. a at index 0 and c at index 2 take the new ids
    // 5000 and 5001; b and d at 1 and 3 keep the ones from their rows.
    EXPECT_EQ(m_catalog.assigned[0], 5000);
    EXPECT_EQ(m_catalog.assigned[2], 5001);
    for (const DirEntryRefCountPtr& entry : entries) {
        EXPECT_EQ(entry->GetAsset()->GetRecord().hasKeywords, 1);
        // Called without the last argument, the assignment also marks each entry as pending;
        // NoFlagLeavesEmbedPendingButSetsHasKeywords passes true there and expects no mark.
        EXPECT_EQ(entry->GetAsset()->GetRecord().ZELDBUPOFF, kTriYes);
    }
    EXPECT_TRUE(m_hints.kinds.empty()) << "assignments are not notified";
}

TEST_F(TreeManagers, AQuitTokenStopsBeforeTheCatalogueIsAsked)
{
    const EntryList entries = Files();
    CThreadStore::CQuitThread quit;
    // Set before either call, so the very first check has to catch it.
    quit.SetQuit(1);
    EXPECT_FALSE(m_keywords.AssignKeywordToEntries(42, entries, &quit));
    EXPECT_FALSE(m_categories.AddEntriesToCategory(7, entries, &quit));
    EXPECT_EQ(m_catalog.assignCalls, 0);
    // The lookup is what adds files to the catalogue, so stopping only ahead of the assignment
    // would still leave a and c added without a keyword.
    EXPECT_EQ(m_catalog.lookupCalls, 0);
}

TEST_F(TreeManagers, NoFlagLeavesEmbedPendingButSetsHasKeywords)
{
    const EntryList entries = Files();
    ASSERT_TRUE(m_keywords.AssignKeywordsToEntries({1, 2}, entries, nullptr, true));
    EXPECT_EQ(m_catalog.assignedKeywords, (std::vector<std::int64_t>{1, 2}));
    for (const DirEntryRefCountPtr& entry : entries) {
        // Compared with "not yes" so that a value that was never set passes as well as an explicit
        // no.
        EXPECT_NE(entry->GetAsset()->GetRecord().ZELDBUPOFF, kTriYes);
        EXPECT_EQ(entry->GetAsset()->GetRecord().hasKeywords, 1);
    }
}

TEST_F(TreeManagers, KeywordPathsAreFoundByNameAndMissingLevelsAdded)
{
    std::int64_t places = 0, beach = 0;
    std::uint32_t attributes = 0;
    m_keywords.AddKeyword(nullptr, u"Places", places, attributes, nullptr);
    m_keywords.AddKeyword(nullptr, u"Beach", beach, attributes, nullptr); // a root of the same name
    std::int64_t sea = 0;
    // A parent is passed as a CKeyword, built here by hand from the id that AddKeyword returned.
    const CKeyword placesKeyword(u"Places", places, 0);
    m_keywords.AddKeyword(&placesKeyword, u"Sea", sea, attributes, nullptr);
    const std::size_t known = m_catalog.keywords.size();

    struct Case {
        const char* name;
        std::u16string path;
        bool ok;
        // Above 0 it is the exact id. -1 stands for the id kept in dunes, which exists only after
        // the Dunes case has run, so the order of the cases matters.
        std::int64_t expected; // 0: a new keyword
        std::size_t added;
    };
    const Case cases[] = {
        {"a root, any case", u"bEACH", true, beach, 0},
        {"a path", u"Places|sea", true, sea, 0},
        {"a missing last level below a known one", u"Places|Dunes", true, 0, 1},
        {"the same again finds what was added", u"places|dunes", true, -1, 0},
        {"two missing levels", u"Events|Wedding", true, 0, 2},
        {"an empty level", u"Places||Sea", false, 0, 0},
        {"an empty text", u"", false, 0, 0},
    };
    std::int64_t dunes = 0;
    std::size_t before = known;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value no catalogue entry has, so that the failing cases prove the id is reset to 0 and
        // not merely left alone.
        std::int64_t id = -7;
        EXPECT_EQ(m_keywords.FindOrAddKeywordPath(c.path, id, nullptr), c.ok);
        // Counted per case, not from the start: three keywords become four with Dunes, stay four
        // for the repeat, and become six with Events and Wedding. The two malformed paths leave it
        // at six, so no part of such a path is added.
        EXPECT_EQ(m_catalog.keywords.size() - before, c.added);
        before = m_catalog.keywords.size();
        if (!c.ok) {
            EXPECT_EQ(id, 0);
            continue;
        }
        if (c.expected > 0) {
            EXPECT_EQ(id, c.expected);
        } else if (c.expected == -1) {
            EXPECT_EQ(id, dunes);
        }
        // The comparison is case-sensitive, so the lower-case repeat does not overwrite the id it
        // is checked against.
        if (c.path == u"Places|Dunes")
            dunes = id;
        ASSERT_TRUE(m_catalog.keywords.contains(id));
    }
    // The new level hangs below the existing Places and not at the top or below a second Places.
    EXPECT_EQ(m_catalog.keywords[dunes].PRNT_ID, places);

    // A catalogue that cannot be read adds nothing.
    m_catalog.refuseReads = true;
    std::int64_t id = 0;
    EXPECT_FALSE(m_keywords.FindOrAddKeywordPath(u"Places|Rocks", id, nullptr));
    EXPECT_EQ(m_catalog.keywords.size(), before);
}

TEST_F(TreeManagers, KeywordHintsOnlyAfterSuccess)
{
    std::int64_t id = 0;
    std::uint32_t attributes = 0;
    m_keywords.AddKeyword(nullptr, u"Animals", id, attributes, nullptr);
    EXPECT_EQ(attributes, 7u);

    const struct {
        const char* name;
        bool refuseRead, refuseEdit;
        bool renamed;
    } renames[] = {{"read refused", true, false, false}, {"edit refused", false, true, false}, {"taken", false, false, true}};
    for (const auto& r : renames) {
        SCOPED_TRACE(r.name);
        // AddKeyword and earlier rounds may have sent hints of their own; clearing makes the count
        // below belong to this rename alone.
        m_hints.kinds.clear();
        m_catalog.refuseReads = r.refuseRead;
        m_catalog.refuseEdits = r.refuseEdit;
        // The refused rounds leave the name Animals in the catalogue, so the last round is a real
        // change and not a rename to the same name.
        EXPECT_EQ(m_keywords.RenameKeyword(id, u"Beasts", nullptr), r.renamed);
        EXPECT_EQ(m_hints.kinds.size(), r.renamed ? 1u : 0u);
    }
    m_catalog.refuseReads = m_catalog.refuseEdits = false;
    m_hints.kinds.clear();
    m_catalog.refuseMoves = true;
    // The refusal comes before the fake looks at the parent, so it does not matter that no keyword
    // has the id 1.
    EXPECT_FALSE(m_keywords.MoveKeyword(id, 1, nullptr));
    EXPECT_TRUE(m_hints.kinds.empty());
    std::int64_t copy = 0;
    std::vector<KeywordRecord> tree;
    ASSERT_TRUE(m_keywords.CopyKeyword(id, 0, copy, &tree, nullptr));
    // The fake copies the source's attributes along with the record, so the 0 is the manager's
    // doing.
    EXPECT_EQ(m_catalog.keywords[copy].ATTRIBS, 0u);
    // One hint for the whole copy, even though more than one catalogue call may be behind it.
    ASSERT_EQ(m_hints.kinds.size(), 1u);
    EXPECT_EQ(m_hints.kinds[0], KeywordCopied);
}

TEST_F(TreeManagers, CategoryMovesAndAddsAnswerWhatTheCatalogueSaid)
{
    std::int64_t top = 0;
    ASSERT_TRUE(m_categories.AddCategoryRoot(u"Places", 17213, top, 0));
    CategoryRecord topRecord;
    // AddCategoryRoot hands back the top category's id; the id of the root itself has to be read
    // from that category's record.
    ASSERT_TRUE(m_catalog.GetCategoryInfo(top, topRecord));
    std::int64_t root = topRecord.CAT_ROOTID;
    m_catalog.refuseMoves = true;
    EXPECT_FALSE(m_categories.MoveCategory(top, root, 0, 0)) << "a refused move is a failure";
    m_catalog.refuseMoves = false;
    EXPECT_TRUE(m_categories.MoveCategory(top, root, 0, 0));

    // A new top-level category is a root; a refused root leaves nothing to read.
    std::int64_t rootId = -1, newId = 0;
    // 99 and the -1 above are marker values: a refused root must leave both untouched, so a caller
    // cannot take them for a result.
    std::uint32_t attributes = 99;
    m_catalog.refuseRoots = true;
    EXPECT_FALSE(m_categories.AddCategory(nullptr, u"Events", 17214, rootId, newId, attributes));
    EXPECT_EQ(rootId, -1);
    EXPECT_EQ(attributes, 99u);
    m_catalog.refuseRoots = false;
    // Without a parent the request becomes a new root plus its top category: rootId names the
    // root, newId the category.
    ASSERT_TRUE(m_categories.AddCategory(nullptr, u"Events", 17214, rootId, newId, attributes));
    EXPECT_EQ(m_catalog.categories[newId].NAME, u"Events");
    EXPECT_EQ(m_categories.GetRootIcon(rootId), 17214u);

    // Moving to the top level makes a root named like the category.
    std::int64_t child = 0;
    CCategory parent(m_catalog.categories[newId]);
    ASSERT_TRUE(m_catalog.AddCategory(rootId, newId, u"Wedding", child));
    // 0 asks for a new root, and the call writes the id of the root it made into the same
    // variable. The earlier moves passed an existing root instead.
    std::int64_t toTop = 0;
    ASSERT_TRUE(m_categories.MoveCategory(child, toTop, 0, 0));
    EXPECT_NE(toTop, 0);
    EXPECT_EQ(m_catalog.roots.back().name, u"Wedding");
    // The child was stored with icon 0, and the new root gets the default icon.
    EXPECT_EQ(m_categories.GetRootIcon(toTop), kDefaultRootIcon);
}

TEST_F(TreeManagers, AnEmptyCatalogueGetsTheFourDefaultRoots)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    std::vector<CategoryTreeHolder> trees;
    // The catalogue has no roots at this point, so merely asking for the trees has to create them;
    // their order is part of what is checked.
    m_categories.GetCategoryTrees(trees);
    ASSERT_EQ(trees.size(), 4u);
    const std::uint32_t icons[] = {17213, 17214, 17215, 17216};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(trees[i].icon, icons[i]);
}

TEST_F(TreeManagers, UncategorizingSendsOnlyCataloguedEntries)
{
    const EntryList entries = Files();
    ASSERT_TRUE(m_categories.UncategorizeEntries(entries, true));
    // Unlike an assignment, this does not add a and c first: a file without a row has no category
    // to lose.
    EXPECT_EQ(m_catalog.removedFrom.size(), 2u) << "only b and d are catalogued";
    EXPECT_EQ(entries[1]->GetAsset()->GetRecord().hasCategories, 0);
}

TEST_F(TreeManagers, DatabaseInformationCopiedBetweenEntries)
{
    const EntryList entries = Files();
    const DirEntryRefCountPtr& source = entries[1];
    const DirEntryRefCountPtr& target = entries[3];
    source->GetAsset()->SetCaption(u"Shared", kUpdateStore, false);
    source->GetAsset()->SetRating(5, kUpdateStore, false);
    // The source gets keyword 11 and the target below gets 12, while both share category 21. This
    // setup tells replacing from merging.
    ASSERT_TRUE(m_keywords.AssignKeywordToEntries(11, {source}, nullptr));
    ASSERT_TRUE(m_categories.AddEntriesToCategory(21, {source, target}, nullptr));
    ASSERT_TRUE(m_keywords.AssignKeywordToEntries(12, {target}, nullptr));
    const EntryTreeManagers managers{&m_keywords, &m_categories};

    EXPECT_FALSE(CopyDatabaseInfoBetweenEntries(source, source, managers)) << "the same asset";
    ASSERT_TRUE(CopyDatabaseInfoBetweenEntries(source, target, managers));
    EntryDatabaseInfo copied;
    ASSERT_TRUE(ReadDatabaseInfo(target, copied, managers));
    EXPECT_EQ(copied.caption, u"Shared");
    EXPECT_EQ(copied.rating, 5);
    // Keyword 12 is gone, so the copy replaces the target's keywords. A merge would have left 11
    // and 12.
    ASSERT_EQ(copied.keywords.size(), 1u);
    EXPECT_EQ(copied.keywords[0].id, 11);
    // Category 21 was on both sides and still appears once.
    ASSERT_EQ(copied.categories.size(), 1u);
    EXPECT_EQ(copied.categories[0].id, 21);

    ASSERT_TRUE(ClearDatabaseInfo(target, managers));
    // A fresh structure, so nothing from the first read can pass for a cleared value.
    EntryDatabaseInfo cleared;
    ASSERT_TRUE(ReadDatabaseInfo(target, cleared, managers));
    EXPECT_TRUE(cleared.caption.empty());
    EXPECT_EQ(cleared.rating, 0);
    EXPECT_TRUE(cleared.keywords.empty());
    EXPECT_TRUE(cleared.categories.empty());
    EXPECT_EQ(cleared.embedPending, 1) << "the file still carries what the catalogue no longer holds";
}

} // namespace
} // namespace orquil::test
