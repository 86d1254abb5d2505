#include "output/slideshow/CpuTransitions.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace orquil::slideshow {

const std::vector<CpuTransition>& CpuTransitionTable()
{
    static const std::vector<CpuTransition> table = {
        {32103, "{C3BDF740-0B58-11D2-A484-00C04F8EFB69}", nullptr}, // barn doors
        {32104, "{00C429C0-0BA9-11D2-A484-00C04F8EFB69}", nullptr}, // blinds
        {32105, "{16B280C5-EE70-11D1-9066-00C04FD9189D}", nullptr}, // fade
        {32106, "{93073C40-0BA5-11D2-A484-00C04F8EFB69}", nullptr}, // inset
        {32107, "{3F69F351-0379-11D2-A484-00C04F8EFB69}", nullptr}, // iris
        {32108, "{4CCEA634-FBE0-11D1-906A-00C04FD9189D}", nullptr}, // pixelate
        {32109, "{424B71AF-0695-11D2-A484-00C04F8EFB69}", nullptr}, // random bars
        {32110, "{810E402F-056B-11D2-A484-00C04F8EFB69}", nullptr}, // slide
        {32126, "{810E402F-056B-11D2-A484-00C04F8EFB69}", u"PUSH"}, // slide, pushing
        {32111, "{ACA97E00-0C7D-11D2-A484-00C04F8EFB69}", nullptr}, // spiral
        {32112, "{7658F2A2-0A83-11D2-A484-00C04F8EFB69}", nullptr}, // stretch
        {32113, "{5AE1DAE0-1461-11D2-A484-00C04F8EFB69}", nullptr}, // wheel
        {32115, "{E6E73D20-0C8A-11D2-A484-00C04F8EFB69}", nullptr}, // zigzag
    };
    return table;
}

const std::vector<CpuTransition>& PdfExtraTransitionTable()
{
    static const std::vector<CpuTransition> table = {
        {21694, "pdf:box-inward", nullptr}, // the page closes in from its edges
        {21695, "pdf:dissolve", nullptr},   // the page breaks up into scattered blocks
    };
    return table;
}

std::vector<double> TransitionFrameProgress(int n)
{
    std::vector<double> progress;
    if (n <= 0)
        return progress;
    const double step = 1.0 / (n + 1);
    for (int i = 0; i < n; ++i)
        progress.push_back(static_cast<float>((i + 1) * step));
    return progress;
}

