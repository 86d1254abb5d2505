/*
 * Drives one CEditMgr through recording fakes for its timers, view, host and sheets, so a test
 * decides when a timer fires and how long a render takes. The usual path is: open a tool, ask for
 * a preview or an apply, fire the armed timer by its id, then read what the fakes stored. Time is
 * a plain counter that the fake sheet moves forward inside its render, which makes the timing
 * rules repeatable. The hooks duringRender and onPump run test code in the middle of a render or a
 * message pump; the re-entrancy tests are built on them. The sheet under test belongs to the
 * session, so a pointer to it is good only until the tool closes.
 */
#include "edit/CEditMgr.h"

#include "EditTestSupport.h"
#include "core/DebugPrint.h"
#include "edit/EditOperations.h"
#include "edit/IEditImageView.h"
#include "edit/IEditTimerWindow.h"
#include "edit/IHostAppCB.h"
#include "imaging/filters/effects/CMaskBlur.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using edit_test::MakeImage;
using edit_test::MakeMask;

namespace {

// Timers are only recorded; the test fires them.
class FakeTimers : public IEditTimerWindow {
public:
    // Arming an id that is already armed just overwrites its interval, so a burst of requests
    // leaves a single entry, as with a real window timer.
    void SetTimer(int id, int milliseconds) override { armed[id] = milliseconds; }
    void KillTimer(int id) override { armed.erase(id); }
    bool IsArmed(int id) const { return armed.count(id) != 0; }
    // Timer id to interval in milliseconds. An entry stays until the session kills it, so a test
    // can check that a handled tick has switched its timer off. Some tests write an entry by hand
    // to stage a tick.
    std::map<int, int> armed;
};

// Stands for the picture area. The session puts the finished preview into the secondary image, so
// an invalid secondary image tells a test that no preview was shown.
class FakeView : public IEditImageView {
public:
    void SetImage(const CDIBPtr& value) override { image = value; }
    CDIBPtr GetImage() const override { return image; }
    void SetSecondaryImage(const CDIBPtr& value) override { secondary = value; }
    CDIBPtr GetSecondaryImage() const override { return secondary; }
    // The zoom is a fraction: 1 over 2 shows a 40 x 30 picture at 20 x 15, and 3 over 1 enlarges
    // it three times.
    void GetZoom(int& n, int& d) const override
    {
        n = numerator;
        d = denominator;
    }
    RECT GetVisibleImageRect() const override
    {
        if (visible.right > visible.left)
            return visible;
        // With no picture set the answer is an empty rectangle, which avoids going through an
        // invalid image pointer.
        return image.IsValid() ? image->GetRect() : RECT{0, 0, 0, 0};
    }
    bool HasWindow() const override { return true; }
    void SetPreviewPlacement(const RECT& rect) override { placement = rect; }
    void Repaint() override {}
    CDIBPtr image, secondary;
    int numerator = 1, denominator = 1;
    RECT placement{};
    RECT visible{}; // empty: the whole picture
};

class FakeHost : public IHostAppCB {
public:
    // What one RecordEdit call delivered. The pictures are reduced to two flags, while the
    // operation is kept whole so that a test can cast it to its concrete type and read its fields.
    struct Recorded {
        bool before, after;
        int keepOpen;
        std::unique_ptr<CEditingOperation> operation;
    };
    void RecordEdit(const CDIBPtr& before, const CDIBPtr& after, int keepOpen,
                    std::unique_ptr<CEditingOperation> operation, const RECT&) override
    {
        // IsValid yields a pointer rather than a bool, hence the comparison with null. The
        // operation can't be copied, so ownership moves into the record.
        recorded.push_back({before.IsValid() != nullptr, after.IsValid() != nullptr, keepOpen, std::move(operation)});
    }
    void ShowNextImage() override { ++nextImages; }
    void ShowUneditedView() override { views += 'o'; }
    void ShowResultView() override { views += 'r'; }
    // Works as a balance: each switch to busy adds one and each release takes one away. A test
    // that expects 0 at the end therefore catches a path, such as a failed apply, that leaves the
    // host busy.
    void SetBusy(int on, int) override { busy += on ? 1 : -1; }
    void ExecuteHostAction(int type, int, int) override { actions.push_back(type); }
    std::vector<Recorded> recorded;
    std::vector<int> actions;
    int nextImages = 0;
    int busy = 0;
    std::string views; // o: the picture without the edit shown, r: the result again
};

// A sheet that counts its renders; each render takes the time the test sets on the clock.
class FakeSheet : public IFilterBase {
public:
    explicit FakeSheet(std::u16string key) : key(std::move(key)) {}
    // The count lives outside the sheet because the sheet is gone when a test reads it. The
    // pointer is null by default, so whoever builds a sheet must set it before the sheet can be
    // destroyed.
    ~FakeSheet() override { ++*destroyed; }
    std::u16string GetKey() const override { return key; }
    void GetCapabilities(SheetCaps& out) override
    {
        out.a = capsA;
        out.b = capsB;
    }
    std::u16string GetPageTitle() const override { return u"Fake " + key; }
    std::u16string GetOperationTitle() const override
    {
        return operationTitle.empty() ? GetPageTitle() : operationTitle;
    }
    std::u16string GetParameterText() const override { return parameters; }
    int HasChanges(int) override { return 1; }
    void SelectPage(int value) override { page = value; }
    void SelectLastUsed() override { ++lastUsedSelected; }
    void StorePresets() override { ++*presetsStored; }
    int DrawsOnView() const override { return drawsOnView; }
    std::u16string GetPageClassName() const override { return pageClass; }
    int IsDevelopSheet() const override { return key == u"DEVELOP" ? 1 : 0; }
    // With rememberedTab at 1 the state is the key, page 1 and flag 1, and 1 is returned. With
    // rememberedTab at -1 and page at 2 it is the key, page 2 and flag 0, and 0 is returned. Tab 0
    // also returns 0, so the flag in the state is what tells the two apart.
    int GetToolState(ToolState& state) const override
    {
        // A tab index as page, as the tab sheet answers for a tool that remembers its tab.
        state = ToolState{key, rememberedTab >= 0 ? rememberedTab : page, rememberedTab >= 0 ? 1 : 0};
        return rememberedTab >= 0 ? rememberedTab : 0;
    }
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr&, const RECT&, int n, int d,
                                const SheetRenderProgress& progress, SheetRenderRequest& request) override
    {
        // The render is counted and its request stored before duringRender runs. Code in that hook
        // therefore already sees the current render: renders is 1 during the first one, and
        // qualities.back() is the quality now being rendered.
        ++renders;
        scales.push_back({n, d});
        sources.push_back(source);
        qualities.push_back(request.quality);
        hints.push_back(request.hint);
        if (duringRender)
            duringRender();
        *clock += milliseconds;
        // The clock has moved by now, so the progress function sees the render's full duration. It
        // may be empty, in which case the render can't be stopped; an answer of false ends the
        // render with an empty picture.
        if (progress && !progress(50, 100))
            return {};
        // Checked after the clock has moved, so a failing render still costs its time. The test of
        // slow cancelled passes depends on that.
        if (fail)
            return {};
        CDIBPtr result = edit_test::Factory()->CopyDIB(source);
        // The same byte goes into every channel, which makes a uniform grey: a fill of 200 gives
        // 200 in blue, green and red. With -1 the copy keeps the pixels of the source.
        if (fill >= 0 && result.IsValid())
            std::memset(result->GetBits(), fill, result->GetImageSize());
        return result;
    }
    std::u16string key;
    std::u16string pageClass = u"CCurvesDlg";
    std::u16string operationTitle; ///< empty: the page title
    // The two words reported as capabilities. The sheet maker overwrites both from nextCapsA and
    // nextCapsB, so a test chooses them before it opens the tool.
    std::uint32_t capsA = 6, capsB = 7;
    std::u16string parameters = u"<p/>";
    int renders = 0;
    // Starts at -2 so that a sheet whose SelectPage was not called can be told from one that was
    // given -1, the value that opens a tool with all its pages.
    int page = -2;
    int rememberedTab = -1; ///< 0 or more: the tool remembers its tab, this one
    int lastUsedSelected = 0;
    int* presetsStored = nullptr; // outlives the sheet
    int drawsOnView = 0;
    bool fail = false;
    int fill = -1; // 0 … 255: the result is that grey, else the source
    int milliseconds = 1;
    std::int64_t* clock = nullptr;
    int* destroyed = nullptr;
    // This list and the three after it grow by one entry per render, so equal indices describe the
    // same render and back() is the latest one.
    std::vector<std::pair<int, int>> scales;
    // The handles are kept so that a test can compare the source buffers of different renders by
    // address and see whether a scaled copy was reused.
    std::vector<CDIBPtr> sources;
    std::vector<int> qualities;
    std::vector<int> hints;
    // Runs inside the render, between the bookkeeping and the clock step. It stands in for
    // messages that reach the session while a filter is working.
    std::function<void()> duringRender;
};

