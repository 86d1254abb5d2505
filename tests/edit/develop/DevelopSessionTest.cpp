// The develop side of the session over a fake page, a fake pipeline and a host whose posted calls
// the test runs by hand, as the user-interface thread would.

#include "edit/develop/CDevelopSession.h"

#include "imaging/CDIB.h"
#include "imaging/DevelopSettingsText.h"
#include "tests/edit/EditTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

using edit_test::Factory;
using edit_test::MakeImage;
using namespace std::chrono_literals;

// Only ends a hung test; never part of what is checked.
constexpr auto kHungTest = 60s;

// Records what the session shows and holds back what it posts. Posted calls take effect when the
// test calls Drain, so a test can look at the state between the end of a job and the delivery of
// its result.
class FakeHost : public IDevelopSessionHost {
public:
    SIZE GetViewClientSize() override { return client; }
    void SetDevelopViewSources(const CDIBPtr& processed, const CDIBPtr&, int final) override
    {
        shown.push_back({processed->GetSize(), final});
    }
    void ShowPreviewControls(int show) override { previewControls.push_back(show); }
    void ShowLowMemoryNotice() override { ++notices; }
    void ShowDemosaicCompleted() override { ++demosaicMessages; }
    // False means that another message is already up. The session then must not dismiss it, and
    // the recorded messages let a test check that.
    bool ShowRenderingMessage() override
    {
        messages.push_back(otherMessageShown ? "other stays" : "rendering");
        return !otherMessageShown;
    }
    void DismissRenderingMessage() override { messages.push_back("dismissed"); }
    void PostToUiThread(std::function<void()> call) override
    {
        // Jobs post from their own thread while the test thread may be draining, so the queue is
        // guarded.
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(call));
    }
    /// Runs what was posted so far, as the event loop would.
    void Drain()
    {
        // Runs until the queue is empty, in the order of posting, and so also runs calls that were
        // posted by the calls it runs.
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(m_mutex);
                if (m_posted.empty())
                    return;
                call = std::move(m_posted.front());
                m_posted.pop_front();
            }
            // Called with the lock released. A call may post again, and taking the same mutex
            // twice on one thread would hang.
            call();
        }
    }

    struct Shown {
        SIZE size;
        int final;
    };
    SIZE client{1000, 1000};
    std::vector<Shown> shown;
    std::vector<int> previewControls;
    int notices = 0;
    int demosaicMessages = 0;
    /// What the user was shown around the renders of the view sources.
    std::vector<std::string> messages;
    bool otherMessageShown = false;

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_posted;
};

// Counts and records the work asked for, and fails, blocks or hands back its input as the flags
// say. Set the flags before starting a job, since the job's thread reads them.
class FakeRenderer : public IDevelopRenderer {
public:
    bool BuildTabSources(const CDevelopParams&, const CDIBPtr& source, int, bool, const std::atomic<bool>& cancel,
                         CDIBPtr& processed, CDIBPtr& unprocessed) override
    {
        std::unique_lock lock(m_mutex);
        // Noted before the block and fail branches, so cancelled and failed builds count too.
        builds.push_back(source->GetSize());
        if (blockBuilds) {
            // Tells WaitUntilEntered that the job is really inside a build. The flag is not reset,
            // so later waits on the same renderer return at once.
            m_entered = true;
            m_changed.notify_all();
            // The cancel flag is a plain atomic: look at it often, until the limit that only ends a hung test.
            const auto limit = std::chrono::steady_clock::now() + kHungTest;
            // Each wait gives up the mutex for up to a millisecond, which lets the test thread get
            // through WaitUntilEntered while the build is held here.
            while (!cancel && std::chrono::steady_clock::now() < limit)
                m_changed.wait_for(lock, 1ms);
            // Ends like a cancelled build: false, with both output images left alone.
            return false;
        }
        if (failBuilds) {
            m_entered = true;
            m_changed.notify_all();
            return false;
        }
        // At the view's size when one is given, as the page makes them; else at the source's.
        const SIZE size = viewSize.cx > 0 ? viewSize : source->GetSize();
        processed = Factory()->GetDIB(size.cx, size.cy, 24);
        unprocessed = Factory()->GetDIB(size.cx, size.cy, 24);
        return true;
    }
    CDIBPtr Demosaic(const CDIBPtr& source, const std::atomic<bool>&) override
    {
        std::lock_guard lock(m_mutex);
        ++demosaics;
        // Kept so that a test can check that the session's source is this very image and not just
        // one of the same size.
        demosaiced = Factory()->GetDIB(source->GetWidth(), source->GetHeight(), 24);
        return demosaiced;
    }
    CDIBPtr CorrectLens(const CDIBPtr& source, const std::atomic<bool>&) override
    {
        std::lock_guard lock(m_mutex);
        ++lensCorrections;
        // Hands back the same image object; the session can tell from this that nothing was
        // corrected.
        if (lensKeepsSource)
            return source;
        return Factory()->GetDIB(source->GetWidth(), source->GetHeight(), 24);
    }
    // A failing build counts as a shortage for as long as failBuilds is set, while the older
    // shortage goes away with ClearOutOfMemory. This lets a test tell a job's own shortage from
    // one met earlier.
    bool RanOutOfMemory() override { return failBuilds || shortage; }
    void ClearOutOfMemory() override { shortage = false; }
    CDIBPtr MakeViewSource(const CDIBPtr& source, SIZE target) override
    {
        std::lock_guard lock(m_mutex);
        viewSourcesFrom.push_back(source.IsValid());
        // Keeps the source's bit depth and changes the size alone.
        return failViewSources ? CDIBPtr() : Factory()->GetDIB(target.cx, target.cy, source->GetBitCount());
    }

