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
        at = (floor(uv * size / pixel) + 0.5) * pixel / size;
    if (blinds >= 0.0 && fract(uv.y * 10.0) > blinds)
        discard;
    color = vec4(texture(picture, at).rgb, alpha);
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

void CGlSlideRenderer::RenderCells(const std::vector<Cell>& cells, QSize size, QColor background)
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
    glBindVertexArray(0);
    m_program->release();
}

void CGlSlideRenderer::Render(const SlideFrameState& state, int transitionNumber, QSize size, QColor background,
                              const QRectF& window)
{
    if (!m_program || size.isEmpty())
        return;
    m_size = size;
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    m_projection.setToIdentity();
    m_projection.ortho(0.f, w, h, 0.f, -1.f, 1.f);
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
    auto rect = [&](float x, float y, float rw, float rh) {
        QMatrix4x4 model;
        model.translate(x, y);
        model.scale(rw, rh);
        return model;
    };
    const float p = static_cast<float>(std::clamp(state.progress, 0.0, 1.0));
    const unsigned a = texture(state.from);
    const unsigned b = texture(state.to);
    const QMatrix4x4 full = rect(0, 0, w, h);
    QMatrix4x4 fullA = full;
    if (!window.isEmpty() && window.width() > 0 && window.height() > 0) {
        // The window's part of the leaving picture fills the screen.
        const float n = std::max(w / static_cast<float>(window.width()), h / static_cast<float>(window.height()));
        fullA = rect(-static_cast<float>(window.left()) * n, -static_cast<float>(window.top()) * n, w * n, h * n);
    }

    if (state.to < 0 && !state.toBackground) {
        if (a)
            DrawQuad(a, fullA, 1.f);
    } else if (state.toBackground) {
        if (a)
            DrawQuad(a, fullA, 1.f - p);
    } else if (transitionNumber < 0) {
        if (a)
            DrawQuad(a, fullA, 1.f); // a cut: the old picture stays until the change is over
    } else {
        switch (transitionNumber) {
        case 2: // venetian blinds: each band of B fills from its top
            if (a)
                DrawQuad(a, fullA, 1.f);
            if (b)
                DrawQuad(b, full, 1.f, 0.f, p);
            break;
        case 3: { // pixelate: A coarsens to half way, B sharpens after
            const float block = 1.f + (p < 0.5f ? p : 1.f - p) * 2.f * 40.f;
            if (p < 0.5f ? a : b)
                DrawQuad(p < 0.5f ? a : b, full, 1.f, block);
            break;
        }
        case 4: // slide: B pushes A out to the left
            if (a)
                DrawQuad(a, rect(-p * w, 0, w, h), 1.f);
            if (b)
                DrawQuad(b, rect((1.f - p) * w, 0, w, h), 1.f);
            break;
        case 5: // stretch: B grows from the right while A narrows
        case 9: // cube: the same turn seen edge on
            if (a && p < 1.f)
                DrawQuad(a, rect(0, 0, (1.f - p) * w, h), 1.f);
            if (b && p > 0.f)
                DrawQuad(b, rect((1.f - p) * w, 0, p * w, h), 1.f);
            break;
        case 6:   // flip about the x axis
        case 7: { // flip about the y axis
            const float scale = std::abs(std::cos(p * std::numbers::pi_v<float>));
            const unsigned shown = p < 0.5f ? a : b;
            if (shown) {
                QMatrix4x4 model;
                model.translate(w / 2, h / 2);
                if (transitionNumber == 6)
                    model.scale(1.f, scale);
                else
                    model.scale(scale, 1.f);
                model.translate(-w / 2, -h / 2);
                model.scale(w, h);
                DrawQuad(shown, model, 1.f);
            }
            break;
        }
        case 8: { // rotate and spin: A turns away and shrinks over B
            if (b)
                DrawQuad(b, full, 1.f);
            if (a && p < 1.f) {
                QMatrix4x4 model;
                model.translate(w / 2, h / 2);
                model.rotate(360.f * p, 0.f, 0.f, 1.f);
                model.scale(1.f - p, 1.f - p);
                model.translate(-w / 2, -h / 2);
                model.scale(w, h);
                DrawQuad(a, model, 1.f);
            }
            break;
        }
        default: // 1 fade, and any number not known
            if (a)
                DrawQuad(a, fullA, 1.f);
            if (b)
                DrawQuad(b, full, p);
            break;
        }
    }
    glBindVertexArray(0);
    m_program->release();
}

} // namespace orquil::slideshow
