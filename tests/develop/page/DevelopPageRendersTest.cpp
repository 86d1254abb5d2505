// The develop page's renders on the real develop pipeline: what the preview and the proof fill
// the corners a turn uncovers with; the Tune histograms and the 1:1 preview of the picture before
// developing while the view compares with it; the size the idle proof is made at.

#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopPage.h"
#include "develop/page/CDevelopPreviewGroup.h"
#include "edit/CEditDIBView.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FormatConversion.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "imaging/develop/DevelopStages.h"
#include "tests/support/FakeDevelopPageHost.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

namespace {

// A host whose edit view and finished state a test can change between two renders. The page reads
// both through the overrides when it needs them. The view is borrowed, and null stands for a host
// without a view.
class ViewedHost : public orquil::test::FakeDevelopPageHost {
public:
    CEditDIBView* GetEditView() override { return view; }
    bool ShowsFinishedImage() override { return finished; }
    CEditDIBView* view = nullptr;
    bool finished = false;
};

/// A mid-grey picture of 24 bits.
CDIBPtr Grey(int width, int height, BYTE level)
{
    // GetDIB goes through the factory, so the instance has to exist before Acquire is used.
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        // Three bytes a pixel are written, 360 for a width of 120, and a row's padding is left as
        // it came.
        for (int x = 0; x < 3 * width; ++x)
            row[x] = level;
    }
    return dib;
}

// Returns the stored order, blue, green, red. A pixel of 6 bytes holds 16-bit channels and is cut
// to their high bytes, so 0xC8C8 reads as 200 and compares with an 8-bit 200.
std::array<int, 3> Pixel(const CDIBPtr& image, int x, int y)
{
    const int bytes = image->GetBitCount() / 8;
    const BYTE* p = image->GetScanLine(y) + bytes * x;
    if (bytes == 6) {
        const auto* w = reinterpret_cast<const std::uint16_t*>(p);
        return {w[0] >> 8, w[1] >> 8, w[2] >> 8};
    }
    return {p[0], p[1], p[2]};
}

// Puts a page with the real processor and its bound stage operations over the fake host. The host
// is declared before the page and so outlives it.
class DevelopPageRenders : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        m_host.image = Grey(120, 80, 200);
        // The page gets a fresh processor from this factory whenever it asks for one. Without the
        // bound stage operations the processor would lack the stages whose pixels are checked
        // here.
        m_page = std::make_unique<CDevelopPage>(nullptr, [] {
            auto processor = std::make_unique<CDevelopProcessor>();
            processor->SetStageOperations(BoundDevelopStageOperations());
            return processor;
        });
        m_page->AttachHost(&m_host);
        // An empty settings text followed by OnImageLoaded is how a picture without stored
        // settings arrives. A test that swaps the host's picture and needs the page to load it
        // repeats the two calls in this order.
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
    }
    void TearDown() override { m_page.reset(); }

    ViewedHost m_host;
    std::unique_ptr<CDevelopPage> m_page;
};

TEST_F(DevelopPageRenders, WhatATurnUncoversIsTheViewsBackgroundInPreviewsAndBlackInTheProof)
{
    CEditDIBView view;
    CDevelopParams settings(0);
    m_page->GetDevelopSettings(settings);
    // With a crop on, the uncovered corners could be cut away. It is off so that they stay in the
    // result and can be read.
    settings.Crop.Active = 0;
    settings.Rotation.Active = 1;
    settings.Rotation.StraightenAngle = 20.0;
    m_page->SetDevelopSettings(settings, nullptr);
    const COLORREF background = view.GetBackgroundColor();
    // Pixel returns blue first, so the view's colour is taken apart in that order too.
    const std::array<int, 3> around{GetBValue(background), GetGValue(background), GetRValue(background)};
    const std::array<int, 3> black{0, 0, 0};
    struct Case {
        const char* name;
        bool withView;
        std::array<int, 3> corner;
    };
    for (const Case& c : {Case{"on the view", true, around}, Case{"without a view", false, black}}) {
        SCOPED_TRACE(c.name);
        m_host.view = c.withView ? &view : nullptr;
        CDIBPtr preview;
        ASSERT_TRUE(m_page->RenderFilteredImage(m_host.image, preview, nullptr, nullptr));
        ASSERT_TRUE(preview.IsValid());
        EXPECT_EQ(Pixel(preview, 0, 0), c.corner);
        EXPECT_EQ(Pixel(preview, preview->GetWidth() - 1, preview->GetHeight() - 1), c.corner);
        // The middle is the picture.
        EXPECT_EQ(Pixel(preview, preview->GetWidth() / 2, preview->GetHeight() / 2), (std::array<int, 3>{200, 200, 200}));
    }
    // The proof is the picture to keep: its corners stay black whatever the view shows.
    m_host.view = &view;
    // The same settings are rendered with the view present, so black corners can only come from
    // the proof's own choice of fill.
    int complete = 0;
    const CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
    ASSERT_TRUE(proof.IsValid());
    EXPECT_EQ(Pixel(proof, 0, 0), black);
    EXPECT_EQ(Pixel(proof, proof->GetWidth() / 2, proof->GetHeight() / 2), (std::array<int, 3>{200, 200, 200}));
}

