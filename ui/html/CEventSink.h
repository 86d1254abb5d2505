#pragma once
// Relays the HTML view's events to the owning control by dispatch id, as the browser events are
// numbered; ids not in the table are ignored.

#include "platform/base/WinTypes.h"

#include <string>

class CWebApp;

using DISPID = LONG;
inline constexpr DISPID DISPID_STATUSTEXTCHANGE = 102;
inline constexpr DISPID DISPID_DOWNLOADCOMPLETE = 104;
inline constexpr DISPID DISPID_COMMANDSTATECHANGE = 105;
inline constexpr DISPID DISPID_DOWNLOADBEGIN = 106;
inline constexpr DISPID DISPID_PROPERTYCHANGE = 112;
inline constexpr DISPID DISPID_TITLECHANGE = 113;
inline constexpr DISPID DISPID_BEFORENAVIGATE2 = 250;
inline constexpr DISPID DISPID_NAVIGATECOMPLETE2 = 252;
inline constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;
inline constexpr DISPID DISPID_WINDOWCLOSING = 263;
inline constexpr DISPID DISPID_NAVIGATEERROR = 271;

/// What one event carries; each id reads the fields it has.
struct BrowserEventArgs {
    /// Status text, title, property name or address.
    std::u16string text;
    /// Command state: 1 forward, 2 back.
    LONG command = 0;
    BOOL enable = FALSE;
    LONG flags = 0;
    std::u16string targetFrame;
    LONG statusCode = 0;
    BOOL isChildWindow = FALSE;
    /// Before navigate, navigate error, window closing: set to TRUE to cancel.
    BOOL* cancel = nullptr;
};

class CEventSink {
public:
    explicit CEventSink(CWebApp* owner) : m_owner(owner) {}
    CEventSink(const CEventSink&) = delete;
    CEventSink& operator=(const CEventSink&) = delete;

    /// Calls the owner's hook for the id; always S_OK.
    HRESULT Invoke(DISPID id, BrowserEventArgs& args);
    /// The owner goes first: later events reach nobody.
    void DetachOwner() { m_owner = nullptr; }

private:
    CWebApp* m_owner;
};
