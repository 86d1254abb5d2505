// The image difference page with comparison pictures from a stand-in loader.

#include "edit/pages/effects/ImageDifferencePage.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"

#include "../PagesTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Drives the page with a host picture and a loader that reads from a map, so a test decides which
// paths decode by adding or erasing entries. A test puts a picture in files, opens it by path,
// then calls Render, which compares it with the host's image; the result text is read after that
// render. Blue grows by 10 per column, green by 20 per row and red stays at 100, so expected
// differences can be worked out by hand.
class ImageDifference : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        host.image = orquil::test::MakePicture(8, 6, [](int x, int y, BYTE* p) {
            p[0] = static_cast<BYTE>(10 * x);
            p[1] = static_cast<BYTE>(20 * y);
            p[2] = 100;
        });
        // The map is searched at call time, so entries added or erased after SetUp count. An
        // unlisted path yields an empty picture, which stands for a file that does not decode.
        page.loader = [this](const std::u16string& path) {
            const auto it = files.find(path);
            return it == files.end() ? CDIBPtr() : it->second;
        };
        page.report = [this](const std::u16string& text) { reports.push_back(text); };
        PageInfo info;
        page.AttachManager(info, &host);
    }
    // The output comes back even when the page reports failure, so a test that cares about the
    // outcome has to pass ok.
    CDIBPtr Render(BOOL* ok = nullptr)
    {
        RenderRequest request;
        CDIBPtr output;
        const BOOL result = page.RenderFilteredImage(host.image, output, host.image->GetRect(), 1, 1, nullptr, nullptr,
                                                     request);
        if (ok)
            *ok = result;
        return output;
    }
    /// The picture with each blue value raised by delta.
    CDIBPtr Shifted(int delta) const
    {
        return orquil::test::MakePicture(8, 6, [&](int x, int y, BYTE* p) {
            // The largest unshifted blue is 70, in column 7, so the small deltas used here never
            // wrap the byte.
            p[0] = static_cast<BYTE>(10 * x + delta);
            p[1] = static_cast<BYTE>(20 * y);
            p[2] = 100;
        });
    }

    orquil::test::FakeHost host;
    CImageDifferenceDlg page;
    std::map<std::u16string, CDIBPtr> files;
    std::vector<std::u16string> reports;
};

TEST_F(ImageDifference, AnIdenticalCopyIsBlackAndSaysSo)
{
    // With no comparison opened yet, a render leaves the result text empty.
    Render();
    EXPECT_EQ(page.GetResultText(), u"");
    files[u"/pics/copy.png"] = orquil::test::MakePicture(8, 6, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(10 * x);
        p[1] = static_cast<BYTE>(20 * y);
        p[2] = 100;
    });
    ASSERT_TRUE(page.OpenComparison(u"/pics/copy.png"));
    const CDIBPtr out = Render();
    ASSERT_TRUE(out.IsValid());
    // A row is 8 pixels of 3 bytes, so x counts 24 bytes and not pixels.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(out->GetScanLine(y)[x], 0);
    EXPECT_EQ(page.GetResultText(), u"Images are Identical");
}

TEST_F(ImageDifference, ChannelsAndExaggeration)
{
    files[u"/pics/shift.png"] = Shifted(3);
    ASSERT_TRUE(page.OpenComparison(u"/pics/shift.png"));
    CDIBPtr out = Render();
    EXPECT_EQ(out->GetScanLine(0)[0], 255); // 3 x 100, clamped
    EXPECT_EQ(page.GetResultText(), u"Images are Different");
    // At factor 1 the raw difference shows: 3 x 1 = 3.
    page.SetExaggeration(1);
    out = Render();
    EXPECT_EQ(out->GetScanLine(0)[0], 3);
    page.SetChannels(true, false, false); // red only: blue and green are 0
    out = Render();
    // This byte was 3 one render ago, so its 0 comes from switching blue off.
    EXPECT_EQ(out->GetScanLine(0)[0], 0);
    EXPECT_EQ(out->GetScanLine(0)[1], 0);

    std::u16string text;
    page.GetXMLParameterString(text);
    CImageDifferenceDlg copy;
    copy.SetXMLParameterString(PresetEntry{text, {}}, 0);
    EXPECT_EQ(copy.GetExaggeration(), 1);
    copy.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>Comparison</name></command>", {}}, 0);
    EXPECT_EQ(copy.GetExaggeration(), 1); // absent: 0, taken into range
}

TEST_F(ImageDifference, OtherSizesAndDepthsAndUnreadableFiles)
{
    files[u"/pics/big.png"] = orquil::test::MakeRamp(9, 6);
    ASSERT_TRUE(page.OpenComparison(u"/pics/big.png"));
    BOOL ok = FALSE;
    CDIBPtr out = Render(&ok);
    EXPECT_TRUE(ok);
    // The pointers are compared: on a size mismatch the output is the host's own picture, not a
    // copy, and the render still succeeds.
    EXPECT_EQ(out.Get(), host.image.Get());
    EXPECT_EQ(page.GetResultText(), u"Images are different sizes - can not be compared");

    // Another depth: the render says it failed instead of answering with nothing.
    files[u"/pics/grey.png"] = orquil::test::MakeRamp(8, 6, 8);
    // The size matches the host's 8 by 6, so the size check passes and the depth alone makes the
    // render fail.
    ASSERT_TRUE(page.OpenComparison(u"/pics/grey.png"));
    out = Render(&ok);
    EXPECT_FALSE(ok);

    // A file that does not decode is refused and reported; the comparison stays.
    const std::size_t entries = page.GetHistory().size();
    EXPECT_FALSE(page.OpenComparison(u"/pics/broken.png"));
    EXPECT_EQ(page.GetHistory().size(), entries);
    EXPECT_FALSE(reports.empty());
    EXPECT_TRUE(page.HasComparison());
}

TEST_F(ImageDifference, TheHistoryKeepsTenFullPaths)
{
    // Eleven paths, a.png to k.png, go into a list of ten, so a.png drops out and b.png becomes
    // the front.
    for (int i = 0; i < 11; ++i) {
        const std::u16string path = u"/pics/" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".png";
        files[path] = Shifted(i);
        ASSERT_TRUE(page.OpenComparison(path));
    }
    ASSERT_EQ(page.GetHistory().size(), 10u);
    EXPECT_EQ(page.GetHistory().front(), u"/pics/b.png"); // the oldest went
    // The same name in another folder is another file.
    files[u"/other/b.png"] = Shifted(1);
    // This eleventh entry pushes /pics/b.png out in turn, which leaves /pics/c.png at index 0 for
    // the last step.
    ASSERT_TRUE(page.OpenComparison(u"/other/b.png"));
    EXPECT_EQ(page.GetHistory().back(), u"/other/b.png");
    // Opening a file already listed selects it.
    ASSERT_TRUE(page.OpenComparison(u"/pics/e.png"));
    EXPECT_EQ(page.GetHistory()[static_cast<std::size_t>(page.GetSelected())], u"/pics/e.png");
    // A listed file that went away leaves the list.
    files.erase(u"/pics/c.png");
    const auto before = page.GetHistory().size();
    // Index 0 is /pics/c.png, which the loader no longer finds. Unlike a failed OpenComparison,
    // which keeps the current comparison, a failed selection leaves none.
    EXPECT_FALSE(page.SelectEntry(0));
    EXPECT_EQ(page.GetHistory().size(), before - 1);
    EXPECT_FALSE(page.HasComparison());
}

} // namespace
