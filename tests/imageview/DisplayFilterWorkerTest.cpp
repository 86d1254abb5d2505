// The display filter worker over fake filters: a repeated request only redraws, switching off waits
// for the thread and drops its result, and pictures that are not 8-bit RGB give nothing.

#include "imageview/DisplayFilterWorker.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CImageFilter.h"
#include "imaging/filters/adjust/CUnsharpMask.h"
#include "imaging/filters/blur/CConvolve.h"
#include "imaging/filters/blur/CNegative.h"
#include "imaging/filters/effects/CVibrance.h"
#include "imaging/params/ConvolutionParams.h"
#include "imaging/params/SharpenParams.h"
#include "imaging/params/ToneParams.h"
#include "platform/widgets/CWnd.h"
#include "tests/imageview/ImageViewTestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <array>
#include <atomic>
#include <cstring>

namespace orquil::test {
namespace {

class FakeParams : public CFilterParams {
public:
    // The copy carries the base class members along, the progress call-back and its user value
    // among them.
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<FakeParams>(*this); }
};

// Inverts the picture; while held it keeps asking its progress call-back whether to go on.
class FakeFilter : public CImageFilter {
public:
    // The worker gets its filter from the registered factory, so a test has no pointer to it and
    // steers it through statics. They are atomic because Run executes on the worker's thread while
    // the test reads and sets them.
    static inline std::atomic<bool> held{false};
    static inline std::atomic<int> started{0};

    CDIBPtr Run(CDIBPtr&, const CDIBPtr& input, CFilterParams& params) override
    {
        // Counted before the hold, so a test that sees 1 knows the thread is already inside Run.
        ++started;
        while (held.load()) {
            // An empty picture is the answer to a stop request. This is the way out of the loop
            // while held stays true.
            if (params.progress && !params.progress(params.progressUser, 0, 100))
                return {};
            QThread::msleep(1);
        }
        // Works on a copy, so the caller's picture keeps its bytes.
        CDIBPtr output = CDIBFactory::Acquire()->CopyDIB(input);
        for (int y = 0; y < output->GetHeight(); ++y) {
            BYTE* row = output->GetScanLine(y);
            // Three bytes a pixel, so the input must be 24-bit; padding at the end of a row is
            // left as copied. A byte of 40 becomes 215.
            for (int x = 0; x < output->GetWidth() * 3; ++x)
                row[x] = static_cast<BYTE>(255 - row[x]);
        }
        return output;
    }
};

class RedrawCounter : public CWnd {
public:
    int redraws = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The count changes when the window handles the message, so a test has to pump before it
        // reads redraws.
        if (message == WM_DISPLAY_FILTER_DONE) {
            ++redraws;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class DisplayFilterWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureViewApplication();
        CDIBFactory::CreateInstance();
        // Tests that don't call SetKind still reach this fake, so kind 2 is what a new worker
        // runs. Each call of the factory makes a fresh filter and fresh parameters.
        RegisterDisplayFilter(2, [] {
            return DisplayFilter{std::make_unique<FakeFilter>(), std::make_unique<FakeParams>()};
        });
        m_window = std::make_unique<RedrawCounter>();
        m_window->Create({}, RECT{0, 0, 10, 10}, nullptr, 0);
        // The statics outlive a test, so they are reset before each one.
        FakeFilter::held = false;
        FakeFilter::started = 0;
    }
    // An empty factory removes the fake, so it does not leak into later tests.
    void TearDown() override { RegisterDisplayFilter(2, {}); }

    static CDIBPtr Picture(int bits)
    {
        CDIBPtr dib = bits == 8 ? CDIBFactory::Acquire()->GetGreyDIB(8, 6) : CDIBFactory::Acquire()->GetDIB(8, 6, bits);
        // Each row has its own value, 40 in row 0 up to 45 in row 5, and the fill covers the whole
        // stride, padding included.
        for (int y = 0; y < 6; ++y)
            std::memset(dib->GetScanLine(y), 40 + y, dib->GetStride());
        return dib;
    }
    // Two requests with the same left are equal in every field set here; another left moves one
    // edge of the source rectangle and makes a different request.
    static DisplayFilterWorker::Request RequestFor(int left)
    {
        DisplayFilterWorker::Request request;
        request.source = RECT{left, 0, 8, 6};
        request.destination = RECT{0, 0, 4, 3};
        request.rows = 3;
        return request;
    }

