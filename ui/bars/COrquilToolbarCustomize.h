#pragma once
// The tool bar customisation sheet: the frame's bars (shown or hidden), their buttons, and the
// keyboard shortcuts of the frame's commands. When it goes, the application hears of it through
// the hook it installed, with the frame and the frame kind the sheet was made for.

#include <QDialog>

#include "platform/base/WinTypes.h"

#include <functional>

class QTabWidget;

class COrquilToolbarCustomize : public QDialog {
public:
    /// The kit's options value of the sheet.
    static constexpr int kKitOptions = 3202;

    COrquilToolbarCustomize(QWidget* frame, int frameKind, QWidget* parent = nullptr);
    ~COrquilToolbarCustomize() override;

    QWidget* GetFrame() const { return m_frame; }
    int GetFrameKind() const { return m_frameKind; }
    QTabWidget* GetPages() const { return m_pages; }

    /// Sent to the frame by Help, with the page shown (0 bars, 1 commands, 2 keyboard) as wParam.
    static UINT HelpMessage();

    /// Called with the frame and the frame kind when a sheet is destroyed; the application sets it.
    using ClosedHook = std::function<void(QWidget* frame, int frameKind)>;
    static void SetClosedHook(ClosedHook hook);

private:
    void AddToolBarsPage();
    void AddCommandsPage();
    void AddKeyboardPage();

    QWidget* m_frame;
    int m_frameKind;
    QTabWidget* m_pages = nullptr;
};
