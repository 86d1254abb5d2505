#pragma once
// The window that draws an image's colour histogram: red, green, blue and luminance curves over a
// background gradient, an optional comparison histogram and levels curve, a coloured band along
// the bottom, and a level range the user drags out with the mouse. Owners hold it through
// IHistogramView.

#include "imaging/HistogramSet.h"
#include "platform/widgets/CWnd.h"
#include "ui/controls/CButton.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

/// Sent to the parent on every mouse move, both parameters 0.
inline constexpr unsigned kHistogramMouseMoved = WM_USER + 10; // 1034
/// The no-data text.
inline constexpr UINT kHistogramNoDataText = 18000;

/// Fields in the order SetDisplay receives them.
struct HistogramLevels {
    double gamma = 1.0;
    std::int32_t inputWhite = 255;
    std::int32_t inputBlack = 0;
    std::int32_t outputWhite = 255;
    std::int32_t outputBlack = 0;
};

class IHistogramView {
public:
    virtual ~IHistogramView() = default;
    virtual BOOL SetImage(const CDIBPtr& image) = 0;
    virtual BOOL SetImages(const CDIBPtr& current, const CDIBPtr& comparison) = 0;
    virtual void EnableSelection(int enable) = 0;
    virtual int GetSelectionMin() = 0;
    virtual int GetSelectionMax() = 0;
    virtual void SetBandHeight(int height) = 0;
    virtual void SetCompareMode(int mode) = 0;
    virtual BOOL PreTranslateMessage(MSG* message) = 0;
    virtual void SetDisplay(int bandChannel, int red, int green, int blue, int luminance, const HistogramLevels* levels,
                            int extra) = 0;
    virtual HistogramSet* GetHistogramSet() = 0;
    virtual void SetReservedValue(int value) = 0;
    virtual void SetBorder(int border) = 0;
    virtual HWND GetHwnd() = 0;

    /// The count starts at 1; the last Release deletes the window object.
    void AddRef() { ++m_references; }
    void Release()
    {
        if (--m_references == 0)
            delete this;
    }

private:
    int m_references = 1;
};

class HistogramDisplay : public CWnd, public IHistogramView {
public:
    explicit HistogramDisplay(QWidget* parent = nullptr);
    ~HistogramDisplay() override;

    BOOL SetImage(const CDIBPtr& image) override;
    BOOL SetImages(const CDIBPtr& current, const CDIBPtr& comparison) override;
    void EnableSelection(int enable) override { m_selectionEnabled = enable; }
    int GetSelectionMin() override;
    int GetSelectionMax() override;
    void SetBandHeight(int height) override { m_bandHeight = height; }
    void SetCompareMode(int mode) override { m_compareMode = mode; }
    BOOL PreTranslateMessage(MSG* message) override;
    void SetDisplay(int bandChannel, int red, int green, int blue, int luminance, const HistogramLevels* levels,
                    int extra) override;
    HistogramSet* GetHistogramSet() override { return &m_current; }
    void SetReservedValue(int value) override;
    void SetBorder(int border) override { m_border = border; }
    HWND GetHwnd() override { return GetSafeHwnd(); }

    BOOL SetHistogramSet(const HistogramSet* set);
    void SetShownCurves(int red, int green, int blue, int luminance);
    int GetChannelCount() const;
    HistogramSet* GetComparisonSet() { return &m_comparison; }

    void SetBackgroundColors(COLORREF top, COLORREF bottom);
    void SetTextColor(COLORREF color) { m_textColor = color; }
    COLORREF GetBackgroundTop() const { return m_backgroundTop; }
    COLORREF GetBackgroundBottom() const { return m_backgroundBottom; }
    COLORREF GetTextColor() const { return m_textColor; }
    void SetSmoothDrawing(int smooth) { m_smooth = smooth; }
    void SetWhiteBaseline(int white) { m_whiteBaseline = white; }
    void SetMargins(int left, int top, int right, int bottom);

    /// The band height in use: the stored one, or from the plot width.
    int BandHeight() const;
    /// x(k) of the 256 levels.
    double LevelX(int level) const;
    /// The level under a client x.
    int LevelAtX(int x) const;
    /// The colour curves and the luminance take from the background: l, u and t.
    struct CurveTones {
        int l, u, t;
    };
    CurveTones Tones() const;
    BOOL IsDragging() const { return m_dragging; }
    /// The colour of the tone band: 0 red, 1 blue, 2 green, 3 neutral.
    int GetBandChannel() const { return m_bandChannel; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The whole picture; null when the plot is no taller than the band (nothing is shown then).
    QImage Render() const;

protected:
    void OnPaint(CDC* dc) override;

private:
    QRect PlotRect() const;
    void DrawCurve(QImage& image, const std::int32_t* counts, int kind, bool filled, double maximum,
                   double countsPerPixel) const;
    void DrawWhiteBaseline(QImage& image) const;

    /// Everything Render reads, so a paint can tell whether the last picture still holds: the
    /// histogram sets can be changed through GetHistogramSet without the window hearing of it.
    struct RenderInputs {
        std::vector<std::int64_t> values;
        HistogramSet current;
        HistogramSet comparison;
        QString text;
        bool operator==(const RenderInputs& other) const
        {
            return values == other.values && text == other.text && current == other.current &&
                   comparison == other.comparison;
        }
    };
    RenderInputs CurrentRenderInputs() const;

    HistogramSet m_current;
    HistogramSet m_comparison;
    int m_showRed = 0, m_showGreen = 0, m_showBlue = 0, m_showLuminance = 0;
    int m_levelsShown = 0;
    HistogramLevels m_levels;
    int m_selectionEnabled = 1;
    int m_compareMode = 0;
    int m_bandChannel = 3;
    BOOL m_dragging = FALSE;
    BOOL m_startSet = FALSE;
    int m_selectionStart = 0, m_selectionEnd = 0;
    int m_bandHeight = -1;
    int m_extraValue = 0;
    int m_border = 0;
    int m_whiteBaseline = 0;
    int m_marginLeft = 1, m_marginTop = 1, m_marginRight = 1, m_marginBottom = 1;
    int m_reservedValue = 0;
    int m_smooth = 1;
    COLORREF m_backgroundTop = 0xC0C0C0, m_backgroundBottom = 0xC0C0C0;
    COLORREF m_textColor = 0;
    COLORREF m_frameColor = 0xB4B4B4;
    // The last picture painted and what it was made from: a window painted again unchanged (a
    // neighbour's repaint, a grab) draws it instead of stroking every curve anew.
    QImage m_painted;
    RenderInputs m_paintedInputs;
    bool m_hasPainted = false;
};
