#include "core/DisplayDevices.h"

#include <mutex>

namespace orquil::display {
namespace {

std::mutex& ProviderLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<IDisplayDeviceProvider>& Provider()
{
    static std::shared_ptr<IDisplayDeviceProvider> provider;
    return provider;
}

} // namespace

void SetDisplayDeviceProvider(std::shared_ptr<IDisplayDeviceProvider> provider)
{
    std::lock_guard lock(ProviderLock());
    Provider() = std::move(provider);
}

std::shared_ptr<IDisplayDeviceProvider> GetDisplayDeviceProvider()
{
    std::lock_guard lock(ProviderLock());
    return Provider();
}

std::vector<DisplayDevice> EnumDisplayDevices()
{
    auto provider = GetDisplayDeviceProvider();
    return provider ? provider->EnumDisplayDevices() : std::vector<DisplayDevice>{};
}

std::u16string GetMonitorDeviceName(HWND window)
{
    auto provider = GetDisplayDeviceProvider();
    return provider ? provider->GetMonitorDeviceName(window) : std::u16string{};
}

} // namespace orquil::display