/// The develop session as the edit session reaches it: it counts what arrives.
class FakeDevelopLink : public IDevelopSessionLink {
public:
    // Answers 1, so a 0 coming back from the session shows that the command was stopped before it
    // reached this link.
    int DevelopCommand(int kind, void*) override
    {
        kinds.push_back(kind);
        return 1;
    }
    CDIBPtr GetDevelopedImage(const SIZE*, SIZE*, int* stale, int flags) override
    {
        imageFlags.push_back(flags);
        // The 1 written here is distinct from the 0 that the session reports when it doesn't ask
        // the link, so the value tells where the answer came from.
        if (stale)
            *stale = 1;
        return developed;
    }
    void SetBackgroundOptions(bool noBackground, bool notify) override { options.emplace_back(noBackground, notify); }
    std::vector<int> kinds;
    std::vector<int> imageFlags;
    std::vector<std::pair<bool, bool>> options;
    CDIBPtr developed;
};

class EditSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambdas read the fixture's fields at call time, so a later change to now or onPump
        // takes effect without installing them again.
        session.SetClock([this] { return now; });
        session.SetPump([this] {
            ++pumps;
            if (onPump)
                onPump();
        });
        // Replaces the creation of real tool pages. The three pointers must be set before the
        // sheet is handed over, since its render and its destructor go through them.
        session.SetSheetMaker([this](const std::u16string& key, int page, int, int, CEditMgr&) {
            auto sheet = std::make_unique<FakeSheet>(key);
            sheet->clock = &now;
            sheet->destroyed = &destroyed;
            sheet->presetsStored = &presetsStored;
            sheet->capsA = nextCapsA;
            sheet->capsB = nextCapsB;
            makerPages.push_back(page);
            // Taken before ownership leaves with the return. The pointer is for looking only and
            // dangles once the session deletes the sheet.
            last = sheet.get();
            return sheet;
        });
        session.Attach(&view, &timers, &host, 0);
        // The base picture is a uniform 100, which makes blends easy to predict: a result of 200
        // at half opacity must come out near 150.
        session.SetImage(MakeImage(40, 30, 100), CDIBPtr(), 0, 0);
    }
    // Returns the sheet the maker built last. The value b picks the preview path: 0x80 gives two
    // passes, 0x10 no live preview, 0x100 a timed pass that sets the divisor, 0x4 rendering on a
    // picture scaled to the view. The value stays in nextCapsB, so a later direct call of OpenTool
    // gets the same word.
    FakeSheet* Open(std::uint32_t b = 7, const char16_t* key = u"COLOR")
    {
        nextCapsB = b;
        session.OpenTool(key, -1, 0, 0);
        return last;
    }
    // Delivers one tick, and only for a timer the session has really armed. The entry isn't
    // removed here: the session itself has to kill the timer. A failed assertion leaves this
    // helper, not the calling test, which goes on.
    void Fire(int id)
    {
        ASSERT_TRUE(timers.IsArmed(id)) << "timer " << id;
        session.OnTimer(id);
    }

    // The timers, view and host stand before the session, so they are destroyed after it and the
    // pointers given to Attach outlive the session.
    FakeTimers timers;
    FakeView view;
    FakeHost host;
    CEditMgr session;
    std::int64_t now = 1000;
    int pumps = 0;
    int destroyed = 0;
    std::function<void()> onPump;
    std::uint32_t nextCapsA = 6, nextCapsB = 7;
    int presetsStored = 0;
    std::vector<int> makerPages;
    FakeSheet* last = nullptr;
};

} // namespace

TEST_F(EditSession, RequestsWithinOneTimerPeriodGiveOneRender)
{
    FakeSheet* sheet = Open();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(session.RequestPreview(1, 0, 0, 0), 1);
    // Timer 1 is the preview timer. Five requests rewrite the same entry, so a single tick
    // follows, and the tick must also switch the timer off.
    EXPECT_EQ(timers.armed[1], 10);
    Fire(1);
    EXPECT_EQ(sheet->renders, 1);
    EXPECT_FALSE(timers.IsArmed(1));
    EXPECT_TRUE(view.GetSecondaryImage().IsValid());
}

TEST_F(EditSession, RequestsAreRefusedWithoutASheetOrWhileSuspended)
{
    // No tool has been opened yet, so there is no sheet that could render.
    EXPECT_EQ(session.RequestPreview(1, 0, 0, 0), 0);
    Open();
    session.SuspendPreview(1);
    EXPECT_EQ(session.RequestPreview(1, 0, 0, 0), 0);
    session.SuspendPreview(0);
    EXPECT_EQ(session.RequestPreview(1, 0, 0, 0), 1);
}

TEST_F(EditSession, UnchangedParametersRenderOnce)
{
    FakeSheet* sheet = Open();
    // With 0 as the first argument the session may drop a request whose parameter text equals that
    // of the last render. Tests that need a render for each request pass 1 instead.
    session.RequestPreview(0, 0, 0, 0);
    Fire(1);
    session.RequestPreview(0, 0, 0, 0);
    EXPECT_FALSE(timers.IsArmed(1));
    // Only the text differs here; the sheet and the picture are the same. The comparison is thus
    // made on what GetParameterText returns.
    sheet->parameters = u"<p a='1'/>";
    session.RequestPreview(0, 0, 0, 0);
    EXPECT_TRUE(timers.IsArmed(1));
}

TEST_F(EditSession, AChangedPreviewOptionRendersUnchangedParametersAgain)
{
    FakeSheet* sheet = Open();
    session.RequestPreview(0, 0, 0, 0);
    Fire(1);
    const int renders = sheet->renders;
    // The option is already 1 when a tool opens, so this call changes nothing and the request
    // after it is dropped as unchanged.
    session.SetPreviewOption(1);
    session.RequestPreview(0, 0, 0, 0);
    EXPECT_FALSE(timers.IsArmed(1)) << "the same option: nothing new to show";
    session.SetPreviewOption(0);
    session.RequestPreview(0, 0, 0, 0);
    ASSERT_TRUE(timers.IsArmed(1));
    Fire(1);
    EXPECT_GT(sheet->renders, renders);
    // The render above has taken in option 0, so the same request is unchanged again.
    session.RequestPreview(0, 0, 0, 0);
    EXPECT_FALSE(timers.IsArmed(1));
    session.CloseTool(0);
    EXPECT_EQ(session.GetPreviewOption(), 1) << "a closed tool leaves no option behind";
}

// PostAction doesn't act inside the render; it arms a timer, here number 6 for action 0. The next
// progress call sees the waiting action and answers false, the sheet returns an empty picture, and
// the action runs from its own tick.
TEST_F(EditSession, AnActionPostedDuringARenderStopsItAndRunsOnce)
{
    FakeSheet* sheet = Open();
    sheet->duringRender = [&] {
        now += 200; // past the first 150 ms, so the progress call looks
        session.PostAction(0);
    };
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    EXPECT_EQ(sheet->renders, 1);
    EXPECT_FALSE(view.GetSecondaryImage().IsValid()); // stopped before it showed anything
    EXPECT_EQ(host.nextImages, 0);
    Fire(6);
    EXPECT_EQ(host.nextImages, 1);
    EXPECT_FALSE(timers.IsArmed(6));
}

