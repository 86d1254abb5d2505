#pragma once
// The site of the HTML view: the host's five options mapped onto the text browser (context menu,
// scroll bars, text selection, drops, frame), the host information flags the options stand for,
// and the status text sent to the host window.

#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <string_view>

class QTextBrowser;

inline constexpr DWORD DOCHOSTUIFLAG_DIALOG = 0x1;
inline constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x4;
inline constexpr DWORD DOCHOSTUIFLAG_SCROLL_NO = 0x8;
inline constexpr DWORD DOCHOSTUIFLAG_OVERRIDEBEHAVIORFACTORY = 0x400;

/// The status text message a host window receives: wParam 0, lParam the text as UTF-8 (at most 260
/// bytes with its terminator), valid during the call.
inline constexpr UINT WM_HTML_STATUS_TEXT = WM_USER + 11;

/// The host information flags for the options.
DWORD GetHostInfo(bool scrollBars, bool allowSelection, bool no3DBorder);

class CContainer {
public:
    CContainer() = default;
    CContainer(const CContainer&) = delete;
    CContainer& operator=(const CContainer&) = delete;

    void SetHostWindow(HWND window) { m_hostWindow = window; }
    HWND GetHostWindow() const { return m_hostWindow; }
    /// Takes the view the options apply to (null: none); applies the current options to it.
    void CreateControl(QTextBrowser* view);
    QTextBrowser* GetControl() const { return m_view; }
    void DestroyControl() { m_view = nullptr; }

    void SetAllowContextMenu(int allow);
    void SetScrollBars(int show);
    void SetAllowSelection(int allow);
    void SetAllowDrop(int allow);
    void SetNo3DBorder(int none);
    /// Applies the five options from bits 0-4 of host flags.
    void SetHostFlags(int flags);

    DWORD GetHostInfo() const;
    /// S_OK; sends the text to the host window when it is still a window.
    HRESULT SetStatusText(std::u16string_view text);
    void SetObjectRect(int left, int top, int right, int bottom);
    RECT GetObjectRect() const { return m_objectRect; }

    int AllowsContextMenu() const { return m_allowContextMenu; }
    int HasScrollBars() const { return m_scrollBars; }
    int AllowsSelection() const { return m_allowSelection; }
    int AllowsDrop() const { return m_allowDrop; }
    int HasNo3DBorder() const { return m_no3DBorder; }

private:
    void Apply();

    HWND m_hostWindow = nullptr;
    QTextBrowser* m_view = nullptr;
    RECT m_objectRect{0, 0, 0, 0};
    int m_allowContextMenu = 0;
    int m_scrollBars = 0;
    int m_allowSelection = 0;
    int m_allowDrop = 0;
    int m_no3DBorder = 0;
};
