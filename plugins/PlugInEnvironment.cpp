#include "plugins/PlugInEnvironment.h"

#include "plugins/CFileVersionInfo.h"

#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <charconv>
#include <memory>
#include <string>

namespace {

std::u16string FileNameOf(const std::u16string& path)
{
    const auto slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

/// Stores state under name when it differs from what is there; true when stored.
bool StoreChangedState(CRegistrySettings& key, const char16_t* name, int defaultValue, int state)
{
    if (key.ReadInt(name, defaultValue) == state)
        return false;
    key.WriteInt(name, state);
    return true;
}

/// The leading decimal number of an ASCII text (digits and at most one point).
bool ParseLeadingNumber(const std::string& text, double& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr != text.data();
}

} // namespace

bool CheckPlugInCacheStates(CRegistrySettings& plugInKey, const std::u16string& path)
{
    const std::u16string name = FileNameOf(path);
    if (orquil::text::EqualsNoCase(name, u"ID_MEDIA.QXM")) {
        const bool quickTime = StoreChangedState(plugInKey, u"LAST-QT-STATE", -1, IsQuickTimeUsable());
        const bool directX = StoreChangedState(plugInKey, u"LAST-DX-STATE", -1, IsDirectXUsable());
        return quickTime || directX;
    }
    if (orquil::text::EqualsNoCase(name, u"ID_PS.QXM"))
        return StoreChangedState(plugInKey, u"LAST-GS-STATE", 0, IsGhostscriptUsable());
    return false;
}

int IsQuickTimeUsable()
{
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apple Computer, Inc.\\QuickTime") != 0)
        return 0;
    BYTE bytes[16] = {};
    DWORD size = sizeof bytes;
    if (key.ReadValue(u"Version", bytes, &size) != 0 || size < 4)
        return 0;
    return bytes[3] > 5 ? 1 : 0;
}

int IsDirectXUsable()
{
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX") != 0)
        return 0;
    DWORD size = 0;
    std::unique_ptr<char16_t[]> text(key.ReadString(u"Version", &size));
    if (!text || size < 10)
        return 0;
    const std::string version = orquil::text::Utf16ToUtf8(text.get());
    const auto firstDot = version.find('.');
    if (firstDot == std::string::npos)
        return 0;
    const auto secondDot = version.find('.', firstDot + 1);
    int major = 0;
    int minor = 0;
    if (std::from_chars(version.data(), version.data() + firstDot, major).ec != std::errc())
        return 0;
    const std::size_t minorEnd = secondDot == std::string::npos ? version.size() : secondDot;
    if (std::from_chars(version.data() + firstDot + 1, version.data() + minorEnd, minor).ec != std::errc())
        return 0;
    return major >= 4 && minor > 8 ? 1 : 0;
}

int IsGhostscriptUsable()
{
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\AFPL Ghostscript", 0, KEY_READ, &root) != ERROR_SUCCESS)
        return 0;
    int result = 0;
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        double version = 0;
        if (!ParseLeadingNumber(orquil::text::Utf16ToUtf8(std::u16string_view(name, length)), version) || version < 7 ||
            version >= 8.99)
            continue;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(root, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            RegCloseKey(sub);
            result = 1;
        }
        break;
    }
    RegCloseKey(root);
    return result;
}

bool IsIgnoredPlugIn(const std::u16string& path)
{
    if (!orquil::text::EqualsNoCase(FileNameOf(path), u"AM_CAB.QXM"))
        return false;
    CFileVersionInfo version(path);
    DWORD major = 0, minor = 0, build = 0, revision = 0;
    if (version.GetFileVersion(major, minor, build, revision) != 0)
        return false;
    return major == 1 && minor == 1 && build < 1;
}
