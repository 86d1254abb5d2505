#pragma once
// Page controls that keep their value while the page has no window: pages are made long before
// their windows, and the session may set or read a page's parameters through its text first.

#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"

#include <QPointer>

#include <functional>
#include <map>
#include <string>

class QObject;
class QTimer;
class QWidget;

class CSafeFancySlider {
public:
    /// Without a window the stored value; with one the slider's value, which is also stored.
    int GetValue() const;
    /// Stores the value and, with a window, sets it on the slider (without a notice).
    void SetValue(int value);
    /// Makes the slider: caption, range, value, layout style, at (x, y) on the parent.
    CFancySlider* Create(QWidget* parent, int id, int x, int y, const std::u16string& caption, int minimum,
                         int maximum, int style);
    CFancySlider* GetSlider() const { return m_slider.data(); }
    bool IsSlider(const void* window) const;
    /// Alt is held while the slider (or its edit or spin) has the focus: the page previews what the
    /// slider acts on.
    bool IsAltPreviewActive() const;
    /// The caption as drawn, with its value display switched off.
    void SetCaptionText(const std::u16string& text);

private:
    mutable int m_value = 0;
    QPointer<CFancySlider> m_slider;
};

/// A page's spin button that stays hidden while its buddy box is hidden: a page that shows a group
/// of controls, or the page itself being shown, must not bring up arrows beside a box that is not
/// there.
class CSafeSpinButtonCtrl : public CZELSpinButtonCtrl {
public:
    using CZELSpinButtonCtrl::CZELSpinButtonCtrl;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool IsBuddyHidden() const;
};

/// A page's angle: a caption, a dial, a digits-only box (id 3263) and a spin that steps the box's
/// whole degrees, 359 wrapping to 0. The wrapper holds the angle while the page has no window, so
/// presets can be read into a page before it is shown. The page hands the dial's notice, the box's
/// change and the spin's step to it from its own message handling, then refreshes its preview.
class AngleControl;
class QLabel;
class QLineEdit;
class CAngleCtrlWrapper {
public:
    static constexpr int kEditId = 3263;

    CAngleCtrlWrapper() = default;
    virtual ~CAngleCtrlWrapper() = default;
    CAngleCtrlWrapper(const CAngleCtrlWrapper&) = delete;
    CAngleCtrlWrapper& operator=(const CAngleCtrlWrapper&) = delete;

    /// The caption shown left of the dial; registers the dial's window class.
    void Init(const std::u16string& label);
    /// Makes the children on the parent, side by side in the rectangle: the caption, a dial as
    /// high as the rectangle (with the given id), the box and its spin. Made once.
    bool Create(QWidget* parent, const RECT& rect, int dialId);

    /// Stores the angle and shows it on the spin, and on the box and the dial as asked.
    void SetAngle(int degrees, bool updateEdit, bool updateDial);
    /// The angle as set, or brought into 0..359.
    int GetAngle(bool normalise) const;
    /// Shows or hides caption, dial, box and spin together.
    void Show(bool show);

    /// The dial was turned (its notice's angle): the box follows.
    void OnDialChange(int degrees);
    /// The box changed: takes the typed angle, the dial follows. False when the change is the
    /// wrapper's own writing, which the page must not take as the user's.
    bool OnEditChange();
    /// The spin stepped the box (it has written the number already): taken as typed.
    bool OnSpinStep(UINT message, LPARAM lParam);

    bool IsCreated() const { return m_created != 0; }
    AngleControl* Dial() const;
    QLineEdit* Edit() const;
    CSafeSpinButtonCtrl* Spin() const { return m_spin.data(); }
    QLabel* Label() const;

private:
    QPointer<AngleControl> m_dial;
    QPointer<QLineEdit> m_edit;
    QPointer<CSafeSpinButtonCtrl> m_spin;
    QPointer<QWidget> m_parent;
    QPointer<QLabel> m_label;
    std::u16string m_labelText;
    int m_angle = 0;
    double m_initialAngle = 0; ///< what the controls open with: the angle set before they exist
    int m_created = 0;
    int m_writingEdit = 0; ///< set while the wrapper writes the box itself
};

/// A brush page closed without applying: undoes back to the position the page opened at and drops
/// the steps beyond it, with the on-screen notice (id 456) showing meanwhile. False when there was
/// nothing to take back.
class IBrushHost;
class IFilterCB;
constexpr int kTakeBackMessageId = 456;
bool TakeBackStrokes(IFilterCB* host, IBrushHost* brush, int openPosition, const std::u16string& notice);

/// Creates a small check or push button on a page surface with a control id.
class QAbstractButton;
QAbstractButton* MakePageRadio(QWidget* parent, int id, const std::u16string& text, int x, int y);
QAbstractButton* MakePageButton(QWidget* parent, int id, const std::u16string& text, int x, int y, bool checkable);

/// A page's spins beside its number boxes. A step-only spin reports UDN_DELTAPOS: the control id
/// and delta of that notice, false for any other message. A spin that is its box's integer buddy
/// has written the stepped number into the box when it sends WM_VSCROLL: the index among the
/// spins of the one that sent it, -1 for any other message.
class CZELSpinButtonCtrl;
bool ReadSpinStep(UINT message, LPARAM lParam, int& id, int& delta);
int SteppedSpin(UINT message, LPARAM lParam, CZELSpinButtonCtrl* const* spins, int count);

/// A page's numbered timers, as window timers are: starting an id again restarts it, and each tick
/// (or the one tick of a single-shot timer) calls the handler with the id.
class PageTimers {
public:
    PageTimers(QObject* owner, std::function<void(int)> handler);
    ~PageTimers();
    PageTimers(const PageTimers&) = delete;
    PageTimers& operator=(const PageTimers&) = delete;

    void Start(int id, int milliseconds, bool repeat);
    void Stop(int id);
    void StopAll();
    bool IsRunning(int id) const;
    /// The period of a running timer; 0 when it is not running.
    int Interval(int id) const;

private:
    QObject* m_owner;
    std::function<void(int)> m_handler;
    std::map<int, QPointer<QTimer>> m_timers;
};
