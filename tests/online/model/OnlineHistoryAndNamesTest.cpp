/*
 * Runs the back and forward history, the name and path rules and the drag format of the online
 * model against small fixed inputs. The history tests drive a FakeOnlineModel by hand: they browse
 * a folder, call Record, move, and then ask the model which folder is current. The other tests are
 * mostly tables whose rows pair an input with its exact result and print the row on failure. Drag
 * blocks are compared byte for byte and also decoded again, so the encoder and the decoder are
 * held to one layout.
 */
#include "online/model/OnlineDragFormat.h"
#include "online/model/OnlineNames.h"
#include "online/model/OnlineNavigationHistory.h"
#include "tests/online/model/FakeOnlineModel.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <tuple>

namespace online_history_names_test {

using online_test::FakeOnlineModel;

// Squeezes each UTF-16 unit into one char, so text survives only while it is ASCII. It serves the
// failure messages here, not the compared values.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// One history runs through all the steps, so their order matters. The visits give a, b, c; after
// two moves back and one forward, visiting d from b replaces c and leaves a, b, d.
TEST(OnlineNavigationHistory, BackForwardUpHome)
{
    FakeOnlineModel model;
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    const OnlineNodePtr a = model.AddFolder(root, u"A");
    const OnlineNodePtr b = model.AddFolder(root, u"B");
    const OnlineNodePtr c = model.AddFolder(b, u"C");
    const OnlineNodePtr d = model.AddFolder(root, u"D");
    OnlineNavigationHistory history(model);
    // Record gets no folder and has only the model to go by, so the browse has to come first.
    auto visit = [&](const OnlineNodePtr& node) {
        model.BrowseFolder(node, true, false, true);
        history.Record();
    };

    EXPECT_FALSE(history.CanGoBack());
    // The call must leave the history usable, since the visits below build on the same object.
    history.GoBack(); // nothing to go back to
    visit(a);
    visit(b);
    visit(c);
    // From c, two moves back pass b and reach a. If the Record after the first move added b again,
    // the second move would not arrive at a.
    history.GoBack();
    history.Record(); // the browse of a move records nothing
    history.GoBack();
    history.Record();
    EXPECT_TRUE(model.GetCurrentFolder() == a);
    history.GoForward();
    history.Record();
    EXPECT_TRUE(model.GetCurrentFolder() == b);
    visit(d);
    // The visit of d was made from b, so the old forward entry c is gone.
    EXPECT_FALSE(history.CanGoForward());

    // A forward folder deleted from the tree is skipped.
    history.GoBack();
    // The second move back goes from b to a, which leaves b and d ahead for the deletion step.
    history.GoBack();
    EXPECT_TRUE(model.GetCurrentFolder() == a);
    // The history still has an entry for b after this, with d behind it. A single GoForward from a
    // therefore has to pass b and land on d.
    model.GetDataTree().RemoveNode(b, false);
    history.GoForward();
    EXPECT_TRUE(model.GetCurrentFolder() == d);

    // Up and Home.
    model.BrowseFolder(c, true, false, true);
    // The parent of c was removed from the tree above, and Up is still offered from c.
    EXPECT_TRUE(history.CanGoUp());
    model.BrowseFolder(a, true, false, true);
    history.GoUp();
    EXPECT_TRUE(model.GetCurrentFolder() == root);
    EXPECT_FALSE(history.CanGoUp());
    // At the root a needless second browse of the root would not change the current folder, so the
    // number of browses is compared instead.
    const std::size_t browses = model.browsed.size();
    history.GoUp();
    history.GoHome();
    EXPECT_EQ(model.browsed.size(), browses) << "Up and Home at the root do nothing";
    model.BrowseFolder(d, true, false, true);
    history.GoHome();
    EXPECT_TRUE(model.GetCurrentFolder() == root);
}

TEST(OnlineNavigationHistory, NoLiveForwardEntryStaysWhereItWas)
{
    FakeOnlineModel model;
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    const OnlineNodePtr a = model.AddFolder(root, u"A");
    const OnlineNodePtr b = model.AddFolder(root, u"B");
    OnlineNavigationHistory history(model);
    for (const OnlineNodePtr& node : {a, b}) {
        model.BrowseFolder(node, true, false, true);
        history.Record();
    }
    history.GoBack();
    // b was the one entry ahead of a, so the forward move finds no folder to open.
    model.GetDataTree().RemoveNode(b, false);
    history.GoForward();
    EXPECT_TRUE(model.GetCurrentFolder() == a);
    EXPECT_FALSE(history.CanGoForward());
    // The current folder remains a and nothing is left ahead, yet the back list counts two
    // entries, as many as were visited.
    EXPECT_EQ(history.BackList().size(), 2u);
}

TEST(OnlineNavigationHistory, AVisitOfTheEntryLastMovedToIsNotRecorded)
{
    FakeOnlineModel model;
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    const OnlineNodePtr a = model.AddFolder(root, u"A");
    const OnlineNodePtr b = model.AddFolder(root, u"B");
    const OnlineNodePtr c = model.AddFolder(root, u"C");
    OnlineNavigationHistory history(model);
    auto visit = [&](const OnlineNodePtr& node) {
        model.BrowseFolder(node, true, false, true);
        history.Record();
    };
    visit(a);
    visit(b);
    history.GoBack();
    history.Record();
    // Visiting c from a replaces the forward entry b, which leaves a, c.
    visit(c);
    // GoBack last moved to a, so this visit adds nothing and the list still ends in c. A normal
    // recording would have made a the last entry.
    visit(a);
    // Stops the test on a wrong size, because back() on an empty list is undefined.
    ASSERT_EQ(history.BackList().size(), 2u);
    EXPECT_TRUE(history.BackList().back().Node == c);
}

TEST(OnlineNameRules, Checks)
{
    struct NameCase {
        std::u16string name;
        std::u16string oldName;
        bool folder;
        // Zero accepts the name; another number tells which rule turned it down.
        int expected;
    };
    // The rows also fix the order of the checks: " .jpg" is reported as blank (22261) although its
    // old name has no extension to compare. Extensions are compared without regard to case, so
    // .jpg may replace .JPG while .png gives 21990. A missing extension and a bare final dot both
    // give 21988, and an old name without an extension lets the new one add any.
    const NameCase cases[] = {
        {u" ", u"", true, 22261},
        {u"", u"", true, 22261},
        {u"a/b", u"", true, 22262},
        {u"a|b", u"", true, 22262},
        {u" .. ", u"", true, 22263},
        {u".", u"", true, 22263},
        {u".hidden", u"", true, 21987},
        {u"Trips 2012", u"", true, 0},
        {u"holiday.jpg", u"IMG_1.JPG", false, 0},
        {u"holiday.png", u"IMG_1.JPG", false, 21990},
        {u"holiday", u"IMG_1.JPG", false, 21988},
        {u"holiday.", u"IMG_1.JPG", false, 21988},
        {u"a:b.jpg", u"IMG_1.JPG", false, 22262},
        {u" .jpg", u"x", false, 22261},
        {u"new.jpg", u"noextension", false, 0},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(CheckOnlineItemName(c.name, c.oldName, c.folder), c.expected) << Narrow(c.name);
}

TEST(OnlineNameRules, LengthLimits)
{
    struct ChildCase {
        std::size_t parent;
        int expected;
    };
    // The result is what is left of 2047 after the parent, held between 0 and 100. A parent of
    // 1990 leaves 57, one of 1900 would leave 147 and is cut to 100, and a parent of 2047 or more
    // gives 0, not a negative number.
    const ChildCase children[] = {{1990, 57}, {1900, 100}, {2047, 0}, {2048, 0}, {5000, 0}, {0, 100}};
    for (const ChildCase& c : children)
        EXPECT_EQ(MaxChildNameLength(std::u16string(c.parent, u'p')), c.expected) << c.parent;

    struct RenameCase {
        std::u16string path;
        bool folder;
        int expected;
    };
    // A file may use 100 characters plus its extension, so .jpeg gives 105 and .jpg gives 104,
    // while a folder gets 100. In the second row the parent has 7 + 1990 = 1997 characters, and
    // 2047 - 4 - 1997 leaves 46. A parent that is already too long gives 0.
    const RenameCase renames[] = {
        {u"//root/a/pic.jpeg", false, 105},
        {u"//root/" + std::u16string(1990, u'p') + u"/pic.jpg", false, 2047 - 4 - 1997},
        {u"//root/" + std::u16string(2100, u'p') + u"/pic.jpg", false, 0},
        {u"//root/a/Folder", true, 100},
        {u"noslash.jpg", false, 104},
        {u"/top.jpg", false, 104},
    };
    for (const RenameCase& c : renames)
        EXPECT_EQ(MaxRenameLength(c.path, c.folder), c.expected) << c.path.size();
}

TEST(OnlineNameRules, FileNameAndSizeHelpers)
{
    struct LimitCase {
        std::u16string path;
        std::u16string expected;
    };
    const std::u16string base100(100, u'b');
    // Only the part before the last dot is cut to 100 characters, and the folder in front does not
    // count. With "xyz.tar.gz" the extension is .gz, so "xyz.tar" falls away. A name without an
    // extension stays whole even at 150 characters.
    const LimitCase limits[] = {
        {u"/d/" + base100 + u".jpg", u"/d/" + base100 + u".jpg"},
        {u"/d/" + base100 + u"x.jpg", u"/d/" + base100 + u".jpg"},
        {base100 + u"xyz.tar.gz", std::u16string(100, u'b') + u".gz"},
        {u"/d/" + std::u16string(150, u'n'), u"/d/" + std::u16string(150, u'n')},
    };
    for (const LimitCase& c : limits) {
        // The limit is applied in place, so each row is copied first.
        std::u16string path = c.path;
        LimitFileNameLength(path);
        EXPECT_EQ(path, c.expected) << c.path.size();
    }

    struct FitCase {
        OnlineSize picture, box, expected;
    };
    // The side that fills the box first sets the scale: 3000x4000 in 1024x768 is bound by the
    // height, and 768 * 3000 / 4000 gives a width of 576. An empty picture side cannot give a
    // ratio, so 0x10 returns the box itself.
    const FitCase fits[] = {
        {{4000, 3000}, {1024, 768}, {1024, 768}},
        {{10, 1000}, {100, 100}, {1, 100}},
        {{1000, 10}, {100, 100}, {100, 1}},
        {{3000, 4000}, {1024, 768}, {576, 768}},
        {{2000, 500}, {100, 100}, {100, 25}},
        {{0, 10}, {100, 50}, {100, 50}},
    };
    for (const FitCase& c : fits)
        EXPECT_EQ(FitSizeInBox(c.picture, c.box), c.expected) << c.picture.cx << "x" << c.picture.cy;

    // Both conversions rewrite the string they are given, so each call here works on the result of
    // the one before.
    std::u16string path = u"//orquil-online-root/Trips";
    EXPECT_TRUE(ToDisplayPath(path, kOnlineStorageRoot, u"Alice"));
    EXPECT_EQ(path, u"\\\\Alice\\Trips");
    EXPECT_TRUE(ToInternalPath(path, kOnlineStorageRoot, u"Alice"));
    EXPECT_EQ(path, u"//orquil-online-root/Trips");
    std::u16string outside = u"/home/a";
    // A path outside the root is reported by the return value, and the string must come back
    // unchanged.
    EXPECT_FALSE(ToDisplayPath(outside, kOnlineStorageRoot, u"Alice"));
    EXPECT_EQ(outside, u"/home/a");
    // Below an account's root every folder is shown after a backslash; another account that only
    // begins like it stays as it is.
    const std::u16string account = std::u16string(kOnlineStorageRoot) + u"/u1";
    path = account + u"/Trips/2012";
    EXPECT_TRUE(ToDisplayPath(path, account, u"Alice"));
    EXPECT_EQ(path, u"\\\\Alice\\Trips\\2012");
    EXPECT_TRUE(ToInternalPath(path, account, u"Alice"));
    EXPECT_EQ(path, account + u"/Trips/2012");
    // The text of "/u10" starts with "/u1", so the root has to match up to a separator; a bare
    // prefix test would take this path for the other account's.
    path = std::u16string(kOnlineStorageRoot) + u"/u10/Trips";
    EXPECT_FALSE(ToDisplayPath(path, account, u"Alice"));
    EXPECT_EQ(path, std::u16string(kOnlineStorageRoot) + u"/u10/Trips");
}

// Writes each unit with its low byte first, whatever the byte order of the machine, so the
// expected blocks are fixed bytes.
std::string Utf16(const std::u16string& text)
{
    std::string out;
    for (char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

// The online file list and the online folder tree read a drag through this one decoder.
TEST(OnlineDragFormat, DragItemsOfEachFormat)
{
    QMimeData both;
    both.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/a.jpg")), QUrl(QStringLiteral("https://example.org/b.jpg")),
                  QUrl::fromLocalFile(QStringLiteral("/home/u/Trip"))});
    // Adding the online items must keep the addresses set above, since both formats are read from
    // this one object below.
    SetOnlineItems(both, {{u"//r/c.jpg", false}, {u"//r/Folder", true}});
    QMimeData damaged;
    // The length is passed because the data contains a zero byte. These two bytes are the single
    // unit "a" with no terminator behind it.
    damaged.setData(QString::fromLatin1(kOnlineFilesMimeType), QByteArray("\x61\x00", 2));

    // Turns the items into tuples, which can be compared and printed as a whole list.
    const auto items = [](const QMimeData& data, OnlineDropFormat format) {
        std::vector<std::tuple<std::u16string, bool, bool>> out;
        for (const OnlineDragItem& item : DecodeDragItems(data, format))
            out.emplace_back(item.Path, item.IsFolder, item.Online);
        return out;
    };
    using Items = std::vector<std::tuple<std::u16string, bool, bool>>;
    EXPECT_EQ(items(both, OnlineDropFormat::OnlineItems),
              (Items{{u"//r/c.jpg", false, true}, {u"//r/Folder", true, true}}));
    // Only file addresses are local items; whether one is a folder is for the entry to tell.
    EXPECT_EQ(items(both, OnlineDropFormat::LocalFiles),
              (Items{{u"/home/u/a.jpg", false, false}, {u"/home/u/Trip", false, false}}));
    EXPECT_TRUE(items(both, OnlineDropFormat::None).empty());
    EXPECT_TRUE(items(damaged, OnlineDropFormat::OnlineItems).empty()) << "a block without its final NUL";
    EXPECT_TRUE(items(QMimeData(), OnlineDropFormat::LocalFiles).empty());
}

TEST(OnlineDragFormat, BlockBytes)
{
    const std::vector<OnlineClipboardFileItem> items = {
        {u"//r/a.jpg", false}, {u"//r/b.png", false}, {u"//r/Folder", true}};
    const std::string block = EncodeOnlineItems(items);
    // One UTF-16 NUL is two zero bytes, and the explicit length keeps them from ending the literal
    // early.
    const std::string nul("\0\0", 2);
    // Each path ends in a NUL and one more closes the block. A folder differs only by the tag put
    // straight after its path, before the NUL.
    EXPECT_EQ(block, Utf16(u"//r/a.jpg") + nul + Utf16(u"//r/b.png") + nul + Utf16(u"//r/Folder")
                         + Utf16(kOnlineFolderTag) + nul + nul);
    // Counted in units: 1 for the closing NUL, 9 + 9 + 10 for the paths, 3 for their NULs and 20
    // for the folder tag. That makes 52 units, or 104 bytes.
    EXPECT_EQ(block.size(), 2u * (1 + 9 + 9 + 10 + 3 + 20));
    EXPECT_EQ(DecodeOnlineItems(block), items);

    // An empty path is not written but still counted in the size.
    const std::string withEmpty = EncodeOnlineItems({{u"", false}, {u"x", false}});
    // The closing NUL, one unit for the empty path and two for "x" with its NUL make 4 units, so 8
    // bytes.
    EXPECT_EQ(withEmpty.size(), 2u * (1 + 1 + 2));
    EXPECT_EQ(DecodeOnlineItems(withEmpty), (std::vector<OnlineClipboardFileItem>{{u"x", false}}));
    EXPECT_EQ(EncodeOnlineItems({}), nul);

    struct DecodeCase {
        const char* name;
        std::string block;
        std::vector<OnlineClipboardFileItem> expected;
    };
    // Reading ends at the first double NUL, so later text and an odd last byte are ignored.
    // Without that double NUL the whole block is dropped, even paths that were complete. The tag
    // alone marks a folder, so a file whose name ends in it comes back as a folder without the
    // tag.
    const DecodeCase cases[] = {
        {"only a NUL", nul, {}},
        {"no final NUL", Utf16(u"//r/a") + nul, {}},
        {"no terminator at all", Utf16(u"//r/a"), {}},
        {"odd length", Utf16(u"ab") + nul + nul + std::string(1, 'x'), {{u"ab", false}}},
        {"one byte", std::string(1, '\0'), {}},
        {"empty", std::string(), {}},
        {"a file named like the tag", Utf16(u"x" + std::u16string(kOnlineFolderTag)) + nul + nul, {{u"x", true}}},
        {"longer than its data", Utf16(u"a") + nul + nul + Utf16(u"zz"), {{u"a", false}}},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(DecodeOnlineItems(c.block), c.expected) << c.name;

    QMimeData data;
    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/a.jpg"))});
    EXPECT_EQ(ChooseDropFormat(data), OnlineDropFormat::None);
    EXPECT_EQ(ChooseDropFormat(local), OnlineDropFormat::LocalFiles);
    // The file address stays in place, so the next check shows that online items win when both
    // formats are present.
    SetOnlineItems(local, items);
    EXPECT_EQ(ChooseDropFormat(local), OnlineDropFormat::OnlineItems);
    std::vector<OnlineClipboardFileItem> back;
    EXPECT_TRUE(GetOnlineItems(local, back));
    EXPECT_EQ(back, items);
    EXPECT_FALSE(GetOnlineItems(data, back));
}

TEST(OnlineDragFormat, DropRules)
{
    struct RuleCase {
        const char* name;
        std::u16string item;
        bool folder;
        std::u16string target;
        bool expected;
    };
    const std::u16string r = u"//orquil-online-root";
    // Dropping a folder on its own parent would change nothing and is refused like a drop into
    // itself. "/AB" is no subfolder of "/A", so the comparison must respect the separator. In the
    // file rows the target is refused when it equals the item path.
    const RuleCase cases[] = {
        {"folder on itself", r + u"/A", true, r + u"/A", false},
        {"folder on a subfolder", r + u"/A", true, r + u"/A/B", false},
        {"folder on its own parent", r + u"/A/B", true, r + u"/A", false},
        {"folder on a sibling", r + u"/A/B", true, r + u"/A/C", true},
        {"folder on a sibling sharing a prefix", r + u"/A", true, r + u"/AB", true},
        {"file on its own folder", r + u"/A", false, r + u"/A", false},
        {"file elsewhere", r + u"/A", false, r + u"/B", true},
        {"empty item", u"", false, r, false},
        {"empty target", r + u"/A", true, u"", false},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(IsValidOnlineDropTarget(c.item, c.folder, c.target), c.expected) << c.name;

    struct ScrollCase {
        const char* name;
        int x, y;
        bool zone;
        int horizontal, vertical, interval;
    };
    // For a 400x300 area the intervals fit 51 + 3 * distance to the edge: 10 pixels give 81, 0
    // give 51 and 20 give 111. In the corner the distances are 5 and 2, and the horizontal one
    // counts: 51 + 15 = 66. At 20 pixels a running scroll goes on although the start zone is
    // already left.
    const ScrollCase scrolls[] = {
        {"middle", 200, 150, false, 0, 0, 0},
        {"10 pixels from the bottom", 200, 290, true, 0, 1, 81},
        {"at the bottom", 200, 300, true, 0, 1, 51},
        {"20 pixels from the top: scrolls on, not a start", 200, 20, false, 0, -1, 111},
        {"top-left corner at the horizontal speed", 5, 2, true, -1, -1, 66},
    };
    for (const ScrollCase& c : scrolls) {
        EXPECT_EQ(IsInDropScrollZone(c.x, c.y, 400, 300), c.zone) << c.name;
        const DropScrollStep step = NextDropScroll(c.x, c.y, 400, 300);
        EXPECT_EQ(step.Horizontal, c.horizontal) << c.name;
        EXPECT_EQ(step.Vertical, c.vertical) << c.name;
        EXPECT_EQ(step.NextIntervalMs, c.interval) << c.name;
    }

    struct UploadCase {
        const char* name;
        std::vector<LocalDropItem> items;
        bool expected;
    };
    // Left at its defaults, an item is a file that the upload side does not take.
    LocalDropItem refusedFile;
    LocalDropItem goodFile;
    goodFile.UploadableFile = true;
    LocalDropItem folder;
    folder.IsFolder = true;
    LocalDropItem refusedFolder = folder;
    refusedFolder.RefusedFolder = true;
    LocalDropItem shortcut;
    shortcut.IsShortcut = true;
    // Copied after UploadableFile was set, so it differs from goodFile in Resolved alone.
    LocalDropItem unresolved = goodFile;
    unresolved.Resolved = false;
    // One usable item is enough, but a refused folder overrules the usable ones beside it. An
    // empty list has nothing to upload and gives false.
    const UploadCase uploads[] = {
        {"files the upload side refuses", {refusedFile, refusedFile}, false},
        {"one accepted file among them", {refusedFile, goodFile}, true},
        {"a refused folder spoils it", {goodFile, refusedFolder}, false},
        {"a folder", {folder}, true},
        {"a shortcut", {shortcut}, true},
        {"unresolved items are skipped", {unresolved}, false},
        {"nothing", {}, false},
    };
    for (const UploadCase& c : uploads)
        EXPECT_EQ(CanUploadLocalItems(c.items), c.expected) << c.name;

    struct ParentCase {
        std::u16string path;
        bool found;
        std::u16string parent;
    };
    // A run of slashes counts as one separator, so "a//b" has the parent "a". "/top" would have an
    // empty parent, which is reported as not found.
    const ParentCase parents[] = {
        {u"a/b", true, u"a"}, {u"a//b", true, u"a"}, {u"noslash", false, u""}, {u"/top", false, u""}};
    for (const ParentCase& c : parents) {
        std::u16string parent;
        EXPECT_EQ(GetParentOnlinePath(c.path, parent), c.found) << Narrow(c.path);
        // The output is compared only after success; what it contains on failure is left open.
        if (c.found) {
            EXPECT_EQ(parent, c.parent);
        }
    }
}

} // namespace online_history_names_test
