#pragma once
// The graph of the lighting tools: the brightening curve above the zero line and the darkening
// curve below it over the 256 tone levels, on a logarithmic gain axis, with the clipping limits
// tinted and a hover highlight that glides to the tone under the pointer. The control is also the
// curve model it shows; the tone equaliser's variant edits nothing itself and reports each edit
// to its parent as a record.

#include "imaging/filters/adjust/CLCELightCurve.h"
#include "platform/widgets/CWnd.h"

#include <QImage>

#include <array>
#include <cstdint>

/// To the parent: the curve was edited (lParam 0, wParam the darkening flag of the step), or with
/// lParam the address of a ToneEQEditRecord.
inline constexpr DWORD kLightCurveEdited = WM_USER + 256;
/// To the parent: a double click asks to reset the brightening (257) or darkening (258) curve
/// at the level in wParam.
inline constexpr DWORD kLightCurveResetBrightening = WM_USER + 257;
inline constexpr DWORD kLightCurveResetDarkening = WM_USER + 258;

/// One edit of the tone equaliser's curve, as its parent receives it.
struct ToneEQEditRecord {
    std::int32_t kind;  ///< 0 begins, 1 drag step, 2 ends, 3 wheel step, 4 reset at a level
    std::int32_t curve; ///< 0 brightening, else darkening
    std::int32_t level; ///< tone level 0..255
    std::int32_t delta; ///< hundredths of a band value
};

class CLCELightCurveCtl : public CWnd, public CLCELightCurve {
public:
    static constexpr int kNoHover = -99;
    static constexpr double kEditWidth = 40.0;
    enum ColorRole { Background, Frame, Fill, LimitTint, WarningFill, Hover, ColorCount };

    explicit CLCELightCurveCtl(QWidget* parent = nullptr);
    ~CLCELightCurveCtl() override;

    /// Takes the placeholder's place: its rectangle, parent and control id; the placeholder goes.
    BOOL CreateFromPlaceholder(QWidget* placeholder, int id);
    void SetInteractive(int on) { m_interactive = on; }
    int IsInteractive() const { return m_interactive; }
    void SetHoverLevels(int brightening, int darkening);
    void ClearHover();
    void SetBrighteningScale(double scale);
    void SetDarkeningScale(double scale);
    /// The edit panel's colours of the current scheme.
    void ApplySchemeColors();

    virtual void BeginEdit();
    virtual void EditAt(int darkening, int level, int amount);
    virtual void EndEdit();
    void OnCurvesChanged() override;

    /// One step of the glide of the scales and the hover toward their targets; false once all
    /// settled (the timer then stops).
    bool GlideStep();
    bool IsGlideTimerRunning() const { return m_timerRunning; }
    /// The graph as it paints now, at the client size, frame included.
    QImage Render() const;
    /// The offscreen picture before it is stretched: 512 columns, 2 x height - 4 rows, top row first.
    QImage RenderGraph(int clientHeight) const;

    int GetHoverTarget(int curve) const { return m_hoverTarget[static_cast<std::size_t>(curve & 1)]; }
    int GetHoverCurrent(int curve) const { return m_hoverCurrent[static_cast<std::size_t>(curve & 1)]; }
    double GetScale(int pane) const { return m_scaleCurrent[static_cast<std::size_t>(pane & 1)]; }
    bool IsDragging() const { return m_dragging != 0; }
    std::array<BYTE, 3> GetColor(ColorRole role) const { return m_colors[role]; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    /// Tone level of a client x: MulDiv(x, 255, width).
    int LevelOfX(int x) const;
    void SendEdited(int darkening);
    void StartGlideTimer();

private:
    void OnMouseMove(WPARAM flags, int x, int y);
    void OnButtonDown(int x, int y);
    void OnButtonUp();
    void OnDoubleClick(bool right, WPARAM flags, int x);
    void OnWheel(WPARAM wParam, LPARAM lParam);

    std::array<int, 2> m_hoverTarget{kNoHover, kNoHover};
    int m_dragging = 0;
    POINT m_anchor{0, 0};
    int m_interactive = 0;
    int m_tracking = 0;
    std::array<double, 2> m_scaleTarget{5.0, 3.0};
    std::array<double, 2> m_scaleCurrent{5.0, 3.0};
    std::array<int, 2> m_hoverCurrent{0, 0};
    std::array<std::array<BYTE, 3>, ColorCount> m_colors{};
    bool m_timerRunning = false;
};

/// The tone equaliser's graph: paints the same, but turns every edit into a record for its parent,
/// which edits its bands.
class CLCEToneEQCurveCtl : public CLCELightCurveCtl {
public:
    using CLCELightCurveCtl::CLCELightCurveCtl;
    void BeginEdit() override;
    void EditAt(int darkening, int level, int amount) override;
    void EndEdit() override;

private:
    void SendRecord(const ToneEQEditRecord& record);
};
