// The multi-value owner over a real catalogue: typed values become lookup ids (created when
// missing, matched exactly), typed keyword paths become keywords, and a mixed value stays only on
// the entries that carry it.
#include "properties/editors/CMultiValueOwner.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"
#include "tests/properties/PropsMergeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using orquil::test::ScopedTempDir;
using orquil::test::TestCatalogVolume;

// The lookup field of these tests. SetUp checks whether the catalogue keeps a list for it.
constexpr METADATA_TAG kSupplementalCategories = 486;

// Each test runs on a fresh instance with its own catalogue in a temporary directory. The exact
// list contents expected below hold only because the list of the field starts out empty.
class MultiValueOwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
        m_data = &m_catalog->Manager();
        ASSERT_NE(m_data->GetCatalogGateway(), nullptr);
        // The id starts at 0, so a lookup that leaves it untouched also counts as having no list.
        // The skip covers every test of the fixture, including the keyword test, which does not
        // use the list.
        std::int64_t listId = 0;
        m_data->GetMetadataHandler()->GetFieldDBID(kSupplementalCategories, listId);
        if (listId == 0)
            GTEST_SKIP() << "the catalogue keeps no list for the field";
    }

    // Reads the stored list through the gateway instead of asking the owner, so a value that only
    // the owner knew about would not show up here.
    std::set<std::u16string> ListTexts()
    {
        std::vector<MetadataLookupItem> items;
        std::int64_t listId = 0;
        m_data->GetMetadataHandler()->GetFieldDBID(kSupplementalCategories, listId);
        m_data->GetCatalogGateway()->GetLookupListItemList(listId, items);
        // The multiset keeps the repeats that the set drops: stored values A, A, B give sizes 3
        // and 2, and the comparison below fails.
        std::multiset<std::u16string> all;
        std::set<std::u16string> texts;
        for (const MetadataLookupItem& item : items) {
            all.insert(item.value);
            texts.insert(item.value);
        }
        EXPECT_EQ(all.size(), texts.size()) << "a value is in the list twice";
        return texts;
    }

    // Members are destroyed in reverse order, so the catalogue goes before the directory that
    // holds its files, and the prompt scope before the service it points to. m_data only borrows
    // the manager inside m_catalog.
    ScopedTempDir m_dir;
    std::unique_ptr<TestCatalogVolume> m_catalog;
    CDataManager* m_data = nullptr;
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_scope{&m_prompts};
};

TEST_F(MultiValueOwnerTest, TypedValuesMatchExactlyAndCreateWhatIsMissing)
{
    CMultiValueOwner owner(kSupplementalCategories);
    ASSERT_TRUE(owner.ReloadLookupList(m_data));
    const std::int64_t a = owner.AddLookupValue(u"A", m_data);
    const std::int64_t b = owner.AddLookupValue(u"B", m_data);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);

    // The ids in known are compared one by one. When known is empty and count is 1, the value is
    // created during the row, so its id can only be tested for not being 0.
    struct Case {
        const char16_t* typed;
        std::vector<std::int64_t> known; // ids the result starts with, in order
        std::size_t count;
        std::set<std::u16string> listAfter;
    };
    // In the first row both separators split, the empty piece is skipped and the second A is
    // dropped, leaving a and b. Blanks around a value are trimmed, and separators alone give
    // nothing. The lower-case a differs from A, so it becomes a new value. The rows share one
    // catalogue, so this row has to stay last: listAfter of the others does not contain it.
    const Case cases[] = {
        {u"A,,A;B", {a, b}, 2, {u"A", u"B"}},
        {u" A ", {a}, 1, {u"A", u"B"}},
        {u";; ,", {}, 0, {u"A", u"B"}},
        {u"a", {}, 1, {u"A", u"B", u"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.typed));
        AssignedMultiValues out;
        ASSERT_TRUE(owner.TokenizeValues(c.typed, nullptr, out, m_data));
        // Has to stop the test on a mismatch, because the lines below index into out.
        ASSERT_EQ(out.size(), c.count);
        for (std::size_t i = 0; i < c.known.size(); ++i)
            EXPECT_EQ(out[i], (AssignedMultiValue{c.known[i], 0}));
        if (c.known.empty() && c.count == 1) {
            EXPECT_NE(out[0].id, 0) << "a new value gets its own id";
        }
        EXPECT_EQ(ListTexts(), c.listAfter);
    }
    // Creating a missing value happens without asking the user.
    EXPECT_TRUE(m_prompts.Questions().empty());
}

TEST_F(MultiValueOwnerTest, MixedTextsMarkOnlyTheirValuesPartial)
{
    CMultiValueOwner owner(kSupplementalCategories);
    const std::int64_t a = owner.AddLookupValue(u"A", m_data);
    const std::int64_t b = owner.AddLookupValue(u"B", m_data);
    // Mixed lookup values are passed as texts, while TokenizeKeywords takes ids for the same
    // purpose.
    const std::vector<std::u16string> mixed{u"B"};
    AssignedMultiValues out;
    ASSERT_TRUE(owner.TokenizeValues(u"B, A", &mixed, out, m_data));
    // The second number of a pair is 1 for a value found in the mixed list and 0 otherwise. The
    // result keeps the typed order, B before A.
    EXPECT_EQ(out, (AssignedMultiValues{{b, 1}, {a, 0}}));

    MetadataStringList records;
    // The records line up with the pairs by position, so an unknown id such as 4242 still takes up
    // a place.
    owner.GetAssignedRecords({{b, 1}, {4242, 0}}, records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].value, u"B");
    EXPECT_EQ(records[1].itemId, 0) << "an id not loaded gives an empty record";
}

