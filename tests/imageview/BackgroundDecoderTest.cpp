// The background decoder over real pictures: a waiting result blocks new starts, a page already
// decoded in the same mode is not decoded again, a restart drops the first job and its message, a
// given size of 0 by 0 is the native size, and a second document over the same file counts as busy.

#include "ImageViewTestSupport.h"
#include "platform/window/CWindowBase.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "imageview/BackgroundDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#ifdef ZELSTD_PLUGIN_PATH

namespace orquil::test {
namespace {

/// Records the decoder's messages that belong to its current job.
class Receiver : public CWindowBase {
public:
    // The window handle must exist before a test passes GetSafeHwnd to Start, so it is made here.
    explicit Receiver(BackgroundDecoder& decoder) : m_decoder(decoder) { CreateHandle(); }
    // Destroyed here, while the WindowProc override and the vectors it fills still exist; by the
    // time the base destructor runs they are gone.
    ~Receiver() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Compares against both ends of a range of message numbers, so the sized message the tests
        // expect has to lie between the two. Other messages are answered with 0 and not recorded.
        if (message < WM_BACKGROUND_DECODED || message > WM_BACKGROUND_DECODED_OTHER)
            return 0;
        (m_decoder.IsCurrentMessage(wParam) ? current : stale).push_back(message);
        // Stale and current messages both add their document, in order of arrival, so back()
        // belongs to the last message handled. Nothing here keeps the image alive: compare the
        // pointer, don't follow it.
        documents.push_back(reinterpret_cast<Image*>(lParam));
        return 0;
    }
    // Sorted when the message is handled, not when it is posted. A message still queued when a new
    // job starts therefore ends up in stale.
    std::vector<UINT> current;
    std::vector<UINT> stale;
    std::vector<Image*> documents;

private:
    BackgroundDecoder& m_decoder;
};

class BackgroundDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureViewApplication();
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    void SetUp() override
    {
        EnsureViewApplication();
        first = folder.path() / "first.jpg";
        second = folder.path() / "second.jpg";
        // The two widths differ, 320 against 300, so a test can tell from GetWidth which file a
        // result came from. A failed assert here keeps the test body from running.
        ASSERT_TRUE(WriteTestJpeg(first, 320, 240, 1));
        ASSERT_TRUE(WriteTestJpeg(second, 300, 200, 2));
    }
    // Once the worker has ended, one more Pump delivers what it posted at the end. The comma makes
    // the result true whatever Pump gives; if PumpUntil fails, Pump is skipped and the result is
    // false.
    bool WaitIdle() { return PumpUntil([&] { return !decoder.IsActive(); }) && (Pump(), true); }

    // Static because SetUpTestSuite runs before any fixture object exists; one set serves the
    // whole suite.
    static DecoderPlugIns* plugIns;
    ScopedTempDir folder;
    std::filesystem::path first;
    std::filesystem::path second;
    // Declared after folder, so it is destroyed first, while the picture files are still there.
    BackgroundDecoder decoder;
};

DecoderPlugIns* BackgroundDecoderTest::plugIns = nullptr;

TEST_F(BackgroundDecoderTest, AFinishedDecodeWaitsToBeTakenAndBlocksNewStarts)
{
    Receiver receiver(decoder);
    Image source(first.u16string().c_str(), 0);
    Image other(second.u16string().c_str(), 0);
    decoder.Start(kBackgroundDecode24, &source, receiver.GetSafeHwnd(), 0);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PumpUntil([&] { return !receiver.current.empty(); }));
    // Without kBackgroundGivenSize the job reports the plain message. Comparing the whole vector
    // also shows that it came exactly once.
    EXPECT_EQ(receiver.current, std::vector<UINT>{WM_BACKGROUND_DECODED});
    ASSERT_TRUE(decoder.IsResultReady());
    Image* finished = decoder.GetDocument();
    ASSERT_NE(finished, nullptr);
    EXPECT_TRUE(finished->IsPageDecodedFullSize(-1));
    EXPECT_EQ(finished->GetWidth(-1), 320);
    // Another image waits while the result is not taken.
    decoder.Start(kBackgroundDecode24, &other, receiver.GetSafeHwnd(), 0);
    // Checked straight after Start, with no pumping: no worker was started, and the same pointer
    // below shows that the waiting result was not replaced.
    EXPECT_FALSE(decoder.IsActive());
    EXPECT_EQ(decoder.GetDocument(), finished);
    // Taken, the next start runs.
    std::unique_ptr<Image> taken(decoder.DetachDocument());
    // The image already belongs to the unique_ptr when the decoder's result is cleared, so it
    // stays valid until the end of the test.
    decoder.ClearResult();
    decoder.Start(kBackgroundDecode24, &other, receiver.GetSafeHwnd(), 0);
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(decoder.GetDocument(), nullptr);
    EXPECT_EQ(decoder.GetDocument()->GetWidth(-1), 300);
}

