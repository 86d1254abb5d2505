#pragma once
// The program's standard labelled value control: a bitmap slider with a caption, optionally followed
// by a numeric edit and a spin button, all kept in step in one child window, in one of 52 styles.

#include "ui/controls/CButton.h"
#include "ui/edits/CUpDownCtrl.h"
#include "ui/sliders/CBitmapSlider.h"

#include <QCursor>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CAMSEdit;

inline constexpr unsigned kFancySliderChanged = WM_USER + 50;   // 1074
inline constexpr unsigned kFancySliderMouseMove = WM_USER + 51; // 1075
inline constexpr unsigned kFancySliderAlt = WM_USER + 52;       // 1076
inline constexpr unsigned kFancySliderEscape = WM_USER + 53;    // 1077
inline constexpr unsigned kFancySliderButtonUp = WM_USER + 54;  // 1078
/// The value SetLabelAndRange takes as "keep the default".
inline constexpr float kFancySliderKeepDefault = -999999.0f;

/// One row of the style table.
struct FancySliderStyle {
    UINT channel, activeChannel, thumb, activeThumb;
    int vertical, showsValue, width, height, spin, edit, framed;
};
/// The row of a style id; an unknown id takes row 0.
const FancySliderStyle& GetFancySliderStyle(int style);

/// The spin of the flat styles: light grey with two chevrons.
class CFancySpinButtonCtrl : public CUpDownCtrl {
public:
    using CUpDownCtrl::CUpDownCtrl;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CFancySlider : public CWnd {
public:
    static constexpr int kSliderId = 3455;
    static constexpr int kEditId = 3455;
    static constexpr int kSpinId = 3456;
    /// Width of a vertical scroll bar (SM_CXVSCROLL at 96 dots per inch): the spin column.
    static constexpr int kSpinWidth = 17;
    static constexpr int kEditWidth = 35;

    explicit CFancySlider(QWidget* parent = nullptr);
    ~CFancySlider() override;

    void SetLabelAndRange(std::u16string caption, float minimum, float maximum, float value, int floatEdit);
    void ApplyStyle(int style, const SliderCacheRequest* recolour = nullptr);
    void SetRangeAndValue(float minimum, float maximum, float value, const std::u16string* caption = nullptr);
    virtual int GetValue();
    virtual void SetValue(int value);
    void SetStep(int step, int logScale, BOOL apply);
    QSize GetIdealSize() const;
    /// The ideal size a control of that style takes, before it has one.
    static QSize IdealSizeOfStyle(int style);
    void ResetToDefault();
    void SetCaptionDivisor(int divisor);
    /// The value in its unit after the caption ("Exposure  +0.50 EV"), from the slider position.
    void SetValueText(std::function<std::u16string(int position)> text);
    void SetThumbActive(int active);
    int IsThumbActive() const;
    CBitmapSlider* GetBitmapSlider() { return m_slider; }
    void ReloadChannelBitmaps(const SliderCacheRequest* recolour);
    void SetInvalidEntryWarning(BOOL warn);
    int IsAltHeld() const;
    int HasFocus() const;

    void SetOutputRange(float minimum, float maximum);
    void SetNotify(int notify) { m_notify = notify; }
    void SetResetOnRightClick(int reset) { m_resetOnRightClick = reset; }
    void SetAltNotify(int notify) { m_altNotify = notify; }
    void SetReportMouseMoves(int report, int value);
    void SetReportButtonUp(int report, int value);

    float GetDefaultValue() const { return m_defaultValue; }
    int GetLastNotified() const { return m_lastNotified; }
    const FancySliderStyle& GetStyle() const { return m_style; }
    CAMSEdit* GetEdit() const { return m_edit.get(); }
    CUpDownCtrl* GetSpin() const { return m_spin.get(); }
    COLORREF GetBackground() const { return m_background; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// Looks at the messages of the control and its parts first (input is routed here by an
    /// event filter); TRUE eats the message.
    BOOL PreTranslateMessage(MSG* message, bool autoRepeat = false);
    QImage RenderBackground();

protected:
    void OnPaint(CDC* dc) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void Notify();
    void SendToParent(UINT message, LPARAM lParam);
    void MoveSliderBy(int steps);
    void SyncSpinAndEdit(bool writeEdit);
    void OnEditChanged();
    int SliderPageSize() const;
    bool HorizontalWithEdit() const { return !m_style.vertical && m_style.edit; }

    CBitmapSlider* m_slider = nullptr;
    std::unique_ptr<CUpDownCtrl> m_spin;
    std::unique_ptr<CAMSEdit> m_edit;
    int m_flat = 0;
    std::optional<QCursor> m_sliderCursor;
    float m_rangeMinimum = 0, m_rangeMaximum = 0;
    float m_defaultValue = 10;
    float m_outputMinimum = 0, m_outputMaximum = 0;
    int m_floatEdit = 0;
    int m_notify = 1;
    int m_logScale = 0;
    int m_tracking = 0;
    int m_resetOnRightClick = 1;
    int m_altNotify = 0;
    int m_reportMouseMoves = 0, m_mouseMoveValue = 0;
    int m_reportButtonUp = 0, m_buttonUpValue = 0;
    FancySliderStyle m_style;
    COLORREF m_background = 0;
    int m_step = 1;
    int m_lastNotified = -1;
    int m_styleId = 0;
    bool m_altDown = false;
    bool m_syncing = false;
};
