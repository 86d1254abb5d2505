#include "core/SystemdUnit.h"

#include "core/ReplaceFileSafely.h"

std::string SystemdUnitWord(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '%') {
            quoted += "%%";
        } else if (c == '$') {
            quoted += "$$";
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            quoted += "\\x";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 15];
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::string SystemdUnitPath(const std::string& path)
{
    std::string escaped;
    for (const char c : path) {
        escaped += c;
        if (c == '%')
            escaped += '%';
    }
    return escaped;
}

bool WriteSystemdUnitFile(const std::filesystem::path& path, const std::string& text)
{
    SafeFileWriter writer;
    return writer.Open(path.u16string()) && writer.WriteAll(text.data(), text.size()) && writer.Commit();
}
