#pragma once
// Classic frame drawing on a device context, drawn with the application style's primitives and
// palette: push-button faces and caption glyphs (DrawFrameControl), sunken and raised edges
// (DrawEdge), the dotted focus frame, and a child's share of its parent's background
// (DrawThemeParentBackground).

#include "platform/gdi/CDC.h"

// DrawFrameControl kinds.
inline constexpr UINT DFC_CAPTION = 1;
inline constexpr UINT DFC_BUTTON = 4;

// DrawFrameControl states: the glyph or button kind in the low byte, the look above it.
inline constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_PUSHED = 0x0200;
inline constexpr UINT DFCS_CHECKED = 0x0400;
inline constexpr UINT DFCS_TRANSPARENT = 0x0800;
inline constexpr UINT DFCS_HOT = 0x1000;
inline constexpr UINT DFCS_ADJUSTRECT = 0x2000;
inline constexpr UINT DFCS_FLAT = 0x4000;

// DrawEdge edges: outer (raised 1, sunken 2) and inner (raised 4, sunken 8) lines.
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

// DrawEdge sides and options.
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_MIDDLE = 0x0800;
inline constexpr UINT BF_FLAT = 0x4000;
inline constexpr UINT BF_ADJUST = 0x2000;

/// A push-button face (DFC_BUTTON with DFCS_BUTTONPUSH) or a caption button with its glyph
/// (DFC_CAPTION), in the look the state flags ask for. DFCS_TRANSPARENT leaves the face
/// undrawn under a caption glyph; DFCS_ADJUSTRECT shrinks the rectangle to the face's content.
/// FALSE for another kind, a null context or an empty rectangle.
BOOL DrawFrameControl(CDC* dc, RECT* rect, UINT type, UINT state);

/// Lines along the chosen sides: raised edges light at the top left and dark at the bottom right,
/// sunken ones the other way round; BF_MIDDLE fills the inside with the button face, BF_ADJUST
/// shrinks the rectangle by the lines drawn. FALSE for a null context or no edge.
BOOL DrawEdge(CDC* dc, RECT* rect, UINT edge, UINT flags);

/// The dotted one-pixel focus frame, drawn by exclusive-or (twice restores the pixels).
BOOL DrawFocusRect(CDC* dc, const RECT* rect);

/// Paints into the child's context what its parent shows behind the child (the rectangle in the
/// child's coordinates, or all of it for null). E_FAIL for a handle that is no child widget.
HRESULT DrawThemeParentBackground(HWND child, CDC* dc, const RECT* rect);
