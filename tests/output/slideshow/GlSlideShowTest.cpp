/*
 * Tests the GPU slide show from its parts up to shown windows: the renderer's pixels, the corners
 * that the transition matrices give, pan and zoom, the control panel, and the layouts and scenes
 * with several pictures. The common path is to add slides, set times and scene mode, start the
 * show, move a test clock by hand, call Pump and read the state. Much of the timing and geometry
 * runs without a drawing context. The tests that read pixels are skipped where there is none, or
 * fail where GPU drawing is required.
 */
#include "output/slideshow/CD3DSlideShow.h"
#include "output/slideshow/GlSlideRenderer.h"
#include "output/slideshow/SlideDrawing.h"
#include "output/slideshow/SlideMedia.h"

#include "tests/output/slideshow/SlideShowTestSupport.h"
#include "tests/support/TestClock.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>

namespace slideshow_gl_test {

using orquil::slideshow::CD3DSlideShow;
using orquil::slideshow::CGlSlideRenderer;
using orquil::slideshow::SlideFrameState;
using slideshow_test::LoadTexts;
using slideshow_test::Solid;
using slideshow_test::SolidSlide;

// An index into the table is not a transition number: the pixelation stands at index 4 and has
// number 3. Slides carry indices, while Render and TransitionLayers take numbers.
constexpr int kFadeIndex = 1; // the GPU table's fade

/// Set where the GPU suites are run for their drawing (the virtual X server of the test list): there a
/// missing context is a failure, not a reason to skip.
bool GpuRequired()
{
    // Just the presence of the variable counts, so setting it to 0 also requires the GPU.
    return qEnvironmentVariableIsSet("ORQUIL_REQUIRE_GPU");
}

/// A current OpenGL 3.3 core context on an offscreen surface, when the machine can make one.
struct GlContext {
    GlContext()
    {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        context.setFormat(format);
        // On failure ready stays false, and the test decides whether that means a skip or a
        // failure.
        if (!context.create())
            return;
        // The surface takes the format the context really got, which may differ from the one asked
        // for; makeCurrent needs the two to be compatible.
        surface.setFormat(context.format());
        surface.create();
        ready = surface.isValid() && context.makeCurrent(&surface);
    }
    ~GlContext()
    {
        // A context that was not made current has nothing to give back. The members go after this
        // body, the surface before the context.
        if (ready)
            context.doneCurrent();
    }
    QOpenGLContext context;
    QOffscreenSurface surface;
    bool ready = false;
};

// Draws one frame into a framebuffer of its own and returns the pixel in the middle. The context
// must be current, and the number picks the transition whatever index the state carries.
QColor CentreAfter(CGlSlideRenderer& renderer, const SlideFrameState& state, int number)
{
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject target(QSize(64, 48), format);
    target.bind();
    renderer.Render(state, number, QSize(64, 48), Qt::black);
    // Copied out of the framebuffer into an ordinary image, so the pixel can be read after the
    // target is released.
    const QImage frame = target.toImage();
    target.release();
    return frame.pixelColor(32, 24);
}

TEST(GlSlideShow, FadeMixesTheTwoSlidesOnTheGpu)
{
    LoadTexts();
    GlContext gl;
    if (!gl.ready) {
        if (GpuRequired())
            FAIL() << "no OpenGL 3.3 context, though the GPU drawing is to be tested here";
        GTEST_SKIP() << "no OpenGL 3.3 context here";
    }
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
    // Half of red 200 is 100 and half of blue 100 is 50; the tolerance of 2 takes up the rounding
    // to 8-bit colour.
    EXPECT_NEAR(mid.red(), 100, 2);
    EXPECT_NEAR(mid.blue(), 50, 2);
    // The last change of a show without repeat goes to the background.
    state.toBackground = true;
    // There is no arriving slide in this change, hence -1; at progress 1 nothing of the leaving
    // one is left over the black.
    state.to = -1;
    state.progress = 1.0;
    EXPECT_EQ(CentreAfter(renderer, state, 1), QColor(Qt::black));
    // Every transition starts on A and arrives at B.
    for (int number = 1; number <= 9; ++number) {
        // A new state for each number, so that toBackground from the check before does not carry
        // over.
        SlideFrameState change;
        change.from = 0;
        change.to = 1;
        change.progress = 1.0;
        EXPECT_EQ(CentreAfter(renderer, change, number), QColor(0, 0, 100)) << number;
        change.progress = 0.0;
        EXPECT_EQ(CentreAfter(renderer, change, number), QColor(200, 0, 0)) << number;
    }
    // Let go while gl still holds the context current, as the renderer's GL objects belong to that
    // context.
    renderer.Release();
}

/// Where a corner of a layer's picture lands on a screen of the size, in pixels.
QPointF Landing(const orquil::slideshow::TransitionLayer& layer, QSizeF screen, QPointF corner)
{
    // A picture is the unit square, with (0, 0) its top left and (1, 1) its bottom right corner.
    // The layer's matrix puts it into the scene, and the projection takes it to clip space.
    const QVector4D clip = orquil::slideshow::TransitionProjection(screen) * layer.world *
                           QVector4D(static_cast<float>(corner.x()), static_cast<float>(corner.y()), 0.f, 1.f);
    // Dividing by w gives the perspective, then -1 to 1 is spread over the screen. On a width of
    // 64, x/w = 0 lands at 32; y is turned round because clip space points up and pixels count
    // down, so y/w = 1 lands at 0.
    return QPointF((clip.x() / clip.w() + 1) / 2 * screen.width(), (1 - clip.y() / clip.w()) / 2 * screen.height());
}

// Checks the matrices by arithmetic alone, with no drawing context, by projecting three corners of
// each layer. Three corners are enough to tell a turned or mirrored picture from an upright one.
TEST(GlSlideTransitions, EachMovesItsPicturesAsTheTransitionSays)
{
    // Layers are listed in drawing order, so a later one covers an earlier one. In the stretch the
    // arriving picture comes second, in front; in the slide it comes first and the leaving one
    // passes over it.
    struct Layer {
        bool incoming;
        QPointF topLeft, topRight, bottomRight; // on the screen, pixels
        float alpha;
        // The block size of the pixelation; 0 leaves the picture sharp.
        float block;
    };
    struct Case {
        const char* what;
        int number;
        double progress;
        std::vector<Layer> layers;
    };
    // At half way the slide has shifted by 64 / 2 = 32 pixels, and the stretch is 32 wide, from 16
    // to 48. In the spin at 0.25 the top left corner lies about 24 pixels from the centre (32, 24)
    // instead of 40, which is the scale 0.6. The spin rows have one layer: the leaving picture
    // before the middle, the arriving one after it.
    const std::vector<Case> cases = {
        {"fade half way", 1, 0.5, {{false, {0, 0}, {64, 0}, {64, 48}, 1.f, 0.f}, {true, {0, 0}, {64, 0}, {64, 48}, 128 / 255.f, 0.f}}},
        {"slide: the leaving picture goes left over the still arriving one", 4, 0.5,
         {{true, {0, 0}, {64, 0}, {64, 48}, 1.f, 0.f}, {false, {-32, 0}, {32, 0}, {32, 48}, 1.f, 0.f}}},
        {"stretch: the arriving picture widens from its centre line in front", 5, 0.5,
         {{false, {0, 0}, {64, 0}, {64, 48}, 1.f, 0.f}, {true, {16, 0}, {48, 0}, {48, 48}, 1.f, 0.f}}},
        {"spin out: three eighths of a turn anticlockwise at 0.6", 8, 0.25,
         {{false, {35.39, 47.76}, {8.24, 20.61}, {28.61, 0.24}, 1.f, 0.f}}},
        {"spin in: from the same angle and size back", 8, 0.75,
         {{true, {35.39, 47.76}, {8.24, 20.61}, {28.61, 0.24}, 1.f, 0.f}}},
        {"spin ends upright and whole", 8, 1.0, {{true, {0, 0}, {64, 0}, {64, 48}, 1.f, 0.f}}},
        {"flip left over right: the right side turns toward the viewer", 7, 0.25,
         {{false, {14.5, 5.44}, {64, -9.94}, {64, 57.94}, 1.f, 0.f}}},
        {"flip top over bottom: the arriving picture turns in facing the viewer", 6, 0.75,
         {{true, {5.76, 10.09}, {58.24, 10.09}, {73.01, 45.75}, 1.f, 0.f}}},
        {"cube half way: the nearest edge stays at the screen's depth", 9, 0.5,
         {{false, {3.46, 8.87}, {32, 0}, {32, 48}, 1.f, 0.f}, {true, {32, 0}, {60.54, 8.87}, {60.54, 39.13}, 1.f, 0.f}}},
        {"cube turned: the right-hand face in front", 9, 1.0,
         {{false, {14.5, 10.87}, {0, 0}, {0, 48}, 1.f, 0.f}, {true, {0, 0}, {64, 0}, {64, 48}, 1.f, 0.f}}},
        {"pixelate growing, not yet blending", 3, 0.25,
         {{false, {0, 0}, {64, 0}, {64, 48}, 1.f, 17.f}, {true, {0, 0}, {64, 0}, {64, 48}, 0.f, 17.f}}},
        {"pixelate coarse, the arriving picture fading in", 3, 0.4,
         {{false, {0, 0}, {64, 0}, {64, 48}, 1.f, 26.f}, {true, {0, 0}, {64, 0}, {64, 48}, 92 / 255.f, 26.f}}},
        {"pixelate shrinking, the arriving picture in front", 3, 0.9,
         {{false, {0, 0}, {64, 0}, {64, 48}, 1.f, 5.f}, {true, {0, 0}, {64, 0}, {64, 48}, 1.f, 5.f}}},
        {"pixelate ends sharp", 3, 1.0,
         {{false, {0, 0}, {64, 0}, {64, 48}, 1.f, 0.f}, {true, {0, 0}, {64, 0}, {64, 48}, 1.f, 0.f}}},
    };
    const QSizeF screen(64, 48);
    for (const Case& c : cases) {
        const auto layers = orquil::slideshow::TransitionLayers(c.number, c.progress, screen, QRectF(0, 0, 64, 48),
                                                                 QRectF(0, 0, 64, 48));
        // An assertion that ends the test, because the loop indexes the expected layers by the
        // same count.
        ASSERT_EQ(layers.size(), c.layers.size()) << c.what;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const Layer& want = c.layers[i];
            EXPECT_EQ(layers[i].incoming, want.incoming) << c.what << ", layer " << i;
            const QPointF got[] = {Landing(layers[i], screen, {0, 0}), Landing(layers[i], screen, {1, 0}),
                                   Landing(layers[i], screen, {1, 1})};
            const QPointF wanted[] = {want.topLeft, want.topRight, want.bottomRight};
            // The expected corners are rounded to two decimals, so 0.05 of a pixel is allowed.
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[k].x(), wanted[k].x(), 0.05) << c.what << ", layer " << i << ", corner " << k;
                EXPECT_NEAR(got[k].y(), wanted[k].y(), 0.05) << c.what << ", layer " << i << ", corner " << k;
            }
            EXPECT_NEAR(layers[i].alpha, want.alpha, 1e-6) << c.what << ", layer " << i;
            EXPECT_EQ(layers[i].block, want.block) << c.what << ", layer " << i;
        }
    }
}

