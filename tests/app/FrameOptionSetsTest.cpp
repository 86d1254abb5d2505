// The application's table of option sets: one set per frame made, what each frame reads from its
// own set at creation, and what a set writes back when it is deleted.
#include "FramesTestSupport.h"

#include "shell/services/OptionGroupAccess.h"
#include "tests/options/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using orquil::test::FramesFixture;

namespace {

// The tests seed this key before a frame is made and read it back after a set goes. The start-up
// sets built further down use it too, so a frame's set and a start-up set load and save the same
// values.
constexpr char16_t kFrameSetsKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// An empty result means that no value is stored, which is not the same as a stored 0. EXPECT_FALSE
// on it therefore checks for absence: a value of 0 written to the key would fail it. An empty
// result also compares unequal to any number.
std::optional<DWORD> StoredFrameValue(const char16_t* name)
{
    const auto stored = options_test::ReadStored(kFrameSetsKey, name);
    if (!stored)
        return std::nullopt;
    return stored->Dword();
}

} // namespace

TEST_F(FramesFixture, EachFrameGetsASetOfItsOwn)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    Viewer* viewer = app->NewViewerFrame(true);
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(viewer, nullptr);
    // This is a reference to the live table, so the count read after the viewer closes is the
    // current one and not a copy taken here.
    auto& sets = app->GetOptionsTable();
    ASSERT_EQ(sets.GetCount(), 2);
    // The index follows the order of creation: the browser was made first and has 0, the viewer
    // has 1.
    EXPECT_EQ(browser->GetFrameOptions(), sets.GetAt(0));
    EXPECT_EQ(viewer->GetFrameOptions(), sets.GetAt(1));
    EXPECT_EQ(app->GetFirstFrameOptions(), sets.GetAt(0)) << "the call-backs read the first frame's set";

    // One set hands out one group however often asked; two sets, two groups.
    COptions& first = *sets.GetAt(0);
    COptions& second = *sets.GetAt(1);
    EXPECT_TRUE(first.GetFileListOptions() == first.GetFileListOptions());
    // Both pointers start as null, so if neither callback ran, the EXPECT_NE below would fail
    // instead of passing by accident. Only the addresses are compared; the groups are not used
    // through them.
    CFileListOptions* firstGroup = nullptr;
    CFileListOptions* secondGroup = nullptr;
    WithOptionGroup(first.GetFileListOptions(), [&](CFileListOptions& group) { firstGroup = &group; });
    WithOptionGroup(second.GetFileListOptions(), [&](CFileListOptions& group) { secondGroup = &group; });
    EXPECT_NE(firstGroup, secondGroup);

    // A frame that closes leaves its set in the table until exit.
    app->OnViewerFrameClose(viewer);
    orquil::test::ProcessEvents();
    EXPECT_EQ(sets.GetCount(), 2);
}

TEST_F(FramesFixture, DeletedSetsSaveWhatTheyMade)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    COptions* options = browser->GetFrameOptions();
    WithOptionGroup(options->GetFileListOptions(), [](CFileListOptions& group) { group.ShowXmpFiles = 1; });
    WithOptionGroup(options->GetViewerOptions(), [](CViewerOptions& group) { group.ViewerSSAuto = 2; });
    EXPECT_FALSE(StoredFrameValue(u"ShowXmpFiles")) << "nothing is written while the set lives";

    // This deletes the set behind the options pointer while the browser still exists, so the
    // pointer must not be used below this line.
    app->DeleteOptionSets();
    EXPECT_EQ(app->GetOptionsTable().GetCount(), 0);
    EXPECT_EQ(app->GetFirstFrameOptions(), nullptr);
    EXPECT_EQ(StoredFrameValue(u"ShowXmpFiles"), 1u);
    // The test never touches the scheme. The 2 is what the general group held after the frame read
    // it with nothing stored by this test.
    EXPECT_EQ(StoredFrameValue(u"ColorScheme"), 2u) << "read at creation, so made and saved";
    EXPECT_FALSE(StoredFrameValue(u"ViewerSSAuto")) << "the viewer group keeps changes to itself";
    EXPECT_TRUE(StoredFrameValue(u"StoreMaxThumbSize")) << "the family read it";
    EXPECT_FALSE(StoredFrameValue(u"CompareUEWarning")) << "a group never asked for is never written";
}

TEST_F(FramesFixture, AClosingBrowserSavesItsWholeSet)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    WithOptionGroup(browser->GetFrameOptions()->GetViewerOptions(),
                    [](CViewerOptions& group) { group.ViewerSSAuto = 2; });
    // The close saves the set but does not remove it: afterwards the family count is 0 while the
    // table still holds one set. This is the counterpart of the test above, where deleting the set
    // leaves ViewerSSAuto unwritten.
    SendMessage(browser->GetSafeHwnd(), WM_CLOSE, 0, 0);
    orquil::test::ProcessEvents();
    EXPECT_EQ(app->GetFamilies().GetCount(), 0);
    EXPECT_EQ(StoredFrameValue(u"ViewerSSAuto"), 2u) << "SaveAll reaches the groups that keep changes to themselves";
    EXPECT_EQ(app->GetOptionsTable().GetCount(), 1);
}

