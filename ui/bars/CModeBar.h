#pragma once
// Stand-in for the browser helpers' mode bar: the row of mode switch buttons at the right end of
// the menu bar's row. It keeps what the menu bar asks of it (its size, the current mode, the
// colour set rebuilt from the scheme) so the menu bar can be built and checked before the real
// bar exists; it draws five plain button cells and does nothing on a click.

#include "platform/base/WinTypes.h"

#include <QWidget>

#include <vector>

class CModeBar : public QWidget {
public:
    static constexpr int kControlId = 21755;
    static constexpr int kFirstColorEntry = 209;
    static constexpr int kLastColorEntry = 227;

    explicit CModeBar(QWidget* parent = nullptr);

    /// The rectangle the buttons need (0, 0, width, height).
    RECT GetRequiredSize() const;
    void SelectMode(int mode);
    int GetSelectedMode() const { return m_mode; }
    /// Reads the buttons' colours from the current scheme.
    void RebuildColors();
    const std::vector<COLORREF>& GetColors() const { return m_colors; }
    int GetRebuildCount() const { return m_rebuilds; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_mode = 0;
    int m_rebuilds = 0;
    std::vector<COLORREF> m_colors;
};
