// The controller's selection by catalogue category and keyword (over a real catalogue), by a
// metadata value and by a calendar date range (over catalogue rows in memory), on a grouped list
// where one image is shown in two groups.
#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "FakeFolderServices.h"
#include "GroupTableRowList.h"
#include "browser/CFileListController.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/Volumes.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CMetadataValueNode.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CCategory.h"
#include "metadata/CMetadataGroupDefn.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"
#include "ui/CGroupingListCtrl.h"

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

/// A grouped list showing the controller's groups as rows, keeping the list messages it got.
class SelByRowList final : public GroupTableRowList {
public:
    SelByRowList() : GroupTableRowList(GroupHeaderRows::EveryGroup) {}
    // Only the two messages that a selection rule may post are recorded, in order of arrival, and
    // every message still goes on to the base class so that the list behaves as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == GLM_SELCHANGED || message == GLM_REDRAW)
            received.push_back(message);
        return CGroupingListCtrl::WindowProc(message, wParam, lParam);
    }
    /// The list messages posted since the last call.
    std::vector<UINT> TakeMessages()
    {
        // Posted messages arrive only when the event loop runs. Several passes also deliver those
        // that are posted while earlier ones are being handled.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        std::vector<UINT> taken;
        // The swap leaves the member empty, so a call whose result is ignored serves to discard
        // what has been received so far.
        taken.swap(received);
        return taken;
    }

private:
    std::vector<UINT> received;
};

class SelByController final : public CFileListController {
public:
    // The list is borrowed, not owned, and must outlive the controller. The tests ensure this by
    // keeping the list in the fixture and the controller as a local of the test body.
    SelByController(IBrowser* frame, SelByRowList* list) : CFileListController(frame), m_list(list)
    {
        SetGroupingList(list);
        SetListWnd(list->GetSafeHwnd());
    }
    ~SelByController() override
    {
        // The fetcher is stopped before the list is detached, so the order of these two calls
        // should stay as it is.
        StopFetcher(2000);
        SetGroupingList(nullptr);
    }
    /// Shows the entries in their groups with first in the first group as well.
    void Show(const CDirRefTable& entries, const DirEntryRefCountPtr& first)
    {
        // The table is rebuilt from nothing on each call, and the extra copy is inserted before
        // Refill and Load, so that the entry map and the list's rows both include it.
        m_groups.RemoveAllGroups();
        m_groups.SetTag(0);
        m_groups.AddEntriesQuick(entries);
        // A null reference means no extra copy, and each entry is then shown in one group only.
        if (!first.IsNull())
            m_groups.InsertEntry(0, 0, first);
        Refill();
        m_list->Load(m_groups);
    }
    int GroupCount() { return m_groups.GetGroupCount(); }
    // Builds the expected selections from the controller's own entry map, so it is meaningful only
    // after Show. An entry shown twice contributes both of its rows, and one that isn't in the map
    // contributes none.
    std::vector<int> RowsOf(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        std::vector<int> rows;
        for (const auto& e : entries) {
            // A fresh array for each entry is needed because a failed Lookup leaves its output
            // alone; a shared one would repeat the rows of the entry before.
            CSortedIntArray found;
            GetEntryMap().Lookup(e->GetUniqueID(), found);
            for (int r : found.Values())
                rows.push_back(r);
        }
        // The rows come grouped by entry, and the result is compared element by element with the
        // list's selected rows, so they are put in ascending order first.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private:
    SelByRowList* m_list;
};

/// A frame whose data manager is a real one over a catalogue.
class SelByCatalogFrame final : public FakeBrowserFrame {
public:
    explicit SelByCatalogFrame(CDataManager* manager) : m_manager(manager) {}
    CDataManager* GetDataManager() override { return m_manager; }

private:
    CDataManager* m_manager;
};

// Compared as a whole vector, this demands exactly one selection change followed by one redraw; a
// doubled message or the reverse order fails.
const std::vector<UINT> kSelByBothPosts{GLM_SELCHANGED, GLM_REDRAW};

// ---- Categories and keywords over a real catalogue ----------------------------------------------

class SelectByCatalogueTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        // The folder has to be on disk before its entry is requested further down.
        std::filesystem::create_directories(m_dir.path() / "volume" / "2024");
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
        m_manager = &m_catalog->Manager();
        m_gateway = m_manager->GetCatalogGateway();
        ASSERT_NE(m_gateway, nullptr);
        m_frame = std::make_unique<SelByCatalogFrame>(m_manager);

        DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(U16(m_dir.path() / "volume" / "2024"), {});
        ASSERT_FALSE(folder.IsNull());
        // Gives the folder a catalogue ID, which File passes to AddAsset for each file it
        // catalogues.
        ASSERT_TRUE(folder->EnsureFolderCatalogID(m_folderId, true));
    }
    void TearDown() override
    {
        // The frame holds a plain pointer to the data manager that belongs to the catalogue
        // volume, so the frame goes first.
        m_frame.reset();
        m_catalog.reset();
    }

    /// A file on disk, catalogued unless told otherwise, as the list's entry.
    DirEntryRefCountPtr File(const std::string& name, bool catalogued = true)
    {
        // The file is written and catalogued before its entry is requested. With catalogued set to
        // false the entry is for a file on disk that has no asset ID.
        WriteFile(m_dir.path() / "volume" / "2024" / name, "x");
        if (catalogued) {
            std::int64_t id = 0;
            EXPECT_TRUE(m_gateway->AddAsset(orquil::text::Utf8ToUtf16(name), m_folderId, id, 2));
            m_assets[name] = id;
        }
        return m_manager->GetDirEntryFromPath(U16(m_dir.path() / "volume" / "2024" / name), {});
    }
    // Throws std::out_of_range for a name that File didn't catalogue, such as notes.txt here,
    // instead of handing out a zero ID.
    std::int64_t Asset(const std::string& name) { return m_assets.at(name); }
    // Makes a folder without adding it to the catalogue by hand; it stands in the list as an item
    // that none of the category and keyword cases may select.
    DirEntryRefCountPtr Folder(const std::string& name)
    {
        std::filesystem::create_directories(m_dir.path() / "volume" / "2024" / name);
        return m_manager->GetDirEntryFromPath(U16(m_dir.path() / "volume" / "2024" / name), {});
    }

    ScopedTempDir m_dir;
    std::unique_ptr<TestCatalogVolume> m_catalog;
    CDataManager* m_manager = nullptr;
    CCatalogAccess* m_gateway = nullptr;
    std::unique_ptr<SelByCatalogFrame> m_frame;
    std::int64_t m_folderId = 0;
    std::map<std::string, std::int64_t> m_assets;
    SelByRowList m_list;
};

