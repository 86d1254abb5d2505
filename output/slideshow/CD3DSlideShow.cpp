#include "output/slideshow/CD3DSlideShow.h"

#include "imaging/ClassicRandom.h"
#include "output/slideshow/CSlideshowControlWnd.h"
#include "output/slideshow/GlSlideRenderer.h"
#include "output/slideshow/SceneLayouts.h"
#include "output/slideshow/SlideDrawing.h"
#include "output/slideshow/SlideMedia.h"
#include "platform/lang/LanguageBundle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QSurfaceFormat>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace orquil::slideshow {

namespace {

QSurfaceFormat GlFormat()
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setStencilBufferSize(8);
    return format;
}

} // namespace

/// The drawing surface filling the show; the engine draws into it.
class CGlSlideView : public QOpenGLWidget {
public:
    explicit CGlSlideView(CD3DSlideShow* engine) : QOpenGLWidget(engine), m_engine(engine)
    {
        setFormat(GlFormat());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    ~CGlSlideView() override
    {
        // The textures go while this widget is still whole: the context's own end-of-life signal
        // would otherwise reach it half destroyed.
        if (QOpenGLContext* gl = context()) {
            disconnect(gl, nullptr, this, nullptr);
            makeCurrent();
            if (m_engine->m_renderer)
                m_engine->m_renderer->Release();
            doneCurrent();
        }
    }

protected:
    void initializeGL() override
    {
        // A context made again (lost, or the widget moved to another screen) gets everything anew.
        m_engine->m_renderer = std::make_unique<CGlSlideRenderer>();
        m_engine->m_renderer->Initialize();
        m_engine->m_uploadPending = true;
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            makeCurrent();
            if (m_engine->m_renderer)
                m_engine->m_renderer->Release();
            doneCurrent();
        });
    }
    void paintGL() override { m_engine->PaintGl(); }

private:
    CD3DSlideShow* m_engine;
};

CD3DSlideShow::CD3DSlideShow(QWidget* parent) : CSlideShowEngine(parent) {}

CD3DSlideShow::~CD3DSlideShow()
{
    CD3DSlideShow::Close();
    delete m_view;
}

BOOL CD3DSlideShow::TestDevice()
{
    // Platforms without GL-capable widget windows (the offscreen and frame-buffer ones) make
    // contexts but cannot show a QOpenGLWidget: there the CPU engine runs.
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal" || platform == u"linuxfb" || platform == u"vnc" ||
        platform == u"vkkhrdisplay")
        return 0;
    QOpenGLContext context;
    context.setFormat(GlFormat());
    if (!context.create())
        return 0;
    const QSurfaceFormat made = context.format();
    if (made.majorVersion() < 3 || (made.majorVersion() == 3 && made.minorVersion() < 3))
        return 0;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return 0;
    context.doneCurrent();
    return 1;
}

bool CD3DSlideShow::HasDevice()
{
    static const bool device = CD3DSlideShow().TestDevice() != 0;
    return device;
}

bool CD3DSlideShow::HasBlindsMask()
{
    const std::filesystem::path mask = std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String()) /
                                       "SlideShow" / "VenetianBlindsMaskLarger.dds";
    std::error_code error;
    return std::filesystem::is_regular_file(mask, error);
}

std::vector<CSlideShowEngine::TransitionEntry> CD3DSlideShow::MakeTransitionTable() const
{
    std::vector<TransitionEntry> table;
    for (const GlTransition& transition : GlTransitionTable(HasBlindsMask()))
        table.push_back({orquil::lang::LoadString(static_cast<UINT>(transition.nameText)), transition.number});
    return table;
}

BOOL CD3DSlideShow::CreateWindowed(QWidget* parent, const QRect& rect, int id, BOOL child)
{
    // Without a context the caller takes the CPU engine instead.
    if (!HasDevice() || !CSlideShowEngine::CreateWindowed(parent, rect, id, child))
        return 0;
    if (!m_view)
        m_view = new CGlSlideView(this);
    m_view->setGeometry(0, 0, rect.width(), rect.height());
    return 1;
}