    bool WaitUntilEntered()
    {
        std::unique_lock lock(m_mutex);
        // The condition is checked before waiting, so a build that was entered earlier is not
        // missed. False means that the time limit ran out.
        return m_changed.wait_for(lock, kHungTest, [&] { return m_entered; });
    }
    /// Wakes a blocked build so that it looks at its cancel flag.
    void Wake() { m_changed.notify_all(); }

    std::vector<SIZE> builds;
    // Empty means that builds come out at the size of their source.
    SIZE viewSize{};
    /// The source itself back from a lens correction: nothing of it can be corrected yet.
    bool lensKeepsSource = false;
    /// The sources view sources were made from, in order.
    std::vector<const CDIB*> viewSourcesFrom;
    bool failViewSources = false;
    int demosaics = 0;
    int lensCorrections = 0;
    CDIBPtr demosaiced;
    bool blockBuilds = false;
    bool failBuilds = false;
    /// A shortage the pixel buffers met before, as their factory keeps it until it is cleared.
    bool shortage = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
};

// Holds the state the session reads from its page and notes what the session sends it. The
// commands that no test looks at do nothing.
class FakePage : public IDevelopSessionPage {
public:
    int GetCurrentTab() const override { return tab; }
    void Reset() override { ++resets; }
    void SetViewState(int a, int b, int c) override { viewState = {a, b, c}; }
    void ClearSelectiveAdjustmentLists() override {}
    void SetDevelopSettingsText(const std::u16string& text) override { settingsText = text; }
    // Replaces the page's history with a copy, so a test can count its entries after a restore.
    void RestoreDevelopState(const std::u16string& text, const CDevelopUndoManager& restored) override
    {
        restoredText = text;
        history = restored;
    }
    SIZE GetDevelopOutputSize(SIZE source) override { return source; }
    void SetBackgroundRenderBusy(bool busy) override { busyCalls.push_back(busy); }
    CDIBPtr GetDevelopedImageProof(int*, int) override { return proof; }
    bool HasPendingChanges() const override { return false; }
    int GetAutoCollapse() const override { return autoCollapse; }
    void SetAutoCollapse(int value) override { autoCollapse = value; }
    void ExpandAllGroups() override {}
    void CollapseAllGroups() override {}
    void Undo() override {}
    void Redo() override {}
    const CDevelopUndoManager& GetUndoHistory() const override { return history; }
    void CopySettings() override { settingsCommands.push_back(u"copy"); }
    int PasteSettings() override
    {
        settingsCommands.push_back(u"paste");
        return clipboardHoldsSettings ? 1 : 0;
    }
    void ApplyKeptParameters() override { settingsCommands.push_back(u"kept"); }
    void ResetParameters() override { settingsCommands.push_back(u"reset"); }

    int tab = kTune;
    std::vector<std::u16string> settingsCommands;
    bool clipboardHoldsSettings = false;
    int resets = 0;
    // Starts at 1 so that a command writing 0 is visible.
    int autoCollapse = 1;
    std::array<int, 3> viewState{};
    std::u16string settingsText;
    // A marker for "no restore happened". An empty text could not serve, because it might also be
    // a restored one.
    std::u16string restoredText = u"never";
    std::vector<bool> busyCalls;
    CDevelopUndoManager history;
    CDIBPtr proof;
};

/// Settings whose straighten angle makes the geometry stage worth a reduced first pass.
std::u16string StraightenedText(bool withGradient = false)
{
    CDevelopParams settings;
    settings.Rotation.Active = 1;
    settings.Rotation.StraightenAngle = 2.5;
    DevelopGroupMask mask;
    // The whole set of groups is written, so that the rotation and the gradient both reach the
    // text.
    mask.SetAll();
    if (withGradient) {
        // The list, the entry and its stroke are all filled in, giving an active gradient; with it
        // the session skips the reduced pass.
        settings.TuningGradients.Active = 1;
        AdjustmentLayer& entry = settings.TuningGradients.entries[0];
        entry.Active = entry.Enabled = 1;
        entry.Exposure = 0.5;
        entry.strokes.push_back(u"0.1,0.1,0.9,0.9");
    }
    std::u16string text;
    WriteDevelopSettings(settings, mask, text);
    return text;
}

class DevelopSession : public ::testing::Test {
protected:
    void SetUp() override { session.SetPage(&page); }
    // The text is copied because StartDevelopSession empties the string it is given. The session
    // is started first and gets its source afterwards.
    void Start(const std::u16string& text, CDIBPtr source)
    {
        std::u16string argument = text;
        session.StartDevelopSession(0, 0, 0, argument, source->GetSize(), {0.125, 1.0, 0.0, 0.0});
        session.SetSourceImage(source);
    }
    /// Lets the running job end and delivers what it posted.
    void FinishJob()
    {
        // Wait first, then drain: the job posts its result from its own thread, and draining
        // earlier could find the queue still empty.
        session.WaitDevelopJob();
        host.Drain();
    }

