/*
 * Copies a Qt surface into a factory buffer row by row, flipping the row order and turning RGB
 * into the BGR order of a DIB.
 */
#include "imaging/SurfaceDIB.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <QImage>

CDIBPtr SurfaceToDIB(const QImage& surface, bool grey)
{
    if (surface.isNull() || surface.format() != QImage::Format_RGB888)
        return {};
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    const int w = surface.width();
    const int h = surface.height();
    CDIBPtr dib = grey ? factory->GetGreyDIB(w, h) : factory->GetDIB(w, h, 24);
    if (!dib.IsValid() || !dib->GetBits())
        return {};
    for (int y = 0; y < h; ++y) {
        const uchar* from = surface.constScanLine(y);
        // Surface row 0 is the top one and goes to the last buffer row: with h = 4, y = 0 writes
        // row 3.
        BYTE* to = dib->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (grey) {
                to[x] = from[3 * x];
            } else {
                // Red and blue change places; green stays.
                to[3 * x] = from[3 * x + 2];
                to[3 * x + 1] = from[3 * x + 1];
                to[3 * x + 2] = from[3 * x];
            }
        }
    }
    return dib;
}