BOOL CD3DSlideShow::CreateFullScreen(QWidget* parent)
{
    if (!HasDevice() || !CSlideShowEngine::CreateFullScreen(parent))
        return 0;
    if (!m_view)
        m_view = new CGlSlideView(this);
    m_view->setGeometry(rect());
    if (!m_panel) {
        m_panel = new CSlideshowControlWnd(this);
        m_panel->SetAutoHide(AutoHide());
        m_panel->SetAutoHideDelay(AutoHideDelay());
    }
    m_panel->setGeometry(PanelRect(rect()));
    m_panel->setVisible(ShowControls());
    return 1;
}

QRect CD3DSlideShow::PanelRect(const QRect& screen)
{
    const int w = screen.width();
    int left = screen.left() + w / 4;
    int right = screen.right() + 1 - w / 4;
    if (right - left < 650) {
        const int centre = (left + right) / 2;
        left = centre - 325;
        right = centre + 325;
    }
    right = std::min(right, screen.right() + 1);
    const int bottom = screen.bottom() + 1 - screen.height() / 10;
    return QRect(QPoint(left, bottom - 80), QPoint(right - 1, bottom - 1));
}

void CD3DSlideShow::SetAutoHide(BOOL autoHide)
{
    CSlideShowEngine::SetAutoHide(autoHide);
    if (m_panel)
        m_panel->SetAutoHide(autoHide != 0);
}

void CD3DSlideShow::SetAutoHideDelay(int ms)
{
    CSlideShowEngine::SetAutoHideDelay(ms);
    if (m_panel)
        m_panel->SetAutoHideDelay(ms);
}

void CD3DSlideShow::OnMouseMoved()
{
    if (m_panel && ShowControls())
        m_panel->StartFadeIn();
}

void CD3DSlideShow::OnStateChanged()
{
    if (!m_panel)
        return;
    m_panel->SetCounter(CurrentPosition() + 1, GetItemCount());
    m_panel->SyncFromShow();
}

void CD3DSlideShow::TogglePause()
{
    if (!m_panel) {
        CSlideShowEngine::TogglePause();
        return;
    }
    if (PlayState() == 0)
        m_panel->PauseFromPanel();
    else
        m_panel->PlayFromPanel();
}

QWidget* CD3DSlideShow::ControlsWindow() const
{
    return m_panel;
}

void CD3DSlideShow::SetMusicFolder(const std::u16string& folder)
{
    m_musicFolder = folder;
    SetMusicFiles(ListMusicFiles(folder));
}

void CD3DSlideShow::resizeEvent(QResizeEvent* event)
{
    CSlideShowEngine::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
    if (m_panel)
        m_panel->setGeometry(PanelRect(rect()));
    m_uploadPending = true;
}

void CD3DSlideShow::SetSceneMode(int mode)
{
    m_sceneMode = mode;
    // The slides are drawn with or without their captions by the scene.
    m_uploadPending = true;
    SyncScene();
}

void CD3DSlideShow::RandomizeCollage()
{
    imaging::SeedRandom(static_cast<unsigned>(SlideClockMs()));
    m_collage = RandomCollageLayouts([] { return imaging::Random() / 32768.0; });
}

void CD3DSlideShow::SyncScene()
{
    if (m_scene.Mode() != m_sceneMode) {
        m_scene.Reset(m_sceneMode);
        if (m_sceneMode == 4)
            RandomizeCollage();
    }
    if (m_sceneMode < 2 || m_sceneMode > 4 || CurrentSlide() < 0 || CurrentSlide() == m_scene.LastSlide())
        return;
    const CSlideShowItem* item = Item(CurrentSlide());
    if (item && !item->IsPicture()) {
        // A video fills the screen; the grid or collage begins again after it.
        m_scene.Reset(m_sceneMode);
        m_scene.MarkShown(CurrentSlide());
        return;
    }
    m_scene.Add(CurrentSlide());
}

