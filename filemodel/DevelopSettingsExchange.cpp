#include "filemodel/DevelopSettingsExchange.h"

#include "core/ReplaceFileSafely.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/base/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace orquil::develop {
namespace {

std::string Native(std::u16string_view path) { return orquil::text::Utf16ToUtf8(path); }

// The conversion marks a bad sequence with U+FFFD, so a text that does not come back byte for
// byte was not UTF-8.
bool DecodeStrictUtf8(std::string_view bytes, std::u16string& text)
{
    std::u16string decoded = orquil::text::Utf8ToUtf16(bytes);
    if (orquil::text::Utf16ToUtf8(decoded) != bytes)
        return false;
    text = std::move(decoded);
    return true;
}

} // namespace

std::u16string RppPathFor(std::u16string_view imagePath) { return std::u16string(imagePath) + u".rpp"; }

RppReadResult DecodeRppBytes(std::string_view bytes, std::u16string& text)
{
    if (bytes.empty() || bytes.size() > kMaxRppFileSize)
        return RppReadResult::Unusable;
    // The file holds no terminator; text after an embedded zero is no part of the settings.
    bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
    std::u16string decoded;
    if (bytes.empty() || !DecodeStrictUtf8(bytes, decoded))
        return RppReadResult::Unusable;
    CDevelopParams params(0);
    DevelopGroupMask groups;
    if (!ParseDevelopSettingsGroups(decoded, params, groups))
        return RppReadResult::Unusable;
    text = std::move(decoded);
    return RppReadResult::Ok;
}

RppReadResult ReadRppFile(std::u16string_view path, std::u16string& text)
{
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return RppReadResult::CannotOpen;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return RppReadResult::CannotOpen;
    }
    // One byte past the limit is enough to know the file is too large.
    std::string bytes;
    bytes.resize(kMaxRppFileSize + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            ::close(fd);
            return RppReadResult::CannotOpen;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return DecodeRppBytes(bytes, text);
}

bool WriteRppFile(std::u16string_view path, std::u16string_view text)
{
    const std::string bytes = orquil::text::Utf16ToUtf8(text);
    SafeFileWriter writer;
    if (!writer.Open(path) || !writer.WriteAll(bytes.data(), bytes.size()))
        return false;
    return writer.Commit();
}

std::vector<std::uint8_t> DevelopSettingsToClipboardBytes(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (const char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::u16string DevelopSettingsFromClipboardBytes(const std::uint8_t* data, std::size_t size)
{
    // Fewer than one whole character leaves no room for the forced terminator.
    const std::size_t characters = size / 2;
    if (data == nullptr || characters == 0 || size > kMaxRppFileSize * 2)
        return {};
    std::u16string text;
    text.reserve(characters - 1);
    for (std::size_t i = 0; i + 1 < characters; ++i) {
        const char16_t c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

} // namespace orquil::develop