// Draws some of the same moments and reads single pixels, which shows what the corner positions
// can't: which layer ends up in front and where the background is left bare.
TEST(GlSlideTransitions, TheFramesShowWhatTheMovesLeaveOnTheScreen)
{
    LoadTexts();
    GlContext gl;
    if (!gl.ready) {
        if (GpuRequired())
            FAIL() << "no OpenGL 3.3 context, though the GPU drawing is to be tested here";
        GTEST_SKIP() << "no OpenGL 3.3 context here";
    }
    CGlSlideRenderer renderer;
    ASSERT_TRUE(renderer.Initialize());
    const QColor a(200, 0, 0), b(0, 0, 100), background(Qt::black);
    renderer.SetSlideImage(0, Solid(a));
    renderer.SetSlideImage(1, Solid(b));
    struct Case {
        const char* what;
        int number;
        double progress;
        QPoint pixel;
        QColor colour;
    };
    // At progress 0.4 the arriving picture has alpha 92/255. Red is 200 × 163 / 255, cut to 127,
    // and blue is 100 × 92 / 255, cut to 36.
    const QColor mixed(200 * (255 - 92) / 255, 0, 100 * 92 / 255);
    // The pixels are picked from the projected corners. The cube's far edge stands at x = 3.46, so
    // column 1 is background; the turned picture of the flip starts at 14.5, so column 12 is; the
    // stretch ends at 48, so column 56 still shows the leaving picture.
    const std::vector<Case> cases = {
        {"spin in over the background alone", 8, 0.75, {1, 1}, background},
        {"spin in", 8, 0.75, {32, 24}, b},
        {"stretch keeps the leaving picture at the sides", 5, 0.5, {56, 24}, a},
        {"stretch", 5, 0.5, {32, 24}, b},
        {"cube: the background beside the far edge", 9, 0.5, {1, 24}, background},
        {"cube: above the arriving face's far part", 9, 0.5, {48, 2}, background},
        {"cube: the leaving face", 9, 0.5, {16, 24}, a},
        {"cube: the arriving face", 9, 0.5, {48, 24}, b},
        {"flip: beside the turned picture", 7, 0.25, {12, 24}, background},
        {"pixelate blends while coarse", 3, 0.4, {32, 24}, mixed},
    };
    for (const Case& c : cases) {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        // A target for each case, so no pixel of an earlier frame can pass for one of this frame.
        QOpenGLFramebufferObject target(QSize(64, 48), format);
        target.bind();
        SlideFrameState change;
        change.from = 0;
        change.to = 1;
        change.progress = c.progress;
        renderer.Render(change, c.number, QSize(64, 48), background);
        const QColor got = target.toImage().pixelColor(c.pixel);
        target.release();
        EXPECT_NEAR(got.red(), c.colour.red(), 3) << c.what;
        EXPECT_NEAR(got.green(), c.colour.green(), 3) << c.what;
        EXPECT_NEAR(got.blue(), c.colour.blue(), 3) << c.what;
    }
    renderer.Release();
}

TEST(GlSlideShow, TransitionNamesWithoutTheBlindsMask)
{
    LoadTexts();
    CD3DSlideShow show;
    std::vector<std::u16string> names;
    EXPECT_EQ(show.GetTransitionNames(names), 1);
    // The count depends on the machine, since one transition is offered just where the blinds mask
    // is there.
    ASSERT_EQ(names.size(), CD3DSlideShow::HasBlindsMask() ? 9u : 8u);
    EXPECT_EQ(names[1], orquil::lang::LoadString(32032));
    // With true passed, number 2 stands last in the table, so its entry pushes no other index
    // along.
    EXPECT_EQ(orquil::slideshow::GlTransitionTable(true).back().number, 2);
}

// On the clock, the first slide shows until 3000, the change runs to 4000, the second slide shows
// until 7000, and the fade to the background ends at 8000, when the show closes and hides itself.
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
    // There is no Pump after the last 500 ms, so FrameState has to work out its progress from the
    // clock when asked.
    EXPECT_NEAR(show.FrameState().progress, 0.5, 1e-9);
    EXPECT_EQ(show.FrameState().to, 1);
    clock.AdvanceMs(500);
    show.Pump();
    EXPECT_EQ(show.CurrentSlide(), 1);
    clock.AdvanceMs(3000);
    show.Pump();
    // The second slide is the last and repeat is off, so the show does not go back to slide 0.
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
        // The inner block ends the show before the options are read, so the values have to come
        // from what was stored.
        CD3DSlideShow show;
        show.AddItem(SolidSlide(Qt::red));
        show.AddItem(SolidSlide(Qt::blue));
        show.SetDisplayTime(4700);
        show.SetDirection(1);
        show.SetRepeat(0);
        // The options object below is built with the same key, which is how it finds what Close
        // stored.
        show.SetRegistryKey(u"Software\\ZEL Systems\\Orquil Vantor\\70");
        show.Close();
    }
    orquil::slideshow::CSlideShowOptions options(u"Software\\ZEL Systems\\Orquil Vantor\\70", u"SlideShow");
    // The delay is kept in whole seconds, cut and not rounded: 4700 ms becomes 4.
    EXPECT_EQ(options.GetDelay(), 4);
    EXPECT_EQ(options.GetDirection(), 1);
    EXPECT_EQ(options.GetRepeat(), 0);
}

