// The seeds of the page-texts fuzz target through the geometry pages, as the target runs them:
// every text is read, written back, read by a second page and written the same, and rendered.

#include "edit/pages/geometry/BordersPage.h"
#include "edit/pages/geometry/CropPage.h"
#include "edit/pages/geometry/ResizePage.h"
#include "edit/pages/geometry/RotatePages.h"
#include "edit/pages/geometry/TextBubblePage.h"
#include "edit/pages/geometry/VignettePage.h"
#include "edit/pages/geometry/WatermarkPage.h"

#include "geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The first written text is compared with the second, not with the seed: each seed goes to all
// eight pages, so a page may write something other than what it was given. What it writes must
// then come back unchanged from a second page.
TEST(GeometryPageTexts, FuzzSeedsReadBackToThemselves)
{
    orquil::test::EnsurePagesBundle();
    orquil::test::GeometryHost host;
    host.image = orquil::test::MakeRamp(16, 16);
    // Makers rather than pages, so that each reading starts on a fresh page and nothing an earlier
    // text set can carry over.
    const std::vector<std::function<std::unique_ptr<CTabFilterPage>()>> pages = {
        [] { return std::make_unique<CRotateAngleDlg>(); },
        [] { return std::make_unique<CFlipDlg>(); },
        [] { return std::make_unique<CCropDlg>(); },
        [] { return std::make_unique<CResizeDlg>(); },
        [] { return std::make_unique<CVignetteDlg>(); },
        [] { return std::make_unique<CBorderDlg>(); },
        [] { return std::make_unique<CWatermarkDlg>(); },
        [] { return std::make_unique<CBubbleTextDlg>(); },
    };
    int seeds = 0;
    for (const auto& file : std::filesystem::directory_iterator(ORQUIL_PAGETEXTS_CORPUS)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::u16string text;
        // Two bytes make one UTF-16 unit, low byte first: 41 00 gives u"A". The casts to unsigned
        // char keep a byte of 0x80 or more from being sign-extended into the high half, and an odd
        // last byte is dropped.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        ++seeds;
        for (const auto& make : pages) {
            SCOPED_TRACE(file.path().filename().string());
            auto page = make();
            PageInfo info;
            page->AttachManager(info, &host);
            page->SetXMLParameterString(PresetEntry{text, u""}, 0);
            std::u16string written;
            page->GetXMLParameterString(written);
            auto again = make();
            again->AttachManager(info, &host);
            again->SetXMLParameterString(PresetEntry{written, u""}, 0);
            std::u16string twice;
            again->GetXMLParameterString(twice);
            EXPECT_EQ(twice, written);
            // Nothing is expected of the render's result; it runs to show that the page can render
            // from whatever state the text left it in.
            CDIBPtr out;
            RenderRequest request;
            page->RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request);
        }
    }
    // Without this a corpus folder with no seeds would pass with nothing checked; at least four
    // files are needed.
    EXPECT_GT(seeds, 3);
}

} // namespace