void CD3DSlideShow::OnTransitionBegun()
{
    // A full collage gives way to a new one, laid out afresh.
    if (m_sceneMode == 4 && m_scene.NextStartsNewCollage())
        RandomizeCollage();
    m_arrivingPanZoomSlide = -1;
    const SlideFrameState state = FrameState();
    if (m_sceneMode != 1 || state.to < 0 || state.toBackground)
        return;
    // The arriving picture is framed by its own path from the first frame of the change, so that
    // its display goes on from there without a jump. A fade moves it while it fades in; other
    // changes show it at the path's start, which it leaves when it has arrived.
    const CSlideShowItem* item = Item(state.to);
    const int display = item ? item->GetDisplayTime() : 0;
    const int leave = item ? item->GetTransitionTime() : 0;
    const int change = ChangeDurationMs();
    const bool fades = state.transition >= 0 && state.transition < static_cast<int>(Transitions().size()) &&
                       Transitions()[static_cast<std::size_t>(state.transition)].number == 1;
    const int total = (fades ? change : 0) + display + leave;
    imaging::SeedRandom(static_cast<unsigned>(SlideClockMs()));
    m_arrivingPanZoom = PlanPanAndZoom(size().expandedTo(QSize(1, 1)), total, leave,
                                       [] { return imaging::Random() / 32768.0; });
    m_arrivingPanZoomStart = RunningClockMs() + (fades ? 0 : change);
    m_arrivingPanZoomTotal = total;
    m_arrivingPanZoomSlide = state.to;
}

int CD3DSlideShow::PreviousStep() const
{
    // A grid or collage goes back past every picture it shows.
    if (m_sceneMode < 2 || m_sceneMode > 4 || m_scene.Mode() != m_sceneMode)
        return 1;
    return std::max(1, m_scene.Count());
}

void CD3DSlideShow::OnSlidesMoved()
{
    m_uploadPending = true;
    SyncScene();
    if (m_sceneMode != 1 || CurrentSlide() == m_panZoomSlide)
        return;
    if (CurrentSlide() == m_arrivingPanZoomSlide) {
        // The change brought it on its path: the display goes on along it.
        m_panZoom = m_arrivingPanZoom;
        m_panZoomStart = m_arrivingPanZoomStart;
        m_panZoomTotal = m_arrivingPanZoomTotal;
        m_panZoomSlide = CurrentSlide();
        m_arrivingPanZoomSlide = -1;
        return;
    }
    // Each slide that arrives gets a path of its own over its display and change.
    const CSlideShowItem* item = Item(CurrentSlide());
    const int display = item ? item->GetDisplayTime() : 0;
    const int change = item ? item->GetTransitionTime() : 0;
    imaging::SeedRandom(static_cast<unsigned>(SlideClockMs()));
    m_panZoom = PlanPanAndZoom(size().expandedTo(QSize(1, 1)), display + change, change,
                               [] { return imaging::Random() / 32768.0; });
    m_panZoomStart = RunningClockMs();
    m_panZoomTotal = display + change;
    m_panZoomSlide = CurrentSlide();
}

QRectF CD3DSlideShow::CurrentPanZoomWindow() const
{
    if (m_sceneMode != 1 || m_panZoomSlide < 0)
        return {};
    return PanZoomRectAt(m_panZoom, static_cast<double>(RunningClockMs() - m_panZoomStart), m_panZoomTotal);
}

QRectF CD3DSlideShow::ArrivingPanZoomWindow() const
{
    const SlideFrameState state = FrameState();
    if (m_sceneMode != 1 || state.to < 0 || state.to != m_arrivingPanZoomSlide)
        return {};
    return PanZoomRectAt(m_arrivingPanZoom, static_cast<double>(RunningClockMs() - m_arrivingPanZoomStart),
                         m_arrivingPanZoomTotal);
}

void CD3DSlideShow::UploadSlides()
{
    if (!m_renderer || !m_renderer->IsInitialized())
        return;
    // Only the slides the screen can show next stay as textures.
    m_renderer->DropAllSlides();
    const QSize area = size().expandedTo(QSize(1, 1));
    for (int slide : {CurrentSlide(), NextSlide()}) {
        if (const CSlideShowItem* item = Item(slide))
            if (!m_renderer->HasSlide(slide))
                // The pan and zoom's picture fills the screen's height, whatever its shape.
                m_renderer->SetSlideImage(slide, m_sceneMode == 1 ? DrawSlideFillingHeight(*item, area, GetColorEffect())
                                                                  : DrawSlide(*item, area, StretchImages(), false,
                                                                              GetColorEffect(), !CaptionsApart()));
    }
    m_uploadPending = false;
}

