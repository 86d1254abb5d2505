#pragma once
// The replay of recorded drawing steps (recipes, the history) through the drawing tools themselves,
// so a replayed shape is the live one pixel for pixel.

#include "imaging/CDIBPtr.h"

#include <string>

class IDrawingToolHostApp;

/// Registers the replayers of the line, ellipse, rectangle, polygon, Bezier, gradient, airbrush and
/// repair records; safe to call again.
void RegisterDrawingReplayers();
/// Draws one instruction text of the named tool onto a copy of the picture; null when the text
/// does not read or the tool draws nothing (the step then leaves the picture as it was).
CDIBPtr ReplayDrawingInstruction(const std::u16string& toolName, const CDIBPtr& image, const std::u16string& text);
