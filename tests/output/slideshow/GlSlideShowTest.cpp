#include "output/slideshow/CD3DSlideShow.h"
#include "output/slideshow/GlSlideRenderer.h"
#include "output/slideshow/SlideMedia.h"

#include "tests/output/slideshow/SlideShowTestSupport.h"
#include "tests/support/TestClock.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

namespace slideshow_gl_test {

using orquil::slideshow::CD3DSlideShow;
using orquil::slideshow::CGlSlideRenderer;
using orquil::slideshow::SlideFrameState;
using slideshow_test::LoadTexts;
using slideshow_test::Solid;
using slideshow_test::SolidSlide;

constexpr int kFadeIndex = 1; // the GPU table's fade

/// A current OpenGL 3.3 core context on an offscreen surface, when the machine can make one.
struct GlContext {
    GlContext()
    {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        context.setFormat(format);
        if (!context.create())
            return;
        surface.setFormat(context.format());
        surface.create();
        ready = surface.isValid() && context.makeCurrent(&surface);
    }
    ~GlContext()
    {
        if (ready)
            context.doneCurrent();
    }
    QOpenGLContext context;
    QOffscreenSurface surface;
    bool ready = false;
};

QColor CentreAfter(CGlSlideRenderer& renderer, const SlideFrameState& state, int number)
{
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject target(QSize(64, 48), format);
    target.bind();
    renderer.Render(state, number, QSize(64, 48), Qt::black);
    const QImage frame = target.toImage();
    target.release();
    return frame.pixelColor(32, 24);
}

TEST(GlSlideShow, FadeMixesTheTwoSlidesOnTheGpu)
{
    LoadTexts();
    GlContext gl;
    if (!gl.ready)
        GTEST_SKIP() << "no OpenGL 3.3 context here";
    CGlSlideRenderer renderer;
    ASSERT_TRUE(renderer.Initialize());
    renderer.SetSlideImage(0, Solid(QColor(200, 0, 0)));
    renderer.SetSlideImage(1, Solid(QColor(0, 0, 100)));
    SlideFrameState state;
    state.from = 0;
    state.to = 1;
    state.transition = kFadeIndex;
    state.progress = 0.5;
    const QColor mid = CentreAfter(renderer, state, 1);
    EXPECT_NEAR(mid.red(), 100, 2);
    EXPECT_NEAR(mid.blue(), 50, 2);
    // The last change of a show without repeat goes to the background.
    state.toBackground = true;
    state.to = -1;
    state.progress = 1.0;
    EXPECT_EQ(CentreAfter(renderer, state, 1), QColor(Qt::black));
    // Every transition starts on A and arrives at B.
    for (int number = 1; number <= 9; ++number) {
        SlideFrameState change;
        change.from = 0;
        change.to = 1;
        change.progress = 1.0;
        EXPECT_EQ(CentreAfter(renderer, change, number), QColor(0, 0, 100)) << number;
        change.progress = 0.0;
        EXPECT_EQ(CentreAfter(renderer, change, number), QColor(200, 0, 0)) << number;
    }
    renderer.Release();
}

TEST(GlSlideShow, TransitionNamesWithoutTheBlindsMask)
{
    LoadTexts();
    CD3DSlideShow show;
    std::vector<std::u16string> names;
    EXPECT_EQ(show.GetTransitionNames(names), 1);
    ASSERT_EQ(names.size(), CD3DSlideShow::HasBlindsMask() ? 9u : 8u);
    EXPECT_EQ(names[1], orquil::lang::LoadString(32032));
    EXPECT_EQ(orquil::slideshow::GlTransitionTable(true).back().number, 2);
}

TEST(GlSlideShow, WithoutRepeatTheLastFadeReachesTheBackgroundAndCloses)
{
    LoadTexts();
    orquil::test::TestClock clock;
    CD3DSlideShow show;
    show.AddItem(SolidSlide(Qt::red, {kFadeIndex}));
    show.AddItem(SolidSlide(Qt::blue, {kFadeIndex}));
    show.SetDisplayTime(3000);
    show.SetTransitionTime(1000);
    show.SetRepeat(0);
    // The timing runs with or without a drawing context.
    show.CreateWindowed(nullptr, QRect(0, 0, 64, 48), 320, 0);
    ASSERT_TRUE(show.Start());
    show.Play(1);
    clock.AdvanceMs(3000);
    show.Pump();
    clock.AdvanceMs(500);
    EXPECT_NEAR(show.FrameState().progress, 0.5, 1e-9);
    EXPECT_EQ(show.FrameState().to, 1);
    clock.AdvanceMs(500);
    show.Pump();
    EXPECT_EQ(show.CurrentSlide(), 1);
    clock.AdvanceMs(3000);
    show.Pump();
    EXPECT_TRUE(show.FrameState().toBackground);
    clock.AdvanceMs(1000);
    show.Pump();
    EXPECT_TRUE(show.IsClosing());
    EXPECT_TRUE(show.isHidden());
}

TEST(GlSlideShow, ClosingWritesBackTheChoicesOfTheShow)
{
    LoadTexts();
    {
        CD3DSlideShow show;
        show.AddItem(SolidSlide(Qt::red));
        show.AddItem(SolidSlide(Qt::blue));
        show.SetDisplayTime(4700);
        show.SetDirection(1);
        show.SetRepeat(0);
        show.SetRegistryKey(u"Software\\ZEL Systems\\Orquil Vantor\\70");
        show.Close();
    }
    orquil::slideshow::CSlideShowOptions options(u"Software\\ZEL Systems\\Orquil Vantor\\70", u"SlideShow");
    EXPECT_EQ(options.GetDelay(), 4);
    EXPECT_EQ(options.GetDirection(), 1);
    EXPECT_EQ(options.GetRepeat(), 0);
}

TEST(GlSlideShow, VideoRectanglesAt1280By720)
{
    struct Case {
        QSize video;
        bool stretch;
        QRect placed;
    } cases[] = {
        {{640, 480}, false, {320, 120, 640, 480}},
        {{1920, 1080}, false, {0, 0, 1280, 720}},
        {{1000, 1000}, false, {280, 0, 720, 720}},
        {{640, 480}, true, {0, 0, 1280, 720}},
        {{0, 0}, false, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CD3DSlideShow::FitVideoRect(c.video, QSize(1280, 720), c.stretch), c.placed) << c.video.width();
}

} // namespace slideshow_gl_test

namespace slideshow_panzoom_test {

using orquil::slideshow::PanZoomPath;
using orquil::slideshow::PanZoomRectAt;

TEST(PanAndZoom, TheWindowStopsAtTheEndRectangle)
{
    PanZoomPath path;
    path.start = QRectF(100, 50, 1000, 600);
    path.end = QRectF(0, 0, 1280, 720);
    struct Case {
        double elapsed;
        QRectF window;
    } cases[] = {
        {0, {100, 50, 1000, 600}},
        {5000, {50, 25, 1140, 660}},
        {10000, {0, 0, 1280, 720}},
        {25000, {0, 0, 1280, 720}}, // held for the music: no shrinking, no mirror
        {-10, {100, 50, 1000, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanZoomRectAt(path, c.elapsed, 10000), c.window) << c.elapsed;
    EXPECT_EQ(PanZoomRectAt(path, 5, 0), path.end);
}

TEST(PanAndZoom, PathsStayOnTheScreen)
{
    for (double r : {0.0, 0.25, 0.5, 0.999}) {
        const PanZoomPath path =
            orquil::slideshow::PlanPanAndZoom(QSize(1280, 720), 10750, 750, [r] { return r; });
        for (const QRectF& rect : {path.start, path.end, path.atTransitionEnd}) {
            EXPECT_GE(rect.left(), 0);
            EXPECT_GE(rect.top(), 0);
            EXPECT_LE(rect.right(), 1280.0001);
            EXPECT_LE(rect.bottom(), 720.0001);
            EXPECT_GT(rect.width(), 1280 * 0.59);
        }
    }
}

} // namespace slideshow_panzoom_test

#include "output/slideshow/CSlideshowControlWnd.h"

namespace slideshow_panel_test {

using orquil::slideshow::CD3DSlideShow;
using orquil::slideshow::CSlideshowControlWnd;

TEST(SlideShowControlPanel, FadesInAndStaysWithoutAutoHide)
{
    slideshow_test::LoadTexts();
    CD3DSlideShow show;
    CSlideshowControlWnd panel(&show);
    panel.SetAutoHide(false);
    panel.StartFadeIn();
    for (int i = 0; i < 20; ++i)
        panel.FadeStep();
    EXPECT_EQ(panel.Alpha(), CSlideshowControlWnd::kMaxAlpha);
    EXPECT_FALSE(panel.FadeInTimer().isActive());
    panel.HideCheck();
    EXPECT_FALSE(panel.FadeOutTimer().isActive());
    EXPECT_EQ(panel.Alpha(), 210);
    // With auto-hide the check fades it out to nothing.
    panel.SetAutoHide(true);
    panel.hide();
    panel.HideCheck();
    ASSERT_TRUE(panel.FadeOutTimer().isActive());
    for (int i = 0; i < 20; ++i)
        panel.FadeStep();
    EXPECT_EQ(panel.Alpha(), 0);
    EXPECT_TRUE(panel.isHidden());
}

TEST(SlideShowControlPanel, TheThumbSpansOneToThirtySeconds)
{
    slideshow_test::LoadTexts();
    // Whole seconds are cut, not rounded: just left of the centre is still 14.
    const std::pair<int, int> seconds[] = {{-65, 1}, {-200, 1}, {65, 30}, {200, 30}, {0, 15}, {-1, 14}, {64, 29}};
    for (auto [offset, expected] : seconds)
        EXPECT_EQ(CSlideshowControlWnd::SecondsAt(offset), expected) << offset;
    EXPECT_EQ(CSlideshowControlWnd::OffsetOf(30), 65);
    EXPECT_EQ(CSlideshowControlWnd::OffsetOf(1), -61);
    CD3DSlideShow show;
    show.AddItem(slideshow_test::SolidSlide(Qt::red));
    show.AddItem(slideshow_test::SolidSlide(Qt::blue));
    show.SetTransitionTime(2000);
    CSlideshowControlWnd panel(&show);
    panel.DragThumbTo(65);
    EXPECT_EQ(show.Item(0)->GetDisplayTime(), 30000);
    EXPECT_EQ(show.Item(0)->GetTransitionTime(), orquil::slideshow::kDefaultTransitionTimeMs) << "a drag sets both times";
    EXPECT_EQ(show.Item(1)->GetDisplayTime(), 30000);
    panel.DragThumbTo(-90);
    EXPECT_EQ(panel.SliderOffset(), -65);
    EXPECT_EQ(show.Item(0)->GetDisplayTime(), 1000);
    panel.ToggleMute();
    EXPECT_TRUE(show.IsMuted());
    panel.ToggleShuffle();
    EXPECT_EQ(show.GetDirection(), 2);
    panel.ToggleRepeat();
    EXPECT_EQ(show.GetRepeat(), 0);
}

TEST(SlideShowControlPanel, PlacedOverTheBottomOfTheScreen)
{
    struct Case {
        QRect screen;
        QRect panel;
    } cases[] = {
        {{0, 0, 1280, 720}, {315, 568, 650, 80}},
        {{0, 0, 1920, 1080}, {480, 892, 960, 80}},
        {{1920, 0, 800, 600}, {1995, 460, 650, 80}},
        {{0, 0, 600, 400}, {-25, 280, 625, 80}}, // widened, then cut at the right edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(CD3DSlideShow::PanelRect(c.screen), c.panel) << c.screen.width();
}

} // namespace slideshow_panel_test

#include "output/slideshow/SceneLayouts.h"

namespace slideshow_layout_test {

using namespace orquil::slideshow;

TEST(SceneLayouts, FourUpCellsAt1280By720)
{
    // d = 10.24, e = 15.36; a 4:3 picture is held by the height of its quarter.
    const QSizeF picture(400, 300);
    const QSizeF screen(1280, 720);
    const double s = (360 - 15.36) / 300;
    const double pw = 400 * s;
    const double ph = 300 * s;
    struct Case {
        int cell;
        double x;
        double y;
    } cases[] = {
        {1, 10.24 + ((640 - 15.36) - pw) / 2, 10.24},
        {2, 640 + 5.12 + ((640 - 15.36) - pw) / 2, 10.24},
        {3, 10.24 + ((640 - 15.36) - pw) / 2, 360 + 5.12},
        {4, 640 + 5.12 + ((640 - 15.36) - pw) / 2, 360 + 5.12},
    };
    for (const Case& c : cases) {
        const QRectF cell = FourUpCellRect(c.cell, picture, screen);
        EXPECT_NEAR(cell.x(), c.x, 1e-9) << c.cell;
        EXPECT_NEAR(cell.y(), c.y, 1e-9) << c.cell;
        EXPECT_NEAR(cell.width(), pw, 1e-9);
        EXPECT_NEAR(cell.height(), ph, 1e-9);
    }
    EXPECT_TRUE(FourUpCellRect(5, picture, screen).isNull());
    EXPECT_EQ(FourUpCaptionArea(4, screen), QRectF(640, 360, 640, 360));
    const QRectF left = TwoUpCellRect(1, picture, screen);
    const QRectF right = TwoUpCellRect(2, picture, screen);
    EXPECT_NEAR(left.width(), right.width(), 1e-9);
    EXPECT_GT(right.left(), 640);
}

TEST(SceneLayouts, CollageSlotsAndFrames)
{
    CollageSlotLayout layout;
    layout.endScale = 0.5f;
    layout.endRotation = 0.2f;
    const CollageSlotPlace place = PlaceCollageSlot(3, QSizeF(640, 480), QSizeF(1280, 720), layout);
    EXPECT_EQ(place.centre, QPointF(960, 540));
    EXPECT_NEAR(place.photo.width(), 480, 1e-9);
    EXPECT_NEAR(place.photo.height(), 360, 1e-9);
    EXPECT_NEAR(place.frame.width(), 480 + 19.2, 1e-9);
    EXPECT_FLOAT_EQ(place.rotation, 0.2f);
    EXPECT_EQ(CollageFrameColor(0xFFFFFF), QColor(Qt::black));
    EXPECT_EQ(CollageFrameColor(0xFEFFFF), QColor(Qt::white));
}

} // namespace slideshow_layout_test

namespace slideshow_scene_test {

using orquil::slideshow::CD3DSlideShow;

using orquil::slideshow::CMultiPictureScene;

TEST(SceneLayouts, CellsAreTakenInTurnAndAFullCollageBeginsAgain)
{
    struct Case {
        int mode;
        int slides;
        std::vector<int> cells; // the cell each slide took
        std::array<int, 4> shown;
        int count;
    };
    const Case cases[] = {
        {2, 3, {0, 1, 0}, {2, 1, -1, -1}, 2},
        {3, 3, {0, 1, 2}, {0, 1, 2, -1}, 3},
        {3, 6, {0, 1, 2, 3, 0, 1}, {4, 5, 2, 3}, 4},
        {4, 4, {0, 1, 2, 3}, {0, 1, 2, 3}, 4},
        {4, 6, {0, 1, 2, 3, 0, 1}, {4, 5, -1, -1}, 2},
    };
    for (const Case& c : cases) {
        CMultiPictureScene scene;
        scene.Reset(c.mode);
        std::vector<int> taken;
        for (int slide = 0; slide < c.slides; ++slide)
            taken.push_back(scene.Add(slide));
        EXPECT_EQ(taken, c.cells) << "mode " << c.mode << " with " << c.slides;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(scene.SlideAt(k), c.shown[static_cast<std::size_t>(k)]) << "mode " << c.mode << " cell " << k;
        EXPECT_EQ(scene.Count(), c.count);
    }
    CMultiPictureScene collage;
    collage.Reset(4);
    for (int slide = 0; slide < 4; ++slide)
        collage.Add(slide);
    EXPECT_TRUE(collage.NextStartsNewCollage());
    EXPECT_EQ(collage.NextCell(), 0);
    CMultiPictureScene single;
    single.Reset(0);
    EXPECT_EQ(single.Add(3), -1);
}

TEST(SceneLayouts, RandomCollageLayoutsStayInTheirRanges)
{
    for (double r : {0.0, 0.5, 0.999999}) {
        const auto layouts = orquil::slideshow::RandomCollageLayouts([r] { return r; });
        for (const auto& layout : layouts) {
            EXPECT_GE(layout.endRotation, -0.3f);
            EXPECT_LT(layout.endRotation, 0.3f + 1e-6f);
            EXPECT_NEAR(layout.startRotation - layout.endRotation, 0.6 * r - 0.3, 1e-5);
            EXPECT_NEAR(layout.endScale, 0.5 + 0.25 * r, 1e-5);
            EXPECT_NEAR(layout.startScale - layout.endScale, 0.25 * r, 1e-5);
        }
    }
    orquil::slideshow::CollageSlotLayout layout;
    layout.startRotation = 0.4f;
    layout.endRotation = 0.0f;
    layout.startScale = 0.9f;
    layout.endScale = 0.6f;
    const auto half = orquil::slideshow::CollageLayoutAt(layout, 0.5);
    EXPECT_FLOAT_EQ(half.endRotation, 0.2f);
    EXPECT_FLOAT_EQ(half.endScale, 0.75f);
    EXPECT_FLOAT_EQ(orquil::slideshow::CollageLayoutAt(layout, 3.0).endScale, 0.6f);
}

class GlScenes : public ::testing::Test {
protected:
    void Make(int mode, int slides)
    {
        slideshow_test::LoadTexts();
        show = std::make_unique<CD3DSlideShow>();
        for (int i = 0; i < slides; ++i)
            show->AddItem(slideshow_test::SolidSlide(Qt::red, {1}));
        show->setGeometry(0, 0, 1280, 720);
        show->SetSceneMode(mode);
        show->SetTransitionTime(1000);
        ASSERT_TRUE(show->Start());
    }
    /// One change by hand, run to its end.
    void Change()
    {
        show->Next();
        clock.AdvanceMs(1000);
        show->Pump();
    }
    std::vector<orquil::slideshow::CGlSlideRenderer::Cell> Cells() const
    {
        return show->SceneCells([](int) { return QSizeF(400, 300); });
    }
    orquil::test::TestClock clock;
    std::unique_ptr<CD3DSlideShow> show;
};

TEST_F(GlScenes, FourUpFillsItsCellsAndFadesTheArrivingPictureIn)
{
    Make(3, 6);
    ASSERT_EQ(Cells().size(), 1u);
    Change();
    Change();
    ASSERT_EQ(show->CurrentSlide(), 2);
    auto cells = Cells();
    ASSERT_EQ(cells.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(cells[k].key - CD3DSlideShow::kCellKeyBase, static_cast<int>(k));
        EXPECT_EQ(cells[k].centre, orquil::slideshow::FourUpCellRect(static_cast<int>(k) + 1, QSizeF(400, 300),
                                                                      QSizeF(1280, 720)).center());
        EXPECT_FLOAT_EQ(cells[k].alpha, 1.f);
    }
    Change();
    // Half-way into the fifth picture: it replaces the first cell's, the other three stay.
    show->Next();
    clock.AdvanceMs(500);
    show->Pump();
    ASSERT_TRUE(show->InTransition());
    cells = Cells();
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[0].key - CD3DSlideShow::kCellKeyBase, 0);
    EXPECT_NEAR(cells[0].alpha, 0.5f, 0.01f);
    EXPECT_EQ(cells[4].key - CD3DSlideShow::kCellKeyBase, 4);
    EXPECT_EQ(cells[4].centre, cells[0].centre);
    EXPECT_NEAR(cells[4].alpha, 0.5f, 0.01f);
    for (std::size_t k = 1; k < 4; ++k)
        EXPECT_FLOAT_EQ(cells[k].alpha, 1.f);
    show->SetSceneMode(0);
    EXPECT_TRUE(Cells().empty());
}

TEST_F(GlScenes, ThePictureFliesIntoItsCollageSlotAndAFullCollageGivesWay)
{
    Make(4, 6);
    const auto layouts = show->CollageLayouts();
    for (const auto& layout : layouts) {
        EXPECT_GE(layout.endScale, 0.5f);
        EXPECT_LT(layout.endScale, 0.75f + 1e-6f);
    }
    show->Next();
    clock.AdvanceMs(500);
    show->Pump();
    auto cells = Cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].frame, QColor(Qt::white));
    EXPECT_GT(cells[0].frameSize.width(), cells[0].size.width());
    // Half-way the arriving picture has half its way from the start size and angle behind it.
    const auto& slot = layouts[1];
    const double fit = std::min(1280.0 / 400, 720.0 / 300);
    EXPECT_NEAR(cells[1].size.width(), 400 * fit * (slot.startScale + slot.endScale) / 2, 1.0);
    EXPECT_NEAR(cells[1].rotation, (slot.startRotation + slot.endRotation) / 2, 1e-4);
    EXPECT_EQ(cells[1].centre, QPointF(960, 180));
    clock.AdvanceMs(500);
    show->Pump();
    cells = Cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_NEAR(cells[1].size.width(), 400 * fit * slot.endScale, 1.0);
    Change();
    Change();
    ASSERT_EQ(show->MultiPictureScene().Count(), 4);
    // The fifth picture begins a new collage over the plain background, in slot 0.
    show->Next();
    clock.AdvanceMs(500);
    show->Pump();
    cells = Cells();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].key - CD3DSlideShow::kCellKeyBase, 4);
    EXPECT_EQ(cells[0].centre, QPointF(320, 180));
    clock.AdvanceMs(500);
    show->Pump();
    EXPECT_EQ(show->MultiPictureScene().Count(), 1);
    EXPECT_EQ(Cells().size(), 1u);
}

