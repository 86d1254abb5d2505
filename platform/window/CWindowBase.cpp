/*
 * Gives an object its entry in the process-wide window table and takes it out again. CreateHandle
 * fills a record, adds it and then sends WM_CREATE; DestroyHandle sends WM_DESTROY, removes the
 * record and disposes of the message sink. The sink belongs to the window's thread, so its
 * disposal depends on which thread destroys the handle.
 */
#include "platform/window/CWindowBase.h"

#include "platform/base/ThreadHandOff.h"
#include "platform/window/RemoteWindows.h"
#include "platform/window/WindowInternals.h"

#include <QCoreApplication>

using namespace orquil::window;

CWindowBase::CWindowBase() = default;

CWindowBase::~CWindowBase()
{
    DestroyHandle();
}

HWND CWindowBase::CreateHandle(std::u16string_view className, std::u16string_view windowName, QObject* object)
{
    if (m_hwnd)
        return nullptr;
    auto record = std::make_shared<WindowRecord>();
    record->window = this;
    record->object = object;
    record->thread = std::this_thread::get_id();
    record->inbox = CurrentThreadInbox();
    record->className = className;
    record->windowName = windowName;

    WindowTable& table = WindowTable::Instance();
    record->id = table.NewId();
    const HWND hwnd = ToHwnd(record->id);
    record->sink = new CMessageSink(hwnd, this);
    table.Add(record);
    m_hwnd = hwnd;
    if (!className.empty())
        record->sink->Listen(className);
    // The handle is already set and in the table here, so the WM_CREATE handler can use it. An
    // answer of -1 cancels the creation, and WindowProc then gets WM_DESTROY as well.
    if (WindowProc(WM_CREATE, 0, 0) == -1) {
        DestroyHandle();
        return nullptr;
    }
    return hwnd;
}

void CWindowBase::DestroyHandle()
{
    if (!m_hwnd)
        return;
    const HWND hwnd = m_hwnd;
    WindowProc(WM_DESTROY, 0, 0);
    // Cleared only after WM_DESTROY, whose handler can still read the handle.
    m_hwnd = nullptr;
    std::shared_ptr<WindowRecord> record = WindowTable::Instance().Remove(hwnd);
    if (!record)
        return;
    record->window = nullptr;
    CMessageSink* sink = record->sink;
    // This window may be gone before the posted event runs, so the sink forgets it at once.
    if (record->thread != std::this_thread::get_id()) {
        // Destroyed from a foreign thread: let the window's thread drop the sink.
        sink->ForgetWindow();
        auto* event = new InvokeEvent([](CMessageSink& s) {
            s.Detach();
            s.StopAllTimers();
            s.deleteLater();
        });
        orquil::HandOffRelease(event);
        QCoreApplication::postEvent(sink, event);
        return;
    }
    sink->Detach();
    sink->StopAllTimers();
    if (sink->Depth() > 0)
        sink->deleteLater(); // a delivery to it is still on the stack
    else
        delete sink; // drops the queued messages and frees their payloads
}

LRESULT CWindowBase::WindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}
