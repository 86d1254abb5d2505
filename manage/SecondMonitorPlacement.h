#pragma once
// Which monitor the second-monitor window goes to, kept apart from the screens so any layout of
// monitors can be checked.

#include <QPoint>
#include <QRect>

#include <vector>

/// The index of the monitor for the second-monitor window: the first one that is not the frame's
/// (the monitor holding the frame's centre, else the one nearest to it); -1 with fewer than two.
int OtherMonitorIndex(const std::vector<QRect>& monitors, QPoint frameCentre);
