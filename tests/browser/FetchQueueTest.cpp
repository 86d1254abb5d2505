// The fetcher's one-slot mailbox: repeats are dropped without a wake-up, a newer request replaces
// an unserved one, the direction follows the move, and a stop releases a waiting fetcher.

#include "browser/CFileListControllerBase.h"
#include "browser/ThumbFetchQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// Rows 10 to 30 are posted three times and the wake count stays at 1, because a repeat is measured
// against the view already known and not merely against an empty slot.
TEST(FetchQueueTest, RepeatsOfTheSameViewWakeTheFetcherOnce)
{
    ThumbFetchQueue queue;
    queue.PostRange(10, 30, 5, 4);
    queue.PostRange(10, 30, 5, 4);
    // Per-row and row counts are not compared.
    queue.PostRange(10, 30, 7, 2);
    EXPECT_EQ(queue.GetWakeCount(), 1);

    ThumbFetchRequest taken;
    std::int32_t direction = 0;
    ASSERT_TRUE(queue.Take(taken, direction));
    // 5 is the value from the first post, so the third one, with 7 and 2, was dropped whole and
    // did not refresh the waiting request.
    EXPECT_EQ(taken.perRow, 5);
    EXPECT_FALSE(queue.HasPending());
    // The view the fetcher already took does not come again.
    queue.PostRange(10, 30, 5, 4);
    EXPECT_FALSE(queue.HasPending());
    EXPECT_EQ(queue.GetWakeCount(), 1);

    queue.PostGroups({{0, 1, 5}, {1, 0, 3}}, 20);
    // Only the prefetch count differs, 99 against 20, and that does not make a new request, so the
    // 20 of the first post is what Take returns below.
    queue.PostGroups({{0, 1, 5}, {1, 0, 3}}, 99);
    EXPECT_TRUE(queue.HasPending());
    ASSERT_TRUE(queue.Take(taken, direction));
    EXPECT_EQ(taken.kind, ThumbFetchRequest::kGroups);
    EXPECT_EQ(taken.prefetchCount, 20);
}

TEST(FetchQueueTest, TheNewestRequestWinsAndSetsTheDirection)
{
    struct Case {
        std::vector<std::pair<int, int>> posts;
        int takenFirst;
        int direction;
    };
    // The direction is 1 for a move towards lower rows and 2 otherwise. An equal first row with a
    // later last row, 50 to 90 after 50 to 70, gives 2. In the last case 30 is compared with the
    // replaced post at 20, not with the 50 before it, so the result is 2.
    const Case cases[] = {
        {{{50, 70}, {40, 60}}, 40, 1},
        {{{50, 70}, {60, 80}}, 60, 2},
        {{{50, 70}, {50, 90}}, 50, 2},
        {{{50, 70}, {20, 40}, {30, 50}}, 30, 2},
    };
    for (const Case& c : cases) {
        ThumbFetchQueue queue;
        for (auto [first, last] : c.posts)
            queue.PostRange(first, last, 1, 1);
        ThumbFetchRequest taken;
        std::int32_t direction = 0;
        ASSERT_TRUE(queue.Take(taken, direction));
        EXPECT_EQ(taken.first, c.takenFirst);
        EXPECT_EQ(direction, c.direction);
    }

    ThumbFetchQueue groups;
    groups.PostGroups({{2, 5, 9}}, 4);
    // The leading triple goes from 2 to 1 and the direction is 1, although its second number rises
    // from 5 to 7.
    groups.PostGroups({{1, 7, 9}, {2, 0, 3}}, 4);
    ThumbFetchRequest taken;
    std::int32_t direction = 0;
    ASSERT_TRUE(groups.Take(taken, direction));
    EXPECT_EQ(direction, 1);
    // An empty list still counts as a request. Were it dropped, the Take below would wait, and no
    // other thread is there to release it.
    groups.PostGroups({}, 4);
    ASSERT_TRUE(groups.Take(taken, direction));
    EXPECT_EQ(direction, 2);
}

TEST(FetchQueueTest, StopReleasesAWaitingFetcher)
{
    ThumbFetchQueue queue;
    // The async policy forces a real thread; a deferred call would never reach ready in wait_for.
    // The future is declared after the queue, so its destructor joins the thread before the queue
    // goes away.
    auto waiting = std::async(std::launch::async, [&queue] {
        ThumbFetchRequest taken;
        std::int32_t direction = 0;
        return queue.Take(taken, direction);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.Stop();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(queue.IsStopRequested());
    queue.Reset();
    EXPECT_FALSE(queue.IsStopRequested());
}

TEST(FetchQueueTest, BoxSizesFollowWidthAndAspect)
{
    struct Case {
        int width;
        float aspect;
        SIZE box;
        SIZE fixed;
    };
    // The longer side takes the full width. Up to 1 the height is width times aspect, cut to whole
    // pixels: 130 * 0.75 = 97.5 gives 97. Above 1 the width shrinks by 2 minus aspect: 200 * 0.75
    // = 150 for 1.25. The fixed box follows the same rule with 80 as its longer side.
    const Case cases[] = {
        {130, 1.5f, {65, 130}, {40, 80}},
        {130, 0.5f, {130, 65}, {80, 40}},
        {130, 0.75f, {130, 97}, {80, 60}},
        {130, 1.0f, {130, 130}, {80, 80}},
        {200, 1.25f, {150, 200}, {60, 80}},
    };
    for (const Case& c : cases) {
        const SIZE box = CFileListControllerBase::ComputeThumbBoxSize(c.width, c.aspect);
        EXPECT_EQ(box.cx, c.box.cx) << c.aspect;
        EXPECT_EQ(box.cy, c.box.cy) << c.aspect;
        const SIZE fixed = CFileListControllerBase::ComputeFixedBoxSize(c.aspect);
        EXPECT_EQ(fixed.cx, c.fixed.cx) << c.aspect;
        EXPECT_EQ(fixed.cy, c.fixed.cy) << c.aspect;
    }
}

TEST(FetchQueueTest, RangesAreClampedToTheRows)
{
    struct Case {
        std::int32_t a, b, count, clampedA, clampedB;
    };
    // Both ends are forced into 0 to count - 1 separately, so a range wholly past the end, 20 to
    // 30 of 10 rows, collapses to 9 and 9.
    const Case cases[] = {{-5, 3, 10, 0, 3}, {20, 30, 10, 9, 9}, {2, 12, 10, 2, 9}, {-1, -1, 1, 0, 0}};
    // Taken by value because ClampRange changes its first two arguments in place and the table is
    // const.
    for (Case c : cases) {
        CFileListControllerBase::ClampRange(c.a, c.b, c.count);
        EXPECT_EQ(c.a, c.clampedA);
        EXPECT_EQ(c.b, c.clampedB);
    }
}

} // namespace
