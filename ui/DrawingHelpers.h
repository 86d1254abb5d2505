#pragma once
// Small painting helpers shared by the program's controls: two-colour gradients, dotted frames and
// a window refresh.

#include "platform/gdi/CDC.h"

/// A two-colour gradient over the rectangle, first colour at the left (or top) edge; mirrored runs
/// first to second at the middle line and back to first.
void DrawGradientRect(CDC* dc, const RECT& rect, COLORREF first, COLORREF second, BOOL horizontal, BOOL mirrored);
/// A one-pixel dotted frame drawn by exclusive-or: drawing it twice leaves the pixels as they were.
void InvertDottedFrame(CDC* dc, const RECT& rect, COLORREF color, BOOL transparent, COLORREF background);
/// A one-pixel dotted frame in the colour over the background colour.
void DrawDottedFrame(CDC* dc, const RECT& rect, COLORREF color, COLORREF background);
/// Repaints a window (and recomputes its frame when asked).
void RefreshWindowFrame(HWND hwnd, BOOL invalidate, BOOL frameChanged);
