#pragma once
// Fitting a text into a static control: the end gives way to "..." so the start stays readable.

#include <string>

class QLabel;

/// Sets the text on the control, shortened at its end while it is wider than the control's client
/// area and longer than three characters: "..." is appended once and the character before it
/// removed until the text fits.
void SetTextEndEllipsis(QLabel* control, const std::u16string& text);
