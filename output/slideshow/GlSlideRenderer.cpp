#include "output/slideshow/GlSlideRenderer.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orquil::slideshow {

std::vector<GlTransition> GlTransitionTable(bool withBlinds)
{
    std::vector<GlTransition> table = {{9, 32040}, {1, 32032}, {7, 32039}, {6, 32038},
                                       {3, 32033}, {4, 32034}, {8, 32037}, {5, 32035}};
    if (withBlinds)
        table.push_back({2, 32031});
    return table;
}

namespace {

constexpr double kPi = std::numbers::pi;

/// The unit square onto a rectangle of screen pixels, in world space (centred on the screen).
QMatrix4x4 OnScreen(QSizeF screen, const QRectF& rect)
{
    QMatrix4x4 model;
    model.translate(static_cast<float>(rect.left() - screen.width() / 2), static_cast<float>(rect.top() - screen.height() / 2));
    model.scale(static_cast<float>(rect.width()), static_cast<float>(rect.height()));
    return model;
}

/// Turns about the x axis (the top coming toward the viewer) or the y axis (the right side
/// coming toward the viewer) by a positive angle.
QMatrix4x4 TurnAbout(bool xAxis, double angle)
{
    const float c = static_cast<float>(std::cos(angle));
    const float s = static_cast<float>(std::sin(angle));
    if (xAxis)
        return QMatrix4x4(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
    return QMatrix4x4(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
}

/// A grey level from 0 to 255 that a progress of 0 to 1 runs through.
float Grey(double progress)
{
    return static_cast<float>(std::min(255.0, std::floor(256.0 * progress))) / 255.f;
}

} // namespace

QMatrix4x4 TransitionProjection(QSizeF screen)
{
    const double w = std::max(1.0, screen.width());
    const double h = std::max(1.0, screen.height());
    const double eye = (w / 2) / std::tan(kPi / 8);
    const double nearPlane = eye / 8;
    const double scale = nearPlane / eye;
    QMatrix4x4 projection;
    projection.frustum(static_cast<float>(-w / 2 * scale), static_cast<float>(w / 2 * scale),
                       static_cast<float>(-h / 2 * scale), static_cast<float>(h / 2 * scale),
                       static_cast<float>(nearPlane), static_cast<float>(eye + 4 * std::max(w, h)));
    // World (y down, z away) to the eye's space (y up, looking down -z from the eye's distance).
    QMatrix4x4 view;
    view.scale(1.f, -1.f, -1.f);
    view.translate(0.f, 0.f, static_cast<float>(eye));
    return projection * view;
}

QRectF PanZoomPlacement(QSizeF screen, const QRectF& window)
{
    if (window.isEmpty() || window.width() <= 0 || window.height() <= 0)
        return QRectF(QPointF(0, 0), screen);
    const double n = std::max(screen.width() / window.width(), screen.height() / window.height());
    return QRectF(-window.left() * n, -window.top() * n, screen.width() * n, screen.height() * n);
}

std::vector<TransitionLayer> TransitionLayers(int number, double progress, QSizeF screen, const QRectF& from,
                                              const QRectF& to)
{
    const double t = std::clamp(progress, 0.0, 1.0);
    const double w = screen.width();
    const double h = screen.height();
    auto leaving = [&](QMatrix4x4 world = {}) {
        TransitionLayer layer;
        layer.world = world * OnScreen(screen, from);
        return layer;
    };
    auto arriving = [&](QMatrix4x4 world = {}) {
        TransitionLayer layer;
        layer.incoming = true;
        layer.world = world * OnScreen(screen, to);
        return layer;
    };
    std::vector<TransitionLayer> layers;
    switch (number) {
    case 2: { // venetian blinds: the arriving picture shows where the pattern lies below the threshold
        layers.push_back(leaving());
        TransitionLayer in = arriving();
        in.blinds = Grey(t);
        layers.push_back(in);
        break;
    }
    case 3: { // pixelate: blocks grow from 1 to 32 pixels and back; the arriving picture fades in while they are coarse
        const double grown = 1 + 64 * t;
        const bool growing = grown <= 32;
        const double block = growing ? grown : std::max(1.0, 63 - 64 * t);
        // The fade runs from 0 to 80 while the blocks are above 12 pixels (0.625 of the time).
        const int counter = static_cast<int>(128 * (std::clamp(t, 11.0 / 64, 51.0 / 64) - 11.0 / 64));
        const int weight = counter > 12 ? static_cast<int>(counter / 80.0 * 255) : (growing ? 0 : 255);
        const float n = block >= 2 ? static_cast<float>(std::trunc(block)) : 0.f;
        TransitionLayer out = leaving();
        out.block = n;
        layers.push_back(out);
        TransitionLayer in = arriving();
        in.block = n;
        in.alpha = static_cast<float>(weight) / 255.f;
        layers.push_back(in);
        break;
    }
    case 4: { // slide: the leaving picture moves out to the left over the still arriving one
        layers.push_back(arriving());
        QMatrix4x4 shift;
        shift.translate(static_cast<float>(-std::trunc(t * w)), 0.f);
        layers.push_back(leaving(shift));
        break;
    }
    case 5: { // stretch: the arriving picture widens from its centre line in front of the leaving one
        layers.push_back(leaving());
        const float centre = static_cast<float>(std::floor(w / 2) - w / 2);
        QMatrix4x4 widen;
        widen.translate(centre, 0.f);
        widen.scale(w > 0 ? static_cast<float>(std::trunc(t * w) / w) : 0.f, 1.f);
        widen.translate(-centre, 0.f);
        layers.push_back(arriving(widen));
        break;
    }
    case 6:   // flip about the x axis
    case 7: { // flip about the y axis
        // The leaving picture turns away until edge on; the arriving one turns in from edge on,
        // already facing the viewer.
        const double angle = kPi * t;
        if (angle <= kPi / 2)
            layers.push_back(leaving(TurnAbout(number == 6, angle)));
        else
            layers.push_back(arriving(TurnAbout(number == 6, -(kPi - angle))));
        break;
    }
    case 8: { // rotate and spin: out three quarters of a turn anticlockwise to a fifth, then back
        constexpr double sweep = 3 * kPi / 2;
        constexpr double smallest = 0.2;
        const bool first = t < 0.5;
        const double half = first ? t / 0.5 : (t - 0.5) / 0.5;
        const double angle = first ? -sweep * half : -sweep * (1 - half);
        const double scale = first ? 1 - (1 - smallest) * half : smallest + (1 - smallest) * half;
        const float cx = static_cast<float>(std::floor(w / 2) - w / 2);
        const float cy = static_cast<float>(std::floor(h / 2) - h / 2);
        QMatrix4x4 spin;
        spin.translate(cx, cy);
        spin.rotate(static_cast<float>(qRadiansToDegrees(angle)), 0.f, 0.f, 1.f);
        spin.scale(static_cast<float>(scale), static_cast<float>(scale));
        spin.translate(-cx, -cy);
        layers.push_back(first ? leaving(spin) : arriving(spin));
        break;
    }
    case 9: { // cube: a quarter turn brings the right-hand face (the arriving picture) to the front
        const double angle = kPi / 2 * t;
        const double d = std::sqrt(2 * w * w) * 0.5;
        // The edge nearest to the viewer stays at the screen's depth.
        const double z = d * std::cos(std::abs(angle - kPi / 4));
        QMatrix4x4 cube;
        cube.translate(0.f, 0.f, static_cast<float>(z));
        cube *= TurnAbout(false, angle);
        cube.translate(0.f, 0.f, static_cast<float>(-w / 2));
        layers.push_back(leaving(cube));
        // The side face runs from the front's right edge back to the cube's far side.
        const QMatrix4x4 side(0, 0, 0, static_cast<float>(w / 2), 0, static_cast<float>(h), 0, static_cast<float>(-h / 2),
                              static_cast<float>(w), 0, 0, 0, 0, 0, 0, 1);
        TransitionLayer in;
        in.incoming = true;
        in.world = cube * side;
        layers.push_back(in);
        break;
    }
    default: { // 1 fade, and any number not known
        layers.push_back(leaving());
        TransitionLayer in = arriving();
        in.alpha = Grey(t);
        layers.push_back(in);
        break;
    }
    }
    return layers;
}

namespace {

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
uniform mat4 matrix;
out vec2 uv;
void main()
{
    uv = position;
    gl_Position = matrix * vec4(position, 0.0, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 uv;
uniform sampler2D picture;
uniform float alpha;
uniform float pixel;
uniform vec2 size;
uniform float blinds;
out vec4 color;
void main()
{
    vec2 at = uv;
    if (pixel > 1.0)
        at = (floor((uv - 0.5) * size / pixel) + 0.5) * pixel / size + 0.5;
    if (blinds >= 0.0 && fract(uv.y * 10.0) >= blinds)
        discard;
    vec4 texel = texture(picture, at);
    color = vec4(texel.rgb, texel.a * alpha);
}
)";

} // namespace

CGlSlideRenderer::CGlSlideRenderer() = default;

CGlSlideRenderer::~CGlSlideRenderer() = default;

bool CGlSlideRenderer::Initialize()
{
    if (m_program)
        return true;
    if (!QOpenGLContext::currentContext())
        return false;
    initializeOpenGLFunctions();
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) || !program->link())
        return false;
    const float quad[] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    m_program = std::move(program);
    return true;
}

void CGlSlideRenderer::Release()
{
    if (!m_program)
        return;
    DropAllSlides();
    for (auto& [rgb, texture] : m_solid)
        glDeleteTextures(1, &texture);
    m_solid.clear();
    glDeleteBuffers(1, &m_vbo);
    glDeleteVertexArrays(1, &m_vao);
    m_vbo = 0;
    m_vao = 0;
    m_program.reset();
}

void CGlSlideRenderer::SetSlideImage(int slide, const QImage& image)
{
    if (!m_program || image.isNull())
        return;
    DropSlide(slide);
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    unsigned texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.constBits());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_textures[slide] = texture;
    m_sizes[slide] = rgba.size();
}