    FakeHost host;
    FakeRenderer renderer;
    FakePage page;
    // Declared last, so it is destroyed first, while the host, renderer and page it refers to
    // still exist.
    CDevelopSession session{host, renderer};
};

TEST_F(DevelopSession, StartStoresTheSessionValuesAndEmptiesTheText)
{
    std::u16string text = StraightenedText();
    text.clear();
    WriteAllDevelopSettings(CDevelopParams(), text);
    // Copied now because the call below empties the text.
    const std::u16string expected = text;
    session.StartDevelopSession(1, 1, 7, text, SIZE{6000, 4000}, {0.125, -0.125, 1.255, 9.0});
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(session.GetSettingsText(), expected);
    EXPECT_EQ(page.settingsText, expected);
    EXPECT_EQ(session.GetDevelopImageKind(), 1);
    EXPECT_EQ(session.GetDevelopOrientationFlag(), 7);
    EXPECT_EQ(session.GetDevelopSourceSize().cx, 6000);
    // The quarter turn of a kind that applies orientation exchanges the output's sides.
    EXPECT_EQ(session.GetDevelopOutputSize().cx, 4000);
    EXPECT_EQ(session.GetDevelopOutputSize().cy, 6000);
    // Hundredths, with halves rounded away from zero: 0.125 gives 12.5 and so 13, and -0.125 gives
    // -13. The double nearest to 1.255 lies just below it, so it gives 125 and not 126. The fourth
    // value does not show up here.
    EXPECT_EQ(page.viewState, (std::array<int, 3>{13, -13, 125}));
    EXPECT_EQ(page.resets, 1);
    EXPECT_EQ(host.previewControls, std::vector<int>{1});
}

TEST_F(DevelopSession, TheKeptStateComesBackOnlyWhenThereIsSome)
{
    // Two entries in the history. With nothing saved, starting a session must not touch the page's
    // history or call its restore.
    page.history.Reset(CDevelopParams());
    page.history.PushKind3(CDevelopParams(1));
    Start(u"", MakeImage(40, 30, 0));
    EXPECT_EQ(page.restoredText, u"never");
    EXPECT_EQ(page.history.Count(), 2);

    session.SetSettingsText(StraightenedText());
    // Saves two things together: the session's settings text and the history held by the page.
    session.SaveDevelopState();
    ASSERT_TRUE(session.HoldsDevelopSettings());
    // Emptied so that the two entries seen after the start can only come from the saved state.
    // Position 1 is the second of them, counted from 0.
    page.history = CDevelopUndoManager();
    Start(u"", MakeImage(40, 30, 0));
    EXPECT_EQ(page.restoredText, StraightenedText());
    EXPECT_EQ(page.history.Count(), 2);
    EXPECT_EQ(page.history.Position(), 1);

    // Once cleared, the next start behaves as if nothing had been saved.
    session.ClearSavedDevelopState();
    page.restoredText = u"never";
    Start(u"", MakeImage(40, 30, 0));
    EXPECT_EQ(page.restoredText, u"never");
}

// The function takes the pointer by reference and swaps in a new image where needed. An unchanged
// image pointer therefore proves that nothing was converted or copied.
TEST(DevelopSource, OnlySourcesOutsideTheDevelopFormatsAreConverted)
{
    CDIBPtr deep = Factory()->GetDIB(8, 4, 64);
    const CDIB* deepBefore = deep.IsValid();
    ASSERT_TRUE(NormaliseDevelopSource(deep));
    EXPECT_EQ(deep.IsValid(), deepBefore);
    EXPECT_EQ(deep->GetPixelFormat(), PF_RGB64);

    CDIBPtr ramp = Factory()->GetGreyDIB(8, 4);
    const CDIB* rampBefore = ramp.IsValid();
    ASSERT_TRUE(NormaliseDevelopSource(ramp));
    EXPECT_EQ(ramp.IsValid(), rampBefore);

    // A grey palette that runs the other way: same format, but the ramp is needed.
    RGBQUAD reversed[256];
    for (int i = 0; i < 256; ++i)
        reversed[i] = RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>(255 - i), static_cast<BYTE>(255 - i), 0};
    // With this palette the stored value 10 shows as grey 255 - 10 = 245. After the conversion
    // entry 200 is grey 200, and the pixel itself must hold 245, so the picture looks the same as
    // before.
    CDIBPtr grey = Factory()->GetDIB(8, 4, 8, 256, reversed);
    std::memset(grey->GetBits(), 10, grey->GetImageSize());
    const CDIB* greyBefore = grey.IsValid();
    ASSERT_TRUE(NormaliseDevelopSource(grey));
    EXPECT_NE(grey.IsValid(), greyBefore);
    ASSERT_EQ(grey->GetPixelFormat(), PF_GREY8);
    EXPECT_EQ(grey->GetPalette()[200].rgbRed, 200);
    EXPECT_EQ(grey->GetBits()[0], 245);

    CDIBPtr none;
    // A null source is refused.
    EXPECT_FALSE(NormaliseDevelopSource(none));
}

