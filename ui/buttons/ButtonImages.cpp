/*
 * Both setters end in ReplaceImage, which swaps the button's icon and answers whether there was
 * one; a bitmap's pixels are first copied into a QImage, so the button does not depend on the
 * handle afterwards.
 */
#include "ui/buttons/ButtonImages.h"

#include <QAbstractButton>
#include <QPixmap>

#include <cstdlib>

namespace {

QImage SectionImage(HBITMAP bitmap)
{
    DIBSECTION ds;
    if (!bitmap || GetObject(bitmap, sizeof ds, &ds) == 0)
        return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = ds.dsBm.bmWidth;
    // A negative height asks GetDIBits for top-down rows, the order QImage keeps them in; at 32
    // bits a row is width * 4 bytes, so no padding differs.
    info.bmiHeader.biHeight = -std::abs(ds.dsBm.bmHeight);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const int height = std::abs(ds.dsBm.bmHeight);
    QImage image(ds.dsBm.bmWidth, height, QImage::Format_RGB32);
    if (image.isNull() ||
        GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(height), image.bits(), &info, DIB_RGB_COLORS) == 0)
        return {};
    return image;
}

LRESULT ReplaceImage(QAbstractButton* button, const QIcon& icon)
{
    if (!button)
        return 0;
    const LRESULT had = button->icon().isNull() ? 0 : 1;
    button->setIcon(icon);
    // An empty icon clears the image and leaves the icon size alone.
    if (!icon.isNull())
        button->setIconSize(icon.availableSizes().value(0, button->iconSize()));
    return had;
}

} // namespace

LRESULT SetButtonIcon(QAbstractButton* button, const QIcon& icon)
{
    return ReplaceImage(button, icon);
}

LRESULT SetButtonBitmap(QAbstractButton* button, HBITMAP bitmap)
{
    const QImage image = SectionImage(bitmap);
    if (image.isNull())
        return 0;
    return ReplaceImage(button, QIcon(QPixmap::fromImage(image)));
}

void DestroyThemedButtonImageList(QAbstractButton*)
{
    // No visual style, so no image list was made.
}