    std::unique_ptr<RedrawCounter> m_window;
};

TEST_F(DisplayFilterWorkerTest, AResultRedrawsOnceAndARepeatedRequestOnlyRedrawsAgain)
{
    DisplayFilterWorker worker;
    worker.Start(Picture(24), RequestFor(0), false);
    EXPECT_EQ(worker.GetRunCount(), 0) << "nothing runs while the worker is off";
    worker.Switch(true, m_window->GetSafeHwnd());
    // The same rectangles as in the ignored start above. That this one runs shows that a start
    // made while off is not remembered as already done.
    worker.Start(Picture(24), RequestFor(0), true);
    ASSERT_TRUE(PumpUntil([&] { return m_window->redraws == 1; }));
    const CDIBPtr result = worker.GetResult();
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(result->GetScanLine(0)[0], 255 - 40);
    EXPECT_TRUE(worker.IsSmallerResult());

    // The picture is a new object and the last argument differs from the first run, yet nothing is
    // filtered: the repeat is recognised by the rectangles.
    worker.Start(Picture(24), RequestFor(0), false);
    ASSERT_TRUE(PumpUntil([&] { return m_window->redraws == 2; }));
    EXPECT_EQ(worker.GetRunCount(), 1) << "the same rectangles are not filtered again";
    EXPECT_EQ(FakeFilter::started.load(), 1);

    // The source now starts at 1 instead of 0, which is enough to count as a new request.
    worker.Start(Picture(24), RequestFor(1), false);
    ASSERT_TRUE(PumpUntil([&] { return m_window->redraws == 3; }));
    EXPECT_EQ(worker.GetRunCount(), 2);
}

TEST_F(DisplayFilterWorkerTest, SwitchingOffWaitsForTheThreadAndDropsItsResult)
{
    DisplayFilterWorker worker;
    worker.Switch(true, m_window->GetSafeHwnd());
    // Set before Start, or the filter could finish before the test looks at the running state.
    FakeFilter::held = true;
    worker.Start(Picture(24), RequestFor(0), false);
    ASSERT_TRUE(PumpUntil([] { return FakeFilter::started.load() == 1; }));
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_FALSE(worker.GetResult().IsValid()) << "no result while the thread runs";
    // held is still true here, so the filter can leave its loop only when the progress call-back
    // tells it to stop. Switch has to bring that about and wait for the thread, as the next check
    // allows no delay.
    worker.Switch(false, m_window->GetSafeHwnd());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(worker.GetResult().IsValid());
    // Delivers anything still queued for the window, so that a count of 0 means no redraw was
    // asked for.
    Pump();
    EXPECT_EQ(m_window->redraws, 0);
    // A new request starts afresh once it is on again.
    FakeFilter::held = false;
    worker.Switch(true, m_window->GetSafeHwnd());
    worker.Start(Picture(24), RequestFor(0), false);
    ASSERT_TRUE(PumpUntil([&] { return m_window->redraws == 1; }));
}

TEST_F(DisplayFilterWorkerTest, PicturesThatAreNot8BitRgbAndKindsWithoutAFilterGiveNothing)
{
    struct Case {
        const char* what;
        int bits;
        // Kind 2 has the fake registered, so the first two cases fail on the format alone. The
        // third has a usable format but a kind outside the 0 to 3 that have filters.
        int kind;
    } cases[] = {{"grey", 8, 2}, {"16-bit colour", 48, 2}, {"no filter of the kind", 24, 4}};
    for (const Case& c : cases) {
        DisplayFilterWorker worker;
        worker.SetKind(c.kind);
        worker.Switch(true, m_window->GetSafeHwnd());
        worker.Start(Picture(c.bits), RequestFor(0), false);
        // The run count goes up with the thread's start, not with a result, so it is 1 even though
        // nothing comes out.
        EXPECT_EQ(worker.GetRunCount(), 1) << c.what << ": the thread starts";
        ASSERT_TRUE(PumpUntil([&] { return !worker.IsRunning(); })) << c.what;
        EXPECT_FALSE(worker.GetResult().IsValid()) << c.what;
        Pump();
        EXPECT_EQ(m_window->redraws, 0) << c.what;
    }
    // The fake was not entered for the grey and 48-bit pictures, so the format is checked before
    // the filter runs.
    EXPECT_EQ(FakeFilter::started.load(), 0);
}

TEST_F(DisplayFilterWorkerTest, ANullSourceStartsNothing)
{
    DisplayFilterWorker worker;
    worker.Switch(true, m_window->GetSafeHwnd());
    worker.Start(CDIBPtr(), RequestFor(0), false);
    // Unlike a picture of the wrong format, which still costs a thread, a null one is turned away
    // before the count goes up.
    EXPECT_EQ(worker.GetRunCount(), 0);
    EXPECT_FALSE(worker.IsRunning());
}

// Without a stand-in each kind runs the view's own filter: what the viewer's sharpening shows is the
// unsharp mask of amount 40, radius 1 and threshold 10 of the reduced picture.
TEST_F(DisplayFilterWorkerTest, EachKindRunsTheViewsOwnFilter)
{
    // Removes the fake that SetUp registered, so kind 2 falls back to the view's own filter.
    RegisterDisplayFilter(2, {});
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(24, 16, 24);
    // Diagonal bands two pixels wide give the sharpening kinds edges to work on, and the rising
    // bytes give half the bands colour. Row 0 starts 60, 63, 66 and its third pixel is 200 in all
    // three bytes. From x = 66 the sum passes 255 and the cast wraps it: 60 + 198 = 258 becomes 2.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24 * 3; ++x)
            picture->GetScanLine(y)[x] = static_cast<BYTE>((x / 3 + y) % 4 < 2 ? 60 + 3 * x : 200 - 5 * y);

    // All zeros, one entry for each byte value. The parameters below hold a plain pointer to it,
    // so it must outlive each call of expected.
    std::array<std::int32_t, 256> noChange{};
    const auto expected = [&](int kind) {
        CDIBPtr out;
        switch (kind) {
        case 0: {
            CConvolveParams params;
            // The centre and its four neighbours sum to 8 - 4 = 4, so a flat area keeps its value
            // only if the sum is divided by 4.
            params.defaultWeights = {0, -1, 0, -1, 8, -1, 0, -1, 0};
            params.copyBorder = 1;
            return CConvolve().Apply(out, picture, params);
        }
        case 1: {
            CNegativeParams params;
            return CNegative().Apply(out, picture, params);
        }
        case 2: {
            CUnsharpMaskParams params;
            params.Amount = 40;
            params.Radius = 1.0f;
            params.Threshold = 10;
            return CUnsharpMask().Apply(out, picture, params);
        }
        // Reached for kind 3 alone, as the loop below runs from 0 to 3.
        default: {
            CVibranceParams params;
            params.amount = 50;
            params.saturationTable = params.hueTable = params.lightnessTable = noChange.data();
            return CVibrance().Apply(out, picture, params);
        }
        }
    };
    for (int kind = 0; kind < 4; ++kind) {
        const CDIBPtr wanted = expected(kind);
        ASSERT_TRUE(wanted.IsValid()) << kind;
        DisplayFilterWorker worker;
        worker.SetKind(kind);
        worker.Switch(true, m_window->GetSafeHwnd());
        worker.Start(picture, RequestFor(kind), false);
        ASSERT_TRUE(PumpUntil([&] { return !worker.IsRunning(); })) << kind;
        const CDIBPtr result = worker.GetResult();
        ASSERT_TRUE(result.IsValid()) << "kind " << kind << " gives a picture";
        // The request's source rectangle is at most 8 wide, yet the result has the picture's full
        // 24: the rectangles do not crop what is filtered.
        ASSERT_EQ(result->GetSize().cx, 24);
        bool changed = false;
        for (int y = 0; y < 16; ++y) {
            // Compares the 72 pixel bytes of a row and leaves out any padding after them.
            EXPECT_EQ(std::memcmp(result->GetScanLine(y), wanted->GetScanLine(y), 24 * 3), 0)
                << "kind " << kind << ", row " << y;
            // Guards against an empty match: if a filter did nothing, result and expectation would
            // both equal the input and the comparison above would still pass.
            changed = changed || std::memcmp(result->GetScanLine(y), picture->GetScanLine(y), 24 * 3) != 0;
        }
        EXPECT_TRUE(changed) << "kind " << kind << " changes the picture";
    }
    EXPECT_EQ(FakeFilter::started.load(), 0);
}

} // namespace
} // namespace orquil::test
