#pragma once
// Mouse reports for targeted adjustments: presses, drags with their start and current points,
// plain moves, double clicks and wheel turns, each with the points as fractions of the picture
// (code 10, a DragEvent). The view keeps its own handling of presses and releases.

#include "edit/CEditDIBView.h"
#include "edit/CEditViewTool.h"
#include "platform/base/WinTypes.h"

#include <QCursor>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>


enum DragEventKind : std::int32_t {
    DragStarted = 0,
    Dragging = 1,
    DragReleased = 2,
    MovedWithoutDrag = 4,
    WheelTurned = 5,
    ButtonPressed = 6,
    DoubleClicked = 7,
};

struct DragEvent {
    std::int32_t kind = 0;
    std::int32_t reserved = 0;
    POINT pressPoint;
    double pressX = 0;
    double pressY = 0;
    POINT point;
    double x = 0;
    double y = 0;
    std::uint32_t keyFlags = 0;
    std::int32_t wheelDelta = 0;
};
static_assert(sizeof(DragEvent) == 64);
static_assert(offsetof(DragEvent, pressX) == 16 && offsetof(DragEvent, point) == 32 && offsetof(DragEvent, keyFlags) == 56);

class CDragTool : public CEditViewTool {
public:
    static constexpr int kReport = 10;

    CDragTool();
    ~CDragTool() override;

    void SetView(CEditDIBView* view) override { m_view = view; }
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnRButtonDown(UINT flags, POINT point) override { return OnLButtonDown(flags, point); }
    int OnRButtonUp(UINT flags, POINT point) override;
    int OnLButtonDblClk(UINT flags, POINT point) override;
    int OnRButtonDblClk(UINT flags, POINT point) override { return OnLButtonDblClk(flags, point); }
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseWheel(UINT flags, short delta, POINT point) override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;

    /// Null means the arrow.
    void SetCursor(const QCursor* cursor) { m_cursor = cursor ? *cursor : QCursor(Qt::ArrowCursor); }
    void SetDragThreshold(int cx, int cy)
    {
        m_threshold = SIZE{cx, cy};
    }
    SIZE GetDragThreshold() const { return m_threshold; }
    void Report(int kind, POINT point, UINT flags, int wheelDelta = 0);
    bool IsDragging() const { return m_dragging != 0; }
    /// Where the pointer is now, in client pixels; tests put their own in.
    std::function<POINT()> cursorPosition;

private:
    QPointer<CEditDIBView> m_view;
    QCursor m_cursor{Qt::ArrowCursor};
    int m_dragging = 0;
    POINT m_pressPoint{0, 0};
    SIZE m_threshold;
};