TEST_F(GlScenes, TheLastFadeTakesTheWholeGridToTheBackground)
{
    Make(2, 2);
    show->SetRepeat(0);
    Change();
    ASSERT_EQ(Cells().size(), 2u);
    show->Next(); // past the last slide without repeat
    clock.AdvanceMs(500);
    show->Pump();
    ASSERT_TRUE(show->FrameState().toBackground);
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 2u);
    for (const auto& cell : cells)
        EXPECT_NEAR(cell.alpha, 0.5f, 0.01f);
    clock.AdvanceMs(500);
    show->Pump();
    EXPECT_TRUE(show->IsClosing());
}

TEST_F(GlScenes, PreviousBringsThePictureBeforeTheOnesShownIntoTheNextCell)
{
    struct Case {
        const char* name;
        int mode;
        int changes;
        int previous;            // the slide Previous brings
        int cell;                // the cell it arrives in
        std::vector<int> shown;  // the cells afterwards
    };
    const Case cases[] = {
        {"two-up", 2, 3, 1, 0, {1, 3}},
        {"four-up", 3, 4, 0, 1, {4, 0, 2, 3}},
        {"single picture", 0, 3, 2, -1, {}},
    };
    for (const Case& c : cases) {
        Make(c.mode, 8);
        for (int i = 0; i < c.changes; ++i)
            Change();
        ASSERT_EQ(show->CurrentSlide(), c.changes) << c.name;
        if (c.cell >= 0) {
            EXPECT_EQ(show->MultiPictureScene().NextCell(), c.cell) << c.name;
        }
        show->Previous();
        clock.AdvanceMs(1000);
        show->Pump();
        EXPECT_EQ(show->CurrentSlide(), c.previous) << c.name;
        std::vector<int> shown;
        for (int cell = 0; cell < static_cast<int>(c.shown.size()); ++cell)
            shown.push_back(show->MultiPictureScene().SlideAt(cell));
        EXPECT_EQ(shown, c.shown) << c.name;
    }
    // Near the start of a repeating show the step wraps to the end of the order.
    Make(3, 8);
    Change();
    Change();
    show->Previous();
    clock.AdvanceMs(1000);
    show->Pump();
    EXPECT_EQ(show->CurrentSlide(), 7) << "three pictures back from the third of eight is the last";
}

