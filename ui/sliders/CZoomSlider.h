#pragma once
// The zoom control of the status areas: zoom-out button, slider, zoom-in button and an editable
// zoom box with preset stops. The slider may map its position to the zoom logarithmically.

#include "ui/sliders/CZoomSliderCtrl.h"

#include <array>
#include <memory>

class CFlatComboBox;

/// To the parent whenever the zoom changes (wParam the control's handle).
inline constexpr UINT ZSN_ZOOMCHANGED = WM_USER + 50;

class CZoomSlider : public CWnd {
public:
    static constexpr int kSliderId = 1813;
    static constexpr int kZoomBoxId = 3042;
    static constexpr UINT_PTR kZoomInTimer = 567;
    static constexpr UINT_PTR kZoomOutTimer = 367;

    explicit CZoomSlider(BOOL iconVariant = FALSE, QWidget* parent = nullptr);
    ~CZoomSlider() override;

    void SetRange(int minimum, int maximum, int initialValue);
    void SetHasZoomBox(bool has) { m_hasZoomBox = has; }
    void SetLogarithmic(bool logarithmic) { m_logarithmic = logarithmic; }
    int GetPos() const { return m_slider.GetPos(); }
    void SetPos(int position);
    int GetZoom() const;
    int ZoomToPosition(int zoom) const;
    void ShowZoom(int zoom);
    void ZoomIn(int amount);
    void ZoomOut(int amount);
    void SetBkColor(COLORREF color);
    void SetShadowColor(COLORREF color) { m_shadowColor = color; }
    void SetSliderColors(COLORREF inactiveCaption, COLORREF activeCaption, COLORREF window);
    void SetZoomBoxBkColor(COLORREF color);
    void SetZoomBoxTextColor(COLORREF color);
    void SetZoomBoxColors(const std::array<COLORREF, 8>& colors);
    void SetEnabledLook(BOOL enabled);
    BOOL HasFocus() const;
    void GetIdealSize(SIZE* size) const;

    /// The mapping with a range: position to zoom and back.
    static int MapPositionToZoom(int position, int minimum, int maximum);
    static int MapZoomToPosition(int zoom, int minimum, int maximum, int fallback);

    CZoomSliderCtrl& Slider() { return m_slider; }
    CFlatComboBox* ZoomBox() const { return m_zoomBox.get(); }
    RECT ZoomInArea() const { return m_zoomInArea; }
    RECT ZoomOutArea() const { return m_zoomOutArea; }
    int RepeatCount() const { return m_repeatCount; }

    /// Runs the zoom box's input: typed for an edit change, else a list selection.
    void OnZoomBoxInput(bool typed);
    /// The zoom box lost the focus: it shows the current zoom with its percent sign again.
    void OnZoomBoxKillFocus();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QImage Render();

protected:
    int OnCreate() override;
    void OnSize(int cx, int cy) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void NotifyParent();
    /// The zoom box's text on its background, as the control answers its colour question.
    void ApplyZoomBoxColors();
    int ButtonStep(bool zoomIn) const;

    bool m_hasZoomBox = true;
    bool m_logarithmic = false;
    CZoomSliderCtrl m_slider;
    CAlphaBitmap m_iconImages;
    RECT m_zoomInArea{};
    RECT m_zoomOutArea{};
    std::unique_ptr<CFlatComboBox> m_zoomBox;
    HBITMAP m_zoomInIcon = nullptr;
    HBITMAP m_zoomOutIcon = nullptr;
    HBITMAP m_disabledZoomInIcon = nullptr;
    HBITMAP m_disabledZoomOutIcon = nullptr;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_initialValue = -9999;
    COLORREF m_backgroundColor;
    COLORREF m_shadowColor;
    COLORREF m_zoomBoxBackgroundColor;
    COLORREF m_zoomBoxTextColor;
    int m_repeatCount = 0;
    BOOL m_iconVariant;
    BOOL m_enabledLook = TRUE;
};
