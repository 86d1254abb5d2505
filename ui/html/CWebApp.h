#pragma once
// An HTML control: a child window of class "HTMLCtrlClassName" that shows a page in a text
// browser and decides where each followed link goes. A link of the program's own scheme goes to
// the owner's handler; once the first page is shown, web links (http, https, mailto) open in the
// user's default program and every other address is refused, unless the owner keeps every
// navigation inside the control (SetLinkMode(0)).

#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CContainer;
class CEventSink;
class CMagicURL;
class QTextBrowser;
class QWidget;

inline constexpr char16_t kHTMLCtrlClassName[] = u"HTMLCtrlClassName";
/// Host flags: the view's own context menu, scroll bars, selectable text, drops, no border.
inline constexpr int HTMLCTRL_CONTEXTMENU = 0x01;
inline constexpr int HTMLCTRL_SCROLLBARS = 0x02;
inline constexpr int HTMLCTRL_SELECTION = 0x04;
inline constexpr int HTMLCTRL_DROP = 0x08;
inline constexpr int HTMLCTRL_NO3DBORDER = 0x10;

/// Whether an address may be handed to the default program: http and https with a host, or mailto.
bool IsOutsideWebAddress(std::u16string_view address);

class CWebApp {
public:
    CWebApp(int hostFlags, CMagicURL* handler);
    virtual ~CWebApp();
    CWebApp(const CWebApp&) = delete;
    CWebApp& operator=(const CWebApp&) = delete;

    /// Registers the window class with the module; FALSE (quietly) when it is registered already.
    BOOL RegisterClass(HINSTANCE module);
    /// Creates the control's window (450 x 450) as a child of the parent and shows it when
    /// `show` is non-zero. FALSE when it has a window already.
    BOOL CreateControl(QWidget* parent, int show);
    BOOL CreateControl(HWND parent, int show);
    /// Destroys the control's window and the view with it.
    void DestroyControl();

    /// 0: every navigation stays in the control; non-zero: links open outside again.
    void SetLinkMode(int linksOutside);
    int GetLinkMode() const { return m_linkMode; }
    /// Loads the address in the control (after the link decision, which lets it in).
    void Navigate(std::u16string_view address);
    void GoBack();
    void GoForward();
    void GoHome();
    void GoSearch();
    void Refresh();
    void Stop();
    /// Key messages reach the view directly; nothing is left to translate.
    BOOL TranslateAccelerator(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL Activate();
    void Resize(int width, int height);

    HWND GetSafeHwnd() const { return m_window; }
    QWidget* GetWindowWidget() const;
    QTextBrowser* GetView() const;
    CContainer* GetContainer() const { return m_container.get(); }
    CEventSink* GetEventSink() const { return m_sink.get(); }
    /// The window text (the page's title, at most 259 characters).
    std::u16string GetWindowText() const { return m_windowText; }
    /// The address of the page on show; empty before the first.
    const std::u16string& GetLocation() const { return m_location; }
    int IsForwardEnabled() const { return m_forwardEnabled; }
    int IsBackEnabled() const { return m_backEnabled; }

    // Hooks, called by the event sink.
    virtual int IsSilent() { return 0; }
    virtual void OnStatusTextChange(const std::u16string& text);
    virtual void OnTitleChange(const std::u16string& title);
    virtual void OnDownloadBegin() {}
    virtual void OnDownloadComplete() {}
    virtual void OnPropertyChange(const std::u16string& name) { (void)name; }
    virtual void OnCommandStateChange(LONG command, BOOL enable);
    virtual void OnBeforeNavigate(const std::u16string& address, LONG flags, const std::u16string& targetFrame,
                                  BOOL* cancel);
    virtual void OnNavigateComplete(const std::u16string& address) { (void)address; }
    virtual void OnNavigateError(const std::u16string& address, const std::u16string& frame, LONG statusCode,
                                 BOOL* cancel)
    {
        (void)address;
        (void)frame;
        (void)statusCode;
        (void)cancel;
    }
    virtual void OnWindowClosing(BOOL isChildWindow, BOOL* cancel)
    {
        (void)isChildWindow;
        (void)cancel;
    }

    /// The view reports a followed link (relative ones resolved against the page on show).
    void FollowLink(std::u16string_view address);
    /// The window is going: the view and the sink are let go.
    void OnWindowDestroyed();

protected:
    /// The page's text before it is shown; the default shows it as it is.
    virtual std::u16string PrepareDocument(const std::u16string& address, std::u16string html)
    {
        (void)address;
        return html;
    }

private:
    void StartNavigation(std::u16string_view address);
    void Load(const std::u16string& address, bool addToHistory);
    void Fire(LONG id, const std::u16string& text = {});
    void UpdateCommandStates();

    HINSTANCE m_module = nullptr;
    HWND m_window = nullptr;
    std::unique_ptr<CContainer> m_container;
    std::unique_ptr<CEventSink> m_sink;
    int m_forwardEnabled = 0;
    int m_backEnabled = 0;
    int m_linkMode = 0;
    int m_hostFlags;
    CMagicURL* m_handler;
    int m_navigationDepth = 0;
    std::u16string m_windowText;
    std::u16string m_location;
    std::vector<std::u16string> m_history;
    std::size_t m_historyIndex = 0;
};
