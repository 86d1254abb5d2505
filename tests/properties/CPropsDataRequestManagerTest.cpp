// Merging the values of several entries: plain fields give their common value or a mixed sign,
// keywords the rich-text union with the values of only some entries in italics; the worker posts
// only the newest request's result.
#include "properties/CPropsDataRequestManager.h"

#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "metadata/CMetadataHandler.h"
#include "platform/base/Text.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/properties/PropsMergeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using orquil::test::CatalogueFiles;

constexpr METADATA_TAG kRating = 21;
constexpr METADATA_TAG kKeywords = 22;

// Adds the entries in the order given and hands null pointers on unfiltered, so a test can place
// an empty entry between real ones.
CDirRefTable EntryTable(std::initializer_list<DirEntryRefCountPtr> entries)
{
    CDirRefTable table;
    for (const DirEntryRefCountPtr& entry : entries)
        table.Add(entry);
    return table;
}

class PropsMergeTest : public ::testing::Test {
protected:
    // A return of 0 counts as failure; the fatal assertion then keeps the test body from running.
    void SetUp() override { ASSERT_NE(ThreadLib::Initialize(31, 0), 0u); }

    // Calls MergeInto directly, with no StartWorker or PostRequest, so the map is complete on
    // return. The manager is new for each call, so nothing carries over between merges, and the
    // cancel flag stays false throughout.
    PropsResultMap Merge(const CDirRefTable& entries, std::vector<METADATA_TAG> tags)
    {
        CPropsDataRequestManager manager(&m_files.Data());
        PropsResultMap map;
        std::atomic<bool> cancel{false};
        manager.MergeInto(entries, tags, map, cancel);
        return map;
    }

    CatalogueFiles m_files;
};