// Finds the group by its type, not by its name. The result is null when the Tune tab holds none,
// which the caller checks.
CDevelopHistogramGroup* HistogramGroupOf(CDevelopPage& page)
{
    for (CDevelopGroup* group : page.GetTab(CDevelopPage::kTune)->GetGroups())
        if (auto* histogram = dynamic_cast<CDevelopHistogramGroup*>(group))
            return histogram;
    return nullptr;
}

// Hands the key straight to the page and returns whether the page took it. A press with down set
// has to be followed by a release, or by LetGoOfHeldViewKeys, to end the comparison.
bool HoldZ(CDevelopPage& page, bool down)
{
    const QKeyEvent key(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier);
    return page.TakeDevelopKey(key);
}

TEST_F(DevelopPageRenders, WhileTheViewComparesTheTuneHistogramsAreThoseOfThePictureBeforeDeveloping)
{
    // Bright on the left, dark on the right: two stops more clip the left half.
    m_host.image = Grey(120, 80, 100);
    // The first 180 bytes of a row are its 60 left pixels. They become 230 while the right half
    // stays at 100.
    for (int y = 0; y < 80; ++y)
        std::fill_n(m_host.image->GetScanLine(y), 3 * 60, BYTE{230});
    CEditDIBView view;
    view.SetImage(m_host.image);
    m_host.view = &view;
    m_page->show(); // keys reach a page that shows
    CDevelopParams settings(0);
    m_page->GetDevelopSettings(settings);
    settings.Exposure.Active = 1;
    settings.Exposure.Exposure = 2.0;
    m_page->SetDevelopSettings(settings, nullptr);
    CDevelopHistogramGroup* histogram = HistogramGroupOf(*m_page);
    ASSERT_NE(histogram, nullptr);
    CDIBPtr preview;
    ASSERT_TRUE(m_page->RenderFilteredImage(m_host.image, preview, nullptr, nullptr));
    // The text is kept so that the release of the key can be checked to bring back exactly this
    // share, not just some share.
    const QString developed = histogram->GetHighlightText();
    EXPECT_FALSE(developed.isEmpty()); // the developed picture clips
    EXPECT_EQ(m_page->GetPreviewShowProcessed(), 1);
    EXPECT_TRUE(HoldZ(*m_page, true));
    EXPECT_EQ(m_page->GetPreviewShowProcessed(), 0);
    EXPECT_TRUE(histogram->GetHighlightText().isEmpty()); // the picture before developing does not
    // A preview rendered meanwhile keeps them.
    ASSERT_TRUE(m_page->RenderFilteredImage(m_host.image, preview, nullptr, nullptr));
    EXPECT_TRUE(histogram->GetHighlightText().isEmpty());
    EXPECT_TRUE(HoldZ(*m_page, false));
    EXPECT_EQ(m_page->GetPreviewShowProcessed(), 1);
    EXPECT_EQ(histogram->GetHighlightText(), developed);
    // Letting go of the held keys (the page hides) brings the developed ones back too.
    EXPECT_TRUE(HoldZ(*m_page, true));
    // No key release is sent here, so the page itself has to end the comparison.
    m_page->LetGoOfHeldViewKeys();
    EXPECT_EQ(m_page->GetPreviewShowProcessed(), 1);
    EXPECT_EQ(histogram->GetHighlightText(), developed);
}

