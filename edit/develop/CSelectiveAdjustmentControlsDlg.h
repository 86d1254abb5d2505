#pragma once
// The controls of the selective-adjustment mask tools: the brush (nib width, feather and its
// buttons), the linear gradient and the radial gradient (with its own feather). They keep their
// settings, store them under the "Brushing" key 500 ms after the last change, and report every
// change to their owner window as a numbered message; they never touch the image.

#include "platform/widgets/CWnd.h"

#include <array>
#include <cstdint>
#include <memory>

class CFancySlider;
class CZELButtonST;
class CZELRadioButton;
class ColorPicker;
class CDevelopParams;

/// Messages to the owner.
inline constexpr DWORD kSelAdjBrushSettings = 10456;  ///< wParam: {nib width, feather}
inline constexpr DWORD kSelAdjShowMaskHeld = 10457;   ///< wParam: 1 pressed, 0 released
inline constexpr DWORD kSelAdjNewOverlayStroke = 10459;
/// wParam: {code, entry, colour}: the check sends 1 shown or 2 hidden with entry 0; S held and
/// released on the develop page 3 and 4 with the entry. lParam: the target.
inline constexpr DWORD kSelAdjOverlay = 10460;
inline constexpr DWORD kSelAdjClear = 10462;          ///< the remove button (strokes or gradient)
inline constexpr DWORD kSelAdjInvert = 10463;         ///< the brush's invert button
inline constexpr DWORD kSelAdjFillMask = 10461;       ///< the brush's fill button (Edit mode)
inline constexpr DWORD kSelAdjReuseMask = 10464;      ///< the brush's last-mask button (Edit mode)
inline constexpr DWORD kSelAdjKeyB = 10467;
inline constexpr DWORD kSelAdjFeather = 10470;        ///< wParam: the feather value
/// From the brush's show-mask button to the dialog: wParam its id, lParam 1 down, 0 up.
inline constexpr DWORD kSelAdjButtonPress = 10458;
/// From the edit view: wheel turns no tool took (wParam the delta).
inline constexpr DWORD kSelAdjWheel = 1366;

inline constexpr const char16_t* kBrushingRegistryKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Brushing";

class CSelectiveAdjustmentControlsDlg : public CWnd {
public:
    static constexpr UINT_PTR kSaveTimer = 4983;
    static constexpr DWORD kSaveDelayMs = 500;
    static constexpr int kOverlayCheck = 27597;
    static constexpr int kColorPickerId = 27598;
    static constexpr int kClearButton = 27595;

    ~CSelectiveAdjustmentControlsDlg() override;

    /// Builds the controls, reads the stored settings and reports the start (once an owner is set).
    BOOL CreateControls(QWidget* parent);
    void SetOwner(HWND owner) { m_owner = owner; }
    /// The develop group's target {tool kind, group kind, third}; its address goes with 10460.
    std::array<std::int32_t, 3>& DevelopTarget() { return m_developTarget; }

    virtual void SetEmbedded(int embedded);
    virtual void SendSettings() { StartSaveTimer(); }
    virtual void SaveSettings() {}
    /// Tells the owner the values the controls show (their own reports go only to an owner
    /// already set, and a value loaded from an entry reports nothing).
    virtual void Refresh() {}
    /// The picker shows the colour all the dialogs share.
    virtual void ShowSharedColor();
    virtual void LoadFromDevelopSettings(int /*index*/, const CDevelopParams& /*settings*/) {}
    virtual void SetFeatherValue(int /*value*/) {}
    virtual int GetFeatherValue() { return 30; }
    virtual ColorPicker* GetColorPicker() { return m_picker; }

    void ShowOverlayControls(bool show);
    void SetOverlayChecked(bool checked);
    bool IsOverlayChecked() const;
    int IsEmbedded() const { return m_embedded; }

