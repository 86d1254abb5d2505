// The image basket: its registry form byte for byte, stored values that are damaged or out of
// range, reordering by a drag inside the basket, drops of pictures it holds already, and what a
// deletion leaves selected.

#include "BrowserTestSupport.h"
#include "browser/CFileListCtrl.h"
#include "browser/CImageBasket.h"
#include "browser/categories/assign/CategoryAssignment.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/assign/CategoryDragFormats.h"
#include "filemodel/CAsset.h"
#include "platform/base/WinError.h"
#include "platform/registry/Registry.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestSupport.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

// Drives a shown basket control with invented paths, a subclass deciding from a table which entry
// a path stands for and from its ending whether it is a picture. The fixture adds entries with
// one-letter names, so order, selection and focus compare as short strings. Drags are Qt events
// sent straight to the basket's list. The storage tests set the basket's own reading and writing
// against helpers that handle the raw registry bytes. The drag runner, the assignment runner and
// the write fault are set through static or free functions, so they outlast a test unless it puts
// them back.
constexpr char16_t kFilesKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Image Basket\\Files";
// The basket's static read and write functions take this key and work in the Image Basket\Files
// key below it, so it has to stay the leading part of kFilesKey for both sides to meet at the same
// values.
constexpr char16_t kProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

/// A basket whose paths resolve through a table of test entries.
class TestBasket : public CImageBasket {
public:
    using CImageBasket::CImageBasket;
    // Has to be filled before a path is loaded or dropped: a path missing here resolves to a null
    // entry, which is how the tests stand in for a file that has gone.
    std::map<std::u16string, DirEntryRefCountPtr> known;

protected:
    DirEntryRefCountPtr ResolvePath(const std::u16string& path) override
    {
        const auto found = known.find(path);
        return found == known.end() ? DirEntryRefCountPtr() : found->second;
    }
    bool IsBasketImage(const DirEntryRefCountPtr& entry) override
    {
        // The null test comes first because an unresolved path reaches the check as a null entry.
        // Every other name not ending in .txt counts as a picture, whatever it would hold.
        return !entry.IsNull() && !entry->GetPath().ends_with(u".txt");
    }
};

// Gives the entry a path and neither parent nor folder, so the path alone tells one entry from
// another.
DirEntryRefCountPtr MakeEntry(const std::u16string& path)
{
    return MakeDirEntry(
        std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
        DirEntryRefCountPtr(), nullptr);
}

std::string Utf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

// Writes the bytes exactly as given, whatever the type, so a test can store values a normal save
// would not produce. The key is created when it is not there yet. A failed assertion leaves only
// this helper; the calling test runs on.
void PutValue(const char16_t* name, DWORD type, const std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kFilesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Spells the text out low byte first, so the expected bytes don't come from the code under test:
// "a" gives 61 00 in hex. By default no terminator follows, which is the form the basket saves.
std::vector<BYTE> Utf16Bytes(const std::u16string& text, int terminators = 0)
{
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    // Each terminator is one UTF-16 zero, two bytes, so two terminators add four zero bytes.
    bytes.insert(bytes.end(), static_cast<std::size_t>(2 * terminators), 0);
    return bytes;
}

// Little-endian, as a REG_DWORD is stored: 10 gives 0A 00 00 00.
std::vector<BYTE> DwordBytes(DWORD value)
{
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Answers nothing when either the key or the value is missing, so a test can tell a deleted value
// from an empty one, which comes back with no bytes.
std::optional<StoredValue> ReadValue(const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kFilesKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    StoredValue value;
    DWORD size = 0;
    std::optional<StoredValue> result;
    // The first query passes no buffer and only learns the size; the second fills a buffer of that
    // size.
    if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        if (RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size) == ERROR_SUCCESS)
            result = value;
    }
    RegCloseKey(key);
    return result;
}

using orquil::test::PumpUntil;

/// A frame that keeps the total-size requests it is given.
class TotalsFrame : public FakeBrowserFrame {
public:
    // Keeps each request's source number in order of arrival, so tests can check both which total
    // was asked for and how often.
    void UpdateTotalSize(int source) override { totals.push_back(source); }
    std::vector<int> totals;
};

