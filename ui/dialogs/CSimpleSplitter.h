#pragma once
// A window that lays out n child panes side by side or stacked, separated by bars the user drags.
// Each pane's share of the free space is kept in units of 1/32768, so proportions survive any
// resize and can be stored and restored.

#include "platform/widgets/CWnd.h"

#include <cstdint>
#include <vector>

class CSimpleSplitter : public CWnd {
public:
    static constexpr std::int32_t kWhole = 32768;
    /// Orientation 1: panes side by side (vertical bars); any other value: stacked.
    static constexpr std::int32_t kSideBySide = 1;

    CSimpleSplitter(int paneCount, int orientation, int minimumPaneSize, int barWidth);

    /// A visible child over the parent's whole client area, with the resize cursor of its bars.
    BOOL Create(QWidget* parent, int controlId);
    /// Stores the pane (made a child of the splitter) and moves it into its slot.
    void SetPane(int index, QWidget* pane);
    /// Shares in any unit, one per pane; values that add up to 0 or less change nothing.
    void SetProportions(const std::int32_t* values);
    void GetProportions(std::int32_t* values) const;
    /// Gives the focus to the pane.
    virtual void SetActivePane(int index);

    int GetPaneCount() const { return m_paneCount; }
    /// Start of each pane along the axis (n + 1 values; the last is the end of the last pane plus a bar).
    const std::vector<std::int32_t>& GetPositions() const { return m_positions; }
    bool IsDragging() const { return m_draggedBar > 0; }
    std::int32_t GetTrackerPosition() const { return m_trackerPosition; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint(CDC* dc) override;

private:
    bool SideBySide() const { return m_orientation == kSideBySide; }
    int AxisExtent() const;
    int AcrossExtent() const;
    void Layout();
    void MovePanes();
    void OnButtonDown(int along);
    void OnMouseMove(int along);
    void OnButtonUp();

    std::int32_t m_paneCount;
    std::int32_t m_orientation;
    std::int32_t m_minimumSize;
    std::int32_t m_barWidth;
    std::int32_t m_draggedBar = 0;
    std::int32_t m_trackerPosition = 0;
    std::int32_t m_trackerLength = 0;
    std::int32_t m_grabOffset = 0;
    std::vector<QWidget*> m_panes;
    std::vector<std::int32_t> m_proportions;
    std::vector<std::int32_t> m_positions;
    bool m_trackerShown = false;
};
