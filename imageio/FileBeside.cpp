#include "imageio/FileBeside.h"

#include <filesystem>

#include <stdlib.h>
#include <unistd.h>

namespace orquil::imageio {

std::string TemporaryFileBeside(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    std::string pattern = std::filesystem::path(path).parent_path().string() + "/zelXXXXXX" + extension;
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

std::string TemporaryNameBeside(const std::string& path)
{
    const std::string name = TemporaryFileBeside(path);
    if (!name.empty())
        ::unlink(name.c_str());
    return name;
}

} // namespace orquil::imageio
