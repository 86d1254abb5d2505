#pragma once
// The lighting subgroups' sliders against the stored lighting values.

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