TEST(MultiValueOwnerNoCatalogue, UnreadableLookupListRefusesTypedValues)
{
    // A data manager whose catalogue cannot be opened: the list of the field cannot be read.
    ScopedTempDir dir;
    CLocalProtocols protocols{nullptr};
    // The parent directory does not exist either, and the creator and the prompt set below both
    // answer 0, so nothing brings a catalogue into being.
    CDataManager data((dir.path() / "missing" / "catalog").u16string(), u"ORQVTAG", 0);
    data.SetCatalogProtocols(&protocols);
    data.SetCatalogCreator([](const std::u16string&) { return 0; });
    data.SetCatalogPrompt([](int, const std::u16string&, bool) { return 0; });
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);

    CMultiValueOwner owner(kSupplementalCategories);
    EXPECT_FALSE(owner.ReloadLookupList(&data));
    EXPECT_EQ(owner.GetValueCount(), 0);
    // Starts with one pair so that the check below can tell an untouched list from one that was
    // cleared.
    AssignedMultiValues out{{7, 0}};
    EXPECT_FALSE(owner.TokenizeValues(u"A, B", nullptr, out, &data));
    EXPECT_EQ(out, (AssignedMultiValues{{7, 0}})) << "nothing is added";
    // Counted after both the reload and the two typed values: the user sees one message, not one
    // for each failure.
    ASSERT_EQ(prompts.Questions().size(), 1u);

    // Without a data manager nothing is created and nothing refused: unknown values stay 0.
    CMultiValueOwner offline(kSupplementalCategories);
    AssignedMultiValues ids;
    EXPECT_TRUE(offline.TokenizeValues(u"A; B", nullptr, ids, nullptr));
    // Two different unknown texts remain two pairs, although both carry the id 0.
    EXPECT_EQ(ids, (AssignedMultiValues{{0, 0}, {0, 0}}));
}

TEST_F(MultiValueOwnerTest, TypedKeywordPathsFindOrCreateTheirLevels)
{
    CKeywordManager* keywords = m_data->GetKeywordManager();
    ASSERT_NE(keywords, nullptr);
    std::int64_t places = 0;
    // Created before the rows run, so that those naming Places have an existing parent to find.
    ASSERT_TRUE(keywords->FindOrAddKeywordPath(u"Places", places, nullptr));

    const std::u16string longLevel(200, u'x');
    struct Case {
        std::u16string typed;
        std::u16string name;   // the assigned keyword's name
        std::u16string parent; // its parent's name, empty at the top level
    };
    // A path is typed from the leaf up: Child<Parent puts Child under Parent. Empty levels are
    // skipped, so <<Sea<<places< has just two. Unlike lookup values, keyword names match
    // regardless of case, which is why places leads to Places. A level of 200 characters is cut to
    // 125.
    const Case cases[] = {
        {u"Child<Parent", u"Child", u"Parent"},
        {u" Beach < Places ", u"Beach", u"Places"},
        {u"<<Sea<<places<", u"Sea", u"Places"},
        {longLevel, std::u16string(125, u'x'), u""},
    };
    CMultiValueOwner owner(kKeywordsTag);
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.typed));
        AssignedMultiValues out;
        ASSERT_TRUE(owner.TokenizeKeywords(c.typed, nullptr, out, m_data));
        ASSERT_EQ(out.size(), 1u);
        KeywordRecord record;
        ASSERT_TRUE(keywords->GetKeywordInfo(out[0].id, record));
        EXPECT_EQ(record.NAME, c.name);
        KeywordRecord parent;
        // A top-level keyword may have either no parent record or one without a name; both are
        // accepted.
        if (c.parent.empty()) {
            EXPECT_FALSE(keywords->GetKeywordInfo(record.PRNT_ID, parent) && !parent.NAME.empty());
        } else {
            ASSERT_TRUE(keywords->GetKeywordInfo(record.PRNT_ID, parent));
            EXPECT_EQ(parent.NAME, c.parent);
        }
    }
    // Hostile text: control characters are cut out, a path deeper than the limit makes nothing.
    std::u16string deep;
    // Together with Top this makes 3001 levels.
    for (int level = 0; level < 3000; ++level)
        deep += u"k<";
    deep += u"Top";
    std::u16string deepest;
    // Starts at 1 because Root is the last level: a limit of 4 would give d<d<d<Root.
    for (int level = 1; level < kKeywordDepthLimit; ++level)
        deepest += u"d<";
    deepest += u"Root";
    const auto CountKeywords = [](CKeywordManager& manager) {
        std::vector<std::vector<KeywordRecord>> trees;
        manager.GetKeywordTrees(trees);
        std::size_t count = 0;
        for (const auto& tree : trees)
            count += tree.size();
        return count;
    };
    // Taken after the rows above have added their keywords, so the checks below compare
    // differences, not totals.
    const std::size_t before = CountKeywords(*keywords);
    AssignedMultiValues hostile;
    // Three pieces go in and one keyword comes out: the deep path is dropped, the middle one
    // becomes Belled<Places, and the last has nothing left once its control characters are gone.
    // The call still succeeds. The literals are split after \x07 and \x7f because the letters that
    // follow would otherwise be read as further hex digits.
    ASSERT_TRUE(owner.TokenizeKeywords(deep + u", Bell\x07" u"ed\x1b<Pla\x7f" u"ces, \x01\x02", nullptr, hostile, m_data));
    ASSERT_EQ(hostile.size(), 1u);
    KeywordRecord cut;
    ASSERT_TRUE(keywords->GetKeywordInfo(hostile[0].id, cut));
    EXPECT_EQ(cut.NAME, u"Belled");
    EXPECT_EQ(CountKeywords(*keywords), before + 1) << "under Places, which was there";
    AssignedMultiValues limit;
    ASSERT_TRUE(owner.TokenizeKeywords(deepest, nullptr, limit, m_data));
    EXPECT_EQ(limit.size(), 1u) << "a path of exactly the limit is made";
    // Every level of the chain is new. The repeated name d counts each time, since each one sits
    // under a different parent.
    EXPECT_EQ(CountKeywords(*keywords), before + 1 + kKeywordDepthLimit);

    // An existing path is found again, not made twice; a repeated keyword is assigned once.
    AssignedMultiValues again;
    const std::vector<std::int64_t> mixed{places};
    ASSERT_TRUE(owner.TokenizeKeywords(u"places; Places, Child<Parent", &mixed, again, m_data));
    // places and Places are the same keyword and merge into one pair; Child is the second.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], (AssignedMultiValue{places, 1}));
}

} // namespace