// Rates two fresh files per case and merges them with a null entry in between.
TEST_F(PropsMergeTest, RatingsMergeToTheCommonValueOrMixed)
{
    struct Case {
        int a, b; // 0 is no rating
        bool mixed;
        std::u16string shown;
    };
    // A rating on one side only, as in {3, 0}, counts as mixed, while {0, 0} is agreement on
    // having none. Neither shows a value, so the mixed flag alone tells the two apart.
    const Case cases[] = {{3, 3, false, u"3"}, {3, 0, true, u""}, {0, 0, false, u""}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        DirEntryRefCountPtr a = m_files.File("a" + std::to_string(n) + ".jpg");
        // The increment comes with the second name, so the first case uses a0.jpg and b0.jpg and
        // the next a1.jpg and b1.jpg. New files keep a rating set in one case out of the following
        // ones.
        DirEntryRefCountPtr b = m_files.File("b" + std::to_string(n++) + ".jpg");
        if (c.a) {
            ASSERT_TRUE(a->GetAsset()->SetRating(c.a, kUpdateStore, true));
        }
        if (c.b) {
            ASSERT_TRUE(b->GetAsset()->SetRating(c.b, kUpdateStore, true));
        }
        // The null entry has to be passed over. Were it counted as a file without a rating, {3, 3}
        // would come out mixed.
        PropsResultMap map = Merge(EntryTable({a, DirEntryRefCountPtr(), b}), {kRating});
        // The tag must be in the map even when no file has a rating. This is checked first because
        // operator[] below would insert a missing tag.
        ASSERT_EQ(map.count(kRating), 1u);
        SingleResult& result = map[kRating];
        EXPECT_EQ(result.mixed != 0, c.mixed);
        std::u16string shown;
        if (result.value.IsSet())
            result.value.GetDisplayText(shown);
        EXPECT_EQ(result.value.IsSet(), !c.shown.empty());
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(PropsMergeTest, TextsAndDatesMergeToTheCommonValueOrMixed)
{
    constexpr METADATA_TAG kText = 19;
    constexpr METADATA_TAG kDate = 10;
    CMetadataHandler* handler = m_files.Data().GetMetadataHandler();
    ASSERT_NE(handler, nullptr);
    struct Case {
        METADATA_TAG tag;
        std::vector<const char16_t*> texts; // nullptr is no value; dates are given as tick counts
        bool mixed;
    };
    // The gap stands once in the middle and once at the front: a later equal value must neither
    // clear the mixed state nor fill in for a first entry that had none. In the same way a
    // difference in the third entry must undo the agreement of the first two.
    const Case cases[] = {
        {kText, {u"same", u"same", u"same"}, false},    {kText, {u"same", u"same", u"other"}, true},
        {kText, {u"same", nullptr, u"same"}, true},     {kText, {nullptr, u"same", u"same"}, true},
        {kDate, {u"1320000000", u"1320000000"}, false}, {kDate, {u"1320000000", u"1320000000", u"1330000000"}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        CDirRefTable entries;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            DirEntryRefCountPtr entry = m_files.File("t" + std::to_string(n) + "_" + std::to_string(i) + ".jpg");
            if (c.texts[i] != nullptr) {
                MetadataValue value;
                // Dates are written shortened and scaled up here: 1320000000 times 100000000 is
                // 132000000000000000, which fits in 64 bits.
                if (c.tag == kDate)
                    value.SetInt64(handler->GetField(c.tag),
                                   std::stoll(orquil::text::Utf16ToUtf8(c.texts[i])) * 100000000);
                else
                    value.SetString(handler->GetField(c.tag), c.texts[i]);
                ASSERT_TRUE(entry->GetAsset()->SetMetadataValue(c.tag, value, kUpdateStore, 0, 0));
            }
            entries.Add(entry);
        }
        // Advanced after the inner loop, so the files of one case share a number: t0_0.jpg,
        // t0_1.jpg, t0_2.jpg.
        ++n;
        PropsResultMap map = Merge(entries, {c.tag});
        ASSERT_EQ(map.count(c.tag), 1u);
        EXPECT_EQ(map[c.tag].mixed != 0, c.mixed);
        // This simple opposition holds because each case has at least one value. With no values at
        // all, a merge is neither mixed nor set, as the {0, 0} rating case shows.
        EXPECT_EQ(map[c.tag].value.IsSet(), !c.mixed);
    }
}

// File one has A and B, file two has B and K, and the third has a single keyword made of
// characters that rich text treats as syntax.
TEST_F(PropsMergeTest, KeywordsMergeToRichTextWithPartialOnesInItalics)
{
    DirEntryRefCountPtr one = m_files.File("one.jpg");
    DirEntryRefCountPtr two = m_files.File("two.jpg");
    DirEntryRefCountPtr odd = m_files.File("odd.jpg");
    m_files.Assign(m_files.Keyword(u"A"), one);
    m_files.Assign(m_files.Keyword(u"B"), one);
    m_files.Assign(m_files.Keyword(u"B"), two);
    m_files.Assign(m_files.Keyword(u"K"), two);
    m_files.Assign(m_files.Keyword(u"x{y\\z}"), odd);

    struct Case {
        CDirRefTable entries;
        std::u16string text;
    };
    // For one and two the union is A, B, K: B is on both and stays upright, A and K are each on
    // one file and go in italics. The last case lists odd first, yet B and K come before x, so the
    // order follows the text and not the entries. Braces and backslashes of a keyword must be
    // escaped, or they would end or open a group in the frame.
    const Case cases[] = {
        {EntryTable({one, two}), u"{\\rtf1 \\i A\\i0 , B, \\i K\\i0 }"},
        {EntryTable({one}), u"{\\rtf1 A, B}"},
        {EntryTable({odd}), u"{\\rtf1 x\\{y\\\\z\\}}"},
        {EntryTable({odd, two}), u"{\\rtf1 \\i B\\i0 , \\i K\\i0 , \\i x\\{y\\\\z\\}\\i0 }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.text));
        PropsResultMap map = Merge(c.entries, {kKeywords});
        EXPECT_EQ(map[kKeywords].text, c.text);
        // Differing keywords do not set the mixed flag; the italics carry that information.
        EXPECT_FALSE(map[kKeywords].mixed);
    }
}

TEST_F(PropsMergeTest, ListTextsAreAlwaysFramedAndEntriesWithoutValuesGiveNothing)
{
    CPropsDataRequestManager manager(&m_files.Data());
    std::u16string text;
    std::unique_ptr<std::unordered_map<std::u16string, int>> counts;
    // An empty table is still a success: the frame is written around nothing and the counts are
    // allocated, though empty.
    ASSERT_TRUE(manager.BuildListRtf(486, CDirRefTable(), text, counts));
    EXPECT_EQ(text, u"{\\rtf1 }");
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(counts->empty());

    // Joining no items gives an empty string without a frame, unlike BuildListRtf above.
    EXPECT_EQ(CPropsDataRequestManager::JoinAsRichText({}, false), u"");
    // b and B remain two items, and the capital sorts ahead of both small letters. The number 1
    // puts B in italics; the items with 0 stay upright.
    EXPECT_EQ(CPropsDataRequestManager::JoinAsRichText({{u"b", 0}, {u"B", 1}, {u"a", 0}}, false),
              u"{\\rtf1 \\i B\\i0 , a, b}");

    // No entries: the map stays empty.
    EXPECT_TRUE(Merge(CDirRefTable(), {kRating}).empty());
}

TEST_F(PropsMergeTest, KeywordCountsCoverEveryAssignment)
{
    DirEntryRefCountPtr one = m_files.File("one.jpg");
    DirEntryRefCountPtr two = m_files.File("two.jpg");
    const std::int64_t a = m_files.Keyword(u"A");
    const std::int64_t b = m_files.Keyword(u"B");
    m_files.Assign(a, one);
    m_files.Assign(b, one);
    m_files.Assign(b, two);
    CPropsDataRequestManager manager(&m_files.Data());
    std::vector<std::int64_t> last;
    std::unique_ptr<std::unordered_map<std::int64_t, int>> counts;
    ASSERT_TRUE(manager.CountKeywordIds(EntryTable({one, two}), last, counts));
    // A is on one file and B on both, hence 1 and 2.
    EXPECT_EQ(*counts, (std::unordered_map<std::int64_t, int>{{a, 1}, {b, 2}}));
    // Just b is expected here, the single keyword of the second entry, although the first entry
    // has a as well.
    EXPECT_EQ(last, std::vector<std::int64_t>{b});
}

// Collects the merged maps the worker posts. Taking the payload moves ownership of the map from
// the message to the window, so a test can still read it after the worker has stopped.
class ResultWindow : public CWindowBase {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PROPS_MERGED_VALUES)
            results.push_back(orquil::window::TakeOwnedPayload<PropsResultMap>(lParam));
        return CWindowBase::WindowProc(message, wParam, lParam);
    }
    std::vector<std::unique_ptr<PropsResultMap>> results;
};

TEST_F(PropsMergeTest, ASecondRequestBeforeTheFirstResultYieldsOnlyTheSecond)
{
    orquil::test::EnsureCoreApp();
    DirEntryRefCountPtr first = m_files.File("first.jpg");
    DirEntryRefCountPtr second = m_files.File("second.jpg");
    ASSERT_TRUE(second->GetAsset()->SetRating(4, kUpdateStore, true));
    ResultWindow window;
    ASSERT_NE(window.CreateHandle(), nullptr);
    // Declared after the window, so it is destroyed before the window its worker posts to.
    CPropsDataRequestManager manager(&m_files.Data());
    ASSERT_TRUE(manager.StartWorker(window.GetSafeHwnd()));

    // The first request's merge waits on the first entry, held here, until the second is posted.
    first->LockAsset();
    ASSERT_TRUE(manager.PostRequest(EntryTable({first}), {kRating, kKeywords}));
    ASSERT_TRUE(manager.PostRequest(EntryTable({second}), {kRating}));
    // Released only now: with the entry free any earlier, the first merge could finish and post
    // its own result before the second request replaced it.
    first->UnlockAsset();

    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !window.results.empty(); }));
    manager.StopWorker();
    // The condition is never true, so this pumps for the full 50 ms. A late result of the first
    // request would arrive here and raise the count to 2.
    orquil::test::PumpUntil([] { return false; }, 50);
    ASSERT_EQ(window.results.size(), 1u);
    ASSERT_NE(window.results[0], nullptr);
    const PropsResultMap& map = *window.results[0];
    // The first request asked for two tags and the second for one, so the size of the map shows
    // which request it answers.
    ASSERT_EQ(map.size(), 1u);
    std::u16string shown;
    MetadataValue value = map.at(kRating).value;
    value.GetDisplayText(shown);
    EXPECT_EQ(shown, u"4");
    window.DestroyHandle();
}

TEST_F(PropsMergeTest, AResultForADestroyedWindowIsFreedByTheQueue)
{
    orquil::test::EnsureCoreApp();
    DirEntryRefCountPtr entry = m_files.File("gone.jpg");
    auto window = std::make_unique<ResultWindow>();
    ASSERT_NE(window->CreateHandle(), nullptr);
    CPropsDataRequestManager manager(&m_files.Data());
    ASSERT_TRUE(manager.StartWorker(window->GetSafeHwnd()));
    ASSERT_TRUE(manager.PostRequest(EntryTable({entry}), {kRating}));
    // The worker may still be merging at this point, or its message may already be queued; the
    // test must end well in either order.
    window->DestroyHandle();
    window.reset();
    manager.StopWorker();
    // Gives the queue time to deal with a result whose window no longer exists.
    orquil::test::PumpUntil([] { return false; }, 50);
    EXPECT_FALSE(manager.PostRequest(EntryTable({entry}), {kRating})) << "a stopped manager takes no request";
    EXPECT_FALSE(manager.CancelRequest());
}

} // namespace