// A video that fits keeps its size and is centred: 640 by 480 gets (1280 - 640) / 2 = 320 and (720
// - 480) / 2 = 120. A larger one is scaled down in proportion, so 1000 by 1000 becomes 720 by 720
// at x = 280. Stretching, or a video of size zero, takes the whole screen.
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

// Follows one change from its first to its last millisecond and into the display after it. Both
// cases need the window to carry over without a jump; they differ in whether it moves while the
// change runs.
TEST(GlPanAndZoom, TheArrivingPictureComesOnItsOwnPathAndGoesOnAlongIt)
{
    slideshow_test::LoadTexts();
    struct Case {
        const char* what;
        int transition; // index into the GPU table
        bool movesDuringTheChange;
    };
    const std::vector<Case> cases = {
        {"a fade moves the picture while it fades in", 1, true},
        {"a slide shows it at its path's start", 5, false},
    };
    const QSizeF screen(1280, 720);
    for (const Case& c : cases) {
        orquil::test::TestClock clock;
        orquil::slideshow::CD3DSlideShow show;
        for (int i = 0; i < 3; ++i)
            show.AddItem(slideshow_test::SolidSlide(Qt::red, {c.transition}));
        // The window is not shown, so its size is given by hand; the pan and zoom windows are
        // planned for this screen.
        show.setGeometry(0, 0, 1280, 720);
        show.SetSceneMode(1);
        show.SetTransitionTime(1000);
        ASSERT_TRUE(show.Start());
        EXPECT_TRUE(show.ArrivingPanZoomWindow().isEmpty()) << c.what << ": no change yet";
        show.Next();
        ASSERT_TRUE(show.InTransition()) << c.what;
        const QRectF first = show.ArrivingPanZoomWindow();
        ASSERT_FALSE(first.isEmpty()) << c.what;
        // The path keeps the picture on the screen and zoomed in, never the whole picture.
        EXPECT_LE(first.width(), screen.width() * 0.95 + 1e-6) << c.what;
        // 999 of 1000 ms is the last moment at which the change still runs, so this window is the
        // one the display must continue from.
        clock.AdvanceMs(999);
        show.Pump();
        ASSERT_TRUE(show.InTransition()) << c.what;
        const QRectF last = show.ArrivingPanZoomWindow();
        if (c.movesDuringTheChange)
            EXPECT_NE(last, first) << c.what;
        else
            EXPECT_EQ(last, first) << c.what;
        // Drawn through its window while it arrives.
        const auto layers = orquil::slideshow::TransitionLayers(4, 0.5, screen, QRectF(QPointF(0, 0), screen),
                                                                orquil::slideshow::PanZoomPlacement(screen, last));
        // In transition number 4 the arriving picture is the first layer and stands still, so its
        // projected corner must equal the corner of its placement.
        const QPointF corner = Landing(layers.front(), screen, {0, 0});
        const QRectF placed = orquil::slideshow::PanZoomPlacement(screen, last);
        EXPECT_NEAR(corner.x(), placed.left(), 0.5) << c.what;
        EXPECT_NEAR(corner.y(), placed.top(), 0.5) << c.what;
        clock.AdvanceMs(1);
        show.Pump();
        ASSERT_FALSE(show.InTransition()) << c.what;
        ASSERT_EQ(show.CurrentSlide(), 1) << c.what;
        // Its display goes on from where the change left it: no jump.
        const QRectF now = show.CurrentPanZoomWindow();
        // One more millisecond has passed since the last window was read, so a difference of up to
        // one pixel is allowed.
        EXPECT_NEAR(now.left(), last.left(), 1.0) << c.what;
        EXPECT_NEAR(now.top(), last.top(), 1.0) << c.what;
        EXPECT_NEAR(now.width(), last.width(), 1.0) << c.what;
        EXPECT_NEAR(now.height(), last.height(), 1.0) << c.what;
        EXPECT_TRUE(show.ArrivingPanZoomWindow().isEmpty()) << c.what;
    }
}

// The clock moves 1000 + 3000 + 1000 = 5000 ms in all, well inside the display time of 10000, so
// no slide change can account for a difference between the windows.
TEST(GlPanAndZoom, APausedShowHoldsThePictureStill)
{
    slideshow_test::LoadTexts();
    orquil::test::TestClock clock;
    orquil::slideshow::CD3DSlideShow show;
    for (int i = 0; i < 2; ++i)
        show.AddItem(slideshow_test::SolidSlide(Qt::red, {1}));
    show.setGeometry(0, 0, 1280, 720);
    show.SetSceneMode(1);
    show.SetDisplayTime(10000);
    ASSERT_TRUE(show.Start());
    show.Play(FALSE);
    clock.AdvanceMs(1000);
    show.Pump();
    const QRectF before = show.CurrentPanZoomWindow();
    ASSERT_FALSE(before.isEmpty());
    show.Pause(TRUE);
    clock.AdvanceMs(3000);
    show.Pump();
    EXPECT_EQ(show.CurrentPanZoomWindow(), before) << "it does not drift while paused";
    // The clock has not moved since the last reading, so the same window shows that the 3000 ms of
    // the pause are not counted in the path.
    show.Play(TRUE);
    EXPECT_EQ(show.CurrentPanZoomWindow(), before) << "it goes on from where it stood";
    clock.AdvanceMs(1000);
    show.Pump();
    EXPECT_NE(show.CurrentPanZoomWindow(), before) << "and moves on once playing";
}

} // namespace slideshow_gl_test

namespace slideshow_panzoom_test {

using orquil::slideshow::PanZoomPath;
using orquil::slideshow::PanZoomRectAt;

// The window is interpolated in a straight line and held at both ends. At 5000 of 10000 ms the
// left edge is (100 + 0) / 2 = 50, the top 25, the width 1140 and the height 660; times before 0
// give the start.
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
    // A duration of zero gives the end rectangle, with no division by it.
    EXPECT_EQ(PanZoomRectAt(path, 5, 0), path.end);
}

TEST(PanAndZoom, PathsStayOnTheScreen)
{
    // The random source is replaced by a constant, so a plan is drawn from its lowest, middle and
    // nearly highest values. The values stay below 1, as a random source of this kind does.
    for (double r : {0.0, 0.25, 0.5, 0.999}) {
        const PanZoomPath path =
            orquil::slideshow::PlanPanAndZoom(QSize(1280, 720), 10750, 750, [r] { return r; });
        for (const QRectF& rect : {path.start, path.end, path.atTransitionEnd}) {
            EXPECT_GE(rect.left(), 0);
            EXPECT_GE(rect.top(), 0);
            // The small excess allows for floating-point rounding at an edge that just touches the
            // screen.
            EXPECT_LE(rect.right(), 1280.0001);
            EXPECT_LE(rect.bottom(), 720.0001);
            // No rectangle may zoom in below 59 percent of the width, which is 755.2 pixels here.
            EXPECT_GT(rect.width(), 1280 * 0.59);
        }
    }
}

} // namespace slideshow_panzoom_test

#include "output/slideshow/CSlideshowControlWnd.h"
#include "ui/dialogs/DialogServices.h"

#include <QApplication>
#include <QMenu>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace slideshow_panel_test {

using orquil::slideshow::CD3DSlideShow;
using orquil::slideshow::CSlideshowControlWnd;

// Calls the fade steps by hand instead of waiting for the timers, and looks at the timers just to
// see whether a fade is still running.
TEST(SlideShowControlPanel, FadesInAndStaysWithoutAutoHide)
{
    slideshow_test::LoadTexts();
    CD3DSlideShow show;
    CSlideshowControlWnd panel(&show);
    panel.SetAutoHide(false);
    panel.StartFadeIn();
    // A full fade is 21 steps of 10.
    for (int i = 0; i < 20; ++i)
        panel.FadeStep();
    // Twenty steps of 10 reach 200, one short of the limit of 210; the next step reaches it and
    // stops the timer.
    EXPECT_EQ(panel.Alpha(), 200);
    EXPECT_TRUE(panel.FadeInTimer().isActive());
    panel.FadeStep();
    EXPECT_EQ(panel.Alpha(), CSlideshowControlWnd::kMaxAlpha);
    EXPECT_FALSE(panel.FadeInTimer().isActive());
    // With auto-hide off the check starts no fade, so the panel keeps its 210.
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
    // The way out has the same 21 steps: 210 - 200 = 10 is left, and the last step brings 0 and
    // hides the panel.
    EXPECT_EQ(panel.Alpha(), 10);
    panel.FadeStep();
    EXPECT_EQ(panel.Alpha(), 0);
    EXPECT_TRUE(panel.isHidden());
}