TEST_F(SelectByCatalogueTest, CategoriesAndKeywordsSelectByModeInEveryRow)
{
    // a: Harbour and Beach; b: Harbour; c: Quay (below Harbour); d: nothing; notes.txt is not
    // in the catalogue. Keywords: a has Boat and Sun, b has Boat.
    const DirEntryRefCountPtr a = File("a.jpg");
    const DirEntryRefCountPtr b = File("b.jpg");
    const DirEntryRefCountPtr c = File("c.jpg");
    const DirEntryRefCountPtr d = File("d.jpg");
    const DirEntryRefCountPtr notes = File("notes.txt", false);
    const DirEntryRefCountPtr sub = Folder("sub");
    // The IDs are filled in by the calls below, and each level needs the one above: Harbour and
    // Beach hang under top, and Quay under Harbour, so Quay can be added only after Harbour.
    std::int64_t root = 0, top = 0, harbour = 0, quay = 0, beach = 0;
    ASSERT_TRUE(m_gateway->AddCategoryRoot(u"Places", 0, true, root, top));
    ASSERT_TRUE(m_gateway->AddCategory(root, top, u"Harbour", harbour));
    ASSERT_TRUE(m_gateway->AddCategory(root, harbour, u"Quay", quay));
    ASSERT_TRUE(m_gateway->AddCategory(root, top, u"Beach", beach));
    ASSERT_TRUE(m_gateway->AddAssetsToCategory(harbour, {Asset("a.jpg"), Asset("b.jpg")}, false));
    ASSERT_TRUE(m_gateway->AddAssetsToCategory(beach, {Asset("a.jpg")}, false));
    ASSERT_TRUE(m_gateway->AddAssetsToCategory(quay, {Asset("c.jpg")}, false));
    std::int64_t boat = 0, sun = 0, rain = 0;
    ASSERT_TRUE(m_gateway->AddKeyword(0, u"Boat", boat));
    ASSERT_TRUE(m_gateway->AddKeyword(0, u"Sun", sun));
    // Rain is given to no file, so it adds nothing to an any-of rule and makes an all-of rule
    // match nothing.
    ASSERT_TRUE(m_gateway->AddKeyword(0, u"Rain", rain));
    ASSERT_TRUE(m_gateway->AddAssetsToKeywords({boat}, {Asset("a.jpg"), Asset("b.jpg")}, false));
    ASSERT_TRUE(m_gateway->AddAssetsToKeywords({sun}, {Asset("a.jpg")}, false));

    SelByController controller(m_frame.get(), &m_list);
    CDirRefTable shown;
    for (const auto& e : {sub, notes, a, b, c, d})
        shown.Add(e);
    // Showing a in the first group as well gives it two rows, so each case that selects a also
    // checks that both are selected.
    controller.Show(shown, a);
    ASSERT_EQ(controller.GroupCount(), 2);
    ASSERT_EQ(controller.RowsOf({a}).size(), 2u);

    // The name is left empty and the other numbers zero, so a match can come only from the ID.
    auto category = [](std::int64_t id) { return CCategory(u"", 0, id, 0); };
    auto keyword = [](std::int64_t id) { return CKeyword(u"", id, 0); };
    // The action is kept as a function because it must run after the loop has prepared the
    // selection, while the expected rows can be worked out at once, since the list isn't refilled
    // between cases.
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<int> selected;
    };
    // For categories, 0x4 asks for all instead of any, 0x2 takes in the categories below, 0x8
    // picks items without a category and 0x200 every catalogued item. Harbour alone gives a and b;
    // with 0x2 it also gives c, through Quay. The last two flags ignore the category passed: 0x8
    // with Harbour still gives only d, and notes.txt is left out because it isn't catalogued.
    const Case cases[] = {
        {"one category", [&] { controller.SelectByCategories({category(harbour)}, 0); }, controller.RowsOf({a, b})},
        {"any of two",
         [&] {
             controller.SelectByCategories({category(beach), category(quay)}, 0);
         },
         controller.RowsOf({a, c})},
        {"all of two",
         [&] {
             controller.SelectByCategories({category(harbour), category(beach)}, 0x4);
         },
         controller.RowsOf({a})},
        {"with the categories below", [&] { controller.SelectByCategories({category(harbour)}, 0x2); },
         controller.RowsOf({a, b, c})},
        {"all, with the categories below",
         [&] {
             // The flags combine: c counts as Harbour through Quay but isn't in Beach, and b isn't
             // either, so only a meets both conditions.
             controller.SelectByCategories({category(harbour), category(beach)}, 0x6);
         },
         controller.RowsOf({a})},
        {"uncategorized", [&] { controller.SelectByCategories({category(harbour)}, 0x8); }, controller.RowsOf({d})},
        {"every catalogued item", [&] { controller.SelectByCategories({category(harbour)}, 0x200); },
         controller.RowsOf({a, b, c, d})},
        {"a category nobody is in", [&] { controller.SelectByCategories({category(top)}, 0); }, {}},
        {"one keyword", [&] { controller.SelectByKeywords({keyword(boat)}, 0); }, controller.RowsOf({a, b})},
        {"any of two keywords",
         [&] {
             controller.SelectByKeywords({keyword(sun), keyword(rain)}, 0);
         },
         controller.RowsOf({a})},
        {"all of two keywords",
         [&] {
             // Keywords use other bits than categories: 0x4000 asks for all and 0x8000 for items
             // without keywords. The mode is a short, in which 0x8000 becomes -32768, so the flag
             // must be tested as a bit and not by its sign or size.
             controller.SelectByKeywords({keyword(boat), keyword(sun)}, static_cast<short>(0x4000));
         },
         controller.RowsOf({a})},
        {"all of three keywords",
         [&] {
             controller.SelectByKeywords({keyword(boat), keyword(sun), keyword(rain)}, static_cast<short>(0x4000));
         },
         {}},
        {"without keywords", [&] { controller.SelectByKeywords({keyword(boat)}, static_cast<short>(0x8000)); },
         controller.RowsOf({c, d})},
        // The selective-browsing pane's flag rows name no item.
        {"without keywords, by the flag alone",
         [&] { controller.SelectByKeywords({}, static_cast<short>(0x8000)); }, controller.RowsOf({c, d})},
        {"uncategorized, by the flag alone", [&] { controller.SelectByCategories({}, 0x8); }, controller.RowsOf({d})},
        {"every catalogued item, by the flag alone", [&] { controller.SelectByCategories({}, 0x200); },
         controller.RowsOf({a, b, c, d})},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Start from everything selected: the rule starts from a clear selection.
        m_list.SelectAll();
        // Discards what SelectAll posted, so that the check below sees only the messages of the
        // rule itself.
        m_list.TakeMessages();
        test.run();
        EXPECT_EQ(m_list.Selected(), test.selected);
        // Both messages are expected even from the cases that match nothing, since the selection
        // has still changed from everything to none.
        EXPECT_EQ(m_list.TakeMessages(), kSelByBothPosts);
    }

    // The image selected in both rows is read back once.
    controller.SelectByCategories({category(beach)}, 0);
    CDirRefTable selected;
    // The return value counts selected rows, 2 for the image shown twice, while the table holds
    // each entry once.
    EXPECT_EQ(controller.GetSelectedEntries(selected), 2);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(selected.GetAt(0)->GetUniqueID(), a->GetUniqueID());
}

