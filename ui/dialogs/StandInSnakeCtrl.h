#pragma once
// Stand-in for the snake progress control until the program's own lands: the calls the waiting
// dialog makes, recorded, with a plain moving band drawn so the dialog shows activity.

#include "platform/base/WinTypes.h"

#include <QWidget>

namespace orquil::dialogs {

class CStandInSnakeCtrl : public QWidget {
public:
    explicit CStandInSnakeCtrl(QWidget* parent = nullptr);

    void SetBkColor(COLORREF color);
    void SetGradientColors(COLORREF tail, COLORREF head);
    void SetSnakeSize(int size);
    void SetMax(int maximum);
    void SetStep(int step);
    /// Moves the head on by one step, wrapping at the maximum.
    void StepIt();

    COLORREF GetBkColor() const { return m_background; }
    COLORREF GetTailColor() const { return m_tail; }
    COLORREF GetHeadColor() const { return m_head; }
    int GetSnakeSize() const { return m_size; }
    int GetMax() const { return m_max; }
    int GetStep() const { return m_step; }
    int GetPos() const { return m_position; }
    int GetStepCount() const { return m_steps; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF m_background = 0xFFFFFF;
    COLORREF m_tail = 0;
    COLORREF m_head = 0;
    int m_size = 10;
    int m_max = 100;
    int m_step = 1;
    int m_position = 0;
    int m_steps = 0;
};

} // namespace orquil::dialogs