void CGlSlideRenderer::DropSlide(int slide)
{
    const auto found = m_textures.find(slide);
    if (found == m_textures.end())
        return;
    if (m_program)
        glDeleteTextures(1, &found->second);
    m_textures.erase(found);
    m_sizes.erase(slide);
}

void CGlSlideRenderer::DropAllSlides()
{
    while (!m_textures.empty())
        DropSlide(m_textures.begin()->first);
}

void CGlSlideRenderer::DrawQuad(unsigned texture, const QMatrix4x4& model, float alpha, float pixel, float blinds)
{
    m_program->setUniformValue("matrix", m_projection * model);
    m_program->setUniformValue("alpha", alpha);
    m_program->setUniformValue("pixel", pixel);
    m_program->setUniformValue("size", QVector2D(static_cast<float>(m_size.width()), static_cast<float>(m_size.height())));
    m_program->setUniformValue("blinds", blinds);
    m_program->setUniformValue("picture", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

unsigned CGlSlideRenderer::SolidTexture(QColor color)
{
    const unsigned rgb = color.rgb();
    const auto found = m_solid.find(rgb);
    if (found != m_solid.end())
        return found->second;
    QImage pixel(1, 1, QImage::Format_RGBA8888);
    pixel.fill(color);
    unsigned texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel.constBits());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_solid[rgb] = texture;
    return texture;
}

void CGlSlideRenderer::RenderCells(const std::vector<Cell>& cells, QSize size, QColor background, int overlay,
                                   float overlayAlpha)
{
    if (!m_program || size.isEmpty())
        return;
    m_size = size;
    m_projection.setToIdentity();
    m_projection.ortho(0.f, static_cast<float>(size.width()), static_cast<float>(size.height()), 0.f, -1.f, 1.f);
    glViewport(0, 0, size.width(), size.height());
    glClearColor(background.redF(), background.greenF(), background.blueF(), 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_program->bind();
    glBindVertexArray(m_vao);
    auto place = [](QPointF centre, QSizeF size, float rotation) {
        QMatrix4x4 model;
        model.translate(static_cast<float>(centre.x()), static_cast<float>(centre.y()));
        model.rotate(qRadiansToDegrees(rotation), 0.f, 0.f, 1.f);
        model.translate(static_cast<float>(-size.width() / 2), static_cast<float>(-size.height() / 2));
        model.scale(static_cast<float>(size.width()), static_cast<float>(size.height()));
        return model;
    };
    for (const Cell& cell : cells) {
        const auto found = m_textures.find(cell.key);
        if (found == m_textures.end())
            continue;
        if (cell.frame.isValid())
            DrawQuad(SolidTexture(cell.frame), place(cell.centre, cell.frameSize, cell.rotation), cell.alpha);
        DrawQuad(found->second, place(cell.centre, cell.size, cell.rotation), cell.alpha);
    }
    if (const auto found = m_textures.find(overlay); found != m_textures.end() && overlayAlpha > 0.f) {
        QMatrix4x4 whole;
        whole.scale(static_cast<float>(size.width()), static_cast<float>(size.height()));
        DrawQuad(found->second, whole, overlayAlpha);
    }
    glBindVertexArray(0);
    m_program->release();
}

void CGlSlideRenderer::Render(const SlideFrameState& state, int transitionNumber, QSize size, QColor background,
                              const QRectF& window, const QRectF& arrivingWindow, int captionsFrom, int captionsTo)
{
    if (!m_program || size.isEmpty())
        return;
    m_size = size;
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    glViewport(0, 0, size.width(), size.height());
    glClearColor(background.redF(), background.greenF(), background.blueF(), 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_BLEND);
    // The picture stays opaque: only the colours mix.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_program->bind();
    glBindVertexArray(m_vao);

    auto texture = [&](int slide) -> unsigned {
        const auto found = m_textures.find(slide);
        return found == m_textures.end() ? 0u : found->second;
    };
    const float p = static_cast<float>(std::clamp(state.progress, 0.0, 1.0));
    const unsigned a = texture(state.from);
    const unsigned b = texture(state.to);
    const QSizeF screen(w, h);
    // A window's part of its picture fills the screen.
    const QRectF from = PanZoomPlacement(screen, window);
    // The eye sees the z = 0 layer one to one, so flat pictures land on their pixels.
    m_projection = TransitionProjection(screen);

    const bool changing = !(state.to < 0 || state.toBackground || transitionNumber < 0);
    if (!changing) {
        // No change, the last fade to the background, or a cut (the old picture stays until
        // the change is over).
        const float alpha = state.toBackground ? 1.f - p : 1.f;
        if (a)
            DrawQuad(a, OnScreen(screen, from), alpha);
    } else {
        for (const TransitionLayer& layer : TransitionLayers(transitionNumber, state.progress, screen, from, PanZoomPlacement(screen, arrivingWindow))) {
            const unsigned picture = layer.incoming ? b : a;
            if (picture && layer.alpha > 0.f)
                DrawQuad(picture, layer.world, layer.alpha, layer.block, layer.blinds);
        }
    }
    // Captions apart from their pictures: the leaving ones give way to the arriving ones, except
    // in the pixelation, where the leaving ones stay sharp on top until the arriving display.
    const QMatrix4x4 whole = OnScreen(screen, QRectF(QPointF(0, 0), screen));
    const bool pixelating = changing && transitionNumber == 3;
    const float leaving = pixelating ? 1.f : (changing || state.toBackground) ? 1.f - p : 1.f;
    if (const unsigned captions = texture(captionsFrom); captions && leaving > 0.f)
        DrawQuad(captions, whole, leaving);
    if (const unsigned captions = texture(captionsTo); captions && changing && !pixelating && p > 0.f)
        DrawQuad(captions, whole, p);
    glBindVertexArray(0);
    m_program->release();
}

} // namespace orquil::slideshow
