#pragma once
// The start-up panel's HTML controls: the base quiets the status, title and property hooks; the
// page control turns catalogue links into the panel's commands, the menu control turns menu links
// into "go to page" messages and fills the menu page's markers.

#include "platform/window/WindowMessages.h"
#include "ui/html/CWebApp.h"

/// Go to a page: wParam the page, lParam the panel index.
inline constexpr UINT WM_STARTUP_GOTO_PAGE = WM_USER + 20503;
inline constexpr int IDC_STARTUP_CONVERT_DATABASE = 21525;
inline constexpr int IDC_STARTUP_CATALOG_FILES = 21526;

class CStartupBaseCtrl : public CWebApp {
public:
    explicit CStartupBaseCtrl(HWND wizard) : CWebApp(0, nullptr), m_wizard(wizard) {}

    void OnStatusTextChange(const std::u16string&) override {}
    void OnTitleChange(const std::u16string&) override {}
    void OnPropertyChange(const std::u16string&) override {}

protected:
    HWND m_wizard;
};

class CStartupHTMLCtrl : public CStartupBaseCtrl {
public:
    using CStartupBaseCtrl::CStartupBaseCtrl;
    void OnBeforeNavigate(const std::u16string& address, LONG flags, const std::u16string& targetFrame,
                          BOOL* cancel) override;
};

class CStartupMenuBarCtrl : public CStartupBaseCtrl {
public:
    using CStartupBaseCtrl::CStartupBaseCtrl;
    void OnBeforeNavigate(const std::u16string& address, LONG flags, const std::u16string& targetFrame,
                          BOOL* cancel) override;

protected:
    std::u16string PrepareDocument(const std::u16string& address, std::u16string html) override;
};
