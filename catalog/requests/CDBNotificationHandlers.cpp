/*
 * Keeps a lock-guarded list of frame windows, each held once, and turns an update notification
 * that carries change bits into one window message per registered frame.
 */
#include "catalog/requests/CDBNotificationHandlers.h"

#include "platform/window/WindowFunctions.h"

#include <algorithm>

void CDBNotificationHandlers::RegisterFrame(HWND frame)
{
    std::lock_guard guard(m_lock);
    if (frame && std::find(m_frames.begin(), m_frames.end(), frame) == m_frames.end())
        m_frames.push_back(frame);
}

void CDBNotificationHandlers::UnregisterFrame(HWND frame)
{
    std::lock_guard guard(m_lock);
    std::erase(m_frames, frame);
}

int CDBNotificationHandlers::HandleNotification(CNotification& notification)
{
    if (notification.GetKind() != kNotificationUpdate)
        return 1;
    const auto& update = static_cast<const CDBUpdateNotif&>(notification);
    if (update.GetChangeBits() == 0)
        return 1;
    // Messages go out from a copy with m_lock free: SendMessageW waits for the window procedure,
    // and one that registers or unregisters a frame there would block on a held lock.
    std::vector<HWND> frames;
    {
        std::lock_guard guard(m_lock);
        frames = m_frames;
    }
    for (HWND frame : frames) {
        if (update.GetValue() == 1)
            PostMessageW(frame, WM_CATALOG_CHANGED, update.GetChangeBits(), 0);
        else
            SendMessageW(frame, WM_CATALOG_CHANGED, update.GetChangeBits(), 0);
    }
    return 1;
}
