#pragma once
// String ids of the drawing tools' operation names (undo history and view tab).

inline constexpr unsigned IDS_DRAW_POLYGON = 29340;
inline constexpr unsigned IDS_DRAW_BEZIER = 29341;
inline constexpr unsigned IDS_DRAW_LINE = 8208;
inline constexpr unsigned IDS_DRAW_ELLIPSE = 8210;
inline constexpr unsigned IDS_DRAW_RECTANGLE = 8207;
inline constexpr unsigned IDS_DRAW_ARROW = 26189;
inline constexpr unsigned IDS_DRAW_PENCIL = 8182;
inline constexpr unsigned IDS_DRAW_MAGIC_WAND = 29342;
inline constexpr unsigned IDS_DRAW_DODGE_AND_BURN = 29343;