TEST_F(SelectByCatalogueTest, AnEmptyArrayOrAnEmptyListChangesNothingAndPostsNothing)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    std::int64_t root = 0, top = 0;
    ASSERT_TRUE(m_gateway->AddCategoryRoot(u"Places", 0, true, root, top));
    std::int64_t boat = 0;
    ASSERT_TRUE(m_gateway->AddKeyword(0, u"Boat", boat));

    SelByController controller(m_frame.get(), &m_list);
    CDirRefTable shown;
    shown.Add(a);
    // The null second argument leaves the file in a single row.
    controller.Show(shown, {});
    m_list.SelectAll();
    const std::vector<int> before = m_list.Selected();
    // Needs a selection to start with, or the check that it stays unchanged would prove nothing.
    ASSERT_FALSE(before.empty());
    m_list.TakeMessages();
    // Without a flag that selects by itself, an empty array asks for nothing.
    controller.SelectByCategories({}, 0);
    controller.SelectByKeywords({}, 0);
    EXPECT_EQ(m_list.Selected(), before);
    EXPECT_TRUE(m_list.TakeMessages().empty());

    controller.Show(CDirRefTable(), {});
    // Loading the empty list may post messages of its own, so they are dropped before the rules
    // run.
    m_list.TakeMessages();
    // 0x200 needs no matching category and would select every catalogued item in a filled list, so
    // the silence here comes from the list being empty.
    controller.SelectByCategories({CCategory(u"", root, top, 0)}, 0x200);
    controller.SelectByKeywords({CKeyword(u"", boat, 0)}, 0);
    EXPECT_TRUE(m_list.TakeMessages().empty());
}

// ---- Metadata values and date ranges over catalogue rows in memory ------------------------------

constexpr int kSelByExposureTag = 70;
// The tags must differ from each other, because SetUp binds each one to its own field type and
// File stores each value under that type.
constexpr int kSelByTextTag = 54;
constexpr int kSelByListTag = 60;
constexpr int kSelByDateTag = 84;

class SelectByValueTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        m_fields.Bind(kSelByExposureTag, kFieldTypeRational);
        m_fields.Bind(kSelByTextTag, kFieldTypeString);
        m_fields.Bind(kSelByListTag, kFieldTypeSingleLookupList);
        m_fields.Bind(kSelByDateTag, kFieldTypeDateTime);
        // The handler is built after the four tags are bound, and File then asks it for the type
        // of each tag.
        m_handler.Build();
        // The manager gets the addresses of two other members. They are declared before it and are
        // therefore destroyed after it.
        m_manager.metadataHandler = &m_handler;
        m_manager.metadataCatalog = &m_fields;
        m_folder = m_manager.Folder(U16(m_dir.path()));
    }

    /// A file with a catalogue row whose field values hold the (tag, content) pairs.
    DirEntryRefCountPtr File(const std::string& name,
                             std::initializer_list<std::pair<int, AssetFieldValue::Content>> values)
    {
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        row.IMAGE_TYPE = kJpegTypeId;
        row.HASEXIFSCN = kTriYes;
        row.LMTSCNCMPL = GetCurrentFileTimeUtc();
        // With no pairs the loop doesn't run and the row has no field values at all, which is how
        // the tests make a catalogued file without a date or text.
        for (const auto& [tag, content] : values) {
            // The reference is used only until the end of this pass; the next Add may move the
            // stored values.
            AssetFieldValue& value = row.fieldValues.Ensure().Add(1000 + tag, m_handler.GetFieldType(tag));
            value.content = content;
            value.status = 1;
        }
        // The row is in the catalogue before the entry is requested, so the entry never exists
        // without it.
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
        WriteFile(m_dir.path() / name, "x");
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }

    DirEntryRefCountPtr Folder(const std::string& name)
    {
        std::filesystem::create_directories(m_dir.path() / name);
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }

    ScopedTempDir m_dir;
    FakeMetadataCatalog m_fields;
    CMetadataHandler m_handler{&m_fields};
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    FakeBrowserFrame m_frame;
    SelByRowList m_list;
};

