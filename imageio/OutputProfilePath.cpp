/*
 * Turns a profile name into a full path: the name check runs first, then each colour folder is
 * tried in order and the first file with an ICC header wins.
 */
#include "imageio/OutputProfilePath.h"

#include "platform/base/SpecialFolders.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

bool IsBareProfileName(const std::u16string& name)
{
    if (name.empty() || name.size() > 255 || name == u"." || name == u"..")
        return false;
    for (const char16_t c : name) {
        if (c == u'/' || c == u'\\' || c == u'\0')
            return false;
    }
    return true;
}

namespace {

bool HasIccHeader(const fs::path& path)
{
    // With an error code, a missing or unreadable path counts as no match instead of throwing.
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    std::ifstream file(path, std::ios::binary);
    std::array<char, 40> header{};
    // A file shorter than 40 bytes fails the read here.
    if (!file.read(header.data(), header.size()))
        return false;
    return std::memcmp(header.data() + 36, "acsp", 4) == 0;
}

} // namespace

std::u16string FindOutputProfilePath(const std::u16string& name)
{
    if (!IsBareProfileName(name))
        return {};
    for (const fs::path& folder : orquil::ColorFolders()) {
        const fs::path candidate = folder / fs::path(name);
        if (HasIccHeader(candidate))
            return candidate.u16string();
    }
    return {};
}
