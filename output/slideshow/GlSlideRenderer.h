#pragma once
// The GPU engine's drawing: slides as textures (drawn with QPainter, captions included) and the
// nine transitions as textured quads on an OpenGL 3.3 core context. The caller makes the context
// current and binds the target; the renderer draws one frame of a frame state.

#include "output/slideshow/SlideShowEngine.h"

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QRectF>
#include <QOpenGLExtraFunctions>

#include <map>
#include <vector>
#include <memory>

class QOpenGLShaderProgram;

namespace orquil::slideshow {

/// The GPU engine's transitions in their table order: numbers 1 fade, 2 venetian blinds,
/// 3 pixelate, 4 slide, 5 stretch, 6 flip about x, 7 flip about y, 8 rotate and spin, 9 cube.
struct GlTransition {
    int number;
    int nameText;
};
/// The table; the blinds (number 2) only when its mask is shipped.
std::vector<GlTransition> GlTransitionTable(bool withBlinds);

/// One picture of a transition's frame, in world space: x right, y down, z away from the viewer,
/// (0, 0, 0) the screen's centre, the z = 0 layer one to one on the screen's pixels. Layers are
/// drawn in their order.
struct TransitionLayer {
    bool incoming = false; ///< the arriving picture, else the leaving one
    QMatrix4x4 world;      ///< places the unit square (the picture) in world space
    float alpha = 1.f;
    float block = 0.f;     ///< side of the pixelation's blocks in pixels; 0 none
    float blinds = -1.f;   ///< the blinds' threshold from 0 to 1; below 0 none
};

/// The layers of transition number at progress (0 to 1, linear in time) on a screen of the size.
/// The leaving picture covers from, the arriving one to (pixels; the whole screen unless a pan
/// and zoom frames it).
std::vector<TransitionLayer> TransitionLayers(int number, double progress, QSizeF screen, const QRectF& from,
                                              const QRectF& to);

/// Where a slide's screen-sized picture goes so that the part of it in the window fills the
/// screen; the whole screen without a window.
QRectF PanZoomPlacement(QSizeF screen, const QRectF& window);

/// World space to clip space: the eye in front of the screen at (W / 2) / tan(pi / 8), a
/// horizontal field of view of 45 degrees.
QMatrix4x4 TransitionProjection(QSizeF screen);

class CGlSlideRenderer : protected QOpenGLExtraFunctions {
public:
    CGlSlideRenderer();
    ~CGlSlideRenderer();
    CGlSlideRenderer(const CGlSlideRenderer&) = delete;
    CGlSlideRenderer& operator=(const CGlSlideRenderer&) = delete;

    /// Makes the program and buffers in the current context; false when the context cannot.
    bool Initialize();
    bool IsInitialized() const { return m_program != nullptr; }
    /// Frees what lives in the current context (a lost context: everything is made again).
    void Release();

    /// The picture of a slide as a texture under its index (replaced when given again).
    void SetSlideImage(int slide, const QImage& image);
    void DropSlide(int slide);
    void DropAllSlides();
    bool HasSlide(int slide) const { return m_textures.count(slide) != 0; }
    /// The size of a slide's picture; empty when it has none.
    QSize SlideSize(int slide) const
    {
        const auto found = m_sizes.find(slide);
        return found == m_sizes.end() ? QSize() : found->second;
    }

    /// Draws the state into the bound target of the size; transition is the engine's number. A
    /// window (pan and zoom) is the part of the slide leaving that fills the screen, an arriving
    /// window the part of the slide arriving. The caption keys name textures of the two slides'
    /// captions drawn over the whole screen, unmoved, the arriving ones fading in during a change
    /// (the pixelation keeps the leaving ones, whole, throughout).
    void Render(const SlideFrameState& state, int transitionNumber, QSize size, QColor background,
                const QRectF& window = {}, const QRectF& arrivingWindow = {}, int captionsFrom = -1,
                int captionsTo = -1);

    /// A picture of a multi-picture scene: its texture key, where it goes (centre, size and
    /// rotation in radians) and, for the collage, the frame behind it.
    struct Cell {
        int key = -1;
        QPointF centre;
        QSizeF size;
        float rotation = 0;
        QColor frame;
        QSizeF frameSize;
        float alpha = 1.f; ///< below 1 while a cell's picture fades in or out
    };
    /// Draws the cells over the background into the bound target of the size, then the texture of
    /// the overlay key (when there is one) over the whole of it.
    void RenderCells(const std::vector<Cell>& cells, QSize size, QColor background, int overlay = -1,
                     float overlayAlpha = 1.f);

private:
    unsigned SolidTexture(QColor color);
    void DrawQuad(unsigned texture, const QMatrix4x4& model, float alpha, float pixel = 0.f, float blinds = -1.f);

    std::unique_ptr<QOpenGLShaderProgram> m_program;
    unsigned m_vao = 0;
    unsigned m_vbo = 0;
    std::map<int, unsigned> m_textures;
    std::map<int, QSize> m_sizes;
    std::map<unsigned, unsigned> m_solid;
    QMatrix4x4 m_projection;
    QSize m_size;
};

} // namespace orquil::slideshow
