/*
 * Draws horizontal colour bars for slider tracks. CreateBandSliderTrack picks three hue,
 * saturation and lightness stops for a band, CreateHueBandBitmap turns them into bytes and places
 * them at the left, middle and right, and CreateColourBandBitmap paints the gradients between
 * neighbouring stops.
 */
#include "ui/sliders/ColourBandBitmap.h"

#include "imaging/ColourBands.h"
#include "imaging/HslConversion.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

QImage CreateColourBandBitmap(int width, int height, COLORREF background, int count, const int* stops,
                              const BandColour* colours)
{
    // Both arrays need count + 1 entries, since each segment also reads the stop and the colour to
    // its right.
    if (count <= 0 || width < 1 || height < 1 || !stops || !colours)
        return QImage();
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    QPainter painter(&bitmap);
    // A height of 24 gives a bar over rows 16 to 23.
    const int top = (2 * height) / 3;
    const int bar = height / 3;
    for (int i = 0; i < count; ++i) {
        const BandColour& from = colours[i];
        const BandColour& to = colours[i + 1];
        // Starting one pixel early leaves the gradient a length of 1 even where two stops
        // coincide.
        QLinearGradient gradient(stops[i] - 1, 0, stops[i + 1], 0);
        gradient.setColorAt(0.0, QColor(from.red, from.green, from.blue));
        gradient.setColorAt(1.0, QColor(to.red, to.green, to.blue));
        painter.fillRect(QRect(stops[i], top, stops[i + 1] - stops[i], bar), gradient);
    }
    return bitmap;
}

QImage CreateHueBandBitmap(int width, int height, COLORREF background, const std::array<HueBandStop, 3>& colours)
{
    std::array<BandColour, 3> rgb;
    for (std::size_t i = 0; i < colours.size(); ++i)
        HSLToRGB(static_cast<float>(colours[i].hue / 360.0), static_cast<float>(colours[i].saturation),
                 static_cast<float>(colours[i].lightness), &rgb[i].red, &rgb[i].green, &rgb[i].blue);
    const int stops[3] = {0, (width + 1) / 2, width};
    return CreateColourBandBitmap(width, height, background, 2, stops, rgb.data());
}

QImage CreateBandSliderTrack(int property, int band)
{
    const double h = kColourBandCentres[static_cast<std::size_t>(std::clamp(band, 0, 7))];
    std::array<HueBandStop, 3> stops;
    // Adding 315 stands for minus 45 without going negative: a centre of 30 runs from 345 through
    // 30 to 75. A property other than 1 or 2 gets the saturation ramp.
    if (property == 1)
        stops = {HueBandStop{h, 0.5, 0.2}, HueBandStop{h, 0.5, 0.5}, HueBandStop{h, 0.5, 0.8}};
    else if (property == 2)
        stops = {HueBandStop{std::fmod(h + 315.0, 360.0), 0.5, 0.5}, HueBandStop{h, 0.5, 0.5},
                 HueBandStop{std::fmod(h + 45.0, 360.0), 0.5, 0.5}};
    else
        stops = {HueBandStop{h, 0.0, 0.5}, HueBandStop{h, 0.5, 0.5}, HueBandStop{h, 1.0, 0.5}};
    return CreateHueBandBitmap(210, 24, RGB(0x93, 0x93, 0x93), stops);
}
