#pragma once
// What the wrapper window's tests share: a browser frame with a view filter, and a fixture with the
// frame window, the controller and the wrapper's list and bars once the test made them.

#include "AdvancedListTestSupport.h"
#include "browser/CFileListToolBar.h"
#include "browser/CWrapperWnd.h"
#include "ui/bars/COrquilToolBar.h"

#include <memory>

namespace orquil::test {

class WrapperTestBrowser : public FakeBrowserFrame {
public:
    CViewFilter* GetViewFilter() override { return &scope; }
    CViewFilter scope;
};

class WrapperUiTest : public BrowserUiTest {
protected:
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
    template <class Change> void SetOptions(Change change)
    {
        auto ref = browser.GetOptions()->GetFileListOptions();
        auto guard = ref.GetGuard();
        if (CFileListOptions* group = guard.Lock())
            change(*group);
    }

    CWnd frameWnd;
    WrapperTestBrowser browser;
    std::unique_ptr<FakeFileListController> controller;
    CWrapperWnd* wrapper = nullptr;
    CAdvancedFileListCtrl* list = nullptr;
    CFileListToolBar* upper = nullptr;
    COrquilToolBar* lower = nullptr;
};

} // namespace orquil::test
