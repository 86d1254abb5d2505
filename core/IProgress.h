#pragma once
// Progress reporting through an interface, for code that runs long operations without knowing
// how the progress is shown.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class IProgress {
public:
    /// Starts an operation: caption, the positions from start to end moved by step per Step, the
    /// first text, and whether the user may cancel.
    virtual void Begin(const CString& title, int start, int end, int step, const CString& text, BOOL showCancel) = 0;
    /// These answer FALSE once the user has cancelled.
    virtual BOOL SetText(const CString& text) = 0;
    virtual BOOL SetTextAndStep(const CString& text, int steps) = 0;
    virtual BOOL Step(int steps) = 0;
    virtual BOOL SetPosition(int position) = 0;
    virtual double GetFraction() = 0;
    virtual BOOL IsCancelled() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual BOOL Finish() = 0;
    virtual ~IProgress() = default;
};
