#pragma once
// A 24-bit picture cut into parallel scan lines at an angle, each a run of pixel positions with
// the source colour of each. The shift, blinds and other artistic filters walk these lines.

#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>
#include <memory>
#include <vector>

struct LinePoint {
    std::int32_t x = 0;
    std::int32_t y = 0; ///< memory row
    BYTE blue = 0, green = 0, red = 0, pad = 0;
};
static_assert(sizeof(LinePoint) == 12);

struct AngledLine {
    std::unique_ptr<LinePoint[]> points;
    std::int32_t First = -1; ///< lowest point index inside the picture, -1 for a line that misses it
    std::int32_t Last = -1;

    bool HasPoints() const { return First >= 0; }
    const LinePoint& Point(int k) const { return points[static_cast<std::size_t>(k)]; }
};

class AngledLineSet {
public:
    void Init(ImagingProgress progress, void* user, double divisor);
    /// All lines at the angle (whole degrees) over a 24-bit source. 1 built; 0 for another depth, a
    /// failed allocation or a stop.
    int Build(int width, int height, int angle, const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits);
    /// The line, or null outside 0 .. count - 1 and for a line the build never reached.
    const AngledLine* GetLine(int i) const;
    void Free();

    int GetLineCount() const { return m_count; }
    /// Entries of every line's point array.
    int GetLineLength() const { return m_length; }

private:
    std::vector<AngledLine> m_lines;
    std::int32_t m_count = 0;
    int m_length = 0;
    ImagingProgress m_progress = nullptr;
    void* m_user = nullptr;
    double m_divisor = 1.0;
};
