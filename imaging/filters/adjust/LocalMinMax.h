#pragma once
// The local minimum and maximum maps of local contrast enhancement: one byte a pixel, W bytes a row
// padded to a multiple of 4, rows in the picture's memory order. A ladder of edge-preserving passes
// of growing radius flattens fine texture and keeps large edges.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

#include <vector>

/// Builds both maps (each at least stride x height bytes; the maximum map is scratch while the
/// minimum map is built). Source mode: 0 luminance, 1 channel minimum / maximum (two worker
/// threads for colour sources), other values channel maximum for both. Smoothing kind: 0 the
/// median-hybrid pass, 1 sigma, 2 GIWO, 3 SMCM weights. 1 when both maps are complete; 0 on a
/// cancel, a source of another depth, an empty picture or a negative radius.
int IP_LocalMinMax(CDIBPtr source, BYTE* minimumMap, BYTE* maximumMap, int minimumRadius, int maximumRadius,
                   int sourceMode, int smoothingKind, ImagingProgress progress, void* user, float rangeStart,
                   float rangeEnd);

/// The radii of one map's passes, requested radius first; the passes run from the last.
std::vector<int> BuildLocalMinMaxLadder(int radius, int smoothingKind);

/// The radius of every pass run since the counter was last cleared, in order (for the tests of
/// the ladder and of the map cache).
std::vector<int> LocalMinMaxPassLog();
void ClearLocalMinMaxPassLog();
/// How many times IP_LocalMinMax was entered since the start of the process.
int LocalMinMaxCallCount();