    /// The stroke preview colour every instance shares.
    static COLORREF SharedColor() { return s_sharedColor; }
    static void SetSharedColor(COLORREF color) { s_sharedColor = color; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    explicit CSelectiveAdjustmentControlsDlg(int templateId, QWidget* parent);
    /// The dialog's own controls, below the overlay row; y is where they start.
    virtual void BuildControls(int& y) = 0;
    /// Reads the stored values and reports the start.
    virtual void InitialiseSettings() = 0;
    virtual void OnButton(int id);
    virtual void OnSliderChanged(HWND slider);
    LRESULT SendToOwner(UINT message, WPARAM wParam, LPARAM lParam);
    void SendOverlaySettings();
    void StartSaveTimer();
    /// Reads a stored colour into the shared one; false when it is not stored.
    bool ReadStoredColor(const char16_t* name);
    CFancySlider* MakeSlider(int id, UINT labelId, int minimum, int maximum, int value, int style, int& y);
    CZELButtonST* MakeIconButton(int id, UINT iconId, UINT tipId, int x, int y);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnPaint(CDC* dc) override;

    int m_templateId;
    HWND m_owner = nullptr;
    int m_embedded = 0;
    std::array<std::int32_t, 3> m_developTarget{0, 0, 3};
    CZELRadioButton* m_overlay = nullptr;
    ColorPicker* m_picker = nullptr;
    std::array<std::int32_t, 3> m_overlayMessage{};

private:
    void WatchKeys(QWidget* widget);
    static COLORREF s_sharedColor;
};

class CBrushControlsDlg : public CSelectiveAdjustmentControlsDlg {
public:
    static constexpr int kTemplate = 27587;
    static constexpr int kNibSlider = 27587;
    static constexpr int kFeatherSlider = 26353;
    static constexpr int kShowMaskButton = 27590;
    static constexpr int kOverlayStrokeButton = 27592;
    static constexpr int kInvertButton = 27596;
    static constexpr int kFillButton = 27599;
    static constexpr int kReuseButton = 27600;

    explicit CBrushControlsDlg(QWidget* parent = nullptr) : CSelectiveAdjustmentControlsDlg(kTemplate, parent) {}
    void SetEmbedded(int embedded) override;
    void SendSettings() override;
    void SaveSettings() override;
    void Refresh() override { SendBrushSettings(); }
    CFancySlider* NibSlider() const { return m_nib; }
    CFancySlider* FeatherSlider() const { return m_feather; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void BuildControls(int& y) override;
    void InitialiseSettings() override;
    void OnButton(int id) override;
    void OnSliderChanged(HWND slider) override;

private:
    void SendBrushSettings();
    void OnWheel(int delta);
    CFancySlider* m_nib = nullptr;
    CFancySlider* m_feather = nullptr;
    CZELButtonST* m_invert = nullptr;
    CZELButtonST* m_fill = nullptr;
    CZELButtonST* m_reuse = nullptr;
    std::array<std::int32_t, 2> m_brushMessage{};
};

class CGradientControlsDlg : public CSelectiveAdjustmentControlsDlg {
public:
    static constexpr int kTemplate = 27677;

    explicit CGradientControlsDlg(QWidget* parent = nullptr) : CGradientControlsDlg(kTemplate, parent) {}
    void SaveSettings() override;

protected:
    CGradientControlsDlg(int templateId, QWidget* parent) : CSelectiveAdjustmentControlsDlg(templateId, parent) {}
    void BuildControls(int& y) override;
    void InitialiseSettings() override;

    CZELButtonST* m_clear = nullptr;
};

class CRadialGradientControlsDlg : public CGradientControlsDlg {
public:
    static constexpr int kTemplate = 27715;
    static constexpr int kFeatherSlider = 26353;

    explicit CRadialGradientControlsDlg(QWidget* parent = nullptr) : CGradientControlsDlg(kTemplate, parent) {}
    void LoadFromDevelopSettings(int index, const CDevelopParams& settings) override;
    void SetFeatherValue(int value) override;
    int GetFeatherValue() override;
    void Refresh() override { SendFeather(); }
    void SendFeather();
    CFancySlider* FeatherSlider() const { return m_feather; }

protected:
    void BuildControls(int& y) override;
    void OnSliderChanged(HWND slider) override;

private:
    CFancySlider* m_feather = nullptr;
};
