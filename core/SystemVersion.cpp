#include "core/SystemVersion.h"

#include "core/DisplayDevices.h"
#include "platform/base/Text.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct Version {
    DWORD major;
    DWORD minor;
};

constexpr std::array<Version, 11> kLevels = {{
    {0, 0},
    {4, 0},
    {4, 0},
    {4, 10},
    {4, 90},
    {5, 0},
    {5, 1},
    {5, 2},
    {6, 0},
    {6, 1},
    {6, 2},
}};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

DWORD GetPlatformId()
{
    return VER_PLATFORM_WIN32_NT;
}

bool IsMajorVersionAbove3()
{
    return kSystemMajorVersion > 3;
}

bool IsWindowsXPOrLater()
{
    return kSystemMajorVersion > 5 || (kSystemMajorVersion == 5 && kSystemMinorVersion != 0);
}

bool IsWindows2000()
{
    return kSystemMajorVersion == 5 && kSystemMinorVersion == 0;
}

bool IsVersionAtLeast(DWORD major, DWORD minor)
{
    return kSystemMajorVersion > major || (kSystemMajorVersion == major && kSystemMinorVersion >= minor);
}

bool IsWindowsVersionAtLeast(int level)
{
    if (level < 0 || level >= static_cast<int>(kLevels.size()))
        return false;
    return level == 0 || IsVersionAtLeast(kLevels[level].major, kLevels[level].minor);
}

HRESULT GetDllVersion(LPCWSTR path, DWORD* major, DWORD* minor)
{
    if (!major || !minor)
        return E_INVALIDARG;
    if (!path || !*path)
        return E_FAIL;
    void* library = dlopen(orquil::text::Utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return E_FAIL;
    HRESULT result = S_OK;
    if (auto proc = reinterpret_cast<DLLGETVERSIONPROC>(dlsym(library, "DllGetVersion"))) {
        DLLVERSIONINFO info;
        info.cbSize = sizeof(info);
        if (SUCCEEDED(proc(&info))) {
            *major = info.dwMajorVersion;
            *minor = info.dwMinorVersion;
        } else {
            result = E_FAIL;
        }
    } else {
        *major = 4;
        *minor = 0;
    }
    dlclose(library);
    return result;
}

int GetDisplayMonitorInfo(HWND window, int* displayNumber, LPWSTR name, int size)
{
    const std::u16string deviceName = orquil::display::GetMonitorDeviceName(window);
    if (deviceName.empty())
        return 0;
    if (displayNumber) {
        int number = 0;
        auto digit = std::find_if(deviceName.begin(), deviceName.end(), IsDigit);
        for (; digit != deviceName.end() && IsDigit(*digit) && number < 100000000; ++digit)
            number = number * 10 + (*digit - u'0');
        *displayNumber = number;
    }
    if (name && size > 0) {
        std::u16string description;
        for (const DisplayDevice& device : orquil::display::EnumDisplayDevices()) {
            if (device.deviceName == deviceName) {
                description = device.deviceString;
                break;
            }
        }
        if (static_cast<int>(description.size()) > size - 1)
            description.resize(static_cast<std::size_t>(std::max(size - 2, 0)));
        std::copy(description.begin(), description.end(), name);
        name[description.size()] = u'\0';
    }
    return 1;
}

bool CanAllocate(std::size_t size)
{
    if (size == 0)
        return true;
    // Reserve without committing: the answer is about address space, and a probe must never
    // touch pages or trip an allocator's size limit.
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED)
        return false;
    munmap(block, size);
    return true;
}

int CompareNamesLogical(LPCWSTR first, LPCWSTR second)
{
    std::u16string_view a = first ? first : u"";
    std::u16string_view b = second ? second : u"";
    while (!a.empty() && !b.empty()) {
        if (IsDigit(a.front()) && IsDigit(b.front())) {
            auto digits = [](std::u16string_view& s) {
                std::size_t end = 0;
                while (end < s.size() && IsDigit(s[end]))
                    ++end;
                std::u16string_view run = s.substr(0, end);
                s.remove_prefix(end);
                while (run.size() > 1 && run.front() == u'0')
                    run.remove_prefix(1);
                return run;
            };
            const std::u16string_view x = digits(a);
            const std::u16string_view y = digits(b);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c < 0 ? -1 : 1;
            continue;
        }
        // A digit sorts before any other character.
        if (IsDigit(a.front()) != IsDigit(b.front()))
            return IsDigit(a.front()) ? -1 : 1;
        auto text = [](std::u16string_view& s) {
            std::size_t end = 0;
            while (end < s.size() && !IsDigit(s[end]))
                ++end;
            std::u16string_view run = s.substr(0, end);
            s.remove_prefix(end);
            return run;
        };
        std::u16string_view x = text(a);
        std::u16string_view y = text(b);
        const std::size_t common = std::min(x.size(), y.size());
        if (const int c = orquil::text::CompareNoCase(x.substr(0, common), y.substr(0, common)); c != 0)
            return c < 0 ? -1 : 1;
        if (x.size() != y.size()) {
            // The shorter run continues with a digit or ends the name: either sorts first.
            return x.size() < y.size() ? -1 : 1;
        }
    }
    if (a.empty() != b.empty())
        return a.empty() ? -1 : 1;
    return 0;
}