class ImageBasketTest : public BrowserUiTest {
protected:
    // The basket gets its size and is shown before the events are pumped, so the list is laid out
    // by the time a test asks for item rectangles.
    void SetUp() override
    {
        basket = std::make_unique<TestBasket>(&frame);
        ASSERT_TRUE(basket->Create(nullptr));
        basket->resize(700, 300);
        basket->show();
        Pump();
    }
    // The drag runner is static and may hold references to a finished test's locals, so it is
    // emptied before the basket goes.
    void TearDown() override
    {
        CImageBasket::SetDragRunner({});
        basket.reset();
    }
    // Several passes let events posted by one handler be delivered in the next. It waits for
    // nothing, so work that may end later needs PumpUntil instead.
    static void Pump()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    /// Entries named a, b, ... under /pictures, known to the basket and added in order.
    void Fill(const std::string& names)
    {
        CDirRefTable entries;
        for (char name : names) {
            const std::u16string path = u"/pictures/" + std::u16string(1, char16_t(name)) + u".jpg";
            DirEntryRefCountPtr entry = MakeEntry(path);
            // The same entry goes into the path table, the letter table and the basket, so a drop
            // or a deletion that names it later meets the very entry the basket holds.
            basket->known[path] = entry;
            byName[name] = entry;
            entries.Add(entry);
        }
        basket->AddEntries(entries);
        Pump();
    }
    // The prefix "/pictures/" is ten characters long, so index 10 is the first letter of the file
    // name; "/pictures/new.jpg" shows as n. Paths of ten characters or fewer, such as "/p/a.jpg",
    // must not be in the basket when this is called.
    std::string Order() const
    {
        std::string order;
        for (const DirEntryRefCountPtr& entry : basket->GetItems())
            order += static_cast<char>(entry->GetPath()[10]);
        return order;
    }
    std::string Selected()
    {
        std::string names;
        for (int row : basket->GetList()->GetSelectedItems())
            names += static_cast<char>(basket->GetItems().GetAt(row)->GetPath()[10]);
        // Sorted by letter, so the result doesn't depend on the order in which the list reports
        // its selected rows.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A dash stands for no focus, and also for a focused row beyond the items held, which would
    // otherwise index past the end.
    char Focused()
    {
        const int row = basket->GetList()->GetFocusedItem();
        return row < 0 || row >= basket->GetItems().GetCount()
                   ? '-'
                   : static_cast<char>(basket->GetItems().GetAt(row)->GetPath()[10]);
    }
    // Clears the old selection first, then matches rows by letter, so it works in any order of the
    // items. A focus of '-' matches no row and leaves the focus as the list has it.
    void Select(const std::string& names, char focus)
    {
        CFileListCtrl* list = basket->GetList();
        list->DeselectAll();
        for (int row = 0; row < basket->GetItems().GetCount(); ++row) {
            const char name = static_cast<char>(basket->GetItems().GetAt(row)->GetPath()[10]);
            if (names.find(name) != std::string::npos)
                list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
            if (name == focus)
                list->SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
        }
        Pump();
    }
    /// A point in the list's viewport: inside the item, to the left or the right of its middle.
    QPoint PointAt(int row, bool rightHalf)
    {
        const RECT r = basket->GetList()->GetItemRect(row);
        // Three pixels inside the edge keeps the point well within its half, and the half decides
        // whether a drop goes before or after the item.
        const int x = rightHalf ? r.right - 3 : r.left + 3;
        // The rectangle is in viewport coordinates while the drag events are sent to the list
        // itself, hence the mapping.
        return basket->GetList()->GetViewport()->mapTo(basket->GetList(), QPoint(x, (r.top + r.bottom) / 2));
    }
    /// Moves a drag of the data over the list and drops it there; answers whether the move was accepted.
    bool DragAndDrop(QMimeData& data, QPoint point, bool drop = true)
    {
        CFileListCtrl* list = basket->GetList();
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        QDragMoveEvent move(point, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        // The answer is the move's, read before any drop. A refused move gets a leave instead of a
        // drop, as a real drag would, so a refused case cannot change the basket.
        const bool accepted = move.isAccepted();
        if (drop && accepted) {
            QDropEvent dropEvent(QPointF(point), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                                 Qt::NoModifier);
            QApplication::sendEvent(list, &dropEvent);
        } else {
            QDragLeaveEvent leave;
            QApplication::sendEvent(list, &leave);
        }
        return accepted;
    }

    // Declared before the basket, which is given its address, so the frame is destroyed after it.
    TotalsFrame frame;
    std::unique_ptr<TestBasket> basket;
    // Filled again by each Fill; a letter used twice refers to the newest entry.
    std::map<char, DirEntryRefCountPtr> byName;
};

TEST_F(ImageBasketTest, SavedValuesAreThePathsCharactersAndALongPathComesBack)
{
    // 10 characters of folder, 286 of name and 4 of extension make 300, stored as 600 bytes.
    const std::u16string longPath = u"/pictures/" + std::u16string(286, u'x') + u".jpg";
    ASSERT_EQ(longPath.size(), 300u);
    Fill("ab");
    DirEntryRefCountPtr longEntry = MakeEntry(longPath);
    basket->known[longPath] = longEntry;
    CDirRefTable more;
    more.Add(longEntry);
    basket->AddEntries(more);
    ASSERT_TRUE(basket->Save());

    const auto count = ReadValue(u"ImgCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->type, REG_DWORD);
    EXPECT_EQ(count->data, DwordBytes(3));
    const std::vector<std::pair<const char16_t*, std::u16string>> expected{
        {u"0", u"/pictures/a.jpg"}, {u"1", u"/pictures/b.jpg"}, {u"2", longPath}};
    for (const auto& [name, path] : expected) {
        const auto value = ReadValue(name);
        ASSERT_TRUE(value) << Utf8(name);
        EXPECT_EQ(value->type, REG_MULTI_SZ);
        EXPECT_EQ(value->data, Utf16Bytes(path)) << "no terminating zeros";
    }

    TestBasket again(&frame);
    ASSERT_TRUE(again.Create(nullptr));
    // Load turns stored paths into entries through the table, so the second basket needs its own
    // copy before it loads.
    again.known = basket->known;
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(again.GetItems().GetCount(), 3);
    EXPECT_EQ(again.GetItems().GetAt(0)->GetPath(), u"/pictures/a.jpg");
    EXPECT_EQ(again.GetItems().GetAt(2)->GetPath(), longPath);

    // A second save replaces every value: nothing of the longer list is left behind.
    basket->Clear();
    Fill("c");
    ASSERT_TRUE(basket->Save());
    EXPECT_EQ(ReadValue(u"ImgCount")->data, DwordBytes(1));
    EXPECT_EQ(ReadValue(u"0")->data, Utf16Bytes(u"/pictures/c.jpg"));
    EXPECT_FALSE(ReadValue(u"1"));
    EXPECT_FALSE(ReadValue(u"2"));
}

TEST_F(ImageBasketTest, ASaveCutShortAtAnyWriteLeavesTheBasketSavedBeforeIt)
{
    const std::vector<std::u16string> before{u"/p/a.jpg", u"/p/b.jpg", u"/p/c.jpg"};
    // Shorter than the earlier list on purpose: a value "2" left from the three old paths would
    // show up at the end.
    const std::vector<std::u16string> after{u"/p/d.jpg", u"/p/e.jpg"};
    ASSERT_TRUE(CImageBasket::WriteStoredPaths(kProgramKey, before));
    // Fail the first write of the save, then the second, ... until the save goes through.
    int writes = 0;
    // Each failed round must leave the old list whole, so every round starts from the same state.
    // The limit of 50 ends the loop if no save ever succeeds, and the check for the new list then
    // fails.
    for (; writes < 50; ++writes) {
        orquil::registry::SetWriteFaultForTest(writes);
        const bool saved = CImageBasket::WriteStoredPaths(kProgramKey, after);
        // Disarmed straight after the save, so the fault can't hit a later write.
        orquil::registry::SetWriteFaultForTest(-1);
        if (saved)
            break;
        ASSERT_EQ(CImageBasket::ReadStoredPaths(kProgramKey), before) << "after a fault at write " << writes;
    }
    // At least one save must have failed; with none, the check inside the loop would never have
    // run.
    EXPECT_GT(writes, 0);
    EXPECT_EQ(CImageBasket::ReadStoredPaths(kProgramKey), after);
    EXPECT_FALSE(ReadValue(u"2")); // nothing of the longer list is left
}

TEST_F(ImageBasketTest, StoredValuesOfTheWrongKindAreSkipped)
{
    // An empty path means the value has to be refused.
    struct ValueCase {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
        std::optional<std::u16string> path;
    };
    const std::vector<ValueCase> cases{
        {"plain", REG_MULTI_SZ, Utf16Bytes(u"/p/a.jpg"), u"/p/a.jpg"},
        {"one terminator", REG_MULTI_SZ, Utf16Bytes(u"/p/a.jpg", 1), u"/p/a.jpg"},
        {"two terminators", REG_MULTI_SZ, Utf16Bytes(u"/p/a.jpg", 2), u"/p/a.jpg"},
        {"second string ignored", REG_MULTI_SZ, Utf16Bytes(u"/p/a.jpg\u0000/p/b.jpg"), u"/p/a.jpg"},
        {"odd byte dropped", REG_MULTI_SZ,
         [] {
             // Eight characters make 16 bytes; the added one is half a character, so 17 bytes must
             // still decode to the same path.
             auto b = Utf16Bytes(u"/p/a.jpg");
             b.push_back('z');
             return b;
         }(),
         u"/p/a.jpg"},
        {"string type", REG_SZ, Utf16Bytes(u"/p/a.jpg", 1), std::nullopt},
        {"number type", REG_DWORD, DwordBytes(7), std::nullopt},
        {"empty", REG_MULTI_SZ, {}, std::nullopt},
        {"only terminators", REG_MULTI_SZ, Utf16Bytes(u"", 2), std::nullopt},
        {"one byte", REG_MULTI_SZ, {'a'}, std::nullopt},
        {"longer than a path can be", REG_MULTI_SZ, Utf16Bytes(std::u16string(40000, u'x')), std::nullopt},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeImageBasketValue(c.type, c.data.data(), static_cast<DWORD>(c.data.size())), c.path);
    }

    // In the registry: the good values load in index order, the others are passed over, and a count
    // far above the values present reads only what is there.
    PutValue(u"ImgCount", REG_DWORD, DwordBytes(0xFFFFFFFFu));
    PutValue(u"0", REG_MULTI_SZ, Utf16Bytes(u"/p/first.jpg"));
    PutValue(u"1", REG_SZ, Utf16Bytes(u"/p/typed.jpg", 1));
    PutValue(u"2", REG_MULTI_SZ, {});
    // Index 7 lies below the count, yet this name is not the plain decimal form of 7, so it must
    // not load.
    PutValue(u"07", REG_MULTI_SZ, Utf16Bytes(u"/p/leading-zero.jpg"));
    // Stored before "9", and also ahead of it when names sort as text; the expected list has ninth
    // before tenth, so the order has to be numeric.
    PutValue(u"10", REG_MULTI_SZ, Utf16Bytes(u"/p/tenth.jpg"));
    PutValue(u"9", REG_MULTI_SZ, Utf16Bytes(u"/p/ninth.jpg", 2));
    EXPECT_EQ(CImageBasket::ReadStoredPaths(kProgramKey),
              (std::vector<std::u16string>{u"/p/first.jpg", u"/p/ninth.jpg", u"/p/tenth.jpg"}));

    // The count bounds the indexes read.
    PutValue(u"ImgCount", REG_DWORD, DwordBytes(10));
    EXPECT_EQ(CImageBasket::ReadStoredPaths(kProgramKey),
              (std::vector<std::u16string>{u"/p/first.jpg", u"/p/ninth.jpg"}));

    // A damaged count bounds nothing: every path that can be read loads, so the next save keeps
    // them rather than writing an empty basket over them.
    const std::vector<std::u16string> everyPath{u"/p/first.jpg", u"/p/ninth.jpg", u"/p/tenth.jpg"};
    // Were this text read as the number 3, only indexes 0 to 2 would be tried and just the first
    // path would load.
    PutValue(u"ImgCount", REG_SZ, Utf16Bytes(u"3", 1));
    EXPECT_EQ(CImageBasket::ReadStoredPaths(kProgramKey), everyPath);
    // Two bytes are too few for a DWORD; taken as 1, they would hide the ninth and tenth paths.
    PutValue(u"ImgCount", REG_DWORD, {1, 0});
    EXPECT_EQ(CImageBasket::ReadStoredPaths(kProgramKey), everyPath);
    EXPECT_TRUE(ReadValue(u"0"));

    // Paths that no longer resolve are left out of the basket.
    PutValue(u"ImgCount", REG_DWORD, DwordBytes(2));
    basket->known[u"/p/first.jpg"] = MakeEntry(u"/p/first.jpg");
    basket->Load();
    ASSERT_EQ(basket->GetItems().GetCount(), 1);
    EXPECT_EQ(basket->GetItems().GetAt(0)->GetPath(), u"/p/first.jpg");
}

TEST_F(ImageBasketTest, ADragInsideTheBasketReordersAndKeepsTheSelection)
{
    struct DragCase {
        const char* name;
        int row;
        bool rightHalf;
        bool pastTheEnd;
        const char* order;
    };
    // The pair b, c is lifted out of abcde and set down at the drop point: before e, the rest a,
    // d, e becomes adbce. After a is where the pair already stands, so the drop is accepted and
    // nothing moves.
    const DragCase cases[] = {
        {"before e", 4, false, false, "adbce"},        {"after e", 4, true, false, "adebc"},
        {"before a", 0, false, false, "bcade"},        {"after a: where they are", 0, true, false, "abcde"},
        {"below every item", 0, false, true, "adebc"},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        basket->Clear();
        Fill("abcde");
        Select("bc", 'c');
        // Worked out only after filling and selecting, because item rectangles depend on the
        // contents. The other point lies 10 pixels in from the list's bottom right corner, beyond
        // the last item.
        QPoint point = c.pastTheEnd ? QPoint(basket->GetList()->width() - 10, basket->GetList()->height() - 10)
                                    : PointAt(c.row, c.rightHalf);
        bool accepted = false;
        // Takes the place of the system's drag: the data BeginDrag prepared comes straight back to
        // the list as events.
        CImageBasket::SetDragRunner([&](QMimeData& data, DROPEFFECT) { accepted = DragAndDrop(data, point); });
        basket->BeginDrag();
        Pump();
        EXPECT_TRUE(accepted);
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(Selected(), "bc");
        EXPECT_EQ(Focused(), 'c');
        // No insertion position may stay behind once the drop is done.
        EXPECT_EQ(basket->GetInsertIndex(), -1);
    }
}

TEST_F(ImageBasketTest, DropsOfPicturesAlreadyHeldAreRefused)
{
    Fill("ab");
    const DirEntryRefCountPtr fresh = MakeEntry(u"/pictures/new.jpg");
    basket->known[u"/pictures/new.jpg"] = fresh;
    basket->known[u"/pictures/notes.txt"] = MakeEntry(u"/pictures/notes.txt");
    struct DropCase {
        const char* name;
        std::vector<const char*> files;
        bool accepted;
        const char* orderAfter;
    };
    // The basket is not refilled between cases. The refused ones leave "ab", so the case that adds
    // a picture has to come last. One unsuitable file refuses the whole drop, while held files
    // beside a new one do not.
    const DropCase cases[] = {
        {"every file held", {"/pictures/a.jpg", "/pictures/b.jpg"}, false, "ab"},
        {"not a picture", {"/pictures/new.jpg", "/pictures/notes.txt"}, false, "ab"},
        {"without an entry", {"/pictures/gone.jpg"}, false, "ab"},
        {"one new among held ones", {"/pictures/a.jpg", "/pictures/new.jpg"}, true, "abn"},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        QList<QUrl> urls;
        for (const char* file : c.files)
            urls.push_back(QUrl::fromLocalFile(QString::fromUtf8(file)));
        data.setUrls(urls);
        // Dropped on the left half of the first item, yet the new picture is expected at the end.
        EXPECT_EQ(DragAndDrop(data, PointAt(0, false)), c.accepted);
        Pump();
        EXPECT_EQ(Order(), c.orderAfter);
    }
}

TEST_F(ImageBasketTest, DeletedFilesLeaveTheBasketAndTheSelectionMovesOn)
{
    struct DeleteCase {
        const char* name;
        const char* selected;
        char focus;
        const char* deleted;
        const char* orderAfter;
        const char* selectedAfter;
        char focusAfter;
    };
    // Deleting the focused b from abcd passes selection and focus to c, which moves into its row.
    // If other selected items remain, the focus goes to one of them: with a, b and c selected and
    // c deleted, b takes it, not the unselected d.
    const DeleteCase cases[] = {
        {"the focused one: its successor", "b", 'b', "b", "acd", "c", 'c'},
        {"the last one: the new last", "d", 'd', "d", "abc", "c", 'c'},
        {"one of two selected: the other keeps it", "bc", 'b', "b", "acd", "c", 'c'},
        {"kept before the focus takes it", "abc", 'c', "c", "abd", "ab", 'b'},
        {"an unselected one", "a", 'a', "d", "abc", "a", 'a'},
        {"nothing selected", "", '-', "b", "acd", "", '-'},
        {"two selected, both gone", "bc", 'c', "bc", "ad", "d", 'd'},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        basket->Clear();
        Fill("abcd");
        Select(c.selected, c.focus);
        CDirRefTable deleted;
        for (const char* name = c.deleted; *name; ++name)
            deleted.Add(byName[*name]);
        DirEntriesDeletedUT update(deleted);
        EXPECT_TRUE(basket->Update(nullptr, &update));
        // Waits for the contents rather than reading them at once, so the removal may finish after
        // Update has returned.
        ASSERT_TRUE(PumpUntil([&] { return Order() == c.orderAfter; }));
        EXPECT_EQ(Selected(), c.selectedAfter);
        // A dash leaves the focus unchecked, for the case that starts with nothing selected.
        if (c.focusAfter != '-') {
            EXPECT_EQ(Focused(), c.focusAfter);
        }
    }
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST_F(ImageBasketTest, ACategoryOrKeywordDroppedOnAnItemIsAssignedToItOrToTheSelectionItBelongsTo)
{
    std::vector<std::pair<std::string, std::string>> assigned; // "category 7" / "keyword 9" -> names
    const auto recorder = [&](std::string kind) {
        // The kind is captured by value because the returned function outlives the parameter; the
        // list is captured by reference so that all calls fill the same one.
        return [&assigned, kind](std::int64_t id, const CDirRefTable& entries) {
            std::string names;
            for (const DirEntryRefCountPtr& entry : entries)
                names += static_cast<char>(entry->GetPath()[10]);
            std::sort(names.begin(), names.end());
            assigned.emplace_back(kind + " " + std::to_string(id), names);
            return true;
        };
    };
    CFileListControllerBase::SetAssignmentRunner(
        [&](IAssignmentHost&, const AssignmentRow& row, const CDirRefTable& entries) {
            recorder(row.kind == AssignmentRow::kKeyword ? "keyword" : "category")(row.id, entries);
        });
    // The runner is static and refers to locals of this test. Resetting it in a destructor also
    // covers an assertion that leaves the test early, and being declared after those locals, this
    // runs before they are gone.
    struct Restore {
        ~Restore() { CFileListControllerBase::SetAssignmentRunner({}); }
    } restore;
    Fill("abcd");
    struct AssignCase {
        const char* name;
        bool keyword;
        int row;
        const char* selected;
        const char* expected; // what was assigned; empty: nothing
    };
    const AssignCase cases[] = {
        {"keyword on a selected item: the selection", true, 1, "bc", "keyword 9"},
        {"keyword on an unselected item: that item", true, 3, "bc", "keyword 9"},
        {"category on a selected item: the selection", false, 2, "bc", "category 7"},
        {"category on an unselected item: that item", false, 0, "bc", "category 7"},
    };
    // Matched to the cases by index. Row 1 is the selected b, so both b and c are assigned; row 3
    // is the unselected d, so only d is.
    const char* targets[] = {"bc", "d", "bc", "a"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const AssignCase& c = cases[i];
        SCOPED_TRACE(c.name);
        assigned.clear();
        Select(c.selected, c.selected[0]);
        QMimeData data;
        CategoryDragValues values;
        if (c.keyword)
            values.keyword = 9;
        else
            values.category = 7;
        WriteCategoryDrag(data, values);
        EXPECT_TRUE(DragAndDrop(data, PointAt(c.row, false)));
        Pump();
        // Stops the test before the first element is read from an empty list.
        ASSERT_EQ(assigned.size(), 1u);
        EXPECT_EQ(assigned[0].first, c.expected);
        EXPECT_EQ(assigned[0].second, targets[i]);
        // Dropping a category or keyword must neither add nor move a picture.
        EXPECT_EQ(Order(), "abcd");
    }
}

TEST_F(ImageBasketTest, LockingThePrivateFolderTakesItsPicturesOutOfTheBasket)
{
    const DirEntryRefCountPtr root = MakeDirEntry(
        std::make_shared<CAsset>(u"/private", DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, true, false),
        DirEntryRefCountPtr(), nullptr, kEntryPrivateRoot);
    // Not marked as the private root itself, only a child of it, so q.jpg is recognised as private
    // only by following its parents further up than one step.
    const DirEntryRefCountPtr inner = MakeDirEntry(
        std::make_shared<CAsset>(u"/private/trip", DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, true, false),
        root, nullptr);
    Fill("ab");
    CDirRefTable hidden;
    for (const auto& [path, parent] : {std::pair{u"/private/p.jpg", root}, std::pair{u"/private/trip/q.jpg", inner}})
        hidden.Add(MakeDirEntry(
            std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false), parent,
            nullptr));
    basket->AddEntries(hidden);
    Pump();
    ASSERT_EQ(basket->GetItems().GetCount(), 4);
    // Drops the requests made while filling, so the single 3 expected below can only come from the
    // removal, one request for both pictures.
    frame.totals.clear();
    basket->RemovePrivateEntries();
    Pump();
    EXPECT_EQ(Order(), "ab");
    EXPECT_EQ(frame.totals, std::vector<int>{3});
    // Nothing private left: nothing changes and the frame is not asked again.
    basket->RemovePrivateEntries();
    EXPECT_EQ(Order(), "ab");
    EXPECT_EQ(frame.totals, std::vector<int>{3});
}

TEST_F(ImageBasketTest, EveryChangeOfTheContentsAsksTheFrameForTheBasketsTotal)
{
    struct ChangeCase {
        const char* name;
        std::function<void()> change;
    };
    // The cases run on from one another: ab gains c, loses a, then b, and is cleared. Only the
    // first finds the basket empty and fills it, so their order matters.
    const ChangeCase cases[] = {
        {"add", [&] { Fill("c"); }},
        {"remove the selection",
         [&] {
             Select("a", 'a');
             basket->RemoveSelected();
         }},
        {"remove entries",
         [&] {
             CDirRefTable gone;
             gone.Add(byName['b']);
             basket->RemoveEntries(gone);
         }},
        {"clear", [&] { basket->Clear(); }},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (basket->GetItems().GetCount() == 0)
            Fill("ab");
        // Cleared after the filling, whose own requests would otherwise satisfy the check.
        frame.totals.clear();
        c.change();
        Pump();
        // Looks for the basket's number anywhere in the list, so further requests during a change
        // are allowed.
        EXPECT_NE(std::find(frame.totals.begin(), frame.totals.end(), 3), frame.totals.end());
    }
}

} // namespace
} // namespace orquil::test
