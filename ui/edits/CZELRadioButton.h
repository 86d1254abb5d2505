#pragma once
// A radio button that paints its own label on the parent's dialog background, so that it sits
// cleanly on coloured pages; only the round glyph is the style's.

#include "platform/window/CWindowBase.h"

#include <QRadioButton>

class CZELRadioButton : public QRadioButton, public CWindowBase {
public:
    explicit CZELRadioButton(QWidget* parent = nullptr, int id = 0);
    ~CZELRadioButton() override;

    /// The glyph strip at the left: 16 pixels at 96 DPI.
    static int GlyphStripWidth();
    /// Draws the label into a painter of the client area (as WM_PRINTCLIENT does).
    void PrintClient(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
};
