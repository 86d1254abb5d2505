#include "core/DesktopEntry.h"

#include "core/ReplaceFileSafely.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace {

constexpr std::string_view kReservedInDesktopExec = " \t\n\"'\\><~|&;$*?#()`";

} // namespace

std::optional<std::string> DesktopExecArgument(std::string_view argument)
{
    bool quote = argument.empty();
    for (char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
        if (kReservedInDesktopExec.find(c) != std::string_view::npos)
            quote = true;
    }
    std::string quoted;
    if (quote)
        quoted += '"';
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            quoted += '\\';
        quoted += c;
        // A field code starts with '%'; a literal one is doubled.
        if (c == '%')
            quoted += '%';
    }
    if (quote)
        quoted += '"';
    // The key's value is a string: its own escape turns each backslash into two.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::optional<std::filesystem::path> UserAutostartFolder()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::filesystem::path(config) / "autostart";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home) / ".config" / "autostart";
    return std::nullopt;
}

std::optional<std::string> AutostartEntryText(const std::filesystem::path& program, std::string_view name,
                                              std::string_view arguments)
{
    const std::optional<std::string> exec = DesktopExecArgument(program.string());
    if (!exec || program.empty())
        return std::nullopt;
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=";
    text += name;
    text += "\nExec=" + *exec;
    if (!arguments.empty()) {
        text += ' ';
        text += arguments;
    }
    text += "\nTerminal=false\nNoDisplay=true\n";
    return text;
}

std::vector<std::filesystem::path> XdgDataFolders()
{
    const auto absolute = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value && *value == '/' ? std::string(value) : std::string();
    };
    std::vector<std::filesystem::path> folders;
    std::string user = absolute("XDG_DATA_HOME");
    if (user.empty()) {
        const char* home = std::getenv("HOME");
        user = std::string(home ? home : "") + "/.local/share";
    }
    folders.emplace_back(user);
    std::string list = absolute("XDG_DATA_DIRS");
    if (list.empty())
        list = "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string folder = list.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/')
            folders.emplace_back(folder);
        start = end + 1;
    }
    return folders;
}

std::optional<std::string> DesktopEntryValue(const std::filesystem::path& file, std::string_view key)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.rfind(key, 0) != 0)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || line.find_first_not_of(" \t", key.size()) != equals)
            continue;
        const std::size_t value = line.find_first_not_of(" \t", equals + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return std::nullopt;
}

bool DesktopEntryHasExec(const std::filesystem::path& file)
{
    const std::optional<std::string> exec = DesktopEntryValue(file, "Exec");
    return exec && !exec->empty();
}

bool WriteDesktopEntryFile(const std::filesystem::path& file, const std::string& text)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return false;
    SafeFileWriter writer;
    if (!writer.Open(orquil::text::Utf8ToUtf16Lossless(file.string())))
        return false;
    if (!writer.WriteAll(text.data(), text.size()))
        return false;
    return writer.Commit();
}