// The thumb runs from -65 to 65, and the seconds are (offset + 65) × 30 / 130, cut and then held
// between 1 and 30. Offset 0 gives 15, -1 gives 14.77 and so 14, and -65 gives 0, which is raised
// to 1.
TEST(SlideShowControlPanel, TheThumbSpansOneToThirtySeconds)
{
    slideshow_test::LoadTexts();
    // Whole seconds are cut, not rounded: just left of the centre is still 14.
    const std::pair<int, int> seconds[] = {{-65, 1}, {-200, 1}, {65, 30}, {200, 30}, {0, 15}, {-1, 14}, {64, 29}};
    for (auto [offset, expected] : seconds)
        EXPECT_EQ(CSlideshowControlWnd::SecondsAt(offset), expected) << offset;
    EXPECT_EQ(CSlideshowControlWnd::OffsetOf(30), 65);
    // The way back is also cut: 1 × 130 / 30 is 4.33, so 4, and 4 - 65 = -61. One second therefore
    // has its own place a little right of the track's end at -65, though both offsets read as one
    // second.
    EXPECT_EQ(CSlideshowControlWnd::OffsetOf(1), -61);
    CD3DSlideShow show;
    show.AddItem(slideshow_test::SolidSlide(Qt::red));
    show.AddItem(slideshow_test::SolidSlide(Qt::blue));
    // Set away from the default on purpose, so that the drag's effect on the transition time can
    // be seen.
    show.SetTransitionTime(2000);
    CSlideshowControlWnd panel(&show);
    panel.DragThumbTo(65);
    EXPECT_EQ(show.Item(0)->GetDisplayTime(), 30000);
    EXPECT_EQ(show.Item(0)->GetTransitionTime(), orquil::slideshow::kDefaultTransitionTimeMs) << "a drag sets both times";
    EXPECT_EQ(show.Item(1)->GetDisplayTime(), 30000);
    panel.DragThumbTo(-90);
    // A drag beyond the track is held at its end, and the time follows the held offset: 1 second.
    EXPECT_EQ(panel.SliderOffset(), -65);
    EXPECT_EQ(show.Item(0)->GetDisplayTime(), 1000);
}

/// Mouse input for the panel, at a point of its own.
void Mouse(QWidget& widget, QEvent::Type type, QPoint at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // Moves report the left button as held even when nothing was pressed before. The panel
    // therefore has to go by the presses and releases it has seen, or a plain hover would look
    // like a drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held, Qt::NoModifier);
    // sendEvent delivers at once, so a test can check the panel's state in its next statement.
    QApplication::sendEvent(&widget, &event);
}

/// The size the window system gives; a widget of a hidden show would hear of it only when shown.
void Resize(QWidget& widget, QSize size)
{
    widget.resize(size);
    QResizeEvent event(size, QSize());
    QApplication::sendEvent(&widget, &event);
}

// Loads the bitmap straight from the bundle, as the yardstick for the picture the panel says it
// shows.
QImage BundleImage(int id)
{
    return orquil::dialogs::LoadBundleBitmap(id).toImage();
}

/// A started show of three slides with the panel over it, on the test clock.
class SlideShowControlPanelInput : public ::testing::Test {
protected:
    using Button = CSlideshowControlWnd::Button;

    // The show is started before the panel is built on it. The size comes last, because the button
    // rectangles the tests click on are worked out from it.
    void SetUp() override
    {
        for (QColor colour : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green)})
            show.AddItem(slideshow_test::SolidSlide(colour, {1}));
        show.SetDisplayTime(5000);
        show.SetTransitionTime(1000);
        ASSERT_TRUE(show.Start());
        panel = std::make_unique<CSlideshowControlWnd>(&show);
        Resize(*panel, QSize(650, 80));
    }
    QPoint At(Button button) const { return panel->RectOf(button).center(); }
    /// The slide on screen once a change asked for now has run.
    int SlideAfterTheChange()
    {
        // The step equals the transition time, so a change asked for just before is finished.
        // Without one, 1000 ms stay inside the 5000 of display and the slide does not move on by
        // itself.
        clock.AdvanceMs(1000);
        show.Pump();
        return show.CurrentSlide();
    }

    /// The application and the texts come before the first widget.
    struct Texts {
        Texts() { slideshow_test::LoadTexts(); }
    } texts;
    orquil::test::TestClock clock;
    CD3DSlideShow show;
    // Declared last and so destroyed first, before the show whose address it was given.
    std::unique_ptr<CSlideshowControlWnd> panel;
};

TEST_F(SlideShowControlPanelInput, ButtonsShowTheirBitmapsByStateAndAreLaidOutByTheirSizes)
{
    // The expected places are built from the bitmaps' own sizes, so new artwork of another size
    // does not break the test.
    const QSize play = BundleImage(32008).size();
    const QSize next = BundleImage(32002).size();
    ASSERT_FALSE(play.isEmpty());
    // Play is centred on 650 / 2 = 325 and stands with its lower edge at 60; previous and next
    // keep 10 pixels from it.
    EXPECT_EQ(panel->RectOf(Button::Play),
              QRect(325 - play.width() / 2, 60 - play.height(), play.width(), play.height()));
    EXPECT_EQ(panel->RectOf(Button::Next).left(), panel->RectOf(Button::Play).left() + play.width() + 10);
    // QRect's right() is the last pixel inside, left + width - 1, so 1 is added to get the edge
    // itself.
    EXPECT_EQ(panel->RectOf(Button::Previous).right() + 1, panel->RectOf(Button::Play).left() - 10);
    // The toggles take the next button's size, from 65 % of the width, 10 pixels apart.
    EXPECT_EQ(panel->RectOf(Button::Repeat),
              QRect(422, 40 - BundleImage(32022).height() / 2, next.width(), next.height()));
    EXPECT_EQ(panel->RectOf(Button::Shuffle).left(), 422 + next.width() + 10);
    EXPECT_EQ(panel->RectOf(Button::Mute).left(), 422 + 2 * (next.width() + 10));
    EXPECT_EQ(panel->RectOf(Button::Close).right() + 1, 650 - 25);

    struct Case {
        const char* what;
        Button button;
        int normal, hover, pressed;
    } cases[] = {
        {"pause while playing", Button::Play, 32005, 32004, 32003},
        {"previous", Button::Previous, 32011, 32010, 32009},
        {"next", Button::Next, 32002, 32001, 32000},
        {"repeat on", Button::Repeat, 32022, 32024, 32023},
        {"shuffle off", Button::Shuffle, 32025, 32027, 32026},
        {"sound on", Button::Mute, 32015, 32013, 32016},
    };
    // Takes each button through normal, hover and pressed. The release then happens outside the
    // button, so no command runs and the switches stay as the later rows expect them.
    for (const Case& c : cases) {
        EXPECT_EQ(panel->ImageOf(c.button).toImage(), BundleImage(c.normal)) << c.what;
        Mouse(*panel, QEvent::MouseMove, At(c.button));
        EXPECT_EQ(panel->StateOf(c.button), CSlideshowControlWnd::kHover) << c.what;
        EXPECT_EQ(panel->ImageOf(c.button).toImage(), BundleImage(c.hover)) << c.what;
        Mouse(*panel, QEvent::MouseButtonPress, At(c.button));
        EXPECT_EQ(panel->StateOf(c.button), CSlideshowControlWnd::kPressed) << c.what;
        EXPECT_EQ(panel->ImageOf(c.button).toImage(), BundleImage(c.pressed)) << c.what;
        Mouse(*panel, QEvent::MouseMove, QPoint(5, 5));
        Mouse(*panel, QEvent::MouseButtonRelease, QPoint(5, 5));
        // No real pointer moves in the test, so the leave event is sent by hand.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(panel.get(), &leave);
        EXPECT_EQ(panel->StateOf(c.button), CSlideshowControlWnd::kNormal) << c.what;
    }
    // The switches pick their bitmaps: paused shows play, muted the silent speaker.
    panel->PauseFromPanel();
    EXPECT_EQ(panel->ImageOf(Button::Play).toImage(), BundleImage(32008));
    panel->OnCommand(CSlideshowControlWnd::kToggleMute);
    EXPECT_EQ(panel->ImageOf(Button::Mute).toImage(), BundleImage(32014));

    // Bitmaps let go draw nothing, and without any the buttons take no room.
    panel->ReleaseImages();
    EXPECT_TRUE(panel->ImageOf(Button::Next).isNull());
    // The bundle is shared by the whole program, so it is loaded again at the end; without that,
    // later tests would find neither texts nor bitmaps.
    orquil::lang::UnloadBundle();
    CSlideshowControlWnd bare(&show);
    Resize(bare, QSize(650, 80));
    EXPECT_TRUE(bare.ImageOf(Button::Play).isNull());
    // With empty bitmaps the same layout rule gives 325 - 0 / 2 and 60 - 0, a rectangle without
    // area at play's place.
    EXPECT_EQ(bare.RectOf(Button::Play), QRect(325, 60, 0, 0));
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
}