TEST_F(DevelopPageRenders, WhileTheViewComparesTheDetailPreviewShowsThePictureBeforeItsDetailWork)
{
    // A sharp edge for the sharpening to work on.
    m_host.image = Grey(300, 200, 60);
    // The left 150 pixels are 190 and the right 150 stay 60, which leaves one upright edge in the
    // middle.
    for (int y = 0; y < 200; ++y)
        std::fill_n(m_host.image->GetScanLine(y), 3 * 150, BYTE{190});
    CEditDIBView view;
    view.resize(300, 200);
    view.SetImage(m_host.image);
    m_host.view = &view;
    m_page->show();
    m_page->SwitchToTab(CDevelopPage::kDetail);
    auto* preview = dynamic_cast<CDevelopPreviewGroup*>(m_page->GetTab(CDevelopPage::kDetail)->GetPanel());
    ASSERT_NE(preview, nullptr);
    // Clears the shown image before asking for a new one. A valid result therefore comes from this
    // update and is not left over from the one before.
    auto rendered = [&](const CDevelopParams& settings) {
        m_page->SetDevelopSettings(settings, nullptr);
        preview->SetDetailImage(CDIBPtr());
        m_page->UpdateDetailPreview();
        return preview->GetDetailImage();
    };
    CDevelopParams settings(0);
    m_page->GetDevelopSettings(settings);
    const CDIBPtr plain = rendered(settings);
    settings.Sharpening.Active = 1;
    settings.Sharpening.Amount = 150;
    const CDIBPtr sharpened = rendered(settings);
    ASSERT_TRUE(plain.IsValid());
    ASSERT_TRUE(sharpened.IsValid());
    // Compares the pixel bytes alone, 900 a row for 300 pixels of 24 bits, because the padding
    // after them may differ between equal pictures.
    auto same = [](const CDIBPtr& a, const CDIBPtr& b) {
        if (a->GetSize() != b->GetSize() || a->GetBitCount() != b->GetBitCount())
            return false;
        const int bytes = a->GetWidth() * a->GetBitCount() / 8;
        for (int y = 0; y < a->GetHeight(); ++y)
            if (!std::equal(a->GetScanLine(y), a->GetScanLine(y) + bytes, b->GetScanLine(y)))
                return false;
        return true;
    };
    ASSERT_FALSE(same(plain, sharpened)); // the edge is sharpened
    // The image is emptied before the key is sent, so a valid one afterwards proves that the key
    // itself had the preview rendered.
    preview->SetDetailImage(CDIBPtr());
    EXPECT_TRUE(HoldZ(*m_page, true)); // shown again at once, without the sharpening
    EXPECT_EQ(m_page->GetPreviewShowProcessed(), 0);
    ASSERT_TRUE(preview->GetDetailImage().IsValid());
    EXPECT_TRUE(same(preview->GetDetailImage(), plain));
    preview->SetDetailImage(CDIBPtr());
    EXPECT_TRUE(HoldZ(*m_page, false));
    ASSERT_TRUE(preview->GetDetailImage().IsValid());
    EXPECT_TRUE(same(preview->GetDetailImage(), sharpened));
    // From another tab Z renders no 1:1 preview: it is not shown.
    m_page->SwitchToTab(CDevelopPage::kTune);
    preview->SetDetailImage(CDIBPtr());
    EXPECT_TRUE(HoldZ(*m_page, true));
    EXPECT_TRUE(HoldZ(*m_page, false));
    EXPECT_FALSE(preview->GetDetailImage().IsValid());
}

