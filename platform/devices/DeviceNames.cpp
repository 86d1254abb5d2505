// Names a device gives, checked before any becomes a local file name. Built into the program and
// into the device module alike.

#include "platform/devices/CameraDevice.h"

namespace orquil::devices {

bool IsSafeObjectName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (unsigned char c : name)
        if (c < 32 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            return false;
    return true;
}
} // namespace orquil::devices
