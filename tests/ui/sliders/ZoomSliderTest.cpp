#include "ui/sliders/CZoomSlider.h"

#include "SliderToolsTestSupport.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/CtlColor.h"
#include "ui/edits/CFlatComboBox.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using orquil::test::DrainSliderToolEvents;
using orquil::test::SliderToolsParent;
using orquil::test::ToolPoint;

TEST(ZoomMapping, LogarithmicScaleOverTwoToTenThousand)
{
    struct Case {
        int zoom;
        int position;
    };
    const Case toPosition[] = {{2, 151}, {10, 606}, {100, 2763}, {200, 3739}, {1000, 6236}, {10000, 9977}};
    for (const auto& c : toPosition)
        EXPECT_EQ(CZoomSlider::MapZoomToPosition(c.zoom, 2, 10000, -1), c.position) << c.zoom;
    const Case toZoom[] = {{2, 0}, {19, 1000}, {460, 5000}, {2200, 7500}, {10000, 10000}};
    for (const auto& c : toZoom)
        EXPECT_EQ(CZoomSlider::MapPositionToZoom(c.position, 2, 10000), c.zoom) << c.position;
    // No maximum, no scale: the position stays as it is, nothing divides by zero.
    EXPECT_EQ(CZoomSlider::MapZoomToPosition(100, 0, 0, 42), 42);
    EXPECT_EQ(CZoomSlider::MapPositionToZoom(42, 0, 0), 42);
    // A zoom whose logarithm does not exist gives the minimum.
    EXPECT_EQ(CZoomSlider::MapZoomToPosition(-1000000, 2, 10000, -1), 2);
}

struct ZoomFixture : public ::testing::Test {
    void Make(bool logarithmic, int minimum, int maximum, int initial, bool zoomBox = true)
    {
        zoom = new CZoomSlider(FALSE, &parent);
        zoom->SetHasZoomBox(zoomBox);
        zoom->SetLogarithmic(logarithmic);
        zoom->SetRange(minimum, maximum, initial);
        zoom->Create(u"", RECT{0, 0, 170, 21}, &parent, 400);
    }
    size_t Changes() const { return parent.Of(ZSN_ZOOMCHANGED).size(); }
    QString BoxText() const { return zoom->ZoomBox()->currentText(); }

    SliderToolsParent parent;
    CZoomSlider* zoom = nullptr;
};

TEST_F(ZoomFixture, PresetListAndInitialSelection)
{
    Make(false, 2, 10000, 10000);
    QStringList items;
    for (int i = 0; i < zoom->ZoomBox()->count(); ++i)
        items << zoom->ZoomBox()->itemText(i);
    EXPECT_EQ(items.join(' ').toStdString(), "2% 3% 5% 7% 10% 15% 20% 25% 30% 33% 50% 66% 70% 100% 150% 200% 300% "
                                             "400% 500% 700% 1000% 1500% 2000% 3000% 5000% 7000% 10000%");
    EXPECT_EQ(zoom->ZoomBox()->currentIndex(), 26);
    SIZE ideal{};
    zoom->GetIdealSize(&ideal);
    EXPECT_EQ(ideal.cx, 170);
    EXPECT_EQ(ideal.cy, 21);
}