TEST_F(EditSession, UnknownPostedActionsArmNothing)
{
    // Both sides of the accepted range are tried: 15 is one past the last action and -1 lies below
    // the first. Action 14 still counts and arms timer 28.
    session.PostAction(15);
    session.PostAction(-1);
    EXPECT_TRUE(timers.armed.empty());
    session.PostAction(14);
    EXPECT_EQ(timers.armed[28], 25);
}

TEST_F(EditSession, CancelDuringARenderClosesOnceAfterTheRender)
{
    FakeSheet* sheet = Open();
    // Closing here can't delete the sheet, since its render function is still on the call stack.
    // The session notes the wish and arms timer 29, and the tick after the render does the
    // closing.
    sheet->duringRender = [&] { session.CloseTool(1); };
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    EXPECT_NE(session.GetSheet(), nullptr);
    EXPECT_EQ(timers.armed[29], 100);
    Fire(29);
    EXPECT_EQ(session.GetSheet(), nullptr);
    // Exactly one: the close asked for during the render and the later tick must not both destroy
    // the sheet.
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(timers.IsArmed(29));
    EXPECT_EQ(host.busy, 0);
}

TEST_F(EditSession, ATimerTickWhilePumpingReArmsInsteadOfRendering)
{
    FakeSheet* sheet = Open(0x80); // two passes, with a pump between them
    int rendersAfterTick = -1;
    onPump = [&] {
        // Armed by hand and ticked at once, as a message pump would deliver it between the two
        // passes.
        timers.armed[1] = 10;
        session.OnTimer(1);
        rendersAfterTick = sheet->renders;
    };
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    // The fast pass has finished when the pump runs, so the count is 1. A count of 2 would mean
    // that the tick had started a render inside the one under way.
    EXPECT_EQ(rendersAfterTick, 1); // the tick rendered nothing inside the pump
    EXPECT_TRUE(timers.IsArmed(1));
}

TEST_F(EditSession, TwoPassesRenderFastThenHighQuality)
{
    FakeSheet* sheet = Open(0x80);
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    // Quality 0 is the fast pass and 1 the better one that follows it. The final render of an
    // apply uses 2.
    EXPECT_EQ(sheet->qualities, (std::vector<int>{0, 1}));
    EXPECT_EQ(pumps, 1);
}

TEST_F(EditSession, NoLivePreviewKillsTheTimer)
{
    // With this capability the tick must do no work, yet it still has to kill the timer, which
    // would otherwise keep ticking.
    FakeSheet* sheet = Open(0x10);
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    EXPECT_EQ(sheet->renders, 0);
    EXPECT_FALSE(timers.IsArmed(1));
}

namespace {
// Stands at namespace scope because the lambda that fills it captures nothing and so can't reach a
// local variable.
std::vector<std::u16string> g_debugLines;
} // namespace

TEST_F(EditSession, TheDivisorFollowsTheFastPassTime)
{
    // Slow and quick runs alternate, so a divisor left over from the case before would show: 100
    // ms must give 1 right after 600 ms gave 4. The 4000 ms case reaches the upper limit of 10.
    struct Case {
        int milliseconds;
        int divisor;
        const char16_t* trace;
    } cases[] = {{600, 4, u"Filter ran in 600 ms with m_iRSFDivisor=4\n"},
                 {100, 1, u"Filter ran in 100 ms with m_iRSFDivisor=1\n"},
                 {4000, 10, u"Filter ran in 4000 ms with m_iRSFDivisor=10\n"},
                 {30, 1, u"Filter ran in 30 ms with m_iRSFDivisor=1\n"}};
    // The sink is global to the process. The previous one is kept and put back at the end, or
    // output of later tests would go on landing in the list.
    const orquil::core::DebugTextSink before =
        orquil::core::SetDebugTextSink([](const std::u16string& text) { g_debugLines.push_back(text); });
    for (const Case& c : cases) {
        FakeSheet* sheet = Open(0x100);
        sheet->milliseconds = c.milliseconds;
        g_debugLines.clear();
        session.RequestPreview(1, 0, 0, 0);
        Fire(1);
        EXPECT_EQ(session.GetDivisor().divisor, c.divisor) << c.milliseconds;
        // Each timed run leaves its time and the reduction it led to in the debugger output.
        EXPECT_EQ(std::count(g_debugLines.begin(), g_debugLines.end(), std::u16string(c.trace)), 1)
            << c.milliseconds;
    }
    orquil::core::SetDebugTextSink(before);
}

// A failed pass gives no usable picture, but its 40 ms still count as slow. Each failure adds one
// to the divisor: 2 after the first, 10 after the ninth, and still 10 after the tenth and
// eleventh.
TEST_F(EditSession, ACancelledSlowFastPassRaisesTheDivisorUpToTen)
{
    FakeSheet* sheet = Open(0x100);
    sheet->milliseconds = 40;
    sheet->fail = true;
    for (int i = 1; i <= 11; ++i) {
        session.RequestPreview(1, 0, 0, 0);
        Fire(1);
        EXPECT_EQ(session.GetDivisor().divisor, std::min(1 + i, 10));
    }
}

TEST_F(EditSession, ZoomedOutPreviewsReuseTheScaledPictureUntilThePictureChanges)
{
    FakeSheet* sheet = Open(0x4); // the page renders on the picture at the view's size
    view.numerator = 1;
    view.denominator = 2;
    for (int i = 0; i < 2; ++i) {
        session.RequestPreview(1, 0, 0, 0);
        Fire(1);
    }
    ASSERT_EQ(sheet->sources.size(), 2u);
    ASSERT_TRUE(sheet->sources[0].IsValid());
    EXPECT_EQ(sheet->sources[0]->GetSize(), (SIZE{20, 15}));
    // IsValid returns the buffer's address, so equality here means the very same buffer and not
    // just equal size or content.
    EXPECT_EQ(sheet->sources[1].IsValid(), sheet->sources[0].IsValid()) << "the second preview scales nothing";
    // Another zoom is another copy; the first one is still at hand for going back.
    view.denominator = 3;
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    view.denominator = 2;
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    ASSERT_EQ(sheet->sources.size(), 4u);
    // At one third, 40 x 30 becomes 13 x 10, with the 13.33 of the width cut down to 13.
    EXPECT_EQ(sheet->sources[2]->GetSize(), (SIZE{13, 10}));
    // Going back to one half finds the first copy again, so the copy made at one third didn't push
    // it out.
    EXPECT_EQ(sheet->sources[3].IsValid(), sheet->sources[0].IsValid());
    // A new picture is scaled anew.
    session.SetImage(MakeImage(40, 30, 200), CDIBPtr(), 0, 0);
    sheet = Open(0x4);
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    ASSERT_FALSE(sheet->sources.empty());
    EXPECT_EQ(sheet->sources.back()->GetSize(), (SIZE{20, 15}));
    // Both pictures scale to 20 x 15, so the size can't tell a fresh copy from a kept one. The
    // pixel does: 100 would be the old picture.
    EXPECT_NEAR(sheet->sources.back()->GetScanLine(0)[0], 200, 1) << "the new picture's pixels";
}

TEST_F(EditSession, AZoomChangeResetsTheDivisorAndZoomInRendersAtOneToOne)
{
    FakeSheet* sheet = Open(0x100);
    sheet->milliseconds = 600;
    view.numerator = 1;
    view.denominator = 2;
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    EXPECT_EQ(session.GetDivisor().divisor, 4);
    // The render is made quick again so that the slow run at one half has no successor at the new
    // zoom.
    sheet->milliseconds = 1;
    view.numerator = 3;
    view.denominator = 1;
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    EXPECT_EQ(session.GetDivisor().divisor, 1);
    // The view shows the picture at 3 to 1, but the sheet is asked to render at 1 to 1.
    EXPECT_EQ(sheet->scales.back(), (std::pair<int, int>{1, 1}));
}

