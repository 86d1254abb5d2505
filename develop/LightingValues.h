#pragma once
// The lighting subgroups' sliders against the stored lighting values, and the Tone EQ's bands moved
// by drags and steps around a tone.

#include <array>

/// Simple sliders (shadows, midtones, highlights): value x 100, plus 0.5, truncated.
int SimpleLightingSlider(double value);
double SimpleLightingValue(int slider);

/// Compression sliders 0 to 100 store (slider / 100) squared.
double StoredCompression(int slider);
int CompressionSlider(double stored);

/// Amplitude sliders 1 to 200: up to 100 the value itself, above it stretched (brightening up to
/// 5, darkening up to 6).
double StoredBrighteningAmplitude(int slider);
int BrighteningAmplitudeSlider(double stored);
double StoredDarkeningAmplitude(int slider);
int DarkeningAmplitudeSlider(double stored);

/// The notice record of the Tone EQ curve control and of drags on the picture (WM_USER+256):
/// type (0 begin, 1 drag step, 2 end, 3 single step, 4 suggest the amount), darkening (0 or 1),
/// tone (0 … 255) and delta (percentage points).
struct ToneEQEvent {
    int type = 0;
    int darkening = 0;
    int tone = 0;
    int delta = 0;
};
static_assert(sizeof(ToneEQEvent) == 4 * sizeof(int));

/// The tone a Tone EQ band stands for: int(0.5 + 255 i / (bands - 1)).
int ToneEQBandTone(int band, int bands);

/// A drag step (type 1) or single step (type 3) on one side's bands: each band moves from its
/// anchor by w × delta / 100, w the Gaussian (sigma 30 tones) of its distance from the event's
/// tone, or 1 for every band; values kept to 0 … 1. A single step also moves the anchors. Other
/// types, or bands outside 2 … 9, change nothing.
void MoveToneEQBands(const ToneEQEvent& event, bool everyBand, int bands, std::array<double, 9>& anchors,
                     std::array<double, 9>& values);
