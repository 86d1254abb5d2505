#pragma once
// The indeterminate progress indicator: a gradient band (the snake) that runs back and forth while
// a task of unknown length runs. The owner calls StepIt from a timer; positions are range units from 0
// to the maximum. A maximum of 0 or less shows only the background.

#include "platform/widgets/CWnd.h"

class CEZSnakeCtrl : public CWnd {
public:
    CEZSnakeCtrl(QWidget* parent = nullptr);

    /// Advances head and tail one step and repaints; answers the head position.
    int StepIt();
    /// Starts a new cycle at the left edge (the at-end flag keeps its value).
    void Reset();
    void SetMax(int max) { m_max = max; }
    void SetStep(int step) { m_step = step; }
    void SetSnakeSize(int size) { m_snakeSize = size; }
    void SetBkColor(COLORREF color) { m_background = color; }
    /// Sets both colours and makes them the current left and right colour.
    void SetGradientColors(COLORREF tail, COLORREF head);

    int GetMax() const { return m_max; }
    int GetStep() const { return m_step; }
    int GetPos() const { return m_head; }
    int GetTailPos() const { return m_tail; }
    int GetSnakeSize() const { return m_snakeSize; }
    int IsReverse() const { return m_reverse; }
    int IsAtEnd() const { return m_atEnd; }
    COLORREF GetBkColor() const { return m_background; }
    COLORREF GetHeadColor() const { return m_headColor; }
    COLORREF GetTailColor() const { return m_tailColor; }
    COLORREF GetLeftColor() const { return m_leftColor; }
    COLORREF GetRightColor() const { return m_rightColor; }

    /// Draws the control over the client rectangle of the given width and height.
    void Paint(CDC* dc, const RECT& client);

protected:
    void OnPaint(CDC* dc) override;

private:
    void AdvanceHead();
    void AdvanceTail();

    int m_atEnd = 0;
    int m_reverse = 0;
    int m_step = 1;
    int m_head = 0;
    int m_tail = 0;
    int m_snakeSize = 40;
    int m_max = 100;
    COLORREF m_background = 0xFFFFFF;
    COLORREF m_headColor = 0xFFFF00;
    COLORREF m_tailColor = 0x0000FF;
    COLORREF m_rightColor;
    COLORREF m_leftColor;
};
