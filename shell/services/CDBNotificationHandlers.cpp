#include "shell/services/CDBNotificationHandlers.h"

#include "browser/IBrowser.h"
#include "platform/window/WindowFunctions.h"

#include <algorithm>

CDBNotificationHandlers::~CDBNotificationHandlers() = default;

void CDBNotificationHandlers::AddBrowser(IBrowser* frame)
{
    if (!frame)
        return;
    std::lock_guard guard(m_lock);
    m_frames.insert(m_frames.begin(), frame);
}

void CDBNotificationHandlers::RemoveBrowser(IBrowser* frame)
{
    std::unique_lock guard(m_lock);
    const auto found = std::find(m_frames.begin(), m_frames.end(), frame);
    if (found == m_frames.end())
        return;
    m_frames.erase(found);
    m_deliveryDone.wait(
        guard, [&] { return std::find(m_inDelivery.begin(), m_inDelivery.end(), frame) == m_inDelivery.end(); });
}

std::vector<IBrowser*> CDBNotificationHandlers::GetBrowsers() const
{
    std::lock_guard guard(m_lock);
    return m_frames;
}

int CDBNotificationHandlers::HandleNotification(CNotification& notification)
{
    if (notification.GetKind() != kNotificationUpdate)
        return 1;
    const auto& update = static_cast<const CDBUpdateNotif&>(notification);
    const std::uint32_t value = update.GetChangeBits();
    if (value == 0)
        return 1;
    const bool post = update.GetValue() != 0;
    for (IBrowser* frame : GetBrowsers()) {
        // A frame that left since the copy was taken may be gone: only a listed one is asked.
        {
            std::lock_guard guard(m_lock);
            if (std::find(m_frames.begin(), m_frames.end(), frame) == m_frames.end())
                continue;
            m_inDelivery.push_back(frame);
        }
        const HWND window = frame->GetFrameWnd();
        {
            std::lock_guard guard(m_lock);
            m_inDelivery.erase(std::find(m_inDelivery.begin(), m_inDelivery.end(), frame));
        }
        m_deliveryDone.notify_all();
        if (!window)
            continue;
        // The window handle fails cleanly once the window is gone, so the message itself needs no
        // hold on the frame; holding it through a send would stall a frame leaving on its own thread.
        if (post)
            PostMessageW(window, WM_CATALOG_CHANGED, value, 0);
        else
            SendMessageW(window, WM_CATALOG_CHANGED, value, 0);
    }
    return 1;
}
