// The develop page's renders on the real develop pipeline: what the preview and the proof fill
// the corners a turn uncovers with.

#include "develop/page/CDevelopPage.h"
#include "edit/CEditDIBView.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "tests/support/FakeDevelopPageHost.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

class ViewedHost : public orquil::test::FakeDevelopPageHost {
public:
    CEditDIBView* GetEditView() override { return view; }
    CEditDIBView* view = nullptr;
};

/// A mid-grey picture of 24 bits.
CDIBPtr Grey(int width, int height, BYTE level)
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < 3 * width; ++x)
            row[x] = level;
    }
    return dib;
}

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

class DevelopPageRenders : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        m_host.image = Grey(120, 80, 200);
        m_page = std::make_unique<CDevelopPage>(nullptr, [] {
            auto processor = std::make_unique<CDevelopProcessor>();
            processor->SetStageOperations(BoundDevelopStageOperations());
            return processor;
        });
        m_page->AttachHost(&m_host);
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
    settings.Crop.Active = 0;
    settings.Rotation.Active = 1;
    settings.Rotation.StraightenAngle = 20.0;
    m_page->SetDevelopSettings(settings, nullptr);
    const COLORREF background = view.GetBackgroundColor();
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
    int complete = 0;
    const CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
    ASSERT_TRUE(proof.IsValid());
    EXPECT_EQ(Pixel(proof, 0, 0), black);
    EXPECT_EQ(Pixel(proof, proof->GetWidth() / 2, proof->GetHeight() / 2), (std::array<int, 3>{200, 200, 200}));
}

} // namespace
