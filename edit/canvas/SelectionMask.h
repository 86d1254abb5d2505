#pragma once
// The edit selection: an 8-bit mask of the picture's size (0 not selected, 255 selected, rows
// bottom-up like every pixel buffer) and its outline as row and column runs, which the canvas
// draws as marching ants. A plain record with explicit release: its owner calls Free, then
// deletes it; old masks are kept by the undo history.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <vector>

class QImage;
class QRect;

struct SelectionMask {
    enum Combine { Replace = 0, Add = 1, Subtract = 2 };
    enum Shape { Rectangle = 1, Ellipse = 2 };

    /// An empty selection of that size.
    SelectionMask(int width, int height);
    /// A selection from a mask image: it must be 8 bits per pixel; another depth or a missing
    /// image gives an empty 0 × 0 selection (check GetMask). The outline is traced at once.
    explicit SelectionMask(const CDIBPtr& maskImage);
    /// The same for the picture it must fit: a mask of another size gives an empty selection of
    /// the picture's size, never a selection of the wrong pixels.
    SelectionMask(const CDIBPtr& maskImage, int pictureWidth, int pictureHeight);
    /// A copy of the other's mask, runs and bounds (not its polygon); drawing starts over.
    SelectionMask(const SelectionMask& other);
    SelectionMask& operator=(const SelectionMask&) = delete;
    ~SelectionMask() = default;

    void Init(int width, int height);
    void Free();

    // Building (image coordinates, y from the top).
    void AddShape(RECT rect, int combine, int shape);
    void BeginPolygon(int combine);
    void AddPolygonPoint(POINT point);
    void ClosePolygon();
    /// Selects the pixels of the 24-bit picture matching the seed colour (the picture's pixel at
    /// x, y) within the tolerance; distance kind 0 hue, 1 luminance, 2 per channel; contiguous
    /// floods from the seed. A seed outside the picture changes nothing. False when no region
    /// could be found (a seed outside, or too little memory).
    bool MagicWand(const CDIBPtr& picture, int x, int y, const BYTE* seedColour, int tolerance, int combine,
                   int distanceKind, int contiguous);
    void Invert();
    void Clear();
    /// Moves the pixels by (dx, dy), losing what passes the edges, and traces the outline again
    /// so that it never keeps runs outside the mask.
    void Offset(int dx, int dy);
    void TraceOutline(int threshold);

    // Queries.
    CDIBPtr GetMask() const { return mask; }
    CDIBPtr CopyMask(BOOL topDown) const;
    int GetWidth() const;
    int GetHeight() const;
    RECT GetBounds() const;
    BOOL Contains(POINT imagePoint) const;
    BOOL IsEmpty() const { return rowRuns.empty() && columnRuns.empty(); }

    /// Draws the next part of the outline into the target (clipped to clip) at num : den, moved
    /// by (offsetX, offsetY) view pixels; cycleComplete tells whether this call began a new cycle.
    void DrawOutlineStep(QImage& target, const QRect& clip, int num, int den, int offsetX, int offsetY);

    int combineMode = Replace;
    unsigned int width = 0;
    unsigned int height = 0;
    std::vector<POINT> points;
    std::vector<RECT> columnRuns; // (x, y0, x, y1), y1 exclusive
    std::vector<RECT> rowRuns;    // (x0, y, x1, y), x1 exclusive
    CDIBPtr mask;
    RECT bounds{65535, 65535, 0, 0};
    COLORREF colourA = 0x000000;
    COLORREF colourB = 0xFFFFFF;
    unsigned int rowIndex = 0;
    unsigned int columnIndex = 0;
    unsigned int phase = 0;
    unsigned int calls = 0;
    int cycleComplete = 1;

private:
    void ResetBounds() { bounds = RECT{65535, 65535, 0, 0}; }
};
