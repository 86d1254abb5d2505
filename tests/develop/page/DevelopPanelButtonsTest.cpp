// The buttons above the Tune and Detail columns on the real develop pipeline: the histogram and
// 1:1 preview panels shown or hidden, the clipping display in previews and E swapping it while held.

#include "develop/page/CDevelopPage.h"
#include "develop/page/CDevelopPreviewGroup.h"
#include "edit/develop/DevelopPresets.h"
#include "core/RegistrySettings.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStages.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "ui/frame/CTasksPane.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QToolButton>

#include <array>
#include <memory>

namespace {

constexpr int kBandsWidth = 60;
constexpr int kBandsHeight = 40;

/// White on the left third, black on the right third, mid grey between.
CDIBPtr ThreeBands()
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(kBandsWidth, kBandsHeight, 24);
    for (int y = 0; y < kBandsHeight; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < kBandsWidth; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = x < 20 ? 255 : x < 40 ? 128 : 0;
    }
    return dib;
}

/// Blue, green, red at column x of the middle row.
std::array<int, 3> BandPixel(const CDIBPtr& image, int x)
{
    const BYTE* p = image->GetScanLine(kBandsHeight / 2) + 3 * x;
    return {p[0], p[1], p[2]};
}

class PanelHost : public IDevelopPageHost {
public:
    void RequestPreview() override { ++previews; }
    CDIBPtr GetWorkingImage() override { return image; }
    bool IsRawFile() override { return false; }
    bool HasRawDecode() override { return false; }
    bool IsGrayscaleImage() override { return grey; }
    bool IsBusy() override { return false; }
    bool HasSourceForPreview() override { return true; }
    bool ShowsFinishedImage() override { return false; }
    void ShowScreenMessage(const std::u16string&, double) override {}
    QRect GetMonitorRect() override { return QRect(0, 0, 1920, 1080); }
    CDIBPtr image;
    bool grey = false;
    int previews = 0;
};

class DevelopPanelButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        m_host.image = ThreeBands();
        MakePage();
    }
    void MakePage()
    {
        m_page.reset();
        m_page = std::make_unique<CDevelopPage>(nullptr, [] {
            auto processor = std::make_unique<CDevelopProcessor>();
            processor->SetStageOperations(BoundDevelopStageOperations());
            return processor;
        });
        m_page->AttachHost(&m_host);
        m_page->resize(300, 700);
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
    }
    CDIBPtr Render()
    {
        CDIBPtr out;
        EXPECT_TRUE(m_page->RenderFilteredImage(m_host.image, out, nullptr, nullptr));
        return out;
    }
    bool Key(QEvent::Type type, bool repeat = false)
    {
        const QKeyEvent event(type, Qt::Key_E, Qt::NoModifier, QString(), repeat);
        return m_page->TakeDevelopKey(event);
    }
    static int Stored(const char16_t* name, int otherwise)
    {
        CRegistrySettings key;
        if (key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) != ERROR_SUCCESS)
            return otherwise;
        return key.ReadInt(name, otherwise);
    }

    PanelHost m_host;
    std::unique_ptr<CDevelopPage> m_page;
};

TEST_F(DevelopPanelButtons, TheClippingButtonMarksClippedPixelsInPreviews)
{
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    ASSERT_NE(tune->GetClippingButton(), nullptr);
    EXPECT_FALSE(tune->IsClippingShown()); // off at first
    const std::array<int, 3> white{255, 255, 255}, black{0, 0, 0}, red{0, 0, 255}, green{0, 255, 0};
    CDIBPtr plain = Render();
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(BandPixel(plain, 5), white);
    EXPECT_EQ(BandPixel(plain, 55), black);
    const int previews = m_host.previews;
    tune->GetClippingButton()->click();
    EXPECT_TRUE(tune->IsClippingShown());
    EXPECT_GT(m_host.previews, previews); // the preview follows at once
    CDIBPtr marked = Render();
    EXPECT_EQ(BandPixel(marked, 5), red);
    EXPECT_EQ(BandPixel(marked, 55), green);
    EXPECT_EQ(BandPixel(marked, 30), BandPixel(plain, 30)); // what is not clipped stays
    // Only the Tune tab's previews show it.
    m_page->SwitchToTab(CDevelopPage::kGeometry);
    EXPECT_EQ(BandPixel(Render(), 5), white);
    m_page->SwitchToTab(CDevelopPage::kTune);
    // Kept for the next page.
    m_page.reset();
    EXPECT_EQ(Stored(u"ShowClipping", -1), 1);
    MakePage();
    EXPECT_TRUE(m_page->GetTab(CDevelopPage::kTune)->IsClippingShown());
}

