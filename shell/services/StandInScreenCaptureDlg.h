#pragma once
// The tray's front of the screen capture dialog: the dialog stands above the tray, so the
// application installs it as the runner. Without a runner each run is only recorded.

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

class CScreenCaptureDlg {
public:
    struct Run {
        int launchFlag = 0;
        std::vector<QWidget*> windowsToMinimise;
        std::u16string editorProgram;
        int fixedOutputFolder = 1;
        std::u16string programKey;
        HWND owner = nullptr;
        std::u16string helpFile;
    };

    explicit CScreenCaptureDlg(QWidget* owner) : m_ownerWidget(owner) {}

    void SetLaunchFlag(int flag) { m_settings.launchFlag = flag; }
    /// The dialog keeps its own copy of the list.
    void SetWindowsToMinimise(const std::vector<QWidget*>& windows) { m_settings.windowsToMinimise = windows; }
    void SetEditorProgram(std::u16string path) { m_settings.editorProgram = std::move(path); }
    void SetFixedOutputFolder(int on) { m_settings.fixedOutputFolder = on; }
    void SetProgramKey(std::u16string key) { m_settings.programKey = std::move(key); }
    void SetOwnerWindow(HWND owner) { m_settings.owner = owner; }
    void SetHelpFile(std::u16string file) { m_settings.helpFile = std::move(file); }

    /// The installed dialog's result; without one the run is recorded and answers IDCANCEL.
    INT_PTR DoModal();

    using Runner = std::function<INT_PTR(QWidget* owner, const Run& settings)>;
    static void SetRunner(Runner runner);

    /// Every run so far, oldest first.
    static std::vector<Run>& Runs();

private:
    QWidget* m_ownerWidget;
    Run m_settings;
};