TEST_F(FramesFixture, AViewerRequestServedByAnOpenViewerDropsItsNewSet)
{
    Viewer* viewer = app->NewViewerFrame(false);
    ASSERT_NE(viewer, nullptr);
    viewer->show();
    EXPECT_FALSE(StoredFrameValue(u"ColorScheme")) << "the kept set saves at exit";
    // The first viewer has already read its options, so only a set made after this line can see
    // the 7.
    ASSERT_TRUE(options_test::WriteStoredDword(kFrameSetsKey, u"ColorScheme", 7));

    // The request makes a set, finds the open viewer and drops the set again, so the count stays
    // 1. On the way the 7 is loaded, installed as 2 and written back as 2, which is why the stored
    // value changes although no new frame appears.
    EXPECT_EQ(app->NewViewerFrame(false), viewer);
    EXPECT_EQ(app->GetOptionsTable().GetCount(), 1);
    EXPECT_EQ(host.colorScheme, 2u);
    // The dropped set loaded the general group, so deleting it wrote the group back.
    EXPECT_EQ(StoredFrameValue(u"ColorScheme"), 2u);
}

TEST_F(FramesFixture, EveryNewFrameInstallsItsStoredColourScheme)
{
    struct Case {
        std::int32_t stored;
        DWORD installed;
    };
    // Stored values 0, 1 and 2 are installed as they are, and anything else becomes 2. The -1 is
    // stored as the largest DWORD, so it checks that a negative number does not slip under the
    // upper limit.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {7, 2}, {-1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(options_test::WriteStoredDword(kFrameSetsKey, u"ColorScheme", static_cast<DWORD>(c.stored)));
        // No case expects 99, so a frame that installs nothing fails. It is set again before the
        // viewer, which could otherwise pass on the value the browser left.
        host.colorScheme = 99;
        ASSERT_NE(app->NewBrowserFrame({}, false), nullptr);
        EXPECT_EQ(host.colorScheme, c.installed);
        host.colorScheme = 99;
        // With true a viewer is made even though earlier rounds left one open. With false the open
        // one could be returned, as the test above shows.
        ASSERT_NE(app->NewViewerFrame(true), nullptr);
        EXPECT_EQ(host.colorScheme, c.installed);
    }
}

TEST_F(FramesFixture, TheNextFrameTakesOverStartUpsSet)
{
    // Start-up read the general group before the value below was stored: the frame that takes
    // the set over installs what start-up read, not the stored value.
    struct Case {
        const char* what;
        bool viewer;
    };
    for (const Case& c : {Case{"browser", false}, Case{"viewer", true}}) {
        SCOPED_TRACE(c.what);
        // The value is 1 while the start-up set reads and 0 once the set is handed over. The frame
        // that takes the set must install 1, and the next one, reading for itself, must install 0.
        ASSERT_TRUE(options_test::WriteStoredDword(kFrameSetsKey, u"ColorScheme", 1));
        auto startUp = std::make_unique<COptions>(kFrameSetsKey);
        // The call is made for its side effect: asking for the group loads it, which fixes the
        // value at 1 before the key changes.
        startUp->GetGenericOptions();
        // The address is taken before the move, because startUp is null afterwards. It serves to
        // recognise the set again in the frame that took it.
        COptions* kept = startUp.get();
        app->KeepStartUpOptions(std::move(startUp));
        ASSERT_TRUE(options_test::WriteStoredDword(kFrameSetsKey, u"ColorScheme", 0));

        host.colorScheme = 99;
        COptions* taken = c.viewer ? app->NewViewerFrame(true)->GetFrameOptions()
                                   : app->NewBrowserFrame({}, false)->GetFrameOptions();
        EXPECT_EQ(taken, kept);
        EXPECT_EQ(host.colorScheme, 1u) << "read once, at start-up";
        // The set is handed out once. This also leaves the place free for the set that the second
        // case hands over.
        EXPECT_FALSE(app->HasStartUpOptions());

        // The frame after it makes a set of its own, which reads the stored value.
        COptions* next = c.viewer ? app->NewViewerFrame(true)->GetFrameOptions()
                                  : app->NewBrowserFrame({}, false)->GetFrameOptions();
        EXPECT_NE(next, kept);
        EXPECT_EQ(host.colorScheme, 0u);
    }
}

TEST_F(FramesFixture, AStartUpSetNoFrameTookIsSavedWithTheTable)
{
    auto startUp = std::make_unique<COptions>(kFrameSetsKey);
    WithOptionGroup(startUp->GetFileListOptions(), [](CFileListOptions& group) { group.ShowXmpFiles = 1; });
    app->KeepStartUpOptions(std::move(startUp));
    EXPECT_FALSE(StoredFrameValue(u"ShowXmpFiles")) << "nothing is written while the set lives";
    EXPECT_EQ(app->GetFirstFrameOptions(), nullptr) << "the call-backs read frames' sets only";

    // The waiting set is not in the frames' table, yet it is deleted by the same call, and its
    // deletion writes the changed group.
    app->DeleteOptionSets();
    EXPECT_FALSE(app->HasStartUpOptions());
    EXPECT_EQ(StoredFrameValue(u"ShowXmpFiles"), 1u);
}
