/*
 * Finds the colour profile file for a display, giving the user's setting precedence over what the
 * X server publishes. On a miss in the answer cache, the provider matches the screen name to an
 * index, reads that screen's root window property, stores the bytes as a file and returns its
 * path. Answers are shared between threads under one lock and reused for a few seconds. An empty
 * path means that no profile was found or it could not be stored.
 */
#include "core/ui/DisplayProfiles.h"

#include "core/ui/ScreenFunctions.h"
#include "platform/base/SpecialFolders.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace fs = std::filesystem;

namespace orquil::color {
namespace {

// Lifetime of a cached answer. A profile changed on the server is picked up at the first request
// after this time.
constexpr std::chrono::seconds kAskAgainAfter{5};

// Profiles are small; anything larger than this is not one.
constexpr std::uint32_t kMaxProfileBytes = 64u << 20;

// An ICC profile has a 128-byte header followed by a 4-byte tag count, hence the minimum of 132.
// The header starts with the total size in big-endian order, so bytes 00 00 02 0C declare 524, and
// carries the signature "acsp" at offset 36. Requiring the exact size also rejects truncated data.
bool LooksLikeProfile(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 132)
        return false;
    const std::uint32_t declared =
        (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
    return declared == bytes.size() && std::memcmp(bytes.data() + 36, "acsp", 4) == 0;
}

// The 64-bit FNV-1a hash, used to give different profile contents different file names.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

} // namespace

std::vector<std::uint8_t> ReadDisplayServerProfile(int screenIndex, const char* display)
{
    if (screenIndex < 0)
        return {};
    int preferred = 0;
    xcb_connection_t* connection = xcb_connect(display, &preferred);
    std::vector<std::uint8_t> profile;
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // object is disconnected on both paths.
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        const std::string name =
            screenIndex == 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(screenIndex);
        // The argument 1 means "only if it exists": the server answers with no atom instead of
        // creating one for a name nobody has used.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
        if (screen != nullptr && atom != nullptr && atom->atom != XCB_ATOM_NONE) {
            // The length is counted in 4-byte units, hence the division. A property above the
            // limit leaves bytes_after non-zero and is refused below rather than cut short.
            xcb_get_property_reply_t* reply =
                xcb_get_property_reply(connection,
                                       xcb_get_property(connection, 0, screen->root, atom->atom,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxProfileBytes / 4),
                                       nullptr);
            if (reply != nullptr && reply->format == 8 && reply->bytes_after == 0) {
                const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
                profile.assign(bytes, bytes + xcb_get_property_value_length(reply));
            }
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    if (!LooksLikeProfile(profile))
        profile.clear();
    return profile;
}

std::optional<fs::path> KeepDisplayProfile(const std::vector<std::uint8_t>& profile, int screenIndex,
                                           const fs::path& folder)
{
    if (profile.empty() || folder.empty())
        return std::nullopt;
    char name[64];
    std::snprintf(name, sizeof name, "display%d-%016llx.icc", screenIndex,
                  static_cast<unsigned long long>(Fnv1a(profile)));
    const fs::path target = folder / name;
    std::error_code ec;
    // The name already contains the content hash, so a file of equal size is taken as the same
    // profile and not written again. On an error file_size returns the largest value, which does
    // not match.
    if (fs::file_size(target, ec) == profile.size())
        return target;
    fs::create_directories(folder, ec);
    // Written beside its final name and renamed, so a reader never sees half a profile.
    const fs::path temporary = folder / (std::string(name) + "." + std::to_string(::getpid()) + ".part");
    // The process id in the name keeps two running programs from writing to the same temporary
    // file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return std::nullopt;
    std::size_t written = 0;
    // write may accept only part of the data, so the loop continues from where it stopped. An
    // error leaves written short, which the check below turns into a failure.
    while (written < profile.size()) {
        const ssize_t n = ::write(fd, profile.data() + written, profile.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // close comes first in the condition so that the descriptor is released even after a short
    // write.
    const bool ok = ::close(fd) == 0 && written == profile.size();
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
        fs::remove(temporary, ec);
        return std::nullopt;
    }
    return target;
}

CDisplayServerProfileProvider::CDisplayServerProfileProvider(fs::path folder)
    : m_setting(CreateSettingMonitorProfileProvider()), m_folder(std::move(folder))
{
    if (m_folder.empty())
        m_folder = SpecialFolderPath(SpecialFolder::LocalAppData) / "ZEL Systems" / "ICMCache";
}

std::u16string CDisplayServerProfileProvider::GetDeviceProfile(const std::u16string& deviceName)
{
    if (std::u16string chosen = m_setting->GetDeviceProfile(deviceName); !chosen.empty())
        return chosen;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    const auto now = std::chrono::steady_clock::now();
    // The lock is held during the server query too, so a second caller waits and can then use the
    // fresh answer instead of asking again.
    std::lock_guard lock(m_lock);
    if (const auto it = m_answers.find(deviceName); it != m_answers.end() && now - it->second.asked < kAskAgainAfter)
        return it->second.path;
    std::u16string path;
    const auto screens = QGuiApplication::screens();
    for (int index = 0; index < screens.size(); ++index) {
        if (ScreenName(screens[index]) != deviceName)
            continue;
        if (const auto kept = KeepDisplayProfile(ReadDisplayServerProfile(index), index, m_folder))
            path = kept->u16string();
        break;
    }
    // Empty answers are kept as well, which spares the server repeated queries for a display
    // without a profile.
    m_answers[deviceName] = Answer{path, now};
    return path;
}

void InstallDisplayServerProfileProvider()
{
    SetMonitorProfileProvider(std::make_shared<CDisplayServerProfileProvider>());
}

} // namespace orquil::color