// Walks through the press rules in one sequence in which each part starts from the state the part
// before it left. Play forgets its press as soon as the pointer leaves it, while next keeps its
// press until the release.
TEST_F(SlideShowControlPanelInput, AButtonActsWhenReleasedInsideAfterItsPress)
{
    const int first = show.CurrentSlide();
    // Released outside without moving there: play and the show stay as they were.
    Mouse(*panel, QEvent::MouseButtonPress, At(Button::Play));
    Mouse(*panel, QEvent::MouseButtonRelease, QPoint(5, 5));
    EXPECT_FALSE(panel->IsPaused());
    EXPECT_EQ(panel->StateOf(Button::Play), CSlideshowControlWnd::kNormal);
    // Leaving play cancels its press: coming back and letting go does nothing.
    Mouse(*panel, QEvent::MouseButtonPress, At(Button::Play));
    Mouse(*panel, QEvent::MouseMove, QPoint(5, 5));
    Mouse(*panel, QEvent::MouseMove, At(Button::Play));
    EXPECT_EQ(panel->StateOf(Button::Play), CSlideshowControlWnd::kHover);
    Mouse(*panel, QEvent::MouseButtonRelease, At(Button::Play));
    EXPECT_FALSE(panel->IsPaused());
    // A plain click pauses.
    Mouse(*panel, QEvent::MouseButtonPress, At(Button::Play));
    Mouse(*panel, QEvent::MouseButtonRelease, At(Button::Play));
    EXPECT_TRUE(panel->IsPaused());
    // The pause set through the panel must reach the show as well, not just change the panel's own
    // picture.
    EXPECT_EQ(show.IsAutoAdvancing(), 0);
    // The press of next survives a trip outside.
    Mouse(*panel, QEvent::MouseButtonPress, At(Button::Next));
    Mouse(*panel, QEvent::MouseMove, QPoint(5, 5));
    // Still pressed although the pointer is elsewhere, so coming back and letting go counts as a
    // click.
    EXPECT_EQ(panel->StateOf(Button::Next), CSlideshowControlWnd::kPressed);
    Mouse(*panel, QEvent::MouseMove, At(Button::Next));
    Mouse(*panel, QEvent::MouseButtonRelease, At(Button::Next));
    EXPECT_EQ(panel->StateOf(Button::Next), CSlideshowControlWnd::kHover);
    const int second = SlideAfterTheChange();
    EXPECT_NE(second, first);
    // A press that ends outside lets go without stepping.
    Mouse(*panel, QEvent::MouseButtonPress, At(Button::Previous));
    Mouse(*panel, QEvent::MouseButtonRelease, QPoint(5, 5));
    // Previous got a press but no release on it, so running the clock on must leave the slide as
    // it was.
    EXPECT_EQ(SlideAfterTheChange(), second);
    Mouse(*panel, QEvent::MouseButtonPress, At(Button::Previous));
    Mouse(*panel, QEvent::MouseButtonRelease, At(Button::Previous));
    EXPECT_EQ(SlideAfterTheChange(), first);
    // The toggles flip their own switch and hand it to the show.
    for (Button toggle : {Button::Repeat, Button::Shuffle, Button::Mute}) {
        Mouse(*panel, QEvent::MouseButtonPress, At(toggle));
        Mouse(*panel, QEvent::MouseButtonRelease, At(toggle));
    }
    // Repeat and sound were on and shuffle was off, so one click on each gives repeat 0, direction
    // 2 for shuffle, and muted.
    EXPECT_EQ(show.GetRepeat(), 0);
    EXPECT_EQ(show.GetDirection(), 2);
    EXPECT_TRUE(show.IsMuted());
    EXPECT_TRUE(panel->IsMuted());
    // Close asks the show to close; what follows is dropped.
    Mouse(*panel, QEvent::MouseButtonPress, At(Button::Close));
    Mouse(*panel, QEvent::MouseButtonRelease, At(Button::Close));
    EXPECT_TRUE(show.IsClosing());
    Mouse(*panel, QEvent::MouseButtonPress, At(Button::Repeat));
    Mouse(*panel, QEvent::MouseButtonRelease, At(Button::Repeat));
    // Had the click been taken after closing, repeat would have flipped back on.
    EXPECT_EQ(show.GetRepeat(), 0);
}

TEST_F(SlideShowControlPanelInput, AClickOnTheTrackPutsTheThumbThereAndDraggingStopsAtTheEnds)
{
    const QRect track = panel->TrackRect();
    // Thumb offsets are measured from the middle of the track, so the test works from the track's
    // own rectangle.
    const int centre = track.left() + track.width() / 2;
    Mouse(*panel, QEvent::MouseButtonPress, QPoint(centre - 55, track.center().y()));
    EXPECT_EQ(panel->SliderOffset(), -55);
    EXPECT_EQ(show.Item(0)->GetDisplayTime(), 2000); // (10 / 130 × 30) cut
    // The pointer is far right of the track and at y = 0; a drag follows it by x alone and stops
    // at 65.
    Mouse(*panel, QEvent::MouseMove, QPoint(centre + 300, 0));
    EXPECT_EQ(panel->SliderOffset(), 65);
    EXPECT_EQ(show.Item(2)->GetDisplayTime(), 30000);
    Mouse(*panel, QEvent::MouseButtonRelease, QPoint(centre + 300, 0));
    // This move still reports the left button as held, so it is the release seen before that ends
    // the drag.
    Mouse(*panel, QEvent::MouseMove, QPoint(centre - 300, 0));
    EXPECT_EQ(panel->SliderOffset(), 65) << "the drag ended with the release";
    // A slide held longer than the track puts the thumb past its end until it is dragged.
    show.SetDisplayTime(45000);
    panel->SyncFromShow();
    // 45 seconds give 45 × 130 / 30 - 65 = 130, twice the right end of the track; SyncFromShow
    // does not hold the value back as a drag does.
    EXPECT_EQ(panel->SliderOffset(), 130);
}

TEST_F(SlideShowControlPanelInput, TheTogglesSayWhatTheyAreWhileHovered)
{
    auto text = [](int id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); };
    EXPECT_TRUE(panel->HoverLabel().isEmpty());
    Mouse(*panel, QEvent::MouseMove, At(Button::Mute));
    EXPECT_EQ(panel->HoverLabel(), text(32046));
    // The pointer stays where it was, so the label has to change with the switch and not with the
    // next mouse move.
    panel->OnCommand(CSlideshowControlWnd::kToggleMute);
    EXPECT_EQ(panel->HoverLabel(), text(32047));
    Mouse(*panel, QEvent::MouseMove, At(Button::Repeat));
    EXPECT_EQ(panel->HoverLabel(), text(32042));
    Mouse(*panel, QEvent::MouseMove, At(Button::Shuffle));
    EXPECT_EQ(panel->HoverLabel(), text(32045));
    Mouse(*panel, QEvent::MouseMove, QPoint(5, 5));
    EXPECT_TRUE(panel->HoverLabel().isEmpty());
}

