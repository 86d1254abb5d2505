#pragma once
// The straightening aid: a grid of 50-pixel squares fixed to the view (it does not scroll with the
// picture), each line black with a white one a pixel right of or below it, at half opacity.

#include "platform/base/WinTypes.h"

class CDC;

class CFilterGrid {
public:
    virtual ~CFilterGrid() = default;
    void SetVisible(int visible) { m_visible = visible; }
    int IsVisible() const { return m_visible; }
    double GetOpacity() const { return m_opacity; }
    /// Paints the grid over rect when visible.
    void Draw(CDC* dc, const RECT* rect) const;

private:
    int m_visible = 0;
    double m_opacity = 0.5;
};