TEST_F(ZoomFixture, TypedZoomMovesTheSlider)
{
    Make(true, 2, 10000, 2763);
    QLineEdit* edit = zoom->ZoomBox()->lineEdit();
    struct Case {
        const char* typed;
        const char* shown;
        int position; // -1: unchanged
    };
    const Case cases[] = {
        {"150%", "150", CZoomSlider::MapZoomToPosition(150, 2, 10000, -1)},
        {"1", "1", -1},  // below the minimum: nothing moves
        {"", "", -1},    // cleared: the slider stays
        {"abc", "", -1}, // no number counts as 0
    };
    for (const auto& c : cases) {
        const int before = zoom->GetPos();
        const size_t changes = Changes();
        edit->setText(QString());
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        if (!*c.typed)
            zoom->OnZoomBoxInput(true);
        EXPECT_EQ(BoxText().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(zoom->GetPos(), c.position < 0 ? before : c.position) << c.typed;
        EXPECT_EQ(Changes() > changes, c.position >= 0 && c.position != before) << c.typed;
    }
    zoom->OnZoomBoxKillFocus();
    EXPECT_EQ(BoxText(), QStringLiteral("150%"));
}

TEST_F(ZoomFixture, TheZoomBoxTakesTheColoursTheOwnerSets)
{
    Make(true, 2, 10000, 2763);
    zoom->SetZoomBoxBkColor(RGB(40, 40, 40));
    zoom->SetZoomBoxTextColor(RGB(230, 230, 230));
    CFlatComboBox* box = zoom->ZoomBox();
    orquil::ui::CtlColorAnswer answer;
    const LRESULT brush = SendMessageW(zoom->GetSafeHwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(&answer),
                                       reinterpret_cast<LPARAM>(box->GetSafeHwnd()));
    EXPECT_EQ(brush, orquil::ui::MakeCtlColorBrush(RGB(40, 40, 40)));
    EXPECT_EQ(answer.textColor, RGB(230, 230, 230));
    EXPECT_EQ(answer.backColor, RGB(40, 40, 40));
    // The flat box fills the margin around its edit field with that colour, not the system's white.
    const QImage shot = box->grab().toImage();
    const RECT item = box->ItemRect();
    ASSERT_GT(item.left, 1);
    EXPECT_EQ(shot.pixelColor(1, shot.height() / 2), QColor(40, 40, 40));
}

TEST_F(ZoomFixture, ButtonsStepByTheNextStopsPositionDistance)
{
    Make(true, 2, 10000, 100);
    zoom->resize(170, 21);
    const RECT in = zoom->ZoomInArea();
    const RECT out = zoom->ZoomOutArea();
    struct Case {
        int zoomNow;
        bool zoomIn;
        int next;
    };
    const Case cases[] = {
        {200, true, 210}, {199, true, 201}, {200, false, 202}, {1000, true, 1100}, {1000, false, 1010}};
    for (const auto& c : cases) {
        const int start = zoom->ZoomToPosition(c.zoomNow);
        zoom->SetPos(start);
        ASSERT_EQ(zoom->GetZoom(), c.zoomNow) << c.zoomNow;
        const int step = std::abs(zoom->ZoomToPosition(c.next) - start);
        const RECT& area = c.zoomIn ? in : out;
        zoom->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(area.left + 3, area.top + 3));
        zoom->WindowProc(WM_LBUTTONUP, 0, ToolPoint(area.left + 3, area.top + 3));
        EXPECT_EQ(zoom->GetPos(), start + (c.zoomIn ? step : -step)) << c.zoomNow << " " << c.zoomIn;
    }
    parent.messages.clear();
    DrainSliderToolEvents();
    EXPECT_EQ(Changes(), std::size(cases));
}

TEST_F(ZoomFixture, HeldButtonAcceleratesUpToOneHundred)
{
    Make(false, 0, 20000, 0);
    int previous = zoom->GetPos();
    std::vector<int> steps;
    for (int tick = 0; tick < 105; ++tick) {
        zoom->WindowProc(WM_TIMER, CZoomSlider::kZoomInTimer, 0);
        steps.push_back(zoom->GetPos() - previous);
        previous = zoom->GetPos();
    }
    EXPECT_EQ(steps[0], 1);
    EXPECT_EQ(steps[1], 2);
    EXPECT_EQ(steps[99], 100);
    EXPECT_EQ(steps[104], 100);
    zoom->WindowProc(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(zoom->RepeatCount(), 0);
    // At the maximum ZoomIn does nothing and tells nothing.
    zoom->SetPos(20000);
    DrainSliderToolEvents();
    parent.messages.clear();
    zoom->ZoomIn(5);
    DrainSliderToolEvents();
    EXPECT_EQ(Changes(), 0u);
}

struct ZoomInnerSliderFixture : public ::testing::Test {
    ZoomInnerSliderFixture()
    {
        slider = new CZoomSliderCtrl(0, &parent);
        slider->Create(u"", RECT{0, 0, 109, 20}, &parent, 1813);
        slider->SetRange(0, 100);
    }
    std::vector<int> Codes()
    {
        DrainSliderToolEvents();
        std::vector<int> codes;
        for (const auto& m : parent.Of(WM_HSCROLL))
            codes.push_back(LOWORD(m.wParam));
        parent.messages.clear();
        return codes;
    }
    SliderToolsParent parent;
    CZoomSliderCtrl* slider = nullptr;
};

TEST_F(ZoomInnerSliderFixture, GeometryAtWidth109AndHeight20)
{
    slider->SetPos(50, FALSE);
    const RECT thumb = slider->ThumbRect();
    EXPECT_EQ(thumb.left, 50);
    EXPECT_EQ(thumb.top, 1);
    EXPECT_EQ(thumb.bottom, 17);
    const RECT track = slider->TrackRect();
    EXPECT_EQ(track.top, 7);
    EXPECT_EQ(track.bottom, 12);
    EXPECT_EQ(slider->PixelToPosition(100), 100);
    EXPECT_EQ(slider->PixelToPosition(150), 100);
    EXPECT_EQ(slider->PixelToPosition(-3), 0);
}

TEST_F(ZoomInnerSliderFixture, ClicksDragsAndWheel)
{
    slider->SetPos(50, FALSE);
    Codes();
    slider->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(52, 8)); // on the thumb
    slider->WindowProc(WM_LBUTTONUP, 0, ToolPoint(52, 8));
    EXPECT_TRUE(Codes().empty());
    slider->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(100, 9)); // on the track
    EXPECT_EQ(slider->GetPos(), 100);
    slider->WindowProc(WM_LBUTTONUP, 0, ToolPoint(100, 9));
    EXPECT_EQ(Codes(), (std::vector<int>{SB_THUMBTRACK, SB_ENDSCROLL}));

    slider->SetPos(0, FALSE);
    Codes();
    slider->WindowProc(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-120)) << 16, 0);
    EXPECT_TRUE(Codes().empty());
    slider->WindowProc(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0);
    EXPECT_EQ(slider->GetPos(), 1);
    EXPECT_EQ(Codes(), (std::vector<int>{SB_ENDSCROLL}));
}

