#pragma once
// A browser frame for the bar tests: it records browses, searches, option pages, size commits,
// focus cycling and the file-list focus timer on its frame window, and answers a one-folder scope.

#include "BrowserTestSupport.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"

#include <string>
#include <vector>

namespace orquil::test {

/// The frame window: counts the file-list focus timer's first tick and stops it.
class BarsFrameWindow final : public CWnd {
public:
    ~BarsFrameWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TIMER && wParam == 10) {
            ++focusTimerTicks;
            KillTimer(GetSafeHwnd(), 10);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int focusTimerTicks = 0;
};

class BarsRecordingFrame final : public FakeBrowserFrame {
public:
    BarsRecordingFrame()
    {
        window.Create({}, RECT{0, 0, 50, 50}, nullptr, 1);
        SetFrameWindow(window.GetSafeHwnd());
    }
    void BrowseFolders(const CDirRefTable& folders, int, int) override
    {
        for (int i = 0; i < folders.GetSize(); ++i)
            browsed.push_back(folders.GetAt(i)->GetPath());
    }
    bool GetSingleScopeFolder(DirEntryRefCountPtr&) override { return oneFolder; }
    void FocusNextPane(BOOL forward) override { cycles.push_back(forward != FALSE); }
    void OnThumbnailSizeCommitted(BOOL) override { ++commits; }
    void ShowOptions(UINT page) override { pages.push_back(page); }
    void RunSimpleSearch(const std::u16string& text) override { searches.push_back(text); }

    BarsFrameWindow window;
    bool oneFolder = true;
    std::vector<std::u16string> browsed;
    std::vector<bool> cycles;
    int commits = 0;
    std::vector<UINT> pages;
    std::vector<std::u16string> searches;
};

class BarsUiTest : public BrowserUiTest {
protected:
    static void SetUpTestSuite() { orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE); }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }
};

} // namespace orquil::test