TEST_F(EditSession, SetImageWithTheMaskFlagReplacesOnlyTheMask)
{
    const CDIBPtr image = session.GetImage();
    const Histogram* before = session.GetHistogram(CDIBPtr());
    ASSERT_NE(before, nullptr);
    const CDIBPtr mask = MakeMask(40, 30, 255);
    // The flag 0x10 makes the call take the mask and leave the picture alone. The 10 x 10 image is
    // passed on purpose: if it were used, the working image would change.
    session.SetImage(MakeImage(10, 10, 0), mask, 0, 0x10);
    EXPECT_TRUE(session.GetImage().IsSameDIB(image.IsValid()));
    EXPECT_TRUE(session.GetMask().IsSameDIB(mask.IsValid()));
    // The same pointer comes back, so the histogram wasn't built again for a change that touched
    // only the mask.
    EXPECT_EQ(session.GetHistogram(CDIBPtr()), before);
}

TEST_F(EditSession, AnEmptyWorkingImageClearsTheDevelopViewFlag)
{
    session.SetDevelopViewFlag(1);
    session.SetImage(MakeImage(40, 30, 7), CDIBPtr(), 0, 0);
    EXPECT_EQ(session.GetDevelopViewFlag(), 1);
    // The flag survives an exchange of one picture for another and falls only when the picture
    // goes away.
    session.SetImage(CDIBPtr(), CDIBPtr(), 0, 0);
    EXPECT_EQ(session.GetDevelopViewFlag(), 0);
}

TEST_F(EditSession, ANewImageOfTheSameSizeKeepsTheSelection)
{
    const CDIBPtr mask = MakeMask(40, 30, 255);
    session.SetImage(session.GetImage(), mask, 0, 0x10);
    session.SetImage(MakeImage(40, 30, 7), mask, 0, 0);
    EXPECT_TRUE(session.GetMask().IsSameDIB(mask.IsValid()));
    session.SetImage(MakeImage(80, 60, 7), CDIBPtr(), 0, 0);
    // The old mask was 40 wide and would not fit. After a change of size the session still holds a
    // mask, now with the dimensions of the new picture.
    ASSERT_TRUE(session.GetMask().IsValid());
    EXPECT_EQ(session.GetMask()->GetWidth(), 80);
}

TEST_F(EditSession, EachTakenSelectionIsReportedWithTheOneItReplaced)
{
    std::vector<CDIBPtr> replaced;
    // The handler receives the mask that was in force before the change; the new one can be read
    // from the session.
    session.SetSelectionChangedHandler([&](const CDIBPtr& old) { replaced.push_back(old); });
    const CDIBPtr first = MakeMask(40, 30, 255);
    const CDIBPtr second = MakeMask(40, 30, 128);
    ASSERT_TRUE(session.TakeSelectionMask(first));
    ASSERT_TRUE(session.TakeSelectionMask(second));
    EXPECT_FALSE(session.TakeSelectionMask(MakeMask(10, 10, 255))) << "another size";
    EXPECT_FALSE(session.TakeSelectionMask(MakeImage(40, 30, 0))) << "not a mask";
    // An empty mask is accepted, unlike the two refused above, and takes the selection away. It is
    // reported like any other change.
    ASSERT_TRUE(session.TakeSelectionMask(CDIBPtr()));
    ASSERT_EQ(replaced.size(), 3u) << "refused masks change nothing";
    EXPECT_FALSE(replaced[0].IsValid());
    EXPECT_TRUE(replaced[1] == first);
    EXPECT_TRUE(replaced[2] == second);
    // The handler refers to a local vector, while the session lives on in the fixture after this
    // body has ended, so the handler is taken out first.
    session.SetSelectionChangedHandler({});
}

TEST_F(EditSession, HistogramsAreKeptPerBufferNotPerSize)
{
    const CDIBPtr sameSize = MakeImage(40, 30, 200);
    const CDIBPtr sameWidth = MakeImage(40, 12, 200);
    const Histogram* working = session.GetHistogram(CDIBPtr());
    ASSERT_NE(working, nullptr);
    // A uniform picture puts its whole count into one bin: 40 x 30 gives 1200 at level 100.
    EXPECT_EQ(working->blue[100], 40 * 30);
    // One picture matches the working image in both dimensions and the other only in width. A
    // cache that looked at either would hand back the working histogram, with its count at 100
    // instead of 200.
    for (const CDIBPtr& other : {sameSize, sameWidth}) {
        const Histogram* histogram = session.GetHistogram(other);
        ASSERT_NE(histogram, nullptr);
        EXPECT_EQ(histogram->blue[200], other->GetWidth() * other->GetHeight());
        EXPECT_EQ(histogram->blue[100], 0);
    }
    // Asked again after the other two, to show that they did not replace the entry of the working
    // image.
    EXPECT_EQ(session.GetHistogram(CDIBPtr())->blue[100], 40 * 30);
}

TEST_F(EditSession, ApplyRecordsTheRelativeFeather)
{
    session.SetImage(MakeImage(3000, 4000, 50), MakeMask(3000, 4000, 0), 0, 0);
    session.SetMaskFeather(0); // no blur: only the record is looked at
    Open();
    session.GetBlend().feather = 0;
    session.Apply(0, 0);
    ASSERT_EQ(host.recorded.size(), 1u);
    // The record keeps the feather as a share of the diagonal; a feather of f gives f / 5000.
    session.SetImage(MakeImage(30, 40, 50), MakeMask(30, 40, 255), 0, 0);
    Open();
    session.GetBlend().feather = 25;
    session.Apply(0, 0);
    ASSERT_EQ(host.recorded.size(), 2u);
    // A filter tool is recorded as this type and the selection tool as another one, so the cast
    // also checks which kind of record was made.
    auto* filter = dynamic_cast<CDialogFilterOperation*>(host.recorded[1].operation.get());
    ASSERT_NE(filter, nullptr);
    EXPECT_DOUBLE_EQ(filter->m_dFeathering, 25.0 / 50.0);
    EXPECT_EQ(filter->m_strKey, u"ToneCurves") << "recorded under its operation-table name, so recipes keep it";
    EXPECT_TRUE(host.recorded[1].before);
    EXPECT_TRUE(host.recorded[1].after);
    // A successful apply closes the tool by itself; no CloseTool call is needed.
    EXPECT_EQ(session.GetSheet(), nullptr);
    EXPECT_EQ(host.busy, 0);
}

TEST_F(EditSession, AnAppliedStepIsNamedAsItsPageNamesTheMethod)
{
    session.SetImage(MakeImage(30, 40, 50), MakeMask(30, 40, 255), 0, 0);
    // The session must ask for the operation title and not for the page title. The fake falls back
    // to the page title when this text is empty, which the second half of the test uses.
    Open()->operationTitle = u"Despeckle";
    session.Apply(0, 0);
    ASSERT_EQ(host.recorded.size(), 1u);
    EXPECT_EQ(host.recorded[0].operation->GetName(), CString(u"Despeckle"));
    Open();
    session.Apply(0, 0);
    ASSERT_EQ(host.recorded.size(), 2u);
    EXPECT_EQ(host.recorded[1].operation->GetName(), CString(u"Fake COLOR")) << "otherwise the title";
}

TEST_F(EditSession, AnAppliedPrintSizeGivesTheResultItsResolution)
{
    FakeSheet* sheet = Open();
    const CDIBPtr before = session.GetImage();
    const LONG own = before->GetHeader()->biXPelsPerMeter;
    // A preview asking for a resolution changes nothing.
    sheet->duringRender = [this] { session.SetOutputResolution(11811); };
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    EXPECT_EQ(session.GetImage()->GetHeader()->biXPelsPerMeter, own);
    session.Apply(0, 0);
    ASSERT_EQ(host.recorded.size(), 1u);
    // The result has to be a separate picture. If the resolution were written into the old header,
    // the picture before the edit would change along with it.
    ASSERT_FALSE(session.GetImage() == before);
    EXPECT_EQ(session.GetImage()->GetHeader()->biXPelsPerMeter, 11811);
    EXPECT_EQ(session.GetImage()->GetHeader()->biYPelsPerMeter, 11811);
    EXPECT_EQ(before->GetHeader()->biXPelsPerMeter, own) << "the picture before keeps its own";
    // The next tool that asks for nothing keeps the resolution its picture has.
    sheet = Open();
    // This sheet has no hook and so asks for no resolution; the value must come from the picture
    // it started with.
    sheet->parameters = u"<p b='2'/>";
    session.Apply(0, 0);
    ASSERT_EQ(host.recorded.size(), 2u);
    EXPECT_EQ(session.GetImage()->GetHeader()->biXPelsPerMeter, 11811);
}

