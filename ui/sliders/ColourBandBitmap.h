#pragma once
// The colour band drawn as the track of a band slider: a bar along the lower third of the bitmap,
// running through the given colours over a plain background.

#include "platform/base/WinTypes.h"

#include <QImage>

#include <array>

/// One stop colour of a band, as red, green and blue bytes.
struct BandColour {
    BYTE red = 0, green = 0, blue = 0;
};

/// A bitmap of the size on the background with count segments: segment i fills x from stops[i] to
/// stops[i + 1] and y from 2 x height / 3 for height / 3 rows, shaded from colours[i] (at
/// stops[i] - 1) to colours[i + 1] (at stops[i + 1]). A null image for a count of 0 or less.
QImage CreateColourBandBitmap(int width, int height, COLORREF background, int count, const int* stops,
                              const BandColour* colours);

/// A colour given as hue in degrees, saturation and lightness (0 to 1).
struct HueBandStop {
    double hue = 0.0, saturation = 0.0, lightness = 0.0;
};

/// A two-segment band through three colours with the stops 0, (width + 1) / 2 and width.
QImage CreateHueBandBitmap(int width, int height, COLORREF background, const std::array<HueBandStop, 3>& colours);

/// The track of a colour-band slider: property 0 saturation, 1 brightness, 2 hue, of band 0 to 7,
/// 210 by 24 pixels on grey 0x939393, running through the band's colour as the property changes.
QImage CreateBandSliderTrack(int property, int band);
