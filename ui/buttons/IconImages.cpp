#include "ui/buttons/IconImages.h"

#include "ui/CAlphaBitmap.h"
#include "ui/IconFile.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/CWindowBase.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

orquil::ui::IconFileSource& IconSource()
{
    static orquil::ui::IconFileSource source;
    return source;
}

std::vector<BYTE> ReadIconFile(UINT id)
{
    if (IconSource())
        return IconSource()(id);
    QFile file(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(id)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

HBITMAP NewIconSection(int width, int height, int depth, void** bits)
{
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(depth);
    info.colors[1] = RGBQUAD{255, 255, 255, 0};
    return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

struct SectionView {
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int depth = 0;
    bool bottomUp = true;
    BYTE* Row(int fromTop) const
    {
        return bits + static_cast<std::ptrdiff_t>(bottomUp ? height - 1 - fromTop : fromTop) * stride;
    }
};

bool View(HBITMAP bitmap, SectionView& view)
{
    DIBSECTION ds;
    if (!bitmap || GetObject(bitmap, sizeof ds, &ds) == 0 || !ds.dsBm.bmBits)
        return false;
    view.bits = static_cast<BYTE*>(ds.dsBm.bmBits);
    view.width = ds.dsBm.bmWidth;
    view.height = std::abs(ds.dsBm.bmHeight);
    view.stride = ds.dsBm.bmWidthBytes;
    view.depth = ds.dsBmih.biBitCount;
    view.bottomUp = ds.dsBmih.biHeight > 0;
    return true;
}

BYTE Look(int mode, int channel, double grey)
{
    switch (mode) {
    case kIconModeGrey: return static_cast<BYTE>(255.0 * std::sqrt(grey / 255.0));
    case kIconModeDark: return static_cast<BYTE>(255.0 * std::pow(channel / 255.0, 1.4));
    default: return static_cast<BYTE>(channel);
    }
}

// A static control's window procedure: paints the image and switches its look.
class CIconStaticHook : public QObject, public CWindowBase {
public:
    CIconStaticHook(QWidget* control, HBITMAP image) : QObject(control), m_control(control), m_image(image)
    {
        control->installEventFilter(this);
        CreateHandle({}, {}, control);
    }
    ~CIconStaticHook() override { DestroyHandle(); }

    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        switch (message) {
        case WM_DESTROY:
            if (m_image)
                DeleteObject(m_image);
            m_image = nullptr;
            return 0;
        case WM_ICONSTATIC_SETMODE: return SetMode(static_cast<int>(lParam));
        default: return 0;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_control || event->type() != QEvent::Paint)
            return false;
        QPainter painter(m_control);
        CDC dc(&painter);
        DrawAlphaBitmap(&dc, 0, 0, 0, 0, 0, 0, m_image, m_mode, FALSE);
        return true;
    }

private:
    LRESULT SetMode(int mode)
    {
        SectionView view;
        if (mode == m_mode || !View(m_image, view) || !m_control)
            return 0;
        m_mode = mode;
        // The parent's area under the image is repainted, so a look with less ink leaves no trace.
        const QRect area(m_control->pos(), QSize(view.width, view.height));
        if (QWidget* parent = m_control->parentWidget())
            parent->update(area);
        m_control->update();
        return 0;
    }

    QPointer<QWidget> m_control;
    HBITMAP m_image;
    int m_mode = kIconModeNormal;
};

} // namespace

namespace orquil::ui {

void SetIconFileSource(IconFileSource source)
{
    IconSource() = std::move(source);
}

} // namespace orquil::ui

HBITMAP LoadIconBitmapFromFile(std::span<const BYTE> file, int width, int height, HBITMAP* mask)
{
    if (mask)
        *mask = nullptr;
    if (width <= 0 || height <= 0)
        return nullptr;
    for (const auto& entry : orquil::ui::ReadIconDirectory(file)) {
        IconImage_Tag image;
        CAlphaBitmap::ParseIconImage(&entry.header, &image);
        if (image.width != width || image.height != height || image.bitsPerPixel != 32)
            continue;
        const std::size_t colorOffset = entry.header.biSize + CAlphaBitmap::GetIconPaletteSize(&entry.header);
        const std::size_t colorBytes = DibStride(width, 32) * height;
        const std::size_t maskBytes = DibStride(width, 1) * height;
        // The directory reader vouches for the colour bits only; the mask must fit as well.
        if (mask && colorOffset + colorBytes + maskBytes > entry.image.size())
            return nullptr;
        void* bits = nullptr;
        HBITMAP bitmap = NewIconSection(width, height, 32, &bits);
        if (!bitmap)
            return nullptr;
        std::memcpy(bits, entry.image.data() + colorOffset, colorBytes);
        if (mask) {
            void* maskBits = nullptr;
            HBITMAP maskBitmap = NewIconSection(width, height, 1, &maskBits);
            if (!maskBitmap) {
                DeleteObject(bitmap);
                return nullptr;
            }
            std::memcpy(maskBits, entry.image.data() + colorOffset + colorBytes, maskBytes);
            *mask = maskBitmap;
        }
        return bitmap;
    }
    return nullptr;
}

HBITMAP LoadIconBitmap(HINSTANCE, UINT id, int width, int height, HBITMAP* mask)
{
    const std::vector<BYTE> file = ReadIconFile(id);
    return LoadIconBitmapFromFile(file, width, height, mask);
}

QImage MakeIconOnBackground(HINSTANCE module, UINT id, int width, int height, COLORREF background)
{
    HBITMAP mask = nullptr;
    HBITMAP image = LoadIconBitmap(module, id, width, height, &mask);
    if (!image)
        return {};
    QImage composed(width, height, QImage::Format_RGB32);
    {
        CDC dc(&composed);
        FillSolidRect(&dc, RECT{0, 0, width, height}, background);
        DrawAlphaBitmap(&dc, 0, 0, width, height, 0, 0, image, kIconModeNormal, TRUE);
    }
    QImage icon = composed.convertToFormat(QImage::Format_ARGB32);
    SectionView maskView;
    if (View(mask, maskView)) {
        for (int y = 0; y < height; ++y) {
            const BYTE* row = maskView.Row(y);
            for (int x = 0; x < width; ++x) {
                if ((row[x / 8] >> (7 - x % 8)) & 1)
                    icon.setPixel(x, y, 0);
            }
        }
    }
    DeleteObject(image);
    DeleteObject(mask);
    return icon;
}

BOOL DrawAlphaBitmap(CDC* dc, int xSrc, int ySrc, int width, int height, int xDest, int yDest, HBITMAP bitmap, int mode,
                     BOOL blackForTransparent)
{
    SectionView src;
    if (!dc || !View(bitmap, src) || src.depth != 32)
        return FALSE;
    if (width == 0)
        width = src.width;
    if (height == 0)
        height = src.height;
    if (xSrc < 0 || ySrc < 0 || width <= 0 || height <= 0 || width > src.width - xSrc || height > src.height - ySrc)
        return FALSE;
    void* bits = nullptr;
    HBITMAP copy = NewIconSection(width, height, 32, &bits);
    if (!copy)
        return FALSE;
    const SectionView out{static_cast<BYTE*>(bits), width, height, width * 4, 32, true};
    for (int row = 0; row < height; ++row) {
        const BYTE* s = src.Row(ySrc + row) + xSrc * 4;
        BYTE* d = out.Row(row);
        for (int col = 0; col < width; ++col, s += 4, d += 4) {
            const int alpha = s[3];
            if (alpha == 0 && blackForTransparent) {
                d[0] = d[1] = d[2] = 0;
                d[3] = 255;
                continue;
            }
            const double grey = 0.587 * s[1] + 0.299 * s[2] + 0.114 * s[0];
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<BYTE>(Look(mode, s[c], grey) * alpha / 255);
            d[3] = static_cast<BYTE>(alpha);
        }
    }
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL drawn = AlphaBlend(dc, xDest, yDest, width, height, copy, 0, 0, width, height, blend);
    DeleteObject(copy);
    return drawn;
}

BOOL SubclassIconStatic(QWidget* control, UINT id, int width, int height)
{
    if (!control)
        return FALSE;
    HBITMAP image = LoadIconBitmap(nullptr, id, width, height);
    if (!image)
        return FALSE;
    new CIconStaticHook(control, image);
    return TRUE;
}

HWND GetIconStaticHandle(const QWidget* control)
{
    if (!control)
        return nullptr;
    for (QObject* child : control->children()) {
        if (auto* hook = dynamic_cast<CIconStaticHook*>(child))
            return hook->GetSafeHwnd();
    }
    return nullptr;
}