TEST_F(EditSession, APagesViewCommandsReachTheHostAfterItsCall)
{
    Open();
    struct Case {
        int code, timer;
    };
    // Each command has its own timer, numbered nine above its code: 4 arms 13 and 7 arms 16. The
    // command runs on that tick, when the page's own call has already returned.
    for (const Case c : {Case{4, 13}, Case{5, 14}, Case{6, 15}, Case{7, 16}}) {
        host.actions.clear();
        session.PostViewCommand(c.code);
        EXPECT_TRUE(host.actions.empty()) << "nothing runs inside the page's call";
        Fire(c.timer);
        EXPECT_EQ(host.actions, std::vector<int>{c.code}) << c.code;
    }
    host.actions.clear();
    // These lie just outside the range 4 to 7 or further off. Timers 13 to 16 must all stay
    // unarmed.
    for (const int code : {0, 3, 8, -1})
        session.PostViewCommand(code);
    for (int timer = 13; timer <= 16; ++timer)
        EXPECT_FALSE(timers.IsArmed(timer)) << "code outside 4-7 armed timer " << timer;
}

TEST_F(EditSession, ApplyOfSelectionsRecordsNoImages)
{
    session.SetImage(session.GetImage(), MakeMask(40, 30, 255), 0, 0x10);
    Open(7, u"SELECTIONS");
    session.Apply(0, 0);
    ASSERT_EQ(host.recorded.size(), 1u);
    // A selection step doesn't change pixels, so no picture is passed for before or after. The
    // record carries a text of instructions instead, which begins with the size of the mask.
    EXPECT_FALSE(host.recorded[0].before);
    EXPECT_FALSE(host.recorded[0].after);
    auto* selection = dynamic_cast<CSelectionOperation*>(host.recorded[0].operation.get());
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->m_strInstructions, u"Width=40,Height=30,12001,");
    EXPECT_EQ(selection->m_strKey, u"Selections");
}

