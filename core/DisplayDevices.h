#pragma once
// The displays attached to the desktop and the monitor a window lies on. The user interface
// installs a provider over its screens; code below it (the colour managers) asks through here,
// and tests install their own. Without a provider there are no displays.

#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

inline constexpr DWORD DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x00000001;
inline constexpr DWORD DISPLAY_DEVICE_ACTIVE = 0x00000001; // of a monitor entry
inline constexpr DWORD DISPLAY_DEVICE_PRIMARY_DEVICE = 0x00000004;

struct DisplayDevice {
    std::u16string deviceName;   // stable name of the display, compared exactly
    std::u16string deviceString; // the monitor's description
    DWORD stateFlags = 0;
};

class IDisplayDeviceProvider {
public:
    virtual ~IDisplayDeviceProvider() = default;
    /// Every display device in a stable order, attached or not.
    virtual std::vector<DisplayDevice> EnumDisplayDevices() = 0;
    /// Device name of the monitor that shows most of the window; the primary monitor's for a
    /// null window or one on no monitor; empty when there is no monitor at all.
    virtual std::u16string GetMonitorDeviceName(HWND window) = 0;
};

namespace orquil::display {

/// Replaces the process-wide provider (null removes it). Safe from any thread.
void SetDisplayDeviceProvider(std::shared_ptr<IDisplayDeviceProvider> provider);
std::shared_ptr<IDisplayDeviceProvider> GetDisplayDeviceProvider();

/// The provider's devices; empty without one.
std::vector<DisplayDevice> EnumDisplayDevices();
/// The provider's answer; empty without one.
std::u16string GetMonitorDeviceName(HWND window);

} // namespace orquil::display
