#pragma once
// The resize page: the kind of target size with its values, which sides bind, how the proportions
// are kept, whether pictures may shrink or grow, the resampling filter and the bar colour. The
// controls show a working copy that every handler updates at once.

#include "batch/settings/CBatchProResize.h"
#include "batch/wizard/BatchOperationPages.h"
#include "ui/edits/CNumericEdit.h"

#include <QTimer>

#include <span>

class CUpDownCtrl;
class ColorPicker;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;

class CDialogBatchProcessResize : public CTabFilterPageEx {
public:
    /// A number edit that clamps its value into the page's limits when it loses the focus.
    class CMyNumericEdit : public CNumericEdit {
    public:
        explicit CMyNumericEdit(QWidget* parent = nullptr) : CNumericEdit(parent) {}
        void SetPage(CDialogBatchProcessResize* page) { m_page = page; }

    protected:
        void focusOutEvent(QFocusEvent* event) override;

    private:
        CDialogBatchProcessResize* m_page = nullptr;
    };

    /// The smallest value (also the spin unit) and the largest of a type's values.
    struct Limits {
        double step;
        double minimum;
        double maximum;
    };
    static Limits LimitsOf(int type, int unit);

    /// A row of a presets menu: the megapixels or percentage in `width`, or the two sides; print
    /// rows also carry their unit.
    struct Preset {
        const char* text;
        double width;
        double height;
        int unit;
    };
    static std::span<const Preset> PresetsOf(int type);

    CDialogBatchProcessResize();
    ~CDialogBatchProcessResize() override;

    void StoreSettings(CBatchProOperation* settings) override;
    void ReportPendingChange() override;
    const CBatchProResize& Working() const { return m_work; }

    // What the user's clicks and choices do.
    void ChooseType(int type);
    void ChoosePreset(int row);
    void SwapSides();
    void ChooseAspect(int aspect);
    void ClickWidthBinds();
    void ClickHeightBinds();
    void ChooseUnit(int unit);
    void ChooseResolutionItem(int index);
    void ResetToDefaults();
    /// Fills the menu with the current type's presets.
    void FillPresetsMenu(QMenu& menu);

    QComboBox* TypeBox() const { return m_type; }
    CMyNumericEdit* MegapixelsEdit() const { return m_megapixels; }
    CMyNumericEdit* WidthEdit() const { return m_width; }
    CMyNumericEdit* HeightEdit() const { return m_height; }
    CUpDownCtrl* MegapixelsSpin() const { return m_megaSpin; }
    CUpDownCtrl* WidthSpin() const { return m_widthSpin; }
    CUpDownCtrl* HeightSpin() const { return m_heightSpin; }
    QLabel* UnitLabel() const { return m_unitLabel; }
    QPushButton* SwapButton() const { return m_swap; }
    QRadioButton* AspectButton(int aspect) const;
    ColorPicker* BarColourPicker() const { return m_barPicker; }
    QCheckBox* WidthBindsBox() const { return m_widthBinds; }
    QCheckBox* HeightBindsBox() const { return m_heightBinds; }
    QComboBox* UnitBox() const { return m_unit; }
    QComboBox* ResolutionBox() const { return m_resolution; }
    QComboBox* ReduceEnlargeBox() const { return m_reduceEnlarge; }
    QComboBox* ResamplingBox() const { return m_resampling; }
    QPushButton* DefaultsButton() const { return m_defaults; }
    /// Timer 2300: 10 ms after the last change.
    QTimer& ChangeTimer() { return m_timer; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    friend class CMyNumericEdit;
    class Surface;

    /// The working copy's value that an edit shows, for the current type.
    double ValueOf(const CMyNumericEdit* edit) const;
    void StoreValue(const CMyNumericEdit* edit, double value);
    Limits LimitsOfEdit(const CMyNumericEdit* edit) const;
    CUpDownCtrl* SpinOf(const CMyNumericEdit* edit) const;
    CMyNumericEdit* EditOf(const CUpDownCtrl* spin) const;
    /// Moves the spin to the value and writes the value into the edit.
    void ShowValue(CMyNumericEdit* edit, double value);
    void SetUpTypeControls();
    void EnableEdits();
    void ShowFitBoxes();
    void ApplyKeepOriginal();
    /// A binding box clicked: `self` the fit code of that box's side alone, `other` the other's.
    void ClickBinds(int self, int other);
    void ShowBarColour();
    void OnEditChanged(CMyNumericEdit* edit);
    void OnEditLostFocus(CMyNumericEdit* edit);
    bool OnSpin(CUpDownCtrl* spin, int position, int delta);
    void OnBarColourChanged(COLORREF colour);
    void OnResolutionTyped(const QString& text);
    void Reload();
    void Restart();
    void OnTimer();

    CBatchProResize m_work;
    int32_t m_busy = 0;
    int32_t m_fromSpin = 0;
    Surface* m_surface;
    QComboBox* m_type;
    QPushButton* m_presets;
    QLabel* m_megaLabel;
    CMyNumericEdit* m_megapixels;
    CUpDownCtrl* m_megaSpin;
    QLabel* m_widthLabel;
    CMyNumericEdit* m_width;
    CUpDownCtrl* m_widthSpin;
    QLabel* m_heightLabel;
    CMyNumericEdit* m_height;
    CUpDownCtrl* m_heightSpin;
    QLabel* m_unitLabel;
    QPushButton* m_swap;
    QRadioButton* m_original;
    QRadioButton* m_addBars;
    QRadioButton* m_stretch;
    QLabel* m_barLabel;
    ColorPicker* m_barPicker;
    QCheckBox* m_widthBinds;
    QCheckBox* m_heightBinds;
    QLabel* m_unitCaption;
    QComboBox* m_unit;
    QLabel* m_resolutionLabel;
    QComboBox* m_resolution;
    QLabel* m_reduceLabel;
    QComboBox* m_reduceEnlarge;
    QComboBox* m_resampling;
    QPushButton* m_defaults;
    QTimer m_timer;
};