TEST_F(GlScenes, AVideoSlideBeginsTheGridAgain)
{
    // No video player: the video slide keeps its time over the background.
    orquil::slideshow::SetSlideVideoFactory([] { return std::unique_ptr<orquil::slideshow::ISlideVideo>(); });
    slideshow_test::LoadTexts();
    show = std::make_unique<CD3DSlideShow>();
    show->AddItem(slideshow_test::SolidSlide(Qt::red, {1}));
    show->AddItem(slideshow_test::SolidSlide(Qt::green, {1}));
    auto* video = new orquil::slideshow::CSlideShowItem(u"/videos/clip.wmv");
    video->SetIsPicture(0);
    video->SetTransitionIndices({1});
    show->AddItem(video);
    show->AddItem(slideshow_test::SolidSlide(Qt::blue, {1}));
    show->setGeometry(0, 0, 1280, 720);
    show->SetSceneMode(3);
    show->SetTransitionTime(1000);
    ASSERT_TRUE(show->Start());
    Change();
    ASSERT_EQ(show->MultiPictureScene().Count(), 2);
    Change();
    ASSERT_EQ(show->CurrentSlide(), 2);
    EXPECT_EQ(show->MultiPictureScene().Count(), 0);
    EXPECT_TRUE(Cells().empty());
    Change();
    ASSERT_EQ(show->CurrentSlide(), 3);
    EXPECT_EQ(show->MultiPictureScene().Count(), 1);
    EXPECT_EQ(show->MultiPictureScene().SlideAt(0), 3);
    orquil::slideshow::SetSlideVideoFactory({});
}

} // namespace slideshow_scene_test