TEST_F(DevelopPanelButtons, HoldingESwapsTheClippingDisplayUntilReleased)
{
    m_page->show(); // keys reach a page that shows
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    const std::array<int, 3> white{255, 255, 255}, red{0, 0, 255};
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "clipping on" : "clipping off");
        if (saved)
            tune->GetClippingButton()->click();
        EXPECT_TRUE(Key(QEvent::KeyPress));
        EXPECT_EQ(tune->IsClippingShown(), !saved);
        EXPECT_EQ(BandPixel(Render(), 5), saved ? white : red);
        // Repeats while held change nothing.
        EXPECT_TRUE(Key(QEvent::KeyPress, true));
        EXPECT_EQ(tune->IsClippingShown(), !saved);
        EXPECT_TRUE(Key(QEvent::KeyRelease));
        EXPECT_EQ(tune->IsClippingShown(), saved);
        EXPECT_EQ(BandPixel(Render(), 5), saved ? red : white);
    }
    // E held at the end does not change what is kept.
    EXPECT_TRUE(Key(QEvent::KeyPress));
    m_page.reset();
    EXPECT_EQ(Stored(u"ShowClipping", -1), 1);
    MakePage();
    m_page->show();
    // Other tabs leave E alone.
    m_page->SwitchToTab(CDevelopPage::kDetail);
    EXPECT_FALSE(Key(QEvent::KeyPress));
    m_page->hide();
}

TEST_F(DevelopPanelButtons, AGreyPictureHasNoClippingButton)
{
    m_page->show();
    CDevelopTab* tune = m_page->GetTab(CDevelopPage::kTune);
    EXPECT_TRUE(tune->GetClippingButton()->isVisibleTo(tune));
    m_host.grey = true;
    m_page->OnImageUnloaded();
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
    EXPECT_FALSE(tune->GetClippingButton()->isVisibleTo(tune));
    m_page->hide();
}

TEST_F(DevelopPanelButtons, ThePanelsShowAboveTheColumnAndHideByTheirButtons)
{
    struct Case {
        int tab;
        const char16_t* panel;
        const char16_t* value;
    } const cases[] = {{CDevelopPage::kTune, u"Histogram", u"ShowHistogram"},
                       {CDevelopPage::kDetail, u"Detail Preview", u"ShowPreview"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab);
        CDevelopTab* tab = m_page->GetTab(c.tab);
        CDevelopGroup* panel = tab->GetPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetGroupName(), std::u16string(c.panel));
        // Not a section of the column.
        for (int i = 0; i < tab->GetPane()->GetGroupCount(); ++i)
            EXPECT_NE(tab->GetPane()->GetGroupWindow(i), panel);
        EXPECT_TRUE(tab->IsPanelShown()); // shown at first
        EXPECT_TRUE(panel->isVisibleTo(tab));
        tab->GetPanelButton()->click();
        EXPECT_FALSE(tab->IsPanelShown());
        EXPECT_FALSE(panel->isVisibleTo(tab));
        m_page.reset();
        EXPECT_EQ(Stored(c.value, -1), 0);
        MakePage();
        tab = m_page->GetTab(c.tab);
        EXPECT_FALSE(tab->IsPanelShown());
        EXPECT_FALSE(tab->GetPanel()->isVisibleTo(tab));
        tab->GetPanelButton()->click();
        EXPECT_TRUE(tab->GetPanel()->isVisibleTo(tab));
    }
}

TEST_F(DevelopPanelButtons, AHiddenDetailPreviewIsNotRendered)
{
    m_page->SwitchToTab(CDevelopPage::kDetail);
    CDevelopTab* detail = m_page->GetTab(CDevelopPage::kDetail);
    auto* preview = dynamic_cast<CDevelopPreviewGroup*>(detail->GetPanel());
    ASSERT_NE(preview, nullptr);
    m_page->UpdateDetailPreview();
    EXPECT_TRUE(preview->GetDetailImage().IsValid());
    const int previews = m_host.previews;
    detail->GetPanelButton()->click();
    EXPECT_GT(m_host.previews, previews);
    preview->SetDetailImage(CDIBPtr());
    m_page->UpdateDetailPreview();
    EXPECT_FALSE(preview->GetDetailImage().IsValid());
    detail->GetPanelButton()->click();
    m_page->UpdateDetailPreview();
    EXPECT_TRUE(preview->GetDetailImage().IsValid());
}

} // namespace