int CD3DSlideShow::UploadCaptions(int slide)
{
    const CSlideShowItem* item = Item(slide);
    if (!item || !m_renderer)
        return -1;
    const int key = kCaptionKeyBase + slide;
    if (!m_renderer->HasSlide(key)) {
        QImage captions(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
        captions.fill(Qt::transparent);
        {
            QPainter painter(&captions);
            DrawSlideCaptions(painter, *item, captions.rect(), false);
        }
        m_renderer->SetSlideImage(key, captions);
    }
    return key;
}

int CD3DSlideShow::UploadBareSlide(int slide)
{
    const CSlideShowItem* item = Item(slide);
    if (!item || !m_renderer)
        return -1;
    const int key = kBareKeyBase + slide;
    if (!m_renderer->HasSlide(key))
        m_renderer->SetSlideImage(key, DrawSlide(*item, size().expandedTo(QSize(1, 1)), StretchImages(), false,
                                                 GetColorEffect(), false));
    return key;
}

std::vector<CGlSlideRenderer::Cell> CD3DSlideShow::SceneCells(const std::function<QSizeF(int slide)>& pictureSize) const
{
    std::vector<CGlSlideRenderer::Cell> cells;
    if (m_sceneMode < 2 || m_sceneMode > 4 || m_scene.Mode() != m_sceneMode || PlayOrder().empty())
        return cells;
    const QSizeF screen(width(), height());
    const SlideFrameState state = FrameState();
    const bool changing = state.to >= 0 && !state.toBackground;
    const double t = changing ? state.progress : 0.0;
    // The last fade of a show takes the whole grid or collage to the background.
    const float shown = state.toBackground ? static_cast<float>(1.0 - state.progress) : 1.f;
    const int arriving = changing ? m_scene.NextCell() : -1;
    auto add = [&](int cellIndex, int slide, const CollageSlotLayout& layout, float alpha) {
        const QSizeF picture = pictureSize(slide);
        if (picture.isEmpty() || alpha <= 0.f)
            return;
        CGlSlideRenderer::Cell cell;
        cell.key = kCellKeyBase + slide;
        cell.alpha = alpha;
        if (m_sceneMode == 4) {
            const CollageSlotPlace place = PlaceCollageSlot(cellIndex, picture, screen, layout);
            cell.centre = place.centre;
            cell.size = place.photo;
            cell.rotation = place.rotation;
            cell.frame = CollageFrameColor(BackgroundColor());
            cell.frameSize = place.frame;
        } else {
            const QRectF box = m_sceneMode == 2 ? TwoUpCellRect(cellIndex + 1, picture, screen)
                                                : FourUpCellRect(cellIndex + 1, picture, screen);
            cell.centre = box.center();
            cell.size = box.size();
        }
        cells.push_back(cell);
    };
    // A full collage is not shown behind the picture that begins the next one.
    if (!(changing && m_scene.NextStartsNewCollage()))
        for (int k = 0; k < m_scene.CellCount(); ++k) {
            const int slide = m_scene.SlideAt(k);
            if (slide >= 0)
                add(k, slide, m_collage[static_cast<std::size_t>(k)],
                    k == arriving && m_sceneMode != 4 ? static_cast<float>(1.0 - t) : shown);
        }
    if (changing) {
        const CollageSlotLayout& layout = m_collage[static_cast<std::size_t>(arriving)];
        if (m_sceneMode == 4)
            add(arriving, state.to, CollageLayoutAt(layout, t), 1.f);
        else
            add(arriving, state.to, layout, static_cast<float>(t));
    }
    return cells;
}

int CD3DSlideShow::SceneCaptionSlide() const
{
    if (m_sceneMode != 4 || m_scene.Mode() != m_sceneMode || PlayOrder().empty())
        return -1;
    const SlideFrameState state = FrameState();
    // A full collage gives way: the picture that begins the next flies in over the plain background.
    if (state.to >= 0 && !state.toBackground && m_scene.NextStartsNewCollage())
        return -1;
    const CSlideShowItem* item = Item(CurrentSlide());
    return item && item->IsPicture() ? CurrentSlide() : -1;
}

void CD3DSlideShow::PaintGl()
{
    if (!m_renderer || !m_renderer->IsInitialized())
        return;
    if (m_uploadPending)
        UploadSlides();
    const SlideFrameState state = FrameState();
    const qreal cellRatio = m_view ? m_view->devicePixelRatioF() : 1.0;
    if (m_sceneMode >= 2 && m_sceneMode <= 4) {
        // The multi-picture scenes: each picture at its own size in its cell, the one arriving
        // fading in or flying into its slot.
        const QSize area = size().expandedTo(QSize(1, 1));
        std::vector<CGlSlideRenderer::Cell> cells = SceneCells([&](int slide) -> QSizeF {
            if (!m_renderer->HasSlide(kCellKeyBase + slide))
                if (const CSlideShowItem* item = Item(slide)) {
                    // Each cell of a grid carries its own slide's captions; the collage shows
                    // only its newest picture's, over the screen.
                    QImage picture = item->LoadPicture(area / 2, true, GetColorEffect());
                    if (!picture.isNull() && m_sceneMode != 4) {
                        QPainter painter(&picture);
                        DrawSlideCaptions(painter, *item, picture.rect(), false);
                    }
                    m_renderer->SetSlideImage(kCellKeyBase + slide, picture);
                }
            return QSizeF(m_renderer->SlideSize(kCellKeyBase + slide));
        });
        for (auto& cell : cells) {
            cell.centre *= cellRatio;
            cell.size *= cellRatio;
            cell.frameSize *= cellRatio;
        }
        const int overlay = UploadCaptions(SceneCaptionSlide());
        const float shown = state.toBackground ? static_cast<float>(1.0 - state.progress) : 1.f;
        m_renderer->RenderCells(cells, QSize(static_cast<int>(width() * cellRatio), static_cast<int>(height() * cellRatio)),
                                ColorFromRef(BackgroundColor()), overlay, shown);
        return;
    }
    int number = -1;
    if (state.transition >= 0 && state.transition < static_cast<int>(Transitions().size()))
        number = Transitions()[static_cast<std::size_t>(state.transition)].number;
    const qreal ratio = m_view ? m_view->devicePixelRatioF() : 1.0;
    const QSize pixels(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    auto inPixels = [ratio](QRectF window) {
        return window.isEmpty() || ratio == 1.0 ? window : QRectF(window.topLeft() * ratio, window.size() * ratio);
    };
    // The pan and zoom moves its pictures under captions that stay where they are.
    const bool apart = CaptionsApart();
    // The pixelation coarsens the pictures only: a single-picture slide's captions, drawn into
    // its texture elsewhere, go on top of it whole.
    const bool pixelating = m_sceneMode == 0 && number == 3 && state.to >= 0 && !state.toBackground;
    SlideFrameState drawn = state;
    if (pixelating) {
        drawn.from = UploadBareSlide(state.from);
        drawn.to = UploadBareSlide(state.to);
    }
    m_renderer->Render(drawn, number, pixels, ColorFromRef(BackgroundColor()), inPixels(CurrentPanZoomWindow()),
                       inPixels(ArrivingPanZoomWindow()), apart || pixelating ? UploadCaptions(state.from) : -1,
                       apart ? UploadCaptions(state.to) : -1);
}

void CD3DSlideShow::RenderNow()
{
    if (m_view)
        m_view->update();
}

QImage CD3DSlideShow::GrabFrame()
{
    if (!m_view)
        return {};
    return m_view->grabFramebuffer();
}

void CD3DSlideShow::Close()
{
    if (IsClosing())
        return;
    CSlideShowEngine::Close();
    // The panel goes with the show and lets its bitmaps go.
    if (m_panel) {
        m_panel->hide();
        m_panel->ReleaseImages();
    }
}

} // namespace orquil::slideshow