namespace {

/// B shown through the path, over A.
QImage Reveal(const QImage& a, const QImage& b, QPainterPath path)
{
    // Neighbouring cells overlap by a pixel: the overlap stays inside.
    path.setFillRule(Qt::WindingFill);
    QImage out = a.copy();
    QPainter painter(&out);
    painter.setClipPath(path);
    painter.drawImage(0, 0, b);
    return out;
}

QImage Pixelated(const QImage& image, int block)
{
    if (block <= 1)
        return image;
    const QSize small(std::max(1, image.width() / block), std::max(1, image.height() / block));
    return image.scaled(small, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

/// Cells of a grid revealed in an order: the spiral and the zigzag.
QImage RevealCells(const QImage& a, const QImage& b, double p, bool spiral)
{
    constexpr int kCols = 16;
    constexpr int kRows = 12;
    std::vector<QPoint> order;
    if (spiral) {
        int top = 0, left = 0, bottom = kRows - 1, right = kCols - 1;
        while (top <= bottom && left <= right) {
            for (int x = left; x <= right; ++x)
                order.emplace_back(x, top);
            for (int y = top + 1; y <= bottom; ++y)
                order.emplace_back(right, y);
            if (top < bottom)
                for (int x = right - 1; x >= left; --x)
                    order.emplace_back(x, bottom);
            if (left < right)
                for (int y = bottom - 1; y > top; --y)
                    order.emplace_back(left, y);
            ++top, ++left, --bottom, --right;
        }
    } else {
        for (int y = 0; y < kRows; ++y)
            for (int i = 0; i < kCols; ++i)
                order.emplace_back(y % 2 == 0 ? i : kCols - 1 - i, y);
    }
    const int shown = static_cast<int>(std::lround(p * static_cast<double>(order.size())));
    QPainterPath path;
    const double cw = static_cast<double>(a.width()) / kCols;
    const double ch = static_cast<double>(a.height()) / kRows;
    for (int i = 0; i < shown && i < static_cast<int>(order.size()); ++i)
        path.addRect(QRectF(order[static_cast<std::size_t>(i)].x() * cw, order[static_cast<std::size_t>(i)].y() * ch,
                            cw + 1, ch + 1));
    return Reveal(a, b, path);
}

} // namespace

QImage RenderCpuTransition(int number, const QImage& a, const QImage& b, double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return p < 0.5 ? a : b;
    const double w = a.width();
    const double h = a.height();
    QPainterPath path;
    switch (number) {
    case 0: // barn doors open from the middle
        path.addRect(QRectF(w / 2 * (1 - p), 0, w * p, h));
        return Reveal(a, b, path);
    case 1: { // blinds: each band fills from its top
        constexpr int kBands = 10;
        const double band = h / kBands;
        for (int i = 0; i < kBands; ++i)
            path.addRect(QRectF(0, i * band, w, band * p));
        return Reveal(a, b, path);
    }
    case 2: { // fade
        QImage out = a.copy();
        QPainter painter(&out);
        painter.setOpacity(p);
        painter.drawImage(0, 0, b);
        return out;
    }
    case 3: // inset from the top left corner
        path.addRect(QRectF(0, 0, w * p, h * p));
        return Reveal(a, b, path);
    case 4: { // iris from the centre
        const double radius = std::hypot(w, h) / 2 * p;
        path.addEllipse(QPointF(w / 2, h / 2), radius, radius);
        return Reveal(a, b, path);
    }
    case 5: { // pixelate: A coarsens to half way, B sharpens after
        const int block = 1 + static_cast<int>(std::lround((p < 0.5 ? p : 1 - p) * 2 * 49));
        return Pixelated(p < 0.5 ? a : b, block);
    }
    case 6: { // random bars: columns in a fixed scattered order
        std::uint32_t state = 12345;
        for (int x = 0; x < a.width(); ++x) {
            state = state * 214013u + 2531011u;
            if (static_cast<double>((state >> 16) & 0x7FFF) / 32768.0 < p)
                path.addRect(QRectF(x, 0, 1, h));
        }
        return Reveal(a, b, path);
    }
    case 7: { // B slides in from the right over A
        QImage out = a.copy();
        QPainter painter(&out);
        painter.drawImage(QPointF(w * (1 - p), 0), b);
        return out;
    }
    case 8: { // B pushes A out to the left
        QImage out(a.size(), a.format());
        QPainter painter(&out);
        painter.drawImage(QPointF(-w * p, 0), a);
        painter.drawImage(QPointF(w * (1 - p), 0), b);
        return out;
    }
    case 9: return RevealCells(a, b, p, true);
    case 10: { // B stretches in from the right, A squeezes to the left
        QImage out(a.size(), a.format());
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double split = w * (1 - p);
        if (split >= 1)
            painter.drawImage(QRectF(0, 0, split, h), a);
        if (w - split >= 1)
            painter.drawImage(QRectF(split, 0, w - split, h), b);
        return out;
    }
    case 11: { // wheel: a sweep about the centre
        const double radius = std::hypot(w, h);
        path.moveTo(w / 2, h / 2);
        path.arcTo(QRectF(w / 2 - radius, h / 2 - radius, 2 * radius, 2 * radius), 90, -360 * p);
        path.closeSubpath();
        return Reveal(a, b, path);
    }
    case 12: return RevealCells(a, b, p, false);
    case 13: { // box inward: B comes in from the edges, A keeps a shrinking centre
        const double dx = w / 2 * p, dy = h / 2 * p;
        path.addRect(QRectF(0, 0, w, dy));
        path.addRect(QRectF(0, h - dy, w, dy));
        path.addRect(QRectF(0, 0, dx, h));
        path.addRect(QRectF(w - dx, 0, dx, h));
        return Reveal(a, b, path);
    }
    case 14: { // dissolve: 8-pixel blocks of B in a fixed scattered order
        constexpr int kBlock = 8;
        for (int y = 0; y < a.height(); y += kBlock)
            for (int x = 0; x < a.width(); x += kBlock) {
                std::uint32_t hash = static_cast<std::uint32_t>(x / kBlock) * 73856093u ^
                                     static_cast<std::uint32_t>(y / kBlock) * 19349663u;
                hash = hash * 214013u + 2531011u;
                if (static_cast<double>((hash >> 16) & 0x7FFF) / 32768.0 < p)
                    path.addRect(QRectF(x, y, kBlock, kBlock));
            }
        return Reveal(a, b, path);
    }
    default: return p < 0.5 ? a : b;
    }
}

} // namespace orquil::slideshow