TEST_F(SlideShowControlPanelInput, CommandsAndTheSpeedPresetsOfTheMenu)
{
    // Not the default, so a preset that reset the transition time, as dragging the thumb does,
    // would be noticed.
    show.SetTransitionTime(2000);
    struct Case {
        UINT command;
        int displayMs;
    } presets[] = {{CSlideshowControlWnd::kSixSecondsPerSlide, 6000},
                   {CSlideshowControlWnd::kThreeSecondsPerSlide, 3000},
                   {CSlideshowControlWnd::kTwoSecondsPerSlide, 2000}};
    for (const Case& c : presets) {
        EXPECT_TRUE(panel->OnCommand(c.command));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(show.Item(i)->GetDisplayTime(), c.displayMs) << c.command;
        EXPECT_EQ(show.Item(0)->GetTransitionTime(), 2000) << "a preset keeps the transition time";
    }
    // Repeat and shuffle change the show, which the panel's pictures follow at the next slide.
    EXPECT_TRUE(panel->OnCommand(CSlideshowControlWnd::kToggleRepeat));
    EXPECT_EQ(show.GetRepeat(), 0);
    EXPECT_TRUE(panel->OnCommand(CSlideshowControlWnd::kToggleShuffle));
    EXPECT_EQ(show.GetDirection(), 2);
    // The show has already changed, but the panel still draws the old picture until SyncFromShow
    // brings its switches in line.
    EXPECT_EQ(panel->ImageOf(Button::Repeat).toImage(), BundleImage(32022));
    panel->SyncFromShow();
    EXPECT_EQ(panel->ImageOf(Button::Repeat).toImage(), BundleImage(32019));
    EXPECT_EQ(panel->ImageOf(Button::Shuffle).toImage(), BundleImage(32028));
    EXPECT_TRUE(panel->OnCommand(CSlideshowControlWnd::kToggleMute));
    EXPECT_TRUE(show.IsMuted());
    // An unknown command is answered with false, which tells the caller that it was not handled.
    EXPECT_FALSE(panel->OnCommand(32756));

    // The context menu offers the six commands, ticked as the show stands.
    const std::unique_ptr<QMenu> menu = panel->CommandMenu();
    std::vector<std::pair<UINT, bool>> offered;
    // Separators are left out, so the comparison covers the commands, their order and their ticks
    // but not the grouping.
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            offered.emplace_back(action->data().toUInt(), action->isChecked());
    // The ticks follow from the commands run above: repeat off, shuffle and mute on, and the
    // two-second preset because it was the last one chosen.
    const std::vector<std::pair<UINT, bool>> expected = {{CSlideshowControlWnd::kToggleRepeat, false},
                                                         {CSlideshowControlWnd::kToggleShuffle, true},
                                                         {CSlideshowControlWnd::kToggleMute, true},
                                                         {CSlideshowControlWnd::kSixSecondsPerSlide, false},
                                                         {CSlideshowControlWnd::kThreeSecondsPerSlide, false},
                                                         {CSlideshowControlWnd::kTwoSecondsPerSlide, true}};
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(menu->actions().front()->text(), QString::fromStdU16String(orquil::lang::LoadString(32753)));
}

// The panel is half the screen wide but at least 650, is centred, and has its lower edge at 90
// percent of the height: 0.9 × 720 - 80 = 568. On a screen 600 wide it starts at (600 - 650) / 2 =
// -25 and is cut at 600, which leaves 625.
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
    // The cell is 640 - 15.36 = 624.64 wide and 344.64 high. The scale 344.64 / 300 = 1.1488 makes
    // the picture 459.52 wide, so it is centred across and the first cell starts at 10.24 + 82.56
    // = 92.8.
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
    // The layout functions number their cells from 1, so 5 is outside the grid and gives a null
    // rectangle. The scene class below counts from 0.
    EXPECT_TRUE(FourUpCellRect(5, picture, screen).isNull());
    // Captions get the whole quarter of the screen, without the margins the picture keeps.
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
    // Slots count from 0, so 3 is the lower right one, centred at three quarters of each side. The
    // picture is first fitted to the whole screen, 640 × 1.5 = 960, and then scaled by 0.5 to 480
    // by 360; the frame adds 19.2 to the width.
    const CollageSlotPlace place = PlaceCollageSlot(3, QSizeF(640, 480), QSizeF(1280, 720), layout);
    EXPECT_EQ(place.centre, QPointF(960, 540));
    EXPECT_NEAR(place.photo.width(), 480, 1e-9);
    EXPECT_NEAR(place.photo.height(), 360, 1e-9);
    EXPECT_NEAR(place.frame.width(), 480 + 19.2, 1e-9);
    EXPECT_FLOAT_EQ(place.rotation, 0.2f);
    EXPECT_EQ(CollageFrameColor(0xFFFFFF), QColor(Qt::black));
    // One step below full white already brings the white frame back.
    EXPECT_EQ(CollageFrameColor(0xFEFFFF), QColor(Qt::white));
}

} // namespace slideshow_layout_test

namespace slideshow_scene_test {

using orquil::slideshow::CD3DSlideShow;

using orquil::slideshow::CMultiPictureScene;

// Adds slides without a show and records which cell each one took. In the grids the fifth of six
// slides replaces the first cell's picture and the rest stay; in the collage it clears the four
// slots first, so two pictures are left and not four.
TEST(SceneLayouts, CellsAreTakenInTurnAndAFullCollageBeginsAgain)
{
    struct Case {
        int mode;
        int slides;
        std::vector<int> cells; // the cell each slide took
        // An empty cell reads as -1, which is also the answer for cells 2 and 3 of the two-up
        // grid.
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
    // In the single-picture mode there are no cells to take, and Add says so with -1.
    EXPECT_EQ(single.Add(3), -1);
}

// A constant source feeds each draw the same r, so the ranges can be written as formulas. With r =
// 0.5 the end scale is 0.625, the start scale 0.125 more, and the start angle equals the end
// angle.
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
    // The interpolated angle and scale come back in the end fields: half way from 0.4 to 0.0 is
    // 0.2, and from 0.9 to 0.6 is 0.75. Progress beyond 1 is held at the end values.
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
        // Assigning a new show lets a test call Make again; the old show and its scene go with the
        // assignment.
        show = std::make_unique<CD3DSlideShow>();
        for (int i = 0; i < slides; ++i)
            show->AddItem(slideshow_test::SolidSlide(Qt::red, {1}));
        show->setGeometry(0, 0, 1280, 720);
        show->SetSceneMode(mode);
        show->SetTransitionTime(1000);
        // In a helper this leaves just the helper, not the test that called it, and it needs the
        // helper to return void.
        ASSERT_TRUE(show->Start());
    }
    /// One change by hand, run to its end.
    void Change()
    {
        show->Next();
        // As long as the transition time set in Make, so the change is over when Pump looks at the
        // clock.
        clock.AdvanceMs(1000);
        show->Pump();
    }
    std::vector<orquil::slideshow::CGlSlideRenderer::Cell> Cells() const
    {
        // The size lookup answers 400 by 300 for each slide, so the expected rectangles do not
        // depend on the slides' own pictures.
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
        // A cell's key is a fixed base plus the slide number, so subtracting the base tells which
        // slide the cell shows.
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
    // During the change the first place holds two cells: the leaving picture at the front of the
    // list and the arriving one at its end, drawn last. Each is at half alpha, and both have the
    // same centre.
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[0].key - CD3DSlideShow::kCellKeyBase, 0);
    EXPECT_NEAR(cells[0].alpha, 0.5f, 0.01f);
    EXPECT_EQ(cells[4].key - CD3DSlideShow::kCellKeyBase, 4);
    EXPECT_EQ(cells[4].centre, cells[0].centre);
    EXPECT_NEAR(cells[4].alpha, 0.5f, 0.01f);
    for (std::size_t k = 1; k < 4; ++k)
        EXPECT_FLOAT_EQ(cells[k].alpha, 1.f);
    // Leaving the grid mode must give up its cells, or they would still be drawn in the
    // single-picture mode.
    show->SetSceneMode(0);
    EXPECT_TRUE(Cells().empty());
}

