#pragma once
// Parallel scan lines at an angle over a 24-bit picture, each a run of pixel positions with the
// source colour there (the shift and blinds effects walk them), and the short strands of offsets
// that hairs and brush dabs follow.

#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>
#include <vector>

struct LinePoint {
    std::int32_t x = 0;
    std::int32_t y = 0; ///< memory row
    BYTE blue = 0;
    BYTE green = 0;
    BYTE red = 0;
    BYTE pad = 0;
};

/// One scan line: the points from index First to Last lie inside the picture (both -1 for a line
/// that misses it); only those are held.
struct AngledLine {
    std::int32_t First = -1;
    std::int32_t Last = -1;
    std::vector<LinePoint> points; ///< points[k - First]

    bool HasPoints() const { return First >= 0; }
    const LinePoint& Point(int k) const { return points[static_cast<std::size_t>(k - First)]; }
};

class AngledLineSet {
public:
    /// No lines yet; the call-back (may be null) hears (user, line index, total) after each line.
    void Init(ImagingProgress progress, void* user, double divisor);
    /// Builds every line at the angle (whole degrees) over the 24-bit source; 1 done, 0 when the
    /// source is not 24-bit, memory runs out or the call-back stops it.
    int Build(int width, int height, int angle, const BITMAPINFOHEADER* header, const BYTE* bits);
    /// The line, or null for an index outside 0 .. count - 1.
    const AngledLine* GetLine(int i) const;
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    void Free();

private:
    std::vector<AngledLine> m_lines;
    ImagingProgress m_progress = nullptr;
    void* m_user = nullptr;
    double m_divisor = 1.0;
};

/// A strand: offsets from an anchor pixel, each kept once while the strand is built.
class PointList {
public:
    struct Offset {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    /// Room for n points, none held; 0 when n is negative or memory runs out.
    int Init(int n);
    /// Appends while there is room: 1, else 0 and the point is dropped.
    int Add(int x, int y);
    int Contains(int x, int y) const;
    /// Turns every point about the origin, rounding half up (two points may then coincide).
    void Rotate(double degrees);
    int GetCount() const { return static_cast<int>(m_points.size()); }
    const Offset& operator[](int i) const { return m_points[static_cast<std::size_t>(i)]; }

private:
    std::int32_t m_capacity = 0;
    std::vector<Offset> m_points;
};
