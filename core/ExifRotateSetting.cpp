#include "core/ExifRotateSetting.h"

#include "platform/registry/Registry.h"

namespace orquil {

DWORD ReadExifRotateSetting()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return 1;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG result = RegQueryValueExW(key, u"ExifRotate", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) ? value : 1;
}

} // namespace orquil