TEST_F(DevelopSession, TheFirstViewIsTheRenderOfTheViewSourcesKeptWhileTheSourceAndTheSizeHold)
{
    // The view of that size shows tab sources of its size, as the page makes them.
    const auto ask = [&](SIZE size) {
        // Sets the renderer's output size and the host's client size together, so that each ask is
        // for a view the build can really match.
        renderer.viewSize = size;
        host.client = size;
        return session.GetViewSource(size);
    };
    EXPECT_FALSE(ask({40, 30}).IsValid()); // no source yet
    EXPECT_TRUE(renderer.builds.empty());

    const CDIBPtr mosaic = Factory()->GetDIB(160, 120, 64);
    session.SetSourceImage(mosaic);
    const CDIBPtr first = ask({40, 30});
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first->GetWidth(), 40);
    // No geometry to make slow: the whole source rendered, shown as final, no job after it.
    ASSERT_EQ(renderer.builds.size(), 1u);
    EXPECT_EQ(renderer.builds[0].cx, 160);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].final, 1);
    EXPECT_FALSE(session.HasJob());
    // The same image object comes back and the build count stays at 1, so it was kept and not
    // rendered again.
    EXPECT_TRUE(ask({40, 30}).IsSameDIB(first.Get()));
    EXPECT_EQ(renderer.builds.size(), 1u);

    // Another size, then the same source set again, then another source: each renders again.
    EXPECT_EQ(ask({80, 60})->GetWidth(), 80);
    session.SetSourceImage(mosaic);
    EXPECT_FALSE(ask({80, 60}).IsSameDIB(first.Get()));
    session.SetSourceImage(Factory()->GetDIB(160, 120, 64));
    EXPECT_TRUE(ask({80, 60}).IsValid());
    // One build for the first view, one for 80 x 60, one after setting the same source again and
    // one for the new source. The size with a zero side below adds none.
    EXPECT_EQ(renderer.builds.size(), 4u);
    EXPECT_FALSE(ask({0, 60}).IsValid());

    // A render that fails keeps nothing: the next ask tries again; one of another size is no view
    // of the size asked.
    renderer.failBuilds = true;
    EXPECT_FALSE(ask({20, 15}).IsValid());
    EXPECT_FALSE(ask({20, 15}).IsValid());
    // Two more than before: each failed ask really tried a build.
    EXPECT_EQ(renderer.builds.size(), 6u);
    renderer.failBuilds = false;
    // The build now comes out at the source's 160 x 120, which does not match the 20 x 15 asked
    // for.
    renderer.viewSize = SIZE{};
    EXPECT_FALSE(session.GetViewSource({20, 15}).IsValid());
}

// A 64-bit image is taken as the same object, a 32-bit one is replaced by a 24-bit one, and a null
// image clears the source.
TEST_F(DevelopSession, TheSourceIsTakenInADevelopFormat)
{
    const CDIBPtr deep = Factory()->GetDIB(8, 4, 64);
    session.SetSourceImage(deep);
    EXPECT_TRUE(session.GetSourceBeforeTransform().IsSameDIB(deep.Get()));

    const CDIBPtr rgba = Factory()->GetDIB(8, 4, 32);
    session.SetSourceImage(rgba);
    ASSERT_TRUE(session.GetSourceBeforeTransform().IsValid());
    EXPECT_EQ(session.GetSourceBeforeTransform()->GetPixelFormat(), PF_RGB24);

    session.SetSourceImage(CDIBPtr());
    EXPECT_FALSE(session.GetSourceBeforeTransform().IsValid());
}

// With slow geometry the user first gets a small render at once, marked as not final, and the
// full-size one follows from a background job. The view is replaced when the posted result is
// delivered, so the state is checked before and after FinishJob.
TEST_F(DevelopSession, SlowGeometryGetsAReducedPassThenAFullSizeJob)
{
    host.client = SIZE{300, 100};
    Start(StraightenedText(), MakeImage(1200, 800, 0)); // factor max(4, 8) = 8
    ASSERT_TRUE(session.RenderDevelopSources());
    // Reduced as a view shows the source (a camera mosaic cannot be resampled), then rendered.
    EXPECT_EQ(renderer.viewSourcesFrom.size(), 1u);
    ASSERT_EQ(host.shown.size(), 1u);
    // Both sides are divided by the factor 8: 1200 becomes 150 and 800 becomes 100.
    EXPECT_EQ(host.shown[0].size.cx, 150);
    EXPECT_EQ(host.shown[0].size.cy, 100);
    EXPECT_EQ(host.shown[0].final, 0);
    EXPECT_TRUE(session.IsReducedSize());
    ASSERT_TRUE(session.HasJob());

    // The builds are read once the job has ended: it may have made its own already.
    FinishJob();
    ASSERT_EQ(renderer.builds.size(), 2u);
    EXPECT_EQ(renderer.builds[0].cx, 150);
    EXPECT_EQ(renderer.builds[1].cx, 1200);
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[1].size.cx, 1200);
    EXPECT_EQ(host.shown[1].final, 1);
    EXPECT_FALSE(session.IsReducedSize());
    EXPECT_FALSE(session.HasJob());
    // The page is told once that a background render began and once that it ended.
    EXPECT_EQ(page.busyCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(renderer.demosaics, 0);
}

