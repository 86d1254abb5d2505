#pragma once
// The application's receiver of catalogue notifications: every registered frame window gets
// message 20147 with the change bits, posted or sent as the notification asks.

#include "catalog/requests/CNotification.h"
#include "platform/base/WinTypes.h"

#include <mutex>
#include <vector>

inline constexpr UINT WM_CATALOG_CHANGED = 20147;

class CDBNotificationHandlers : public CNotificationHandlers {
public:
    void RegisterFrame(HWND frame);
    void UnregisterFrame(HWND frame);
    /// Acts on update notifications with change bits; always 1.
    int HandleNotification(CNotification& notification) override;

private:
    std::mutex m_lock;
    std::vector<HWND> m_frames;
};
