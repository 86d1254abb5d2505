#pragma once
// The CPU engine's thirteen transitions, keyed by the class identifiers stored slides and builder
// projects name them by: each draws the change from picture A to picture B at a progress 0..1.

#include <QImage>

#include <string>
#include <vector>

namespace orquil::slideshow {

struct CpuTransition {
    int nameText;           ///< language text of the display name
    const char* classId;    ///< the identifier the transition is known by
    const char16_t* style;  ///< the one property some take ("slideStyle" = "PUSH"), else null
};

/// The table in its order; a slide's transition numbers index it.
const std::vector<CpuTransition>& CpuTransitionTable();
/// The page transitions a PDF viewer plays that the table has not: box in and dissolve. An engine
/// previewing PDF transitions numbers them after the table's.
const std::vector<CpuTransition>& PdfExtraTransitionTable();

/// The frame of transition number at progress (A at 0, B at 1); an unknown number cuts at half way.
QImage RenderCpuTransition(int number, const QImage& a, const QImage& b, double progress);

/// The progress of each of n precomputed frames: 1/(n+1) ... n/(n+1), never A or B unchanged.
std::vector<double> TransitionFrameProgress(int n);

} // namespace orquil::slideshow
