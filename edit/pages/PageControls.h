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

/// The spin beside a page's angle box, a child of the given parent placed right of the box: it
/// steps the box's whole degrees, 359 wrapping to 0, and reports each step as WM_VSCROLL (see
/// SteppedSpin). The box then takes digits only.
class QLineEdit;
CSafeSpinButtonCtrl* MakeAngleSpin(QWidget* parent, QLineEdit* edit);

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
