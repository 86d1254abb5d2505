#pragma once
// The application's catalogue notification relay: it keeps the open browser and viewer frames and
// hands each an updated catalogue asset as window message 20147 (value, 0), posted or sent as the
// notification asks. It runs on the catalogue request layer's thread while the frames join and
// leave on the user-interface thread, so the list is guarded and deliveries run from a copy.

#include "catalog/requests/CNotification.h"
#include "platform/base/WinTypes.h"

#include <condition_variable>
#include <mutex>
#include <vector>

class IBrowser;

inline constexpr UINT WM_CATALOG_CHANGED = 20147;

class CDBNotificationHandlers : public CNotificationHandlers {
public:
    CDBNotificationHandlers() = default;
    ~CDBNotificationHandlers() override;

    /// Puts the frame at the head of the list.
    void AddBrowser(IBrowser* frame);
    /// Takes the first entry of the frame out of the list and returns once no delivery is using it,
    /// so the frame may be destroyed right after. No effect for a frame not in the list.
    void RemoveBrowser(IBrowser* frame);
    /// Acts on updates (kind 1) with a non-zero value: each listed frame with a window gets message
    /// 20147, posted when the delivery flag is set, otherwise sent. Always 1.
    int HandleNotification(CNotification& notification) override;

    /// The frames in list order (a copy).
    std::vector<IBrowser*> GetBrowsers() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_deliveryDone;
    std::vector<IBrowser*> m_frames;
    // Frames a delivery is asking for their window right now; one entry per running delivery.
    std::vector<IBrowser*> m_inDelivery;
};
