#pragma once
// Display colour profiles from the display server: the profile an X11 colour daemon or desktop
// publishes on the root window ("_ICC_PROFILE" for the first screen, "_ICC_PROFILE_<n>" for the
// others), behind the user's own choice in the settings.

#include "core/ColorProfiles.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orquil::color {

/// The profile bytes published for screen index (0 first) on the X display (null: $DISPLAY);
/// empty when there is no display, no such property or no valid profile in it.
std::vector<std::uint8_t> ReadDisplayServerProfile(int screenIndex, const char* display = nullptr);

/// Keeps published profile bytes as a file in the folder (named by screen and content, so a
/// changed profile gets a new name) and answers its path; nullopt when it cannot be written.
std::optional<std::filesystem::path> KeepDisplayProfile(const std::vector<std::uint8_t>& profile, int screenIndex,
                                                        const std::filesystem::path& folder);

/// A display's profile: the setting when the user chose one, else what the display server
/// publishes for the screen of that name (screens counted in QGuiApplication's order).
class CDisplayServerProfileProvider : public IMonitorProfileProvider {
public:
    /// folder: where published profiles are kept as files (empty: the program's profile cache).
    explicit CDisplayServerProfileProvider(std::filesystem::path folder = {});
    std::u16string GetDeviceProfile(const std::u16string& deviceName) override;

private:
    struct Answer {
        std::u16string path;
        std::chrono::steady_clock::time_point asked;
    };

    std::shared_ptr<IMonitorProfileProvider> m_setting;
    std::filesystem::path m_folder;
    // Colour management asks for every picture it shows: the display server is asked again only
    // after a while, which still follows a profile changed while the program runs.
    std::mutex m_lock;
    std::map<std::u16string, Answer> m_answers;
};

/// Installs CDisplayServerProfileProvider for the process (the user interface does so at start-up).
void InstallDisplayServerProfileProvider();

} // namespace orquil::color