namespace slideshow_device_test {

TEST(GlSlideShowDevice, PlatformsWithoutGlWindowsTakeTheCpuEngine)
{
    slideshow_test::LoadTexts();
    // The offscreen platform makes contexts but shows no QOpenGLWidget: showing one there crashed.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "a platform with GL windows";
    orquil::slideshow::CD3DSlideShow show;
    EXPECT_EQ(show.TestDevice(), 0);
    EXPECT_EQ(show.CreateFullScreen(nullptr), 0);
    EXPECT_EQ(show.CreateWindowed(nullptr, QRect(0, 0, 64, 48), 0, 1), 0);
}

} // namespace slideshow_device_test

namespace slideshow_window_test {

using orquil::slideshow::CD3DSlideShow;

TEST(GlSlideShowWindow, TheShownWindowDrawsTheFadeHalfWay)
{
    slideshow_test::LoadTexts();
    if (!CD3DSlideShow::HasDevice())
        GTEST_SKIP() << "no GL windows here";
    orquil::test::TestClock clock;
    CD3DSlideShow show;
    auto solid = [](QColor colour) {
        auto* item = new orquil::slideshow::CSlideShowItem;
        item->SetPicture(slideshow_test::Solid(colour, QSize(64, 48)));
        item->SetTransitionIndices({1});
        return item;
    };
    show.AddItem(solid(QColor(200, 0, 0)));
    show.AddItem(solid(QColor(0, 0, 100)));
    show.SetDisplayTime(3000);
    show.SetTransitionTime(1000);
    ASSERT_TRUE(show.CreateWindowed(nullptr, QRect(0, 0, 64, 48), 320, 0));
    show.show();
    ASSERT_TRUE(show.IsStarted());
    clock.AdvanceMs(3000);
    show.Pump();
    clock.AdvanceMs(500);
    const QColor mid = show.GrabFrame().pixelColor(32, 24);
    EXPECT_NEAR(mid.red(), 100, 2);
    EXPECT_NEAR(mid.blue(), 50, 2);
    show.Close();
}

} // namespace slideshow_window_test