TEST_F(EditSession, AfterTheSelectionRoundTripTheToolComesBackWithItsPagesOnItsTab)
{
    // Three ways back: a tool opened on page 2 gets page 2 again; a tool with all pages has no
    // page selected, so the sheet keeps its -2; a tool that remembers its tab is made with all
    // pages and then told to show tab 1.
    struct Case {
        const char* what;
        const char16_t* key;
        int page;          // what the tool was opened with
        int rememberedTab; // -1: the tool does not remember its tab
        int selected;      // the page or tab the sheet is told to show when it is back
    };
    const Case cases[] = {
        {"a tool of one page", u"EXPOSURE", 2, -1, 2},
        {"a tool of all its pages", u"COLOR", -1, -1, -2},
        {"a tool that remembers its tab", u"NOISE", -1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.SetImage(session.GetImage(), MakeMask(40, 30, 255), 0, 0x10);
        session.OpenTool(c.key, c.page, 0, 0);
        ASSERT_NE(last, nullptr);
        last->rememberedTab = c.rememberedTab;
        // Action 9 leaves the tool for the selection sheet, through timer 21. Applying the
        // selection then brings the tool back.
        session.PostAction(9);
        Fire(21);
        ASSERT_EQ(session.GetSheet()->GetKey(), u"SELECTIONS");
        session.Apply(0, 0);
        ASSERT_NE(session.GetSheet(), nullptr);
        EXPECT_EQ(session.GetSheet()->GetKey(), c.key);
        EXPECT_EQ(makerPages.back(), c.page) << "the sheet is made with the pages it had";
        // By now last points to the new sheet, whose own rememberedTab is still -1. The tab it was
        // told to show can therefore only have come from what the session kept.
        EXPECT_EQ(last->page, c.selected);
        session.CloseTool(1);
    }
}

TEST_F(EditSession, AFailingFilterRecordsNothingAndKeepsTheSheet)
{
    const CDIBPtr image = session.GetImage();
    FakeSheet* sheet = Open();
    sheet->fail = true;
    session.Apply(0, 0);
    EXPECT_TRUE(host.recorded.empty());
    // The same sheet is still open, so the user's settings aren't lost and the apply can be tried
    // again.
    EXPECT_EQ(session.GetSheet(), sheet);
    EXPECT_TRUE(session.GetImage().IsSameDIB(image.IsValid()));
    EXPECT_EQ(host.busy, 0);
    EXPECT_FALSE(session.IsRendering());
}

TEST_F(EditSession, ToolsThatKeepTheirLastSettingsGetThemBackOnOpeningAndKeepThemOnClosing)
{
    struct Case {
        const char* what;
        std::uint32_t capsA;
        int drawsOnView;
        int cancelled;
        int selected, stored;
    };
    // Settings are selected on opening where capsA has the bit 0x4000. They are stored on closing
    // only where the tool also draws on the view; whether it was cancelled makes no difference.
    const Case cases[] = {
        {"a brush tool closed unapplied", 0x4006, 1, 1, 1, 1},
        {"a brush tool closed", 0x4006, 1, 0, 1, 1},
        {"a filter of last-used settings", 0x4107, 0, 1, 1, 0},
        {"a brush tool without last-used settings", 0x6, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nextCapsA = c.capsA;
        FakeSheet* sheet = Open();
        ASSERT_NE(sheet, nullptr);
        sheet->drawsOnView = c.drawsOnView;
        EXPECT_EQ(sheet->lastUsedSelected, c.selected);
        // Reset after the opening, so that the count covers just the one close that follows.
        presetsStored = 0;
        session.CloseTool(c.cancelled);
        EXPECT_EQ(presetsStored, c.stored);
    }
}

// A brush keeps its settings however it goes: another tool opened over it, or the session's end.
TEST_F(EditSession, ABrushToolKeepsItsSettingsWhenAnotherToolOrTheSessionsEndClosesIt)
{
    const std::function<void()> closings[] = {
        [this] { session.OpenTool(u"COLOR", -1, 0, 0); },
        [this] { session.EndSession(); },
    };
    for (const auto& close : closings) {
        nextCapsA = 0x4006;
        FakeSheet* sheet = Open(7, u"EXPOSURE");
        ASSERT_NE(sheet, nullptr);
        sheet->drawsOnView = 1;
        // Set back before the closing step, because the first of these opens a COLOR sheet. That
        // sheet must not be a last-used tool too, or the count could include it.
        nextCapsA = 6;
        presetsStored = 0;
        close();
        EXPECT_EQ(presetsStored, 1);
        session.CloseTool(1);
        session.SetImage(MakeImage(40, 30, 100), CDIBPtr(), 0, 0);
    }
}

TEST_F(EditSession, AnEffectOpenedFromTheBrowserGoesBackToItWhenClosed)
{
    struct Case {
        const char* what;
        int fromBrowser;
        int cancelled;
        const char16_t* after; // the sheet open afterwards; null for none
    };
    // The third argument of OpenTool decides the outcome: with 1 the browser sheet returns when
    // the effect closes, cancelled or not, and with 0 nothing is open afterwards.
    const Case cases[] = {
        {"cancelled", 1, 1, u"EFFECTS"},
        {"closed without changes", 1, 0, u"EFFECTS"},
        {"opened from the tool panel", 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(session.OpenTool(u"ARTISTIC", 40, c.fromBrowser, 0), 1);
        session.CloseTool(c.cancelled);
        if (c.after) {
            ASSERT_NE(session.GetSheet(), nullptr);
            EXPECT_EQ(session.GetSheet()->GetKey(), c.after);
            // The browser is made anew with all its pages, not with the page number 40 of the
            // effect.
            EXPECT_EQ(makerPages.back(), -1);
        } else {
            EXPECT_EQ(session.GetSheet(), nullptr);
        }
        EXPECT_EQ(host.busy, 0);
        session.CloseTool(1); // the browser itself closes for good
        EXPECT_EQ(session.GetSheet(), nullptr);
    }
}

TEST_F(EditSession, OpeningToolsByKey)
{
    session.OpenTool(u"COLOR", 6, 0, 0);
    EXPECT_EQ(last->page, 6);
    session.OpenTool(u"COLOR", -1, 0, 0);
    EXPECT_EQ(last->page, -2); // all pages: no page chosen
    EXPECT_EQ(makerPages, (std::vector<int>{6, -1}));
    EXPECT_EQ(destroyed, 1); // the second closed the first, unapplied
    EXPECT_TRUE(host.recorded.empty());

    orquil::window::CScriptedPromptService prompts;
    // While this object lives, prompts go to the scripted service, which stores the question and
    // needs no user.
    orquil::window::CScopedPromptService scope(&prompts);
    // Keys are compared with regard to case, so this one is unknown. The answer is 0 and a prompt
    // appears, and the COLOR sheet that was open is closed all the same.
    EXPECT_EQ(session.OpenTool(u"Color", -1, 0, 0), 0);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, u"Not implemented yet!");
    EXPECT_EQ(session.GetSheet(), nullptr);
}

TEST_F(EditSession, ViewToolsOutsideTheTableRemoveTheTool)
{
    session.SetViewTool(1);
    EXPECT_EQ(session.GetViewToolKind(), 1);
    // An index outside the table doesn't leave the earlier tool in place: the kind becomes -1.
    session.SetViewTool(14);
    EXPECT_EQ(session.GetViewToolKind(), -1);
}

TEST_F(EditSession, BlendWithoutSelectionCompositesOverTheWholeImage)
{
    const CDIBPtr result = MakeImage(40, 30, 200);
    // With normal blending, full opacity and no mask there is nothing to combine, so the very same
    // buffer comes back and no copy is made.
    EXPECT_TRUE(session.ApplyBlendAndSelection(result).IsSameDIB(result.IsValid())); // normal at 100 %
    session.GetBlend().opacity = 50;
    const CDIBPtr blended = session.ApplyBlendAndSelection(result);
    ASSERT_TRUE(blended.IsValid());
    EXPECT_FALSE(blended.IsSameDIB(result.IsValid()));
    // Half of 100 plus half of 200 is 150; one level of tolerance covers rounding.
    EXPECT_NEAR(blended->GetBits()[0], 150, 1);
}

TEST_F(EditSession, TheTargetingMaskLimitsTheResultAndANewPictureEndsIt)
{
    // Targeted on the left half only.
    CDIBPtr targeting = MakeMask(40, 30, 0);
    for (int y = 0; y < 30; ++y)
        std::fill_n(targeting->GetScanLine(y), 20, BYTE{255});
    const CDIBPtr result = MakeImage(40, 30, 200);
    std::vector<bool> discards;
    session.SetTargetingControlsHandler([&](bool discard) { discards.push_back(discard); });
    session.SetTargetingMask(targeting);
    CDIBPtr shown = session.ApplyBlendAndSelection(result);
    ASSERT_TRUE(shown.IsValid());
    // Three bytes per pixel, so index 5 * 3 is the blue of column 5, inside the targeted 20
    // columns. Column 30 lies outside them.
    EXPECT_EQ(shown->GetScanLine(10)[5 * 3], 200);
    EXPECT_EQ(shown->GetScanLine(10)[30 * 3], 100) << "untargeted pixels keep the picture";

    // With a selection of the top rows the two masks multiply.
    CDIBPtr selection = MakeMask(40, 30, 0);
    for (int y = 15; y < 30; ++y) // bottom-up: the top half
        std::fill_n(selection->GetScanLine(y), 40, BYTE{255});
    session.SetImage(session.GetImage(), selection, 0, 0x10);
    // Without feathering the selection keeps its hard edge, and the samples below come out as
    // exact values.
    session.GetBlend().feather = 0;
    shown = session.ApplyBlendAndSelection(result);
    ASSERT_TRUE(shown.IsValid());
    // Row 20 is selected and column 5 targeted, so the result shows. Column 30 fails the targeting
    // mask and row 5 fails the selection, and either one is enough to keep the picture's 100.
    EXPECT_EQ(shown->GetScanLine(20)[5 * 3], 200);
    EXPECT_EQ(shown->GetScanLine(20)[30 * 3], 100);
    EXPECT_EQ(shown->GetScanLine(5)[5 * 3], 100);

    // A mask of another size is fitted to the picture.
    CDIBPtr half = MakeMask(20, 15, 0);
    for (int y = 0; y < 15; ++y)
        std::fill_n(half->GetScanLine(y), 10, BYTE{255});
    // The selection is removed first, so the next samples depend on the targeting mask alone.
    session.SetImage(session.GetImage(), CDIBPtr(), 0, 0x10);
    session.SetTargetingMask(half);
    shown = session.ApplyBlendAndSelection(result);
    ASSERT_TRUE(shown.IsValid());
    // The mask's 10 of 20 columns become 20 of 40 after fitting. Columns 2 and 37 are far from
    // that edge, so the way the mask is scaled doesn't matter here.
    EXPECT_EQ(shown->GetScanLine(10)[2 * 3], 200);
    EXPECT_EQ(shown->GetScanLine(10)[37 * 3], 100);

    session.SetImage(MakeImage(40, 30, 100), CDIBPtr(), 0, 0);
    EXPECT_FALSE(session.GetTargetingMask().IsValid()) << "the mask was made from the picture before";
    ASSERT_FALSE(discards.empty());
    // The handler's argument differs by cause: true when a new picture ends the targeting, false
    // when a tool merely closes.
    EXPECT_TRUE(discards.back());
    // With neither mask left, the shortcut applies again and the result comes back as the same
    // buffer.
    EXPECT_TRUE(session.ApplyBlendAndSelection(result).IsSameDIB(result.IsValid()));

    Open();
    session.CloseTool(1);
    EXPECT_FALSE(discards.back()) << "a closed tool hides the window";
}

TEST_F(EditSession, TheBlendRowShowsWhileAToolThatTakesSelectionsIsOpen)
{
    std::vector<std::pair<bool, bool>> calls; // shown, reset
    session.SetBlendRowHandler([&](bool show, bool reset) { calls.push_back({show, reset}); });
    std::vector<bool> outline;
    session.SetOutlineButtonHandler([&](bool show) { outline.push_back(show); });
    Open();
    ASSERT_FALSE(calls.empty());
    // The second value asks for the row to be reset. It accompanies only the opening of a tool
    // here; the calls that hide the row pass false.
    EXPECT_EQ(calls.back(), std::make_pair(true, true)) << "a new tool starts from normal at 100 %";
    ASSERT_FALSE(outline.empty());
    EXPECT_TRUE(outline.back());
    const std::uint32_t hiding[2] = {0x400, 7};
    // The capabilities are pushed in directly while the same sheet stays open, so the change comes
    // from these words and not from opening another tool.
    session.SetSheetCapabilities(hiding, 0, 0);
    EXPECT_FALSE(outline.back()) << "a tool that hides the outline button";
    const std::uint32_t refusing[2] = {0x2000, 7};
    session.SetSheetCapabilities(refusing, 0, 0);
    EXPECT_EQ(calls.back(), std::make_pair(false, false)) << "a tool that refuses selections";
    session.CloseTool(1);
    EXPECT_EQ(calls.back(), std::make_pair(false, false));
    EXPECT_FALSE(outline.back());

    calls.clear();
    session.SetImage(CDIBPtr(), CDIBPtr(), 0, 0);
    EXPECT_FALSE(session.AreSelectionControlsAvailable()) << "no picture";
}

TEST_F(EditSession, FeatherZeroUsesTheMaskAsItIs)
{
    const CDIBPtr mask = MakeMask(40, 30, 255);
    session.SetImage(session.GetImage(), mask, 0, 0x10);
    session.GetBlend().feather = 0;
    EXPECT_EQ(session.FeatherRadiusFor(40, 30), 0);
    // A radius of 0 needs no blur, and the session hands out the mask itself. Any change made to
    // the returned picture would thus reach the selection.
    EXPECT_TRUE(session.GetFeatheredMask().IsSameDIB(mask.IsValid()));
    session.GetBlend().feather = 50;
    EXPECT_GT(session.FeatherRadiusFor(40, 30), 0);
    EXPECT_FALSE(session.GetFeatheredMask().IsSameDIB(mask.IsValid()));
}

TEST_F(EditSession, TheFeatherSoftensOnlyTheSelectionsSurroundings)
{
    // A small selection near one corner of a large picture: the feathered mask is the mask blur's,
    // which blurs only the selection's box grown by the radius and leaves the rest black.
    constexpr int kWidth = 400, kHeight = 300;
    CDIBPtr mask = MakeMask(kWidth, kHeight, 0);
    // The selection is a box of 6 x 6 pixels, rows 20 to 25 and columns 30 to 35.
    for (int row = 20; row < 26; ++row)
        std::memset(mask->GetScanLine(row) + 30, 255, 6);
    session.SetImage(MakeImage(kWidth, kHeight, 50), mask, 0, 0x10);
    session.GetBlend().feather = 5;
    const int radius = session.FeatherRadiusFor(kWidth, kHeight);
    ASSERT_GT(radius, 2);

    CMaskBlur blur;
    CMaskBlurParams params;
    params.radius = radius;
    CDIBPtr expected;
    // The reference is made by running the mask blur directly with the radius the session reports;
    // the two must then agree pixel by pixel.
    expected = blur.Apply(expected, mask, params);
    const CDIBPtr feathered = session.GetFeatheredMask();
    ASSERT_TRUE(expected.IsValid());
    ASSERT_TRUE(feathered.IsValid());
    ASSERT_EQ(feathered->GetWidth(), kWidth);
    ASSERT_EQ(feathered->GetHeight(), kHeight);
    int soft = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const BYTE v = feathered->GetScanLine(row)[x];
            ASSERT_EQ(v, expected->GetScanLine(row)[x]) << x << "," << row;
            // The box grown by the radius on each side, upper bounds excluded. With a radius of 3
            // it covers columns 27 to 38 and rows 17 to 28.
            const bool nearSelection = x >= 30 - radius && x < 36 + radius && row >= 20 - radius && row < 26 + radius;
            if (!nearSelection)
                ASSERT_EQ(v, 0) << x << "," << row;
            // Counts the pixels between black and white. Without this count, two hard-edged masks
            // would also pass the comparison above.
            soft += v > 0 && v < 255;
        }
    EXPECT_GT(soft, 0) << "the edge is feathered";
}

TEST_F(EditSession, TheSelectionsFeatherShowsInZoomedOutAndCroppedPreviews)
{
    // The left half selected with a hard edge at x = 100, feathered: a preview of any part at any
    // zoom shows the soft edge the apply will give.
    constexpr int kWidth = 200, kHeight = 150;
    CDIBPtr mask = MakeMask(kWidth, kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        std::memset(mask->GetScanLine(y), 255, kWidth / 2);
    session.SetImage(MakeImage(kWidth, kHeight, 100), CDIBPtr(), 0, 0);
    session.SetImage(session.GetImage(), mask, 0, 0x10);
    session.GetBlend().feather = 50;
    // The samples below lie 12 pixels from the edge; a radius above 20 puts them well inside the
    // soft zone.
    ASSERT_GT(session.FeatherRadiusFor(kWidth, kHeight), 20);
    struct Case {
        const char* name;
        int n, d;
        RECT visible;
        int scale;   // full-size pixels per preview pixel
        int originX; // the preview's left edge in the picture
    };
    const Case cases[] = {
        {"zoomed out", 1, 2, RECT{}, 2, 0},
        {"zoomed in on the edge", 1, 1, RECT{60, 40, 140, 110}, 1, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSheet* sheet = Open();
        // The sheet returns a flat 200 over a picture of 100, so any value between the two comes
        // from the mask.
        sheet->fill = 200;
        view.numerator = c.n;
        view.denominator = c.d;
        view.visible = c.visible;
        session.RequestPreview(1, 0, 0, 0);
        Fire(1);
        const CDIBPtr shown = view.GetSecondaryImage();
        ASSERT_TRUE(shown.IsValid());
        const int row = shown->GetHeight() / 2;
        // Turns a picture column into a byte offset in the preview. Column 88 is preview pixel 44
        // when zoomed out, and pixel 28 when the visible part starts at 60.
        auto at = [&](int pictureX) { return shown->GetScanLine(row)[3 * ((pictureX - c.originX) / c.scale)]; };
        // Twelve pixels either side of the edge: softened both ways, not 200 and 100.
        EXPECT_LT(at(88), 195);
        // The soft edge passes 150 where the hard edge was. Inside the selection the value stays
        // above that, outside it stays below.
        EXPECT_GT(at(88), 150);
        EXPECT_GT(at(112), 105);
        EXPECT_LT(at(112), 150);
        session.CloseTool(1);
    }
}

TEST_F(EditSession, TheFullScreenPictureHasTheOpenToolsEffect)
{
    EXPECT_TRUE(session.GetFullScreenImage().IsSameDIB(view.GetImage().IsValid())); // no tool: the picture
    FakeSheet* sheet = Open();
    const CDIBPtr withTool = session.GetFullScreenImage();
    EXPECT_EQ(sheet->renders, 1);
    // The full-screen picture is rendered at quality 2, the same as an apply, and not at one of
    // the preview qualities.
    EXPECT_EQ(sheet->qualities.back(), 2);
    ASSERT_TRUE(withTool.IsValid());
    EXPECT_FALSE(withTool.IsSameDIB(session.GetImage().IsValid()));
    sheet->fail = true;
    view.SetSecondaryImage(MakeImage(10, 10, 1));
    // When that render fails, the preview already in the view is used in its place.
    EXPECT_TRUE(session.GetFullScreenImage().IsSameDIB(view.GetSecondaryImage().IsValid()));
}

TEST_F(EditSession, AToolOpenedDuringARenderOpensOnceTheRenderHasUnwound)
{
    struct Case {
        const char* name;
        bool cancelAfter; // the user closes the tool before the render unwinds
    };
    for (const Case c : {Case{"another tool", false}, Case{"then cancelled", true}}) {
        SCOPED_TRACE(c.name);
        destroyed = 0;
        FakeSheet* sheet = Open();
        int destroyedDuringRender = -1;
        sheet->duringRender = [&] {
            // A click on another tool while the filter pumps messages.
            EXPECT_EQ(session.OpenTool(u"EXPOSURE", -1, 0, 0), 0);
            if (c.cancelAfter)
                session.CloseTool(1);
            destroyedDuringRender = destroyed;
        };
        session.RequestPreview(1, 0, 0, 0);
        Fire(1);
        EXPECT_EQ(destroyedDuringRender, 0) << "the sheet under its own render was deleted";
        EXPECT_FALSE(session.IsRendering());
        ASSERT_TRUE(timers.IsArmed(4));
        session.OnTimer(4);
        // Timer 29 is armed only where a close was also put off, so its tick is delivered on that
        // condition.
        if (timers.IsArmed(29))
            session.OnTimer(29);
        // Only the first sheet is gone. In the cancelled case this also shows that the EXPOSURE
        // sheet wasn't made at all, since closing it would have brought the count to 2.
        EXPECT_EQ(destroyed, 1);
        if (c.cancelAfter) {
            EXPECT_EQ(session.GetSheet(), nullptr);
        } else {
            ASSERT_NE(session.GetSheet(), nullptr);
            EXPECT_EQ(session.GetSheet()->GetKey(), u"EXPOSURE");
            session.CloseTool(1);
        }
    }
}

TEST_F(EditSession, ZHeldOverAToolShowsThePictureWithoutTheEditUntilReleased)
{
    struct Case {
        const char16_t* key;
        int answer;        // the page keeps the key when 0
        const char* views; // what the host showed for down, then up
    };
    for (const Case c : {Case{u"COLOR", 1, "or"}, Case{u"BUBBLETEXT", 0, ""}}) {
        // The key is narrowed character by character for the trace message, which works because
        // these keys are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        Open(7, c.key);
        host.views.clear();
        // 0 is the key going down and 1 its release. The letters recorded by the host must come in
        // that order: o for the unedited view, then r for the result.
        EXPECT_EQ(session.HoldViewTab(0), c.answer);
        EXPECT_EQ(session.HoldViewTab(1), c.answer);
        EXPECT_EQ(host.views, c.views);
        session.CloseTool(1);
    }
}

// E held over a tool: the previews rendered meanwhile carry the render hint (the clipping warning
// turns over), and the one after its release does not.
TEST_F(EditSession, ThePreviewsRenderedWhileEIsHeldCarryTheRenderHint)
{
    FakeSheet* sheet = Open();
    for (const int hint : {1, 0}) {
        // The hint isn't used up by a render; it holds until it is set again, which is why the
        // second round has to set 0.
        session.SetRenderHint(hint);
        session.RequestPreview(1, 0, 0, 0);
        Fire(1);
        ASSERT_FALSE(sheet->hints.empty());
        EXPECT_EQ(sheet->hints.back(), hint);
    }
}

TEST_F(EditSession, ASheetCallingBackDuringItsRenderNeverNestsOne)
{
    FakeSheet* sheet = Open();
    int nested = 0;
    // Three ways to start a second render from inside the first: a new request, a timer tick and
    // an apply. The count taken afterwards must still be 1.
    sheet->duringRender = [&] {
        session.RequestPreview(1, 0, 0, 0);
        timers.armed[1] = 10;
        session.OnTimer(1); // the tick that pumping would deliver
        session.Apply(0, 0);
        nested = sheet->renders;
    };
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(session.IsRendering());
    EXPECT_TRUE(host.recorded.empty());
    // Cleared before the postponed apply runs, or its render would go through the same three calls
    // once more.
    sheet->duringRender = nullptr;
    // The apply asked for during the render was put off to timer 2. It records one edit, and the
    // timer is switched off after that.
    Fire(2); // the apply asked for meanwhile runs now, once
    EXPECT_EQ(host.recorded.size(), 1u);
    EXPECT_FALSE(timers.IsArmed(2));
}

TEST_F(EditSession, APreviewAskedForDuringTheApplysRenderDoesNotStopIt)
{
    // A page's last change reaches the session while the final render runs (its notification was
    // still queued): the apply goes through, and a second Done meanwhile asks for nothing more.
    FakeSheet* sheet = Open();
    sheet->milliseconds = 500; // past the quick start, so the render's progress is asked
    sheet->duringRender = [&] {
        // Preview renders have a lower quality and are skipped, so the calls below are made only
        // during the final render.
        if (sheet->qualities.back() != 2)
            return;
        session.RequestPreview(1, 0, 0, 0);
        session.RequestApply(0);
    };
    session.Apply(0, 0);
    // The apply has deleted the sheet, so the pointer is cleared to keep it from being used below.
    sheet = nullptr; // closed with the apply
    ASSERT_EQ(host.recorded.size(), 1u) << "the apply was stopped by a preview request";
    EXPECT_EQ(session.GetSheet(), nullptr);
    EXPECT_FALSE(session.IsRendering());
}

TEST_F(EditSession, OutOfMemoryDuringApplyKeepsTheImageAndBalancesBusy)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    const CDIBPtr image = session.GetImage();
    Open();
    session.GetBlend().opacity = 50;                // the composite needs a new buffer
    // The argument says which of the coming allocations fails; 0, set after the apply, turns the
    // failures off again.
    edit_test::Factory()->FailAllocationForTest(2); // the render's copy succeeds, the composite fails
    session.Apply(0, 0);
    edit_test::Factory()->FailAllocationForTest(0);
    EXPECT_TRUE(host.recorded.empty());
    EXPECT_TRUE(session.GetImage().IsSameDIB(image.IsValid()));
    EXPECT_EQ(host.busy, 0);
    EXPECT_NE(session.GetSheet(), nullptr);
    // The failure is reported to the user once, through the prompt service.
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

TEST_F(EditSession, ASheetAnsweringNullRecordsNothing)
{
    FakeSheet* sheet = Open();
    sheet->fail = true;
    session.RequestPreview(1, 0, 0, 0);
    Fire(1);
    EXPECT_FALSE(view.GetSecondaryImage().IsValid());
    session.Apply(1, 0);
    EXPECT_TRUE(host.recorded.empty());
    // The same sheet is used for the second try, so the failed apply must have left it open and in
    // working order.
    sheet->fail = false;
    session.Apply(0, 0);
    EXPECT_EQ(host.recorded.size(), 1u); // the session stays usable
}

TEST_F(EditSession, DevelopCommandsAndTheDevelopedPictureReachTheDevelopSessionOnlyFromTheDevelopSheet)
{
    FakeDevelopLink develop;
    develop.developed = MakeImage(20, 10, 50);
    session.SetDevelopSession(&develop);
    // The session's own background options go with it (none set here).
    ASSERT_EQ(develop.options.size(), 1u);
    EXPECT_EQ(develop.options[0],
              std::make_pair(session.GetDisableDevelopBackground() != 0, session.GetDevelopNotify() != 0));

    struct Case {
        const char* name;
        const char16_t* key; // the open sheet; null for none
        bool reaches;
    };
    const Case cases[] = {
        {"no sheet", nullptr, false},
        {"another tool's sheet", u"COLOR", false},
        {"the develop sheet", u"DEVELOP", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no key the case runs with no tool open. The later cases each replace the sheet of
        // the case before.
        if (c.key)
            Open(7, c.key);
        develop.kinds.clear();
        develop.imageFlags.clear();
        int collapse = 1;
        EXPECT_EQ(session.DevelopCommand(kDevelopSetAutoCollapse, &collapse), c.reaches ? 1 : 0);
        EXPECT_EQ(session.DevelopCommand(kDevelopUndo, nullptr), c.reaches ? 1 : 0);
        // Starts at 1 so that the 0 expected in the refused cases must have been written by the
        // session.
        int stale = 1;
        const CDIBPtr image = session.GetDevelopedImage(nullptr, nullptr, &stale, 6);
        EXPECT_EQ(image.IsValid() != 0, c.reaches);
        EXPECT_EQ(stale, c.reaches ? 1 : 0);
        // The kinds arrive in the order of the calls, first the auto-collapse command as 11 and
        // then undo as 0.
        EXPECT_EQ(develop.kinds, c.reaches ? (std::vector<int>{11, 0}) : std::vector<int>{});
        EXPECT_EQ(develop.imageFlags, c.reaches ? std::vector<int>{6} : std::vector<int>{});
    }

    // Kinds outside the table, and a develop sheet without a picture, reach nothing.
    develop.kinds.clear();
    develop.imageFlags.clear();
    EXPECT_EQ(session.DevelopCommand(-1, nullptr), 0);
    // 14 is refused even though the develop sheet is still open, so the range is checked apart
    // from the sheet.
    EXPECT_EQ(session.DevelopCommand(14, nullptr), 0);
    session.SetImage(CDIBPtr(), CDIBPtr(), 0, 0);
    EXPECT_FALSE(session.GetDevelopedImage(nullptr, nullptr, nullptr, 0).IsValid());
    EXPECT_TRUE(develop.kinds.empty());
    EXPECT_TRUE(develop.imageFlags.empty());

    // Without a develop session nothing answers.
    session.SetDevelopSession(nullptr);
    EXPECT_EQ(session.DevelopCommand(kDevelopRedo, nullptr), 0);
    // Taking the link away sends it nothing more: the count still holds just the call made when it
    // was set.
    EXPECT_EQ(develop.options.size(), 1u);
}
