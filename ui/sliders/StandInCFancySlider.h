#pragma once
// A plain labelled slider with the operations of the program's fancy slider that the pop-up
// sliders use, until the fancy slider itself takes its place: caption, range, value, style, ideal
// size, and WM_USER + 50 to the parent (wParam its handle) when the value changes.

#include "platform/widgets/CWnd.h"

#include <QLabel>
#include <QSlider>

#include <string>

class StandInCFancySlider : public CWnd {
public:
    explicit StandInCFancySlider(QWidget* parent = nullptr);
    ~StandInCFancySlider() override;

    void SetCaption(const std::u16string& caption);
    void SetRange(int minimum, int maximum);
    void SetValue(double value, int precision);
    void ApplyStyle(int style);
    int GetStyle() const { return m_style; }
    int GetPos() const;
    void GetIdealSize(SIZE* size) const;
    QSlider* Track() { return &m_track; }
    QString Caption() const { return m_caption.text(); }

protected:
    void OnSize(int cx, int cy) override;

private:
    QLabel m_caption;
    QSlider m_track;
    QLabel m_value;
    int m_style = 0;
};
