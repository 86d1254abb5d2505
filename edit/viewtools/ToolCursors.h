#pragma once
// The tools' own cursors come from the language bundle by id (the file gives the hot spot); a
// bundle without one falls back to a system shape so the tool still shows something sensible.

#include <QCursor>

namespace viewtools {

QCursor BundleCursorOr(int id, Qt::CursorShape fallback);


constexpr int kColorDropperCursor = 26104;   // picking modes 1 and 3
constexpr int kBlackPointCursor = 26100;     // mode 2
constexpr int kWhitePointCursor = 26101;     // mode 4
constexpr int kStraightenCursor = 26132;     // straightening line, kind 0
constexpr int kStraightenAltCursor = 26131;  // straightening line, kind 1

} // namespace viewtools
