#pragma once
// The plug-in view: the record of IDP_CreateView and the messages between the host and the view
// window a decoder plug-in makes for a view-capable format. Windows are QWidgets on both sides: the
// record's parent is the host's widget, and the plug-in stores its view widget in it. A message is
// a PlugInViewMessageEvent sent synchronously to the receiving widget, which answers through it.
// Header only, so host and plug-ins share the layout without a library.

#include <QEvent>

#include <cstddef>
#include <cstdint>

/// The record of IDP_CreateView, passed by address.
struct IDP_CreateViewRecord {
    std::int32_t version; ///< 1
    std::uint32_t formatCode;
    void* parent;
    void* view; ///< set by the plug-in
};
static_assert(sizeof(IDP_CreateViewRecord) == 24 && offsetof(IDP_CreateViewRecord, parent) == 8);
static_assert(offsetof(IDP_CreateViewRecord, view) == 16);

// Messages of the view (WM_USER is 0x400).
inline constexpr std::uint32_t PLUGINVIEW_OPEN_ANSI = 0x400 + 1;       ///< lParam: the path in UTF-8
inline constexpr std::uint32_t PLUGINVIEW_LAYOUT_QUERY = 0x400 + 2;    ///< wParam: width, height; lParam: 64-bit
inline constexpr std::uint32_t PLUGINVIEW_LAYOUT_PLACED = 0x400 + 3;   ///< lParam: the same 64-bit value
inline constexpr std::uint32_t PLUGINVIEW_OPEN = 0x400 + 5;            ///< lParam: the path in UTF-16
inline constexpr std::uint32_t PLUGINVIEW_DISPLAY_MODE = 0x400 + 205;  ///< lParam: 1 full view, 0 preview
inline constexpr std::uint32_t PLUGINVIEW_DOUBLE_CLICK = 0x400 + 206;  ///< view to host
inline constexpr std::uint32_t PLUGINVIEW_FIRST_VIEW = 0x400 + 207;    ///< once, to the first media view
inline constexpr std::uint32_t PLUGINVIEW_MIDDLE_DOUBLE_CLICK = 0x400 + 208; ///< view to host

/// The event type of the messages.
inline constexpr int kPlugInViewMessageEvent = QEvent::User + 0x400;

class PlugInViewMessageEvent : public QEvent {
public:
    PlugInViewMessageEvent(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(static_cast<QEvent::Type>(kPlugInViewMessageEvent)), m_message(message), m_wParam(wParam),
          m_lParam(lParam)
    {
    }

    std::uint32_t Message() const { return m_message; }
    std::uintptr_t WParam() const { return m_wParam; }
    std::intptr_t LParam() const { return m_lParam; }
    std::intptr_t Answer() const { return m_answer; }
    void SetAnswer(std::intptr_t answer) { m_answer = answer; }

private:
    std::uint32_t m_message;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
    std::intptr_t m_answer = 0;
};
