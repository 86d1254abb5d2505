#pragma once
// The colour readout beside the eyedropper: a swatch of the sample with its red, green and blue
// values in three coloured rows. A frameless, translucent tool window that takes no input and is
// shown without activation; its corners are truly transparent, so any sample (pure red too) shows.

#include "core/CMultiMonitorColorManager.h"

#include <QWidget>

class CColorSelectInfo : public QWidget {
public:
    CColorSelectInfo();

    /// -1 in any value means there is nothing to show: the window hides.
    void SetValues(int red, int green, int blue);
    /// All three to -1 and hidden.
    void Hide();
    bool HasValues() const { return m_red >= 0 && m_green >= 0 && m_blue >= 0; }
    /// The screen's colour manager the swatch is drawn through; the values stay as sampled.
    void SetDisplayColorManager(ColorManagerPtr manager) { m_display = std::move(manager); }
    int Red() const { return m_red; }
    int Green() const { return m_green; }
    int Blue() const { return m_blue; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_red = -1;
    int m_green = -1;
    int m_blue = -1;
    ColorManagerPtr m_display;
};