// Two jobs can follow one another here: the full-size job after the reduced pass, then the
// full-quality job that its end starts. Settling has to see both through, or the caller would go
// on with a source about to be replaced.
TEST_F(DevelopSession, SettlingWaitsForTheFullQualityJobTheFullSizeJobsEndStarts)
{
    struct Case {
        const char* what;
        bool pending;
        int demosaics;
    } const cases[] = {
        {"a demosaic still owed", true, 1},
        {"none owed", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A host, renderer and session of their own, so that counts and queued calls do not carry
        // over from the other case.
        FakeHost caseHost;
        FakeRenderer caseRenderer;
        CDevelopSession caseSession(caseHost, caseRenderer);
        caseSession.SetPage(&page);
        caseHost.client = SIZE{300, 100};
        std::u16string text = StraightenedText();
        caseSession.StartDevelopSession(1, 0, 0, text, SIZE{1200, 800}, {});
        caseSession.SetSourceImage(MakeImage(1200, 800, 0));
        caseSession.RawState() = DevelopRawState{true, 3, c.pending, false};
        ASSERT_TRUE(caseSession.RenderDevelopSources());
        ASSERT_TRUE(caseSession.HasJob());
        // No Drain comes before the checks, so settling itself has to take over the results of the
        // finished jobs.
        caseSession.SettleDevelopJob(true);
        EXPECT_FALSE(caseSession.HasJob());
        EXPECT_EQ(caseRenderer.demosaics, c.demosaics);
        EXPECT_FALSE(caseSession.RawState().fullQualityDemosaicPending);
        if (c.demosaics) {
            EXPECT_EQ(caseSession.GetSourceBeforeTransform(), caseRenderer.demosaiced);
        }
        caseHost.Drain(); // the ends posted meanwhile find nothing left to take over
        EXPECT_FALSE(caseSession.HasJob());
    }
}

// In the first case the view is as large as the source, so the factor is 1 and reducing gains
// nothing. In the second the factor would be 8, but the active gradient rules the reduced pass
// out. Both render the full size straight away, as final, with no job after it.
TEST_F(DevelopSession, NoReducedPassAtFactorOneNorWithAnActiveGradient)
{
    struct Case {
        const char* what;
        SIZE client;
        bool gradient;
    };
    const Case cases[] = {
        {"factor exactly one", SIZE{1200, 800}, false},
        {"active gradient", SIZE{300, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost caseHost;
        FakeRenderer caseRenderer;
        CDevelopSession caseSession(caseHost, caseRenderer);
        caseSession.SetPage(&page);
        caseHost.client = c.client;
        std::u16string text = StraightenedText(c.gradient);
        caseSession.StartDevelopSession(0, 0, 0, text, SIZE{1200, 800}, {});
        caseSession.SetSourceImage(MakeImage(1200, 800, 0));
        ASSERT_TRUE(caseSession.RenderDevelopSources());
        ASSERT_EQ(caseHost.shown.size(), 1u);
        EXPECT_EQ(caseHost.shown[0].size.cx, 1200);
        EXPECT_EQ(caseHost.shown[0].final, 1);
        EXPECT_FALSE(caseSession.HasJob());
    }
}

TEST_F(DevelopSession, TheFullQualityJobNeedsModeThreeAndThePendingFlag)
{
    struct Case {
        int mode;
        bool pending;
        bool noBackground;
        int demosaics;
    };
    const Case cases[] = {
        {3, true, false, 1},
        {2, true, false, 0},
        {3, false, false, 0},
        {3, true, true, 0}, // the background value starts a session short of memory
    };
    for (const Case& c : cases) {
        // Packs the three inputs into one label: mode 3, pending and no background reads 311.
        SCOPED_TRACE(c.mode * 100 + c.pending * 10 + c.noBackground);
        FakeHost caseHost;
        FakeRenderer caseRenderer;
        CDevelopSession caseSession(caseHost, caseRenderer);
        caseSession.SetPage(&page);
        // Set before the session starts, since the start is where it marks the session as short of
        // memory.
        caseSession.SetBackgroundOptions(c.noBackground, true);
        std::u16string text;
        caseSession.StartDevelopSession(1, 0, 0, text, SIZE{64, 48}, {});
        caseSession.SetSourceImage(MakeImage(64, 48, 0));
        caseSession.RawState() = DevelopRawState{true, c.mode, c.pending, false};
        EXPECT_EQ(caseSession.IsLowMemory(), c.noBackground);

        caseSession.StartDevelopBackgroundJob();
        EXPECT_EQ(caseSession.HasJob(), c.demosaics > 0);
        // Also called in the cases that start no job, where it must return at once.
        caseSession.WaitDevelopJob();
        caseHost.Drain();
        EXPECT_EQ(caseRenderer.demosaics, c.demosaics);
        if (c.demosaics) {
            // Done: the flag is clear, the message shown, no further job, and the demosaiced image is the source.
            EXPECT_FALSE(caseSession.RawState().fullQualityDemosaicPending);
            EXPECT_EQ(caseHost.demosaicMessages, 1);
            EXPECT_FALSE(caseSession.HasJob());
            EXPECT_EQ(caseSession.GetSourceBeforeTransform(), caseRenderer.demosaiced);
        }
    }
}

// The job first demosaics and then builds the view. It is held in the build, so when the stop
// comes the first result exists and the second does not.
TEST_F(DevelopSession, StoppingARunningJobReturnsAndKeepsItsSource)
{
    Start(u"", MakeImage(64, 48, 0));
    session.RawState() = DevelopRawState{true, 3, true, false};
    renderer.blockBuilds = true;
    session.StartDevelopBackgroundJob();
    // Without this wait the stop could come before the job reached its build, and the demosaiced
    // image might not exist yet.
    ASSERT_TRUE(renderer.WaitUntilEntered());

    session.StopDevelopJob();
    renderer.Wake();
    EXPECT_FALSE(session.HasJob());
    // The stop keeps the finished demosaic as the source, so that work is not lost. The pending
    // flag checked at the end is still set because the job did not complete.
    EXPECT_EQ(session.GetSourceBeforeTransform(), renderer.demosaiced);
    host.Drain(); // nothing late reaches the views
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(session.RawState().fullQualityDemosaicPending);
}

// The opposite of a plain stop: the demosaic is finished, but it belongs to the old picture.
// Taking it over would put the old picture in place of the new one.
TEST_F(DevelopSession, ANewSourceEndsTheJobOfTheOldOneWhichHandsNothingBack)
{
    Start(u"", MakeImage(64, 48, 0));
    session.RawState() = DevelopRawState{true, 3, true, false};
    renderer.blockBuilds = true;
    session.StartDevelopBackgroundJob();
    ASSERT_TRUE(renderer.WaitUntilEntered());

    // The old source's demosaic is done and its build under way when the next picture comes.
    const CDIBPtr next = MakeImage(32, 24, 0);
    renderer.Wake();
    session.SetSourceImage(next);
    EXPECT_FALSE(session.HasJob());
    EXPECT_EQ(session.GetSourceBeforeTransform(), next);
    // A further stop and the late posts must find nothing of the old job that could still replace
    // the source.
    session.StopDevelopJob();
    host.Drain();
    EXPECT_EQ(session.GetSourceBeforeTransform(), next);
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(DevelopSession, AViewSourceMadeElsewhereIsKeptForItsSourceAndSize)
{
    const CDIBPtr source = MakeImage(64, 48, 0);
    Start(u"", source);
    const CDIBPtr made = MakeImage(32, 24, 0);
    // The view is 32 x 24 and goes with the present source. Asking for that size returns the same
    // image without a build.
    session.KeepViewSource(made);
    EXPECT_EQ(session.GetViewSource({32, 24}), made);
    EXPECT_TRUE(renderer.builds.empty());
    // Another size, or another source, is made again.
    EXPECT_NE(session.GetViewSource({16, 12}), made);
    // Kept once more, so that the change of source is the one reason for the next ask not to
    // return it.
    session.KeepViewSource(made);
    session.SetSourceImage(MakeImage(64, 48, 0));
    EXPECT_NE(session.GetViewSource({32, 24}), made);
    // One build for the other size and one for the other source; the ask answered from the kept
    // view made none.
    EXPECT_EQ(renderer.builds.size(), 2u);
}

// The message and its dismissal go in pairs: the session dismisses just what it managed to show.
// If the host answers that another message is up, the render still runs and no dismissal follows.
TEST_F(DevelopSession, RenderingIsShownWhileAViewSourceIsMadeAndAnotherMessageIsLeftAlone)
{
    Start(u"", MakeImage(64, 48, 0));
    renderer.viewSize = SIZE{32, 24};
    ASSERT_TRUE(session.GetViewSource({32, 24}).IsValid());
    EXPECT_EQ(host.messages, (std::vector<std::string>{"rendering", "dismissed"}));
    ASSERT_EQ(renderer.builds.size(), 1u);
    // A kept view source is answered at once: nothing to tell.
    host.messages.clear();
    ASSERT_TRUE(session.GetViewSource({32, 24}).IsValid());
    EXPECT_TRUE(host.messages.empty());
    // Over a message already shown the render runs without taking it away.
    host.otherMessageShown = true;
    renderer.viewSize = SIZE{16, 12};
    ASSERT_TRUE(session.GetViewSource({16, 12}).IsValid());
    EXPECT_EQ(host.messages, (std::vector<std::string>{"other stays"}));
    EXPECT_EQ(renderer.builds.size(), 2u);
}

TEST_F(DevelopSession, ASessionOutlivesItsPagesAndKeepsTheStateOfTheOneThatLeft)
{
    // Built without a host or renderer; they arrive with a page in AttachPage, and the session can
    // take another page later.
    CDevelopSession outliving;
    FakePage first;
    outliving.AttachPage(first, host, renderer);
    std::u16string text;
    outliving.StartDevelopSession(0, 0, 0, text, SIZE{64, 48}, {});
    outliving.SetSourceImage(MakeImage(64, 48, 0));
    outliving.RawState() = DevelopRawState{true, 3, true, false};
    renderer.blockBuilds = true;
    outliving.StartDevelopBackgroundJob();
    ASSERT_TRUE(renderer.WaitUntilEntered());

    first.history.Reset(CDevelopParams());
    first.history.PushKind3(CDevelopParams(1));
    outliving.SetSettingsText(StraightenedText());
    // Saved while the job is still running, from the attached page's history and the session's
    // text. This is the state that the next page gets.
    outliving.SaveDevelopState();
    FakePage stranger;
    outliving.DetachPage(stranger); // not the attached page: nothing
    EXPECT_EQ(outliving.GetPage(), &first);
    EXPECT_TRUE(outliving.HasJob());
    // The page's job ends with it; nothing it would have shown arrives later.
    outliving.DetachPage(first);
    renderer.Wake();
    EXPECT_EQ(outliving.GetPage(), nullptr);
    EXPECT_FALSE(outliving.HasJob());
    host.Drain();
    EXPECT_TRUE(host.shown.empty());
    // Without a page nothing is rendered, and nothing fails.
    EXPECT_FALSE(outliving.GetViewSource(SIZE{16, 12}).IsValid());
    outliving.RenderDevelopSources();
    EXPECT_TRUE(host.shown.empty());

    FakePage next;
    outliving.AttachPage(next, host, renderer);
    // The saved state reaches the new page when the session is started, not when the page is
    // attached. The earlier page keeps its marker, so nothing was restored into it.
    outliving.StartDevelopSession(0, 0, 0, text, SIZE{64, 48}, {});
    EXPECT_EQ(next.restoredText, StraightenedText());
    EXPECT_EQ(next.history.Count(), 2);
    EXPECT_EQ(first.restoredText, u"never");
}

// The corrected flag prevents a second correction. Marking a source that came back untouched would
// therefore keep it from being corrected later, so the session must notice that it got the same
// image.
TEST_F(DevelopSession, ASourceTheLensCorrectionLeavesAsItIsIsNotMarkedCorrected)
{
    // A camera mosaic: the renderer corrects it only once demosaiced, and answers it as it is.
    Start(u"", MakeImage(64, 48, 0));
    session.RawState() = DevelopRawState{true, 0, false, true};
    renderer.lensKeepsSource = true;
    const CDIBPtr mosaic = session.GetSourceBeforeTransform();
    // The second argument asks for the lens correction, the third for the full-quality demosaic.
    session.StartDevelopJob(mosaic, true, false);
    FinishJob();
    EXPECT_EQ(renderer.lensCorrections, 1);
    EXPECT_TRUE(session.GetSourceBeforeTransform() == mosaic);
    EXPECT_FALSE(mosaic->GetFlags() & CDevelopSession::kLensCorrectedFlag);
    // Once it can be corrected, it is.
    renderer.lensKeepsSource = false;
    session.StartDevelopJob(mosaic, true, false);
    FinishJob();
    EXPECT_EQ(renderer.lensCorrections, 2);
    // This time the renderer made a new image, and the source that took its place carries the
    // flag.
    EXPECT_TRUE(session.GetSourceBeforeTransform()->GetFlags() & CDevelopSession::kLensCorrectedFlag);
}

// Correcting twice would bend the picture twice. The flag sits on the image itself, so it still
// holds after a render and when a new job asks for the correction again.
TEST_F(DevelopSession, ALensCorrectedSourceIsNeverCorrectedAgain)
{
    Start(u"", MakeImage(64, 48, 0));
    session.RawState() = DevelopRawState{true, 0, false, true};
    session.StartDevelopJob(session.GetSourceBeforeTransform(), true, false);
    FinishJob();
    EXPECT_EQ(renderer.lensCorrections, 1);
    ASSERT_TRUE(session.GetSourceBeforeTransform()->GetFlags() & CDevelopSession::kLensCorrectedFlag);

    ASSERT_TRUE(session.RenderDevelopSources());
    session.StartDevelopJob(session.GetSourceBeforeTransform(), true, false);
    FinishJob();
    EXPECT_EQ(renderer.lensCorrections, 1);
}

TEST_F(DevelopSession, TheLowMemoryNoticeArrivesOnTheUiThreadEvenDuringAStop)
{
    Start(u"", MakeImage(64, 48, 0));
    renderer.failBuilds = true;
    session.StartDevelopJob(session.GetSourceBeforeTransform(), false, false);
    // Makes sure that the build has begun and is failing before the stop is asked for.
    ASSERT_TRUE(renderer.WaitUntilEntered());
    // The stop waits for the thread, which never waits for this thread: no deadlock.
    session.StopDevelopJob();
    // The job thread only posts the notice; it is shown here, on the test's thread.
    host.Drain();
    EXPECT_EQ(host.notices, 1);
    EXPECT_EQ(host.previewControls.back(), 0);
    // The first shortage puts develop on hold and turns the preview controls off, but does not yet
    // mark the session as short of memory.
    EXPECT_TRUE(session.IsDevelopHold());
    EXPECT_FALSE(session.IsLowMemory());

    // Failing again while held marks the session short of memory; the notice is not repeated.
    session.StartDevelopJob(session.GetSourceBeforeTransform(), false, false);
    FinishJob();
    EXPECT_EQ(host.notices, 1);
    EXPECT_TRUE(session.IsLowMemory());
}

// The renderer remembers a shortage until it is cleared. A job that is merely cancelled would
// otherwise find the old one at its end and take it for its own, so this must not lead to a
// notice, a hold or a low-memory mark.
TEST_F(DevelopSession, AShortageMetBeforeTheJobIsNoReasonForItsNoticeOrItsHold)
{
    struct Case {
        const char* what;
        bool highQuality;
    } const cases[] = {{"a full-size job given up", false}, {"a full-quality job given up", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost caseHost;
        FakeRenderer caseRenderer;
        CDevelopSession caseSession(caseHost, caseRenderer);
        caseSession.SetPage(&page);
        std::u16string text;
        caseSession.StartDevelopSession(1, 0, 0, text, SIZE{64, 48}, {});
        caseSession.SetSourceImage(MakeImage(64, 48, 0));
        caseSession.RawState() = DevelopRawState{true, 3, true, false};
        caseRenderer.shortage = true;
        // Holds the job inside its build, so that it ends through the cancel and not through a
        // failure of its own.
        caseRenderer.blockBuilds = true;
        caseSession.StartDevelopJob(caseSession.GetSourceBeforeTransform(), false, c.highQuality);
        ASSERT_TRUE(caseRenderer.WaitUntilEntered());
        caseSession.StopDevelopJob(); // the user moved on: the job is cancelled, not short of memory
        caseRenderer.Wake();
        caseHost.Drain();
        EXPECT_EQ(caseHost.notices, 0);
        EXPECT_FALSE(caseSession.IsDevelopHold());
        EXPECT_FALSE(caseSession.IsLowMemory());
        // The empty check comes first because back() may not be called on an empty vector.
        EXPECT_TRUE(caseHost.previewControls.empty() || caseHost.previewControls.back() != 0);
    }
}

// Commands come as a number with an untyped argument, and 0 means not done. Without a page they
// all answer 0 here; with one, the answer depends on the command, its argument and the current
// tab.
TEST_F(DevelopSession, CommandsNeedThePage)
{
    int collapse = 0;
    CDevelopSession pageless(host, renderer);
    EXPECT_EQ(pageless.DevelopCommand(11, &collapse), 0);
    EXPECT_EQ(pageless.DevelopCommand(12, nullptr), 0);
    EXPECT_FALSE(pageless.GetDevelopedImage(nullptr, nullptr, nullptr, 0).IsValid());

    // The argument points to the value to set, here 0, which replaces the page's 1.
    EXPECT_EQ(session.DevelopCommand(11, &collapse), 1);
    EXPECT_EQ(page.autoCollapse, 0);
    EXPECT_EQ(session.DevelopCommand(12, nullptr), 0);
    page.tab = IDevelopSessionPage::kGeometry;
    EXPECT_EQ(session.DevelopCommand(8, nullptr), 1);
    EXPECT_EQ(session.DevelopCommand(13, nullptr), 0);

    std::u16string label = u"untouched";
    // A command that answers 0 must also leave the caller's string alone.
    EXPECT_EQ(session.DevelopCommand(6, &label), 0);
    EXPECT_EQ(label, u"untouched");

    // The settings commands go to the page; paste answers whether the clipboard held settings.
    EXPECT_EQ(pageless.DevelopCommand(kDevelopCopySettings, nullptr), 0);
    EXPECT_EQ(session.DevelopCommand(kDevelopCopySettings, nullptr), 1);
    // The page is asked even when the clipboard holds no settings, and its 0 is passed back. That
    // is why paste appears twice in the list below.
    EXPECT_EQ(session.DevelopCommand(kDevelopPasteSettings, nullptr), 0);
    page.clipboardHoldsSettings = true;
    EXPECT_EQ(session.DevelopCommand(kDevelopPasteSettings, nullptr), 1);
    EXPECT_EQ(session.DevelopCommand(kDevelopApplyKeptSettings, nullptr), 1);
    EXPECT_EQ(session.DevelopCommand(kDevelopResetSettings, nullptr), 1);
    EXPECT_EQ(page.settingsCommands, (std::vector<std::u16string>{u"copy", u"paste", u"paste", u"kept", u"reset"}));
}

TEST_F(DevelopSession, TheDevelopedImageIsFittedByTheLargerRatio)
{
    page.proof = Factory()->GetDIB(6000, 4000, 24);
    const SIZE fit{800, 600};
    SIZE size{};
    int stale = 1;
    // The ratios are 800 / 6000 = 0.133 and 600 / 4000 = 0.15. The larger one is used, giving 900
    // x 600, so the image covers the area asked for and may be wider or higher than it.
    const CDIBPtr image = session.GetDevelopedImage(&fit, &size, &stale, 0);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(size.cx, 900);
    EXPECT_EQ(size.cy, 600);
    EXPECT_EQ(stale, 0);

    const SIZE larger{8000, 8000};
    // The larger ratio would be 8000 / 4000 = 2, but the image is not enlarged and stays 6000
    // wide. The third pointer may be null when the caller has no use for it.
    EXPECT_EQ(session.GetDevelopedImage(&larger, &size, nullptr, 0)->GetWidth(), 6000);
}

} // namespace
