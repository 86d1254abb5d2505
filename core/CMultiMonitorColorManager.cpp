/*
 * Keeps colour managers keyed by display device name. The constructor fills the list once and the
 * other methods only read it, so a display attached later gets no manager from this object. A
 * window is resolved to its monitor's device name, which is then compared with the managers' own
 * names.
 */
#include "core/CMultiMonitorColorManager.h"

#include "core/DisplayDevices.h"

CMultiMonitorColorManager::CMultiMonitorColorManager(ColorOptionsRef options, int kind,
                                                     IPrintColorManagementOptions* printOptions)
{
    for (const DisplayDevice& device : orquil::display::EnumDisplayDevices()) {
        if (!(device.stateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP))
            continue;
        const CString name(device.deviceName);
        switch (kind) {
        case Preview: {
            // The guard lives until this case's braces close, so it is gone before the next
            // display is handled.
            auto guard = options.GetGuard();
            m_managers.emplace_back(new CPreviewColorManager(guard.Lock(), name));
            break;
        }
        case Print: m_managers.emplace_back(new CPrintColorManager(options, printOptions, name)); break;
        default: m_managers.emplace_back(new CColorManager(options, name)); break;
        }
    }
}

CMultiMonitorColorManager::~CMultiMonitorColorManager() = default;

ColorManagerPtr CMultiMonitorColorManager::GetManagerForWindow(HWND window) const
{
    const std::u16string name = orquil::display::GetMonitorDeviceName(window);
    // Without this check an empty name could match a manager whose own device name is empty.
    if (name.empty())
        return {};
    for (const ColorManagerPtr& manager : m_managers) {
        if (manager->GetDeviceName().Str() == name)
            return manager;
    }
    return {};
}

int CMultiMonitorColorManager::IsEnabled() const
{
    return m_managers.empty() ? 0 : m_managers.front()->IsEnabled();
}

int CMultiMonitorColorManager::ApplyToAll(const CString& path, int pixelFormat)
{
    for (const ColorManagerPtr& manager : m_managers)
        manager->SetSourceProfile(path, pixelFormat);
    return 1;
}