TEST_F(BackgroundDecoderTest, APageDecodedInTheSameModeIsNotDecodedAgain)
{
    struct Case {
        DWORD flags;
        bool decodes;
    };
    // The source is decoded beforehand with mode 1, which is what a start without
    // kBackgroundDecodeMode2 asks for, so the first case has nothing to do. The second asks for
    // another mode and must produce a document.
    const Case cases[] = {{kBackgroundDecode24, false}, {kBackgroundDecode24 | kBackgroundDecodeMode2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Image source(first.u16string().c_str(), 0);
        ImageDecodeRequest request;
        request.mode = 1;
        ASSERT_TRUE(source.Decode(request));
        ASSERT_TRUE(source.IsPageDecodedFullSize(-1));
        decoder.Start(c.flags, &source, nullptr, 0);
        // Returns at once if Start found nothing to decode, so the same wait serves both cases.
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(decoder.GetDocument() != nullptr, c.decodes);
        // The decoder outlives source, a local of this round, so it is stopped before source is
        // destroyed.
        decoder.Stop();
    }
}

TEST_F(BackgroundDecoderTest, ARestartDropsTheFirstJobAndItsMessage)
{
    Receiver receiver(decoder);
    Image source(first.u16string().c_str(), 0);
    // The size packs 60 into the upper 32 bits and 80 into the lower, a quarter of 320 by 240, so
    // a leftover result of this job would not have the width of 320 checked below. The cast comes
    // before the shift because a 32-bit int can't be shifted by 32.
    decoder.Start(kBackgroundDecode24 | kBackgroundGivenSize, &source, receiver.GetSafeHwnd(),
                  (static_cast<std::uint64_t>(60) << 32) | 80);
    // The first job's message is queued, not handled, when the second start comes.
    for (int wait = 0; decoder.IsActive() && wait < 60000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop sleeps instead of pumping: a pump would deliver the message while its job is still
    // the current one, and it would land in current. After 60000 sleeps of at least 1 ms each the
    // loop gives up and this assert fails.
    ASSERT_FALSE(decoder.IsActive());
    decoder.Start(kBackgroundDecode24 | kBackgroundGivenSize, &source, receiver.GetSafeHwnd(), 0);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PumpUntil([&] { return !receiver.current.empty(); }));
    EXPECT_EQ(receiver.current, std::vector<UINT>{WM_BACKGROUND_DECODED_SIZED});
    // Both jobs post the same message number, so wParam alone tells the old one from the new.
    EXPECT_EQ(receiver.stale, std::vector<UINT>{WM_BACKGROUND_DECODED_SIZED});
    ASSERT_NE(decoder.GetDocument(), nullptr);
    EXPECT_EQ(receiver.documents.back(), decoder.GetDocument());
    EXPECT_EQ(decoder.GetDocument()->GetWidth(-1), 320);
    // A given-size job leaves a document without reporting a ready result, unlike the plain decode
    // in the first test, whose ready result held back the next start.
    EXPECT_FALSE(decoder.IsResultReady());
}

TEST_F(BackgroundDecoderTest, AGivenSizeOfNothingIsTheNativeSize)
{
    Receiver receiver(decoder);
    Image source(first.u16string().c_str(), 0);
    decoder.Start(kBackgroundDecode24 | kBackgroundGivenSize, &source, receiver.GetSafeHwnd(), 0);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PumpUntil([&] { return !receiver.current.empty(); }));
    EXPECT_EQ(receiver.current, std::vector<UINT>{WM_BACKGROUND_DECODED_SIZED});
    ASSERT_NE(decoder.GetDocument(), nullptr);
    EXPECT_EQ(decoder.GetDocument()->GetWidth(-1), 320);
    EXPECT_EQ(decoder.GetDocument()->GetHeight(-1), 240);
}

TEST_F(BackgroundDecoderTest, ADocumentOverTheSameFileIsBusyWhileTheJobRuns)
{
    // A large picture keeps the worker busy long enough to ask.
    const auto large = folder.path() / "large.jpg";
    ASSERT_TRUE(WriteTestJpeg(large, 3000, 2000, 3));
    Image source(large.u16string().c_str(), 0);
    Image sameFile(large.u16string().c_str(), 0);
    Image otherFile(second.u16string().c_str(), 0);
    decoder.Start(kBackgroundDecode24, &source, nullptr, 0);
    ASSERT_TRUE(decoder.IsActive());
    // sameFile is a separate Image object, so the match is made on the file and not on the
    // object's address.
    EXPECT_TRUE(decoder.IsBusyWith(&sameFile));
    EXPECT_FALSE(decoder.IsBusyWith(&otherFile));
    EXPECT_FALSE(decoder.IsBusyWith(nullptr));
    decoder.Stop();
    // No wait or pump follows Stop, so the job must have ended by the time Stop returns, and the
    // abandoned decode leaves no document.
    EXPECT_FALSE(decoder.IsActive());
    EXPECT_FALSE(decoder.IsBusyWith(&sameFile));
    EXPECT_EQ(decoder.GetDocument(), nullptr);
}

TEST_F(BackgroundDecoderTest, AFileNoDecoderReadsPostsNothingAndKeepsNothing)
{
    Receiver receiver(decoder);
    const auto broken = folder.path() / "broken.jpg";
    WriteFile(broken, "not a picture at all");
    Image damaged(broken.u16string().c_str(), 0);
    decoder.Start(kBackgroundDecode24 | kBackgroundGivenSize, &damaged, receiver.GetSafeHwnd(), 0);
    ASSERT_TRUE(WaitIdle());
    // WaitIdle has pumped after the worker ended, so a message posted by this job would have
    // arrived by now.
    EXPECT_TRUE(receiver.current.empty());
    EXPECT_EQ(decoder.GetDocument(), nullptr);
}

} // namespace
} // namespace orquil::test

#endif
