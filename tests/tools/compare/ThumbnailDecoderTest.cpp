// The thumbnail decoder and cache: newest requests first, box sizes, a file that cannot be decoded,
// results posted to a window that is gone, closing mid-decode, and the cache's byte budget.

#include "core/ThreadLib.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tools/compare/ThumbnailDecoder.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#ifdef ZELSTD_PLUGIN_PATH

namespace orquil::test {
namespace {

/// Keeps the results that reach it.
class Receiver : public CWindowBase {
public:
    // The window exists as soon as the object does, so its handle can go straight into a request.
    Receiver() { CreateHandle(); }
    // Destroying the object destroys the window. The closing test relies on this to make a window
    // vanish in the middle of a decode.
    ~Receiver() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        // The message carries ownership of a heap record. Taking it into a unique_ptr makes the
        // receiver free it later, and a null payload is not counted as a result.
        if (message == WM_THUMBNAIL_DECODED)
            if (auto info = orquil::window::TakeOwnedPayload<ImageInfo>(lParam))
                results.push_back(std::move(info));
        return 0;
    }
    std::vector<std::unique_ptr<ImageInfo>> results;
};

/// Holds the worker in its first decode until released.
class Gate {
public:
    // Runs on the decoder's worker. It announces that it has entered, then sleeps until Open. The
    // open flag is never reset, so later requests pass straight through. The null picture makes
    // each result arrive without a thumbnail.
    CDIBPtr Decode(ThumbnailRequest& request)
    {
        std::unique_lock lock(m_lock);
        m_entered = true;
        // Both directions share one condition variable, so all waiters are woken and each tests
        // its own flag.
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        // Recorded after the wait and still under the lock, so the list shows the sequence in
        // which requests were served. A request without a tag is noted as -1.
        order.push_back(request.tag ? request.tag->item : -1);
        return CDIBPtr();
    }
    // The flag stays set, so this returns at once if the worker got to the gate first.
    void WaitEntered()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void Open()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // Filled under the lock by the worker. The ordering test reads it without the lock, but only
    // once the decoder's scope has ended.
    std::vector<int> order;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

// An empty path leaves the request without an image, which is enough when a gate stands in for the
// decoding. The tag travels with the request and comes back in the result, so a test can tell
// which item it belongs to.
ThumbnailRequest RequestFor(int item, const std::u16string& path, HWND window, int width = 100, int height = 80)
{
    ThumbnailRequest request;
    if (!path.empty())
        request.image = std::make_unique<Image>(path.c_str(), 0);
    request.boxWidth = width;
    request.boxHeight = height;
    request.notifyWindow = window;
    request.tag = std::make_unique<ThumbnailRequestTag>(ThumbnailRequestTag{item, path});
    return request;
}

class ThumbnailDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApplication();
        // A static local, so the thread library is initialised once per process even if the suite
        // is set up again.
        static const DWORD mainThread = ThreadLib::Initialize();
        (void)mainThread;
        // Shared by the whole suite and deleted in TearDownTestSuite, so the plug-ins are not set
        // up anew for each test.
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. A
    // failed write is therefore reported, and the path is returned all the same.
    std::u16string Jpeg(const char* name, int width, int height)
    {
        const auto path = folder.path() / name;
        EXPECT_TRUE(WriteTestJpeg(path, width, height, 3));
        return path.u16string();
    }
    static DecoderPlugIns* plugIns;
    ScopedTempDir folder;
};

DecoderPlugIns* ThumbnailDecoderTest::plugIns = nullptr;

// Item 0 is held in the gate while 1, 2 and 3 queue up behind it. Serving the newest first then
// gives 0, 3, 2, 1.
TEST_F(ThumbnailDecoderTest, RequestsMadeWhileBusyComeOutNewestFirst)
{
    Receiver receiver;
    Gate gate;
    {
        // Declared in an inner scope, after the receiver and the gate, so the decoder is gone
        // before the objects its callback and results use.
        CMyImageDecoder decoder([&](ThumbnailRequest& request) { return gate.Decode(request); });
        decoder.Request(RequestFor(0, {}, receiver.GetSafeHwnd()));
        // Without this wait item 0 could still be queued when the others arrive; it would then be
        // counted as pending and come out last.
        gate.WaitEntered();
        for (int item = 1; item <= 3; ++item)
            decoder.Request(RequestFor(item, {}, receiver.GetSafeHwnd()));
        // The request in the worker's hands no longer counts as pending.
        EXPECT_EQ(decoder.PendingCount(), 3u);
        gate.Open();
        // Results arrive as window messages, so this thread has to pump its queue while it waits.
        ASSERT_TRUE(PumpUntil([&] { return receiver.results.size() == 4; }));
    }
    EXPECT_EQ(gate.order, (std::vector<int>{0, 3, 2, 1}));
    for (const auto& result : receiver.results) {
        EXPECT_TRUE(result->thumbnail.IsNull());
        // The tag must come back even when there is no picture, or the owner could not tell which
        // item failed.
        ASSERT_TRUE(result->tag);
    }
}

// In a 100 x 80 box, 1000 x 500 is limited by its width (factor 0.1, giving 100 x 50) and 400 x
// 400 by its height (80 x 80), while 50 x 40 already fits and keeps its size.
TEST_F(ThumbnailDecoderTest, PicturesAreShrunkToTheBoxButNeverEnlarged)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int expectedWidth;
        int expectedHeight;
    };
    // The decoder fits the square into the box itself (80 x 80); never above 100 x 100.
    const Case cases[] = {{"square.jpg", 400, 400, 80, 80}, {"wide.jpg", 1000, 500, 100, 50}, {"small.jpg", 50, 40, 50, 40}};
    Receiver receiver;
    CMyImageDecoder decoder;
    for (const Case& c : cases)
        decoder.Request(RequestFor(0, Jpeg(c.name, c.width, c.height), receiver.GetSafeHwnd()));
    ASSERT_TRUE(PumpUntil([&] { return receiver.results.size() == std::size(cases); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Results need not arrive in the order of the cases, and all carry item 0, so each is
        // found by the file name at the end of its path. Widening the name byte by byte is enough
        // because the names are ASCII.
        const auto found = std::find_if(receiver.results.begin(), receiver.results.end(), [&](const auto& r) {
            return r->tag->path.ends_with(std::u16string(c.name, c.name + std::strlen(c.name)));
        });
        ASSERT_NE(found, receiver.results.end());
        ASSERT_FALSE((*found)->thumbnail.IsNull());
        EXPECT_EQ((*found)->thumbnail->GetWidth(), c.expectedWidth);
        EXPECT_EQ((*found)->thumbnail->GetHeight(), c.expectedHeight);
        EXPECT_NE((*found)->image, nullptr);
    }
}

// The expected sizes pin down the rule. A 200 x 200 square becomes 100 x 100, higher than the box,
// while 300 x 600 is held to the height of 80. For 101 x 10 the height works out at 9.9 and is
// expected as 10, so it is rounded and not cut off.
TEST_F(ThumbnailDecoderTest, TheTargetOfAPictureLargerThanTheBox)
{
    struct Case {
        int width;
        int height;
        SIZE target;
    };
    const Case cases[] = {{200, 200, {100, 100}}, {1000, 500, {100, 50}}, {300, 600, {40, 80}}, {50, 40, {50, 40}},
                          {100, 80, {100, 80}}, {101, 10, {100, 10}}};
    for (const Case& c : cases) {
        const SIZE target = ThumbnailTargetSize(100, 80, c.width, c.height);
        EXPECT_EQ(target.cx, c.target.cx) << c.width << "x" << c.height;
        EXPECT_EQ(target.cy, c.target.cy) << c.width << "x" << c.height;
    }
}

TEST_F(ThumbnailDecoderTest, DamagedAndMissingFilesGiveNoThumbnail)
{
    const auto damaged = folder.path() / "damaged.jpg";
    {
        std::ofstream out(damaged, std::ios::binary);
        // The text opens with JPEG start bytes, so the file looks like a JPEG by its signature but
        // has no usable content.
        out << "\xFF\xD8\xFF\xE0 not a picture";
    }
    const std::u16string truncatedPath = Jpeg("truncated.jpg", 300, 200);
    std::filesystem::resize_file(truncatedPath, 40);
    Receiver receiver;
    CMyImageDecoder decoder;
    decoder.Request(RequestFor(1, damaged.u16string(), receiver.GetSafeHwnd()));
    decoder.Request(RequestFor(2, (folder.path() / "gone.jpg").u16string(), receiver.GetSafeHwnd()));
    decoder.Request(RequestFor(3, truncatedPath, receiver.GetSafeHwnd()));
    ASSERT_TRUE(PumpUntil([&] { return receiver.results.size() == 3; }));
    for (const auto& result : receiver.results) {
        // For the truncated file only the arrival of a result is required; whether it has a
        // thumbnail is left open.
        if (result->tag->item != 3) {
            EXPECT_TRUE(result->thumbnail.IsNull()) << result->tag->item;
        }
    }
}

// One request is held in the gate and four more are queued when first the window and then the
// decoder go away. The count of 1 at the end shows that the queued requests were dropped, not
// decoded.
TEST_F(ThumbnailDecoderTest, AResultForAWindowThatIsGoneIsFreedAndClosingJoinsTheWorker)
{
    const std::u16string path = Jpeg("a.jpg", 320, 240);
    auto receiver = std::make_unique<Receiver>();
    const HWND window = receiver->GetSafeHwnd();
    Gate gate;
    // Incremented on the worker and read here, hence atomic.
    std::atomic<int> decoded{0};
    auto decoder = std::make_unique<CMyImageDecoder>([&](ThumbnailRequest& request) {
        CDIBPtr picture = gate.Decode(request);
        ++decoded;
        return picture;
    });
    decoder->Request(RequestFor(0, path, window));
    gate.WaitEntered();
    for (int i = 1; i < 5; ++i)
        decoder->Request(RequestFor(i, path, window));
    // Item 0 is still inside the gate, so by the time its result is ready the window no longer
    // exists.
    receiver.reset();
    // The close waits for the request in hand; the gate opens once the close has begun.
    CMyImageDecoder* closing = decoder.get();
    std::thread opener([&] {
        // Opening the gate before the quit request would let the worker go on to the queued items,
        // and the count could exceed 1.
        WaitUntil([&] { return closing->IsQuitRequested(); });
        gate.Open();
    });
    // Blocks this thread until the gate opens, which is why another thread has to open it.
    decoder.reset();
    opener.join();
    EXPECT_EQ(decoded.load(), 1);
    EXPECT_FALSE(IsWindow(window));
}

std::unique_ptr<ImageInfo> Record(int width, int height)
{
    auto record = std::make_unique<ImageInfo>();
    record->thumbnail = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    return record;
}

TEST_F(ThumbnailDecoderTest, TheCacheEvictsInInsertionOrderAtItsBudget)
{
    ThumbnailCache cache;
    EXPECT_EQ(cache.GetBudget(), 10'485'760);
    // 100 x 80 at 24 bits: rows of 300 bytes, 24,000 bytes a record.
    EXPECT_EQ(ThumbnailCache::SizeOf(Record(100, 80).get()), 24'000);
    // 436 records come to 10,464,000 bytes and leave 21,760 free, too little for another 24,000.
    // The next Add must therefore evict exactly one.
    const int fits = 10'485'760 / 24'000;
    for (int i = 0; i < fits; ++i)
        cache.Add(u"p" + orquil::text::Utf8ToUtf16(std::to_string(i)), Record(100, 80));
    EXPECT_EQ(cache.GetTotal(), fits * 24'000);
    // Reading the oldest does not make it newer.
    const std::u16string oldest = cache.RecordOrder().front();
    ASSERT_TRUE(cache.Lookup(oldest));
    cache.Add(u"new", Record(100, 80));
    EXPECT_FALSE(cache.Lookup(oldest));
    EXPECT_EQ(cache.RecordOrder().back(), u"new");
    EXPECT_LE(cache.GetTotal(), cache.GetBudget());
    // A record larger than the whole budget goes in alone.
    cache.Add(u"huge", Record(4000, 1000));
    // 4000 x 1000 at 24 bits is 12,000,000 bytes, so everything else is evicted and the record is
    // still kept.
    EXPECT_EQ(cache.RecordOrder(), std::vector<std::u16string>{u"huge"});
    cache.Clear();
    EXPECT_EQ(cache.GetTotal(), 0);
    EXPECT_FALSE(cache.Lookup(u"huge"));
}

TEST_F(ThumbnailDecoderTest, APendingPlaceholderSurvivesRemovalAndCountsNothing)
{
    ThumbnailCache cache;
    cache.Add(u"pending", nullptr);
    // A non-null start value that is never dereferenced. Finding null afterwards proves that
    // Lookup wrote the placeholder's empty record.
    ImageInfo* record = reinterpret_cast<ImageInfo*>(1);
    EXPECT_TRUE(cache.Lookup(u"pending", &record));
    EXPECT_EQ(record, nullptr);
    // A placeholder stands for a decode still under way, so Remove leaves it in place until a real
    // record has been delivered.
    cache.Remove(u"pending");
    EXPECT_TRUE(cache.Lookup(u"pending"));
    EXPECT_EQ(cache.GetTotal(), 0);
    // Delivered, it counts; replaced, it is counted once; removed, the path is gone.
    cache.Add(u"pending", Record(100, 80));
    cache.Add(u"pending", Record(100, 80));
    EXPECT_EQ(cache.GetTotal(), 24'000);
    cache.Remove(u"pending");
    EXPECT_FALSE(cache.Lookup(u"pending"));
    EXPECT_EQ(cache.GetTotal(), 0);
}

} // namespace
} // namespace orquil::test

#endif
