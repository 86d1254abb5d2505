#pragma once
// The small panel beside the histogram display in the viewer's histogram bar: a channel selector
// and the read-outs for the level range selected in the display.

#include "imaging/CDIBPtr.h"
#include "platform/widgets/CWnd.h"

#include <QColor>

class HistogramDisplay;
class QComboBox;
class QLabel;

/// Sent to the parent when the channel changes: wParam the channel code, lParam 0.
inline constexpr unsigned kHistogramChannelChanged = WM_USER + 600; // 1624

class CHistogramDlg : public CWnd {
public:
    enum ControlId : int {
        IdRange = 17002,
        IdMean = 17003,
        IdMedian = 17004,
        IdInside = 17006,
        IdAbove = 17008,
        IdBelow = 17009,
        IdChannel = 17011,
        IdFirstLabel = 17012,
        IdLastLabel = 17018,
    };
    /// Channel codes the parent receives.
    enum Channel : int { Red = 0, Blue = 1, Green = 2, Grey = 3 };

    explicit CHistogramDlg(QWidget* parent = nullptr);
    ~CHistogramDlg() override;

    void SetDisplay(HistogramDisplay* display) { m_display = display; }
    BOOL SetImage(const CDIBPtr& image);
    void EnableControls(BOOL enable);
    void ShowStatistics(int low, int high, double inside, double below, double above, int mean, int median,
                        int aboveCount, int belowCount, int insideCount);
    void SetPanelBkColor(COLORREF color);
    void SetPanelTextColor(COLORREF color);
    void SetDisplayBkColor(COLORREF color);
    void SetDisplayTextColor(COLORREF color);

    /// The text of a read-out or label, by control id.
    QString ItemText(int id) const;
    QWidget* GetDlgItem(int id) const;
    QComboBox* ChannelBox() const { return m_channelBox; }

protected:
    int OnCreate() override;

private:
    void ApplyPanelColors();
    void OnChannelChanged(int index);

    QLabel* m_median = nullptr;
    QLabel* m_mean = nullptr;
    QComboBox* m_channelBox = nullptr;
    QLabel* m_inside = nullptr;
    QLabel* m_below = nullptr;
    QLabel* m_above = nullptr;
    QLabel* m_range = nullptr;
    COLORREF m_panelBackground;
    COLORREF m_panelText;
    COLORREF m_displayBackground;
    COLORREF m_displayText;
    HistogramDisplay* m_display = nullptr;
};
