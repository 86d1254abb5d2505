#pragma once
// The GPU engine: slides as textures on an OpenGL 3.3 core context (a QOpenGLWidget filling the
// show), a frame drawn about every 10 ms by the shared frame tick, the nine transitions, and at the
// end of a show without repeat the last picture fading to the background before the window closes.

#include "output/slideshow/GlSlideRenderer.h"
#include "output/slideshow/PanAndZoom.h"
#include "output/slideshow/SceneLayouts.h"
#include "output/slideshow/SlideShowEngine.h"

#include <functional>
#include <memory>

namespace orquil::slideshow {

class CGlSlideRenderer;
class CGlSlideView;
class CSlideshowControlWnd;

class CD3DSlideShow : public CSlideShowEngine {
public:
    explicit CD3DSlideShow(QWidget* parent = nullptr);
    ~CD3DSlideShow() override;

    /// Qt was built with OpenGL.
    BOOL IsAvailable() override { return 1; }
    /// An OpenGL 3.3 core context can be made current on this machine.
    BOOL TestDevice() override;
    BOOL CreateWindowed(QWidget* parent, const QRect& rect, int id, BOOL child) override;
    BOOL CreateFullScreen(QWidget* parent) override;
    void SetRegistryKey(const std::u16string& keyPath) override { StoreRegistryKey(keyPath); }
    int GetSceneMode() override { return m_sceneMode; }
    void SetSceneMode(int mode) override;
    void SetMusicFolder(const std::u16string& folder) override;
    void SetLinkedAudioVolume(int percent) override
    {
        m_linkedVolume = percent;
        ApplySpanVolume();
    }
    void SetAutoHide(BOOL autoHide) override;
    void SetAutoHideDelay(int ms) override;
    /// The control panel of a full-screen show; null before CreateFullScreen.
    CSlideshowControlWnd* ControlPanel() const { return m_panel; }
    /// Where the panel goes over a screen: 80 pixels high, a tenth of the height above the bottom,
    /// the middle half of the width and at least 650 wide.
    static QRect PanelRect(const QRect& screen);
    void Close() override;

    /// The device test of this machine, made once.
    static bool HasDevice();
    /// Whether the blinds mask is shipped (its transition is offered only then).
    static bool HasBlindsMask();
    /// The frame last drawn, read back from the GPU; null when none was drawn.
    QImage GrabFrame();
    const std::u16string& MusicFolder() const { return m_musicFolder; }

    /// The texture keys of the cells' pictures: the slide index above this base.
    static constexpr int kCellKeyBase = 1 << 20;
    /// The texture keys of the collage's captions over the screen: the slide index above this base.
    static constexpr int kCaptionKeyBase = 1 << 21;
    /// The texture keys of the single-picture slides drawn without their captions (the
    /// pixelation coarsens only the pictures): the slide index above this base.
    static constexpr int kBareKeyBase = 1 << 22;
    /// The slide whose captions the collage shows over the screen (its newest picture); -1 in the
    /// other scenes, and while a new collage begins.
    int SceneCaptionSlide() const;
    /// Whether the scene draws its slides' captions over the screen, apart from the pictures: the
    /// pan and zoom (the captions stay put while the picture moves) and the collage.
    bool CaptionsApart() const { return m_sceneMode == 1 || m_sceneMode == 4; }
    /// The cells of the multi-picture scenes (modes 2 to 4) for the slides' picture sizes, as the
    /// frame shows them now: during a change the arriving picture fades into its cell (modes 2
    /// and 3) or flies into its collage slot from its start size and angle (mode 4).
    std::vector<CGlSlideRenderer::Cell> SceneCells(const std::function<QSizeF(int slide)>& pictureSize) const;
    const CMultiPictureScene& MultiPictureScene() const { return m_scene; }
    const std::array<CollageSlotLayout, 4>& CollageLayouts() const { return m_collage; }
    /// The pan-and-zoom window of the slide on screen now; empty outside scene mode 1.
    QRectF CurrentPanZoomWindow() const;
    /// The pan-and-zoom window of the picture arriving in a change; empty outside a change of
    /// scene mode 1. A fade already moves it; other changes show it at its path's start.
    QRectF ArrivingPanZoomWindow() const;

protected:
    std::vector<TransitionEntry> MakeTransitionTable() const override;
    void RenderNow() override;
    void OnSlidesMoved() override;
    int PreviousStep() const override;
    void OnTransitionBegun() override;
    /// Only a change asked for by hand in the single-picture scene: a timed one holds the last
    /// frame, and the scenes of several pictures always run their own change.
    bool ChangesByACut(bool byHand) const override { return byHand && m_sceneMode == 0; }
    int LinkedAudioPercent() const override { return m_linkedVolume; }
    void resizeEvent(QResizeEvent* event) override;
    void OnMouseMoved() override;
    void OnStateChanged() override;
    void TogglePause() override;
    QWidget* ControlsWindow() const override;

private:
    friend class CGlSlideView;
    void PaintGl();
    void UploadSlides();
    /// The texture of a slide's captions over a transparent screen; its key, or -1 without a slide.
    int UploadCaptions(int slide);
    /// The texture of a single-picture slide without its captions; its key, or -1 without a slide.
    int UploadBareSlide(int slide);
    /// The multi-picture scene follows the mode and takes the slide that arrived.
    void SyncScene();
    void RandomizeCollage();

    CGlSlideView* m_view = nullptr;
    CSlideshowControlWnd* m_panel = nullptr;
    std::unique_ptr<CGlSlideRenderer> m_renderer;
    int m_sceneMode = 0;
    int m_linkedVolume = 50;
    std::u16string m_musicFolder;
    bool m_uploadPending = true;
    PanZoomPath m_panZoom;
    std::int64_t m_panZoomStart = 0;
    int m_panZoomTotal = 0;
    int m_panZoomSlide = -1;
    /// The path of the picture a change brings, planned when the change begins.
    PanZoomPath m_arrivingPanZoom;
    std::int64_t m_arrivingPanZoomStart = 0;
    int m_arrivingPanZoomTotal = 0;
    int m_arrivingPanZoomSlide = -1;
    CMultiPictureScene m_scene;
    std::array<CollageSlotLayout, 4> m_collage{};
};

} // namespace orquil::slideshow
