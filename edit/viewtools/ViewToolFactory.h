#pragma once
// The table of the edit view's interactive tools by kind, as pages and the replay of recorded
// steps ask for them: 0 colour pick, 1 crop, 2 point pick, 3 free-angle crop, 4 bubble text,
// 5 watermark, 6 straightening line, 7 perspective, 8 selection outline, 9 drag, 10 geometry
// crop, 11 red-eye points, 12 preview location, 13 tilt-shift band.

#include "edit/CEditViewTool.h"

#include <memory>

/// A new tool of the kind; null for a kind outside the table or one not built.
std::unique_ptr<CEditViewTool> CreateEditViewTool(int kind);
