#include "core/DesktopEntry.h"

#include "core/ReplaceFileSafely.h"
#include "platform/base/Text.h"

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

bool DesktopEntryHasExec(const std::filesystem::path& file)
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
        if (!inMainGroup || line.rfind("Exec", 0) != 0)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || line.find_first_not_of(" \t", 4) != equals)
            continue;
        return line.find_first_not_of(" \t", equals + 1) != std::string::npos;
    }
    return false;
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
