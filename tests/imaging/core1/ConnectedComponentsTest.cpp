/*
 * Labels small hand-made masks and compares the components found with boxes worked out by hand.
 * Calls run in the order SetBits or SetMap, then Label, then the queries, and a refused SetBits
 * leaves the earlier labelling in place. The tests cover both kinds of connectivity, the text
 * dump, refused input and one component long enough to defeat a recursive fill.
 */
#include "imaging/CConnectedComponents.h"
#include "platform/base/DebugOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Bounds are inclusive, so width is maxX - minX + 1, and a centre is half the sum of the bounds,
// rounded down: columns 0 to 3 give width 4 and centre 1.
struct Box {
    int id, minX, minY, maxX, maxY, width, height, centreX, centreY, pixels;
};

void ExpectComponents(const CConnectedComponents& cc, const std::vector<Box>& boxes)
{
    // A fatal assertion leaves just this helper, so the calling test carries on after a mismatch
    // here.
    ASSERT_EQ(cc.GetComponentCount(), static_cast<int>(boxes.size()));
    for (const Box& b : boxes) {
        const CConnectedComponents::Component* c = cc.GetComponent(b.id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->nID, b.id);
        EXPECT_EQ(c->nMinX, b.minX);
        EXPECT_EQ(c->nMinY, b.minY);
        EXPECT_EQ(c->nMaxX, b.maxX);
        EXPECT_EQ(c->nMaxY, b.maxY);
        EXPECT_EQ(c->nWidth, b.width);
        EXPECT_EQ(c->nHeight, b.height);
        EXPECT_EQ(c->nCenterX, b.centreX);
        EXPECT_EQ(c->nCenterY, b.centreY);
        EXPECT_EQ(c->nPixels, b.pixels);
    }
}

} // namespace

TEST(ConnectedComponents, LabelsByConnectivity)
{
    // Cells are stored row by row, and a non-zero value of either sign counts as set, hence the 7
    // here and the -5 below. The two set cells touch at a corner: two components with eight = 0,
    // one with eight = 1.
    const std::vector<std::int32_t> diagonal = {1, 0, 0, 0, 7, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<std::int32_t> mask;
        int width, height, eight;
        std::vector<Box> boxes;
    };
    const Case cases[] = {
        {"diagonal four", diagonal, 3, 3, 0, {{1, 0, 0, 0, 0, 1, 1, 0, 0, 1}, {2, 1, 1, 1, 1, 1, 1, 1, 1, 1}}},
        {"diagonal eight", diagonal, 3, 3, 1, {{1, 0, 0, 1, 1, 2, 2, 0, 0, 2}}},
        {"full 4 x 2", std::vector<std::int32_t>(8, -5), 4, 2, 0, {{1, 0, 0, 3, 1, 4, 2, 1, 0, 8}}},
        {"first cell in row order is label 1",
         {0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0},
         4,
         3,
         1,
         {{1, 2, 0, 3, 0, 2, 1, 2, 0, 2}, {2, 0, 2, 0, 2, 1, 1, 0, 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConnectedComponents cc;
        ASSERT_EQ(cc.SetBits(c.mask.data(), c.width, c.height), 1);
        ASSERT_EQ(cc.Label(c.eight), 1);
        ExpectComponents(cc, c.boxes);
    }
}

TEST(ConnectedComponents, RingKeepsItsHoleAndDumpShowsIt)
{
    const std::vector<std::int32_t> ring = {1, 1, 1, 1, 0, 1, 1, 1, 1};
    CConnectedComponents cc;
    ASSERT_EQ(cc.SetBits(ring.data(), 3, 3), 1);
    // Background reads 0, while -1 stands for a set cell not yet labelled and also for a position
    // outside the mask.
    EXPECT_EQ(cc.GetLabel(1, 1), 0);
    EXPECT_EQ(cc.GetLabel(0, 0), -1);
    ASSERT_EQ(cc.Label(0), 1);
    ExpectComponents(cc, {{1, 0, 0, 2, 2, 3, 3, 1, 1, 8}});
    EXPECT_EQ(cc.GetLabel(1, 1), 0);
    EXPECT_EQ(cc.GetLabel(2, 2), 1);
    EXPECT_EQ(cc.GetLabel(3, 0), -1);
    EXPECT_EQ(cc.GetComponent(0), nullptr);
    EXPECT_EQ(cc.GetComponent(2), nullptr);

    orquil::debug::CaptureSink capture;
    cc.Dump();
    // Three mask rows and one component make four lines.
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "CConnectedComponents - AAA\n");
    EXPECT_EQ(lines[1], "CConnectedComponents - A.A\n");
    EXPECT_EQ(lines[3], "CConnectedComponents - Component[1]: [0,0]-[2,2] : 8 Pixels]\n");
}

TEST(ConnectedComponents, RefusesBadInputAndKeepsTheEarlierLabelling)
{
    CConnectedComponents cc;
    EXPECT_EQ(cc.Label(1), 0);
    EXPECT_EQ(cc.GetLabel(0, 0), -1);
    const std::vector<std::int32_t> one = {0, 3};
    ASSERT_EQ(cc.SetBits(one.data(), 2, 1), 1);
    ASSERT_EQ(cc.Label(1), 1);
    EXPECT_EQ(cc.SetBits(one.data(), 0, 1), 0);
    EXPECT_EQ(cc.SetBits(nullptr, 2, 1), 0);
    EXPECT_EQ(cc.SetBits(one.data(), 2, -1), 0);
    EXPECT_EQ(cc.GetCount(), 1);
    EXPECT_EQ(cc.GetLabel(1, 0), 1);
    {
        orquil::debug::CaptureSink capture;
        cc.Clear();
        cc.Dump();
        EXPECT_EQ(capture.Text(), "CConnectedComponents - Error : m_pBits == NULL\n");
    }
    EXPECT_EQ(cc.GetComponentCount(), 0);
}

TEST(ConnectedComponents, LargeComponentNeedsNoCallStack)
{
    const int width = 1500, height = 1500;
    // Odd rows are walls with one gap, alternately at the right and the left end: one long
    // winding component.
    std::vector<std::int32_t> mask(static_cast<std::size_t>(width) * height, 1);
    // Rows 1, 5, 9 open at column 1499 and rows 3, 7, 11 at column 0, so the 1,125,750 set cells
    // hang together in one long path. A fill that called itself for each cell could exhaust the
    // stack here.
    for (int y = 1; y < height; y += 2)
        for (int x = 0; x < width; ++x)
            mask[static_cast<std::size_t>(y) * width + x] = x == ((y / 2) % 2 == 0 ? width - 1 : 0);
    CConnectedComponents cc;
    ASSERT_EQ(cc.SetMap(mask.data(), width, height), 1);
    ASSERT_EQ(cc.Label(0), 1);
    ASSERT_EQ(cc.GetCount(), 1);
    EXPECT_EQ(cc.GetComponent(1)->nMaxY, height - 1);
}