TEST_F(DevelopPageRenders, APictureOfSixteenBitsIsPreviewedFromItsOwnValuesAsTheSavedOneIsDeveloped)
{
    // The view shows a picture of 16 bits a channel through a copy of 8: the preview is the saved
    // picture brought to 8 bits, not a development of the copy's rounded values.
    CDIBPtr deep = CDIBFactory::Acquire()->GetDIB(120, 80, 64);
    for (int y = 0; y < 80; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(deep->GetScanLine(y));
        for (int x = 0; x < 120; ++x) {
            // The two ramps stay within 16 bits: the first ends at 119 * 500 + 79 * 13 = 60527,
            // the second falls to 60000 - 47600 - 553 = 11847. A wrap would put a false edge into
            // the picture.
            row[4 * x] = static_cast<std::uint16_t>(x * 500 + y * 13);
            row[4 * x + 1] = static_cast<std::uint16_t>(60000 - x * 400 - y * 7);
            // A checkerboard of 10-pixel cells gives the sharpening edges to work on.
            row[4 * x + 2] = static_cast<std::uint16_t>(((x / 10 + y / 10) % 2) ? 40000 : 9000);
            row[4 * x + 3] = 0;
        }
    }
    m_host.image = deep;
    // SetUp has already loaded the grey picture, so the deep one has to be loaded in its place.
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
    CDevelopParams settings(0);
    m_page->GetDevelopSettings(settings);
    settings.Exposure.Active = 1;
    settings.Exposure.Exposure = -0.6;
    settings.Sharpening.Active = 1;
    settings.Sharpening.Amount = 150;
    settings.Sharpening.Radius = 2;
    m_page->SetDevelopSettings(settings, nullptr);
    // The 8-bit copy is what gets passed to the render, while the host still holds the 16-bit
    // picture. The page has to go back to the host's values by itself.
    const CDIBPtr shownCopy = Convert48To24(deep, nullptr, nullptr);
    ASSERT_TRUE(shownCopy.IsValid());
    CDIBPtr preview;
    ASSERT_TRUE(m_page->RenderFilteredImage(shownCopy, preview, nullptr, nullptr));
    ASSERT_EQ(preview->GetBitCount(), 24);
    m_page->GetProofRenderer().SetGracePeriod(std::chrono::milliseconds(0));
    int complete = 0;
    const CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
    ASSERT_TRUE(proof.IsValid());
    ASSERT_EQ(proof->GetBitCount(), 64);
    // Preview and proof reach 8 bits through the same converter, so a difference can only come
    // from the development.
    const CDIBPtr saved = Convert48To24(proof, nullptr, nullptr);
    ASSERT_EQ(saved->GetSize(), preview->GetSize());
    // The differing channel values are counted, 28800 being compared, so a failure reports one
    // number instead of thousands of lines.
    int differing = 0;
    for (int y = 0; y < 80; ++y)
        for (int i = 0; i < 3 * 120; ++i)
            differing += preview->GetScanLine(y)[i] != saved->GetScanLine(y)[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    m_host.image = CDIBPtr();
}

TEST_F(DevelopPageRenders, ALargeRawPictureCroppedBelowThirtyMegapixelsIsProvedAtFullSize)
{
    // 36 megapixels; an 8-bit picture keeps the memory small, the size is what counts.
    m_host.raw = true;
    m_host.image = Grey(7360, 4912, 128);
    struct Case {
        const char* name;
        double right, bottom;
        // The whole picture fits by its height, 1080 / 4912 or about 0.22. The crop keeps 0.75 *
        // 0.75 of 36.2 megapixels, about 20.3, and is developed at zoom 1.
        double zoom;
    } const cases[] = {
        {"whole: fitted to the monitor", 1.0, 1.0, 1080.0 / 4912.0},
        {"cropped to 20 megapixels: full size", 0.75, 0.75, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams settings(1);
        m_page->GetDevelopSettings(settings);
        settings.Crop.Active = 1;
        // An automatic crop would work out its own frame, so it is off for the edges below to
        // count.
        settings.Crop.Automatic = 0;
        settings.Crop.Left = settings.Crop.Top = 0.0;
        settings.Crop.Right = c.right;
        settings.Crop.Bottom = c.bottom;
        m_page->SetDevelopSettings(settings, nullptr);
        // The long grace period is set before the start. The worker then still waits while the
        // request is read, and nothing of 36 megapixels is developed.
        m_page->GetProofRenderer().SetGracePeriod(std::chrono::hours(1)); // started, never developed
        m_page->StartProof(0);
        ASSERT_TRUE(m_page->GetProofRenderer().IsRunning());
        DevelopRequest request;
        m_page->GetProofRenderer().GetRequest(request);
        EXPECT_DOUBLE_EQ(request.zoom, c.zoom);
        // Ends the waiting proof, so the next case starts one of its own.
        m_page->GetProofRenderer().Cancel();
    }
    m_host.image = CDIBPtr();
}

TEST_F(DevelopPageRenders, AFinishedPictureIsShownAsItIsAndAPreviewAskedForDuringOneIsRefused)
{
    // With the finished picture shown the preview is the input itself, and the status stays 3.
    m_host.finished = true;
    CDIBPtr preview;
    EXPECT_TRUE(m_page->RenderFilteredImage(m_host.image, preview, nullptr, nullptr));
    // The two pointers are compared: it is the very same image, not a copy with equal pixels.
    EXPECT_TRUE(preview == m_host.image);
    EXPECT_EQ(m_page->GetRenderStatus(), 3);
    m_host.finished = false;
    // A preview asked for from inside a running one (its progress) is refused at once; the
    // running one finishes.
    struct Nested {
        CDevelopPage* page;
        CDIBPtr input;
        int calls = 0;
        int refused = 0;
    } nested{m_page.get(), m_host.image};
    const ImagingProgress progress = [](void* user, int, int) {
        auto* n = static_cast<Nested*>(user);
        // Only the first progress call tries the nested preview; later ones just count. A refusal
        // means both a false result and an output still null.
        if (n->calls++ == 0) {
            CDIBPtr inner;
            n->refused = !n->page->RenderFilteredImage(n->input, inner, nullptr, nullptr) && inner.IsNull() ? 1 : 0;
        }
        // A value other than zero lets the running preview go on.
        return 1;
    };
    ASSERT_TRUE(m_page->RenderFilteredImage(m_host.image, preview, progress, &nested));
    EXPECT_TRUE(preview.IsValid());
    EXPECT_GT(nested.calls, 0);
    EXPECT_EQ(nested.refused, 1);
    EXPECT_EQ(m_page->GetRenderStatus(), 1);
}

} // namespace