TEST_F(GlScenes, ThePictureFliesIntoItsCollageSlotAndAFullCollageGivesWay)
{
    Make(4, 6);
    // The layouts are random, so the test reads them from the show and works its expected sizes
    // out from them.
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
    // The fit is the smaller of 3.2 and 2.4, so a picture is 400 × 2.4 = 960 wide before the
    // slot's scale is applied.
    const double fit = std::min(1280.0 / 400, 720.0 / 300);
    EXPECT_NEAR(cells[1].size.width(), 400 * fit * (slot.startScale + slot.endScale) / 2, 1.0);
    EXPECT_NEAR(cells[1].rotation, (slot.startRotation + slot.endRotation) / 2, 1e-4);
    // Slot 1 is the upper right quarter. The centre is already the final one half way, so the
    // flight changes size and angle and not the place.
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
    // The four old pictures are gone from the first moments of the change; they do not fade out
    // beside the new one as a replaced grid cell does.
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].key - CD3DSlideShow::kCellKeyBase, 4);
    EXPECT_EQ(cells[0].centre, QPointF(320, 180));
    clock.AdvanceMs(500);
    show->Pump();
    EXPECT_EQ(show->MultiPictureScene().Count(), 1);
    EXPECT_EQ(Cells().size(), 1u);
}

TEST_F(GlScenes, TheCollageShowsOnlyItsNewestPicturesCaptions)
{
    Make(4, 6);
    EXPECT_EQ(show->SceneCaptionSlide(), 0);
    for (int slide = 1; slide <= 3; ++slide) {
        show->Next();
        // While the next picture flies in, the collage keeps the captions it had.
        EXPECT_EQ(show->SceneCaptionSlide(), slide - 1);
        clock.AdvanceMs(1000);
        show->Pump();
        EXPECT_EQ(show->SceneCaptionSlide(), slide);
    }
    // The full collage gives way: the fifth picture begins a new one over the plain background.
    show->Next();
    // The answer -1 means no captions, and it comes at once with Next: the old collage is gone and
    // the new picture has not arrived.
    EXPECT_EQ(show->SceneCaptionSlide(), -1);
    clock.AdvanceMs(1000);
    show->Pump();
    EXPECT_EQ(show->SceneCaptionSlide(), 4);

    // The grids keep each picture's captions with it.
    Make(3, 3);
    EXPECT_EQ(show->SceneCaptionSlide(), -1);
}

// When a show ends, the fade applies to the grid as one: both cells are at half alpha at the same
// moment, although no picture arrives to replace them.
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

// Previous steps back by the number of pictures on screen. After three changes the two-up grid
// shows slides 2 and 3, so it goes from 3 to 3 - 2 = 1, which lands in the next cell, 0, and
// leaves {1, 3}. Four-up goes from 4 to 0, which takes cell 1.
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
        // The single picture has no grid, so there is no next cell to check.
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
    // Two changes bring slide 2 with three pictures shown; 2 - 3 = -1 wraps to 7 in a show of
    // eight.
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
    // Built by hand instead of with Make, which adds pictures alone.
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
    // The video takes the whole screen, so the two pictures before it are dropped, and slide 3
    // starts the grid again in cell 0 instead of filling cell 2.
    EXPECT_EQ(show->MultiPictureScene().Count(), 0);
    EXPECT_TRUE(Cells().empty());
    Change();
    ASSERT_EQ(show->CurrentSlide(), 3);
    EXPECT_EQ(show->MultiPictureScene().Count(), 1);
    EXPECT_EQ(show->MultiPictureScene().SlideAt(0), 3);
    // The factory is shared beyond this test, so the replacement is taken out again.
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
    // The test for a device and both ways to create a window must agree on 0, so a caller can fall
    // back on any of them.
    EXPECT_EQ(show.TestDevice(), 0);
    EXPECT_EQ(show.CreateFullScreen(nullptr), 0);
    EXPECT_EQ(show.CreateWindowed(nullptr, QRect(0, 0, 64, 48), 0, 1), 0);
}

} // namespace slideshow_device_test