// The thumb is the bundle's picture: the held or the normal one of the pair in use, the first pair
// chosen by the thumb style.
TEST(ZoomInnerSliderThumb, DrawsTheHeldOrNormalPictureOfThePairInUse)
{
    ASSERT_TRUE(orquil::lang::IsBundleLoaded() || orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc"));
    SliderToolsParent parent;
    const QRgb normal = qRgb(236, 236, 236), held = qRgb(198, 220, 246);
    const QRgb otherNormal = qRgb(250, 236, 210), otherHeld = qRgb(255, 214, 150);
    const struct {
        int style, set;
        bool pressed;
        QRgb body;
    } cases[] = {{0, 1, false, normal},   {0, 1, true, held},         {0, 0, false, otherNormal},
                 {0, 0, true, otherHeld}, {1, 1, false, otherNormal}, {1, 1, true, otherHeld}};
    for (const auto& c : cases) {
        auto* slider = new CZoomSliderCtrl(c.style, &parent);
        slider->Create(u"", RECT{0, 0, 109, 20}, &parent, 1813);
        slider->SetRange(0, 100);
        slider->SetPos(50, FALSE);
        slider->SetNormalThumbSet(c.set);
        if (c.pressed)
            slider->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, ToolPoint(52, 8));
        const QRect thumb(slider->ThumbRect().left, slider->ThumbRect().top, CZoomSliderCtrl::kThumbWidth, 16);
        const QImage image = slider->Render();
        // Upright: the point at the bottom lets the face show through beside it.
        EXPECT_EQ(image.pixel(thumb.left(), thumb.bottom()), image.pixel(0, 0));
        EXPECT_NE(image.pixel(thumb.left() + 4, thumb.top()), image.pixel(0, 0));
        const QColor got = image.pixelColor(thumb.left() + 4, thumb.top() + 6);
        const QColor want(c.body);
        EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                      std::abs(got.blue() - want.blue()),
                  6)
            << c.style << c.set << c.pressed << " got " << got.name().toStdString();
        if (c.pressed)
            slider->WindowProc(WM_LBUTTONUP, 0, ToolPoint(52, 8));
    }
}

TEST_F(ZoomInnerSliderFixture, NoRangeOrNoRoomKeepsThePosition)
{
    slider->SetRange(0, 0);
    EXPECT_EQ(slider->PositionToPixel(0), 0);
    EXPECT_EQ(slider->PixelToPosition(60), 0);
    slider->SetRange(0, 100);
    slider->SetPos(30, FALSE);
    slider->resize(9, 20);
    EXPECT_EQ(slider->PixelToPosition(4), 30);
    EXPECT_EQ(slider->PositionToPixel(30), 0);
    slider->Render();
}

} // namespace