TEST_F(SelectByValueTest, MetadataValuesMatchByTheNodesKind)
{
    // The two items differ in their number, their key text and their name, and the list item cases
    // below refer to them by the key, "1" for Canon.
    const MetadataLookupItem canon{1, 7, "1", u"Canon"};
    const MetadataLookupItem nikon{2, 7, "2", u"Nikon"};
    const DirEntryRefCountPtr a = File(
        "a.jpg",
        {{kSelByExposureTag, Rational(1, 60)}, {kSelByTextTag, std::u16string(u"Harbour")}, {kSelByListTag, canon}});
    const DirEntryRefCountPtr b = File(
        "b.jpg",
        {{kSelByExposureTag, Rational(1, 30)}, {kSelByTextTag, std::u16string(u"harbour")}, {kSelByListTag, nikon}});
    const DirEntryRefCountPtr c = File("c.jpg", {});
    const DirEntryRefCountPtr sub = Folder("sub");
    // The list's columns have read the values into the records.
    for (const auto& e : {a, b, c})
        for (int tag : {kSelByExposureTag, kSelByTextTag, kSelByListTag}) {
            MetadataValue value;
            // The expected result is the comparison itself: reading succeeds for a and b, which
            // have all three values, and fails for c, whose row has none.
            EXPECT_EQ(e->GetAsset()->GetMetadataValue(tag, value, kReadCatalogOnly), e != c) << tag;
        }

    SelByController controller(&m_frame, &m_list);
    CDirRefTable shown;
    for (const auto& e : {sub, a, b, c})
        shown.Add(e);
    controller.Show(shown, a);
    ASSERT_EQ(controller.GroupCount(), 2);

    // 1/60 is about 0.0167 and lies between the bounds, while 1/30 is about 0.0333 and lies above
    // them. The nodes below keep pointers to these two definitions, so both must outlive the
    // cases.
    const CMetadataGroupDefn sixtieth(0, kGroupValueRational, 0.0124, 0.0249);
    const CMetadataGroupDefn longExposures(0, kGroupValueRational, 1.0, kGroupRangeAtLeast);
    struct Case {
        const char* what;
        CMetadataValueNode node;
        std::vector<int> selected;
    };
    // The node's kind decides what is compared: a range needs its group record and matches nothing
    // without it, display text is compared with case (harbour finds b but not a's Harbour), and a
    // list item goes by its key. Kind 4 matches nothing, although its text equals that of a.
    const Case cases[] = {
        {"in the class", {kSelByExposureTag, kValueInRange, &sixtieth, u"", u"1/60"}, controller.RowsOf({a})},
        {"in no one's class", {kSelByExposureTag, kValueInRange, &longExposures, u"", u"long"}, {}},
        {"a class without its record", {kSelByExposureTag, kValueInRange, nullptr, u"", u""}, {}},
        {"display text, with case",
         {kSelByTextTag, kValueDisplayText, nullptr, u"harbour", u"harbour"},
         controller.RowsOf({b})},
        {"a list item", {kSelByListTag, kValueListItem, nullptr, u"1", u"Canon"}, controller.RowsOf({a})},
        {"a list item nobody has", {kSelByListTag, kValueListItem, nullptr, u"3", u"Leica"}, {}},
        {"an unknown kind", {kSelByTextTag, 4, nullptr, u"Harbour", u"Harbour"}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        m_list.SelectAll();
        m_list.TakeMessages();
        controller.SelectByMetadataValue(&test.node);
        EXPECT_EQ(m_list.Selected(), test.selected);
        EXPECT_EQ(m_list.TakeMessages(), kSelByBothPosts);
    }

    m_list.SelectAll();
    const std::vector<int> before = m_list.Selected();
    m_list.TakeMessages();
    // Without a node the call ends before it clears anything, unlike a node that matches nothing,
    // which empties the selection and posts both messages.
    controller.SelectByMetadataValue(nullptr);
    EXPECT_EQ(m_list.Selected(), before);
    EXPECT_TRUE(m_list.TakeMessages().empty());
}

TEST_F(SelectByValueTest, WithoutACatalogueCategoriesSelectNothing)
{
    const DirEntryRefCountPtr a = File("a.jpg", {});
    SelByController controller(&m_frame, &m_list);
    CDirRefTable shown;
    shown.Add(a);
    controller.Show(shown, {});
    m_list.SelectAll();
    m_list.TakeMessages();
    // The same flag selects every catalogued item when there is a catalogue. Here nothing matches,
    // yet the earlier selection is cleared and both messages are posted.
    controller.SelectByCategories({CCategory(u"", 1, 2, 0)}, 0x200);
    EXPECT_TRUE(m_list.Selected().empty());
    EXPECT_EQ(m_list.TakeMessages(), kSelByBothPosts);
}

TEST_F(SelectByValueTest, DateRangesCompareWholeMillisecondsAndPostNoSelectionChange)
{
    {
        // The inner block ends the guard's lifetime before the controller is created. The option
        // set here names the field from which the date range takes each item's date.
        auto ref = m_frame.GetOptions()->GetCalendarViewOptions();
        auto guard = ref.GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        guard.Lock()->CalendarTagName = kSelByDateTag;
    }
    // A whole millisecond in May 2024 and one second later, as FILETIME ticks.
    constexpr std::int64_t kStart = 133590528000000000;
    // A tick is 100 nanoseconds, so 10,000,000 ticks are one second and 10,000 are one
    // millisecond.
    constexpr std::int64_t kEnd = kStart + 10000000;
    // The dates sit on the edges of whole milliseconds: early is one tick before the start's
    // millisecond, first is in the middle of it, last is on the final tick of the end's
    // millisecond, and late is on the first tick after that.
    const DirEntryRefCountPtr early = File("early.jpg", {{kSelByDateTag, std::int64_t{kStart - 1}}});
    const DirEntryRefCountPtr first = File("first.jpg", {{kSelByDateTag, std::int64_t{kStart + 5000}}});
    const DirEntryRefCountPtr last = File("last.jpg", {{kSelByDateTag, std::int64_t{kEnd + 9999}}});
    const DirEntryRefCountPtr late = File("late.jpg", {{kSelByDateTag, std::int64_t{kEnd + 10000}}});
    const DirEntryRefCountPtr undated = File("undated.jpg", {});
    const DirEntryRefCountPtr notes = File("notes.txt", {});
    const DirEntryRefCountPtr sub = Folder("sub");

    SelByController controller(&m_frame, &m_list);
    CDirRefTable shown;
    for (const auto& e : {sub, notes, early, first, last, late, undated})
        shown.Add(e);
    controller.Show(shown, first);
    ASSERT_EQ(controller.GroupCount(), 2);

    // Splits the 64-bit tick count into the two 32-bit halves of a FILETIME, going through an
    // unsigned type so that the shift brings in zeros.
    auto filetime = [](std::int64_t ticks) {
        FILETIME time;
        time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
        time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
        return time;
    };
    struct Case {
        const char* what;
        std::int64_t from;
        std::int64_t to;
        std::vector<int> selected;
    };
    // In the second case the start is 9999 ticks after the end, but both fall in one millisecond
    // and first, at 5000 ticks, matches; compared by ticks, the range would be empty. In the third
    // case the folder, notes.txt and the undated image count as zero and so are selected along
    // with early.
    const Case cases[] = {
        {"inside, within the end's millisecond", kStart, kEnd, controller.RowsOf({first, last})},
        {"start and end in one millisecond", kStart + 9999, kStart, controller.RowsOf({first})},
        {"undated counts as the start of time", 0, kStart - 1, controller.RowsOf({sub, notes, early, undated})},
        {"nothing in range", kEnd * 2, kEnd * 3, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        m_list.SelectAll();
        m_list.TakeMessages();
        controller.SelectByDateRange(filetime(test.from), filetime(test.to));
        EXPECT_EQ(m_list.Selected(), test.selected);
        // Unlike the category, keyword and metadata rules, this one posts only the redraw, even
        // though the selection has changed, so code that waits for GLM_SELCHANGED isn't told.
        EXPECT_EQ(m_list.TakeMessages(), std::vector<UINT>{GLM_REDRAW}) << "a repaint, no selection change";
    }

    controller.Show(CDirRefTable(), {});
    m_list.TakeMessages();
    // This range starts at zero and would take in undated items too, so only the empty list can
    // account for the missing redraw.
    controller.SelectByDateRange(filetime(0), filetime(kEnd));
    EXPECT_TRUE(m_list.TakeMessages().empty());
}

} // namespace
} // namespace orquil::test
