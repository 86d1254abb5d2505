// Feeds arbitrary bytes to the screensaver installation's edit of a user's XScreenSaver settings
// file. Lists that never end, programs on the "programs:" line, missing or repeated "mode:" and
// "selected:" lines and lines without an end must give a file that lists the screensaver once and
// selects it, never a crash.

#include "output/builder/ScreensaverInstall.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path folder = [] {
        char name[] = "/tmp/xscreensaver-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        return std::filesystem::path(made ? made : "/tmp");
    }();
    const std::filesystem::path file = folder / "xscreensaver";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::u16string target = u"/var/lib/orquil-vantor/Screensavers/show.scr";
    if (orquil::builder::SelectInXScreenSaver(file, target)) {
        // A second pass finds the screensaver listed and adds nothing.
        std::ifstream first(file, std::ios::binary);
        const std::string once((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
        first.close();
        if (orquil::builder::SelectInXScreenSaver(file, target)) {
            std::ifstream second(file, std::ios::binary);
            const std::string twice((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
            const std::string entry = "'/var/lib/orquil-vantor/Screensavers/show.scr' -s";
            auto count = [&entry](const std::string& text) {
                std::size_t n = 0;
                for (std::size_t at = text.find(entry); at != std::string::npos; at = text.find(entry, at + 1))
                    ++n;
                return n;
            };
            if (count(once) == 0 || count(twice) != count(once))
                std::abort();
        }
    }
    return 0;
}