namespace {

TEST(MultiValueOwnerEntries, AMixedValueStaysOnlyWhereItWas)
{
    orquil::test::CatalogueFiles files;
    orquil::test::FakeBrowserFrame frame;
    frame.SetDataManager(&files.Data());
    DirEntryRefCountPtr one = files.File("one.jpg");
    DirEntryRefCountPtr two = files.File("two.jpg");
    DirEntryRefCountPtr three = files.File("three.jpg");
    const std::int64_t mixed = files.Keyword(u"Mixed");
    // Only the first file carries the keyword, which is what makes it mixed across the three.
    files.Assign(mixed, one);

    CMultiValueOwner owner(kKeywordsTag);
    AssignedMultiValues assigned;
    const std::vector<std::int64_t> mixedIds{mixed};
    ASSERT_TRUE(owner.TokenizeKeywords(u"Mixed, Fresh", &mixedIds, assigned, &files.Data()));
    ASSERT_EQ(assigned.size(), 2u);
    EXPECT_EQ(assigned[0], (AssignedMultiValue{mixed, 1}));
    const std::int64_t fresh = assigned[1].id;

    struct Case {
        DirEntryRefCountPtr entry;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {{one, {mixed, fresh}}, {two, {fresh}}, {three, {fresh}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.entry->GetPath()));
        MetadataValue value;
        // The first argument turns on the filter by entry: a pair marked 1 is kept only if the
        // entry already has that keyword, while a pair marked 0 goes to every entry.
        ASSERT_TRUE(owner.BuildKeywordValueForEntry(true, c.entry, assigned, &frame, value));
        const MetadataIDEntry* rows = nullptr;
        std::int64_t count = 0;
        ASSERT_TRUE(value.GetKeywordIDs(rows, count));
        std::vector<std::int64_t> ids;
        for (std::int64_t i = 0; i < count; ++i) {
            ids.push_back(rows[i].id);
            // The mark of the assigned pair is not passed on: the mixed keyword, marked 1, and the
            // fresh one, marked 0, both end up with 2.
            EXPECT_EQ(rows[i].extra, 2);
        }
        EXPECT_EQ(ids, c.ids);
    }
    // Without the mixed flag every entry gets the whole list; an empty text clears the field.
    MetadataValue all;
    ASSERT_TRUE(owner.BuildKeywordValueForEntry(false, two, assigned, &frame, all));
    const MetadataIDEntry* rows = nullptr;
    std::int64_t count = 0;
    ASSERT_TRUE(all.GetKeywordIDs(rows, count));
    // The second file now receives the mixed keyword too, although it never had it.
    EXPECT_EQ(count, 2);
    MetadataValue cleared;
    ASSERT_TRUE(owner.BuildKeywordValueForEntry(false, two, {}, &frame, cleared));
    ASSERT_TRUE(cleared.GetKeywordIDs(rows, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(CMultiValueOwner(486).BuildKeywordValueForEntry(false, two, assigned, &frame, cleared))
        << "only the keywords field takes keyword pairs";
}

} // namespace