namespace slideshow_window_test {

using orquil::slideshow::CD3DSlideShow;

/// Shown GPU shows: skipped where no GL window can be made, failed where the drawing is to be tested.
class GlSlideShowWindow : public ::testing::Test {
protected:
    // Runs before each test of the fixture. A skip or a fatal failure here keeps the test body
    // from running, so the bodies can take a working GL window for granted.
    void SetUp() override
    {
        slideshow_test::LoadTexts();
        if (CD3DSlideShow::HasDevice())
            return;
        if (slideshow_gl_test::GpuRequired())
            FAIL() << "no GL windows, though the GPU drawing is to be tested here";
        GTEST_SKIP() << "no GL windows here";
    }
};

TEST_F(GlSlideShowWindow, TheShownWindowDrawsTheFadeHalfWay)
{
    orquil::test::TestClock clock;
    CD3DSlideShow show;
    auto solid = [](QColor colour) {
        auto* item = new orquil::slideshow::CSlideShowItem;
        // The picture has exactly the window's size, so the centre pixel comes from the pictures
        // and not from a border.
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
    // The test does not call Start: creating and showing the window is enough to have the show
    // running.
    ASSERT_TRUE(show.IsStarted());
    clock.AdvanceMs(3000);
    show.Pump();
    clock.AdvanceMs(500);
    // No Pump comes between the 500 ms and the grab, so the frame has to be drawn for the moment
    // the clock shows.
    const QColor mid = show.GrabFrame().pixelColor(32, 24);
    EXPECT_NEAR(mid.red(), 100, 2);
    EXPECT_NEAR(mid.blue(), 50, 2);
    show.Close();
}

/// A pixel well inside the header band the slide's captions put on a screen of the size.
QPoint HeaderBandPixel(const orquil::slideshow::CSlideShowItem& item, QSize screen, QColor band)
{
    // Draws the captions alone on a transparent image, so the band is found from the drawing code
    // itself and not from fixed coordinates.
    QImage reference(screen, QImage::Format_ARGB32);
    reference.fill(Qt::transparent);
    {
        // The painter ends with the block, before the image's pixels are read.
        QPainter painter(&reference);
        orquil::slideshow::DrawSlideCaptions(painter, item, reference.rect(), false);
    }
    // Starting 2 pixels in keeps the 5 by 5 neighbourhood inside the image. Asking for the band's
    // colour in the whole neighbourhood keeps the point away from letters and from softened edges.
    for (int y = 2; y < screen.height() - 2; ++y)
        for (int x = 2; x < screen.width() - 2; ++x) {
            bool inside = true;
            for (int dy = -2; dy <= 2 && inside; ++dy)
                for (int dx = -2; dx <= 2 && inside; ++dx)
                    inside = reference.pixelColor(x + dx, y + dy) == band;
            if (inside)
                return QPoint(x, y);
        }
    // The caller checks for a negative x before it uses the point.
    return QPoint(-1, -1);
}

TEST_F(GlSlideShowWindow, CaptionsStayOnTheScreenWhereTheSceneMovesThePictures)
{
    struct Case {
        const char* what;
        int mode;
        int ms; // into the show when the frame is taken
    };
    const std::vector<Case> cases = {
        {"the collage shows its newest captions over the screen", 4, 0},
        {"the pan and zoom keeps them still while the picture drifts and zooms", 1, 2000},
    };
    for (const Case& c : cases) {
        orquil::test::TestClock clock;
        CD3DSlideShow show;
        auto* item = new orquil::slideshow::CSlideShowItem;
        item->SetPicture(slideshow_test::Solid(QColor(200, 0, 0), QSize(200, 200)));
        item->SetTransitionIndices({1});
        item->SetHeaderCaption(u"Harbour at dawn, seen from the old pier", TRUE, RGB(0, 255, 0), 0);
        show.AddItem(item);
        show.AddItem(slideshow_test::SolidSlide(QColor(0, 0, 100), {1}));
        show.SetSceneMode(c.mode);
        show.SetDisplayTime(3000);
        ASSERT_TRUE(show.CreateWindowed(nullptr, QRect(0, 0, 320, 200), 320, 0)) << c.what;
        show.show();
        ASSERT_TRUE(show.IsStarted()) << c.what;
        clock.AdvanceMs(c.ms);
        show.Pump();
        // The item is still used after it went to the show, so the show has to keep this very
        // object and not a copy that would leave the pointer dangling.
        const QPoint band = HeaderBandPixel(*item, QSize(320, 200), QColor(0, 255, 0));
        ASSERT_GE(band.x(), 0) << c.what;
        // Brought to the 320 by 200 pixels in which the band was looked up, whatever size the
        // grabbed frame has.
        const QImage frame = show.GrabFrame().scaled(320, 200);
        const QColor shown = frame.pixelColor(band);
        EXPECT_NEAR(shown.green(), 255, 3) << c.what;
        EXPECT_NEAR(shown.red(), 0, 3) << c.what;
        // The band keeps its size: a caption drawn into the picture would grow with the zoom.
        auto greenPixels = [](const QImage& image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor colour = image.pixelColor(x, y);
                    // A loose match, so that edges slightly softened by the scaling still count as
                    // green.
                    count += colour.green() > 200 && colour.red() < 60 && colour.blue() < 60;
                }
            return count;
        };
        QImage reference(320, 200, QImage::Format_ARGB32);
        reference.fill(Qt::black);
        {
            QPainter painter(&reference);
            orquil::slideshow::DrawSlideCaptions(painter, *item, reference.rect(), false);
        }
        const int expected = greenPixels(reference);
        // Two percent and two pixels are allowed: for 5000 expected pixels that is 102.
        EXPECT_NEAR(greenPixels(frame), expected, expected / 50 + 2) << c.what;
        show.Close();
    }
}

TEST_F(GlSlideShowWindow, ThePixelationKeepsTheLeavingCaptionsSharpOnTop)
{
    constexpr int kPixelateIndex = 4; // the GPU table's pixelation
    // Guards the index: if the table were put in another order, the test would quietly run a
    // different transition.
    ASSERT_EQ(orquil::slideshow::GlTransitionTable(false)[kPixelateIndex].number, 3);
    auto slide = [](QColor colour, const char16_t* caption, COLORREF captionColour) {
        auto* item = new orquil::slideshow::CSlideShowItem;
        item->SetPicture(slideshow_test::Solid(colour, QSize(200, 200)));
        item->SetTransitionIndices({kPixelateIndex});
        item->SetHeaderCaption(caption, TRUE, captionColour, 0);
        return item;
    };
    auto count = [](const QImage& image, auto&& match) {
        int n = 0;
        // The match returns a bool, which adds 1 for a pixel that fits and 0 for one that does
        // not.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += match(image.pixelColor(x, y));
        return n;
    };
    auto green = [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; };
    auto magenta = [](QColor c) { return c.red() > 200 && c.blue() > 200 && c.green() < 60; };
    struct Moment {
        const char* what;
        int ms; // further into the change
    };
    const std::vector<Moment> moments = {
        {"at the coarsest blocks, the arriving picture half in", 500},
        {"with the arriving picture nearly whole", 250},
    };
    // The single picture draws captions into its slides, the pan and zoom over them.
    for (int mode : {0, 1}) {
        orquil::test::TestClock clock;
        CD3DSlideShow show;
        auto* leaving = slide(QColor(200, 0, 0), u"Harbour at dawn, seen from the old pier", RGB(0, 255, 0));
        show.AddItem(leaving);
        show.AddItem(slide(QColor(0, 0, 100), u"Nets drying on the quay wall", RGB(255, 0, 255)));
        show.SetSceneMode(mode);
        show.SetDisplayTime(3000);
        show.SetTransitionTime(1000);
        ASSERT_TRUE(show.CreateWindowed(nullptr, QRect(0, 0, 320, 200), 320, 0)) << mode;
        show.show();
        ASSERT_TRUE(show.IsStarted()) << mode;
        const QPoint band = HeaderBandPixel(*leaving, QSize(320, 200), QColor(0, 255, 0));
        ASSERT_GE(band.x(), 0);
        QImage reference(320, 200, QImage::Format_ARGB32);
        reference.fill(Qt::black);
        {
            QPainter painter(&reference);
            orquil::slideshow::DrawSlideCaptions(painter, *leaving, reference.rect(), false);
        }
        const int expected = count(reference, green);
        clock.AdvanceMs(3000);
        show.Pump();
        for (const Moment& m : moments) {
            // The steps add up, so the frames are taken at 500 and at 750 of the 1000 ms.
            clock.AdvanceMs(m.ms);
            ASSERT_EQ(show.FrameState().to, 1) << mode << " " << m.what;
            const QImage frame = show.GrabFrame().scaled(320, 200);
            const QColor shown = frame.pixelColor(band);
            EXPECT_NEAR(shown.green(), 255, 3) << mode << " " << m.what;
            EXPECT_NEAR(shown.red(), 0, 3) << mode << " " << m.what;
            // Not coarsened: the letters keep their own pixels.
            EXPECT_NEAR(count(frame, green), expected, expected / 50 + 2) << mode << " " << m.what;
            // The arriving captions wait for their display.
            EXPECT_EQ(count(frame, magenta), 0) << mode << " " << m.what;
        }
        show.Close();
    }
}

TEST_F(GlSlideShowWindow, ThePanAndZoomFillsTheScreensHeightWithAPanorama)
{
    orquil::test::TestClock clock;
    CD3DSlideShow show;
    for (QColor colour : {QColor(200, 0, 0), QColor(0, 0, 100)}) {
        auto* item = new orquil::slideshow::CSlideShowItem;
        // Fitted whole into 320 by 200, a picture of 1200 by 200 would be just 53 pixels high,
        // with wide bands above and below it.
        item->SetPicture(slideshow_test::Solid(colour, QSize(1200, 200)));
        item->SetTransitionIndices({1});
        show.AddItem(item);
    }
    show.SetSceneMode(1);
    show.SetDisplayTime(3000);
    ASSERT_TRUE(show.CreateWindowed(nullptr, QRect(0, 0, 320, 200), 320, 0));
    show.show();
    ASSERT_TRUE(show.IsStarted());
    const QImage frame = show.GrabFrame().scaled(320, 200);
    // No band of background above or below the picture, however the window lies.
    for (QPoint p : {QPoint(160, 1), QPoint(160, 198), QPoint(1, 100), QPoint(318, 100)})
        EXPECT_NEAR(frame.pixelColor(p).red(), 200, 3) << p.x() << "," << p.y();
    show.Close();
}

TEST_F(GlSlideShowWindow, ThePauseKeyAndTheMiddleButtonGoThroughThePanel)
{
    orquil::test::TestClock clock;
    CD3DSlideShow show;
    show.AddItem(slideshow_test::SolidSlide(Qt::red, {1}));
    show.AddItem(slideshow_test::SolidSlide(Qt::blue, {1}));
    ASSERT_TRUE(show.CreateFullScreen(nullptr));
    show.show();
    ASSERT_TRUE(show.IsStarted());
    orquil::slideshow::CSlideshowControlWnd* panel = show.ControlPanel();
    ASSERT_NE(panel, nullptr);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier);
    // Sent to the show and not to the panel, so the show has to pass the key on for both to end up
    // paused.
    QApplication::sendEvent(&show, &key);
    EXPECT_EQ(show.PlayState(), 1);
    EXPECT_TRUE(panel->IsPaused()) << "the panel shows play while the show is paused";
    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(40, 40), QPointF(show.mapToGlobal(QPoint(40, 40))),
                       Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&show, &middle);
    // The middle button undoes what the key did, so both inputs switch the same pause.
    EXPECT_EQ(show.PlayState(), 0);
    EXPECT_FALSE(panel->IsPaused());
    // At rest the pointer hides over the pictures, not over the panel.
    QCursor::setPos(show.mapToGlobal(panel->geometry().center()));
    show.OnPointerRest();
    EXPECT_NE(show.cursor().shape(), Qt::BlankCursor);
    QCursor::setPos(show.mapToGlobal(QPoint(20, 20)));
    show.OnPointerRest();
    EXPECT_EQ(show.cursor().shape(), Qt::BlankCursor);
    show.Close();
    // The panel is read after Close, so closing hides it and lets its bitmaps go but must not
    // destroy it.
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(panel->ImageOf(orquil::slideshow::CSlideshowControlWnd::Button::Play).isNull());
}

} // namespace slideshow_window_test
