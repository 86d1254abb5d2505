#include "output/presentations/GallivoData.h"

#include "output/presentations/SlidoraWizard.h"

#include "core/ReplaceFileSafely.h"
#include "core/RegistrySettings.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace orquil::presentations {

namespace {

constexpr char16_t kDesktopKey[] = u"Control Panel\\Desktop";
constexpr char16_t kScreensaverValue[] = u"SCRNSAVE.EXE";
/// A picture list far beyond any real one is not read into memory.
constexpr std::uintmax_t kMaxDataBytes = 256u << 20;

void PutU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* data)
{
    return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
           static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

} // namespace

std::filesystem::path GallivoDataPath()
{
    const std::filesystem::path folder = orquil::SpecialFolderPath(orquil::SpecialFolder::AppData, false);
    return (folder.empty() ? std::filesystem::path("/") : folder / "ZEL Systems") / "gallivo.data";
}

std::string GallivoDataBytes(const std::vector<GallivoRecord>& records)
{
    std::string bytes;
    PutU32(bytes, kGallivoFormat);
    for (const GallivoRecord& record : records) {
        const std::string path = orquil::text::Utf16ToUtf8(record.path);
        const std::string header = orquil::text::Utf16ToUtf8(record.header);
        const std::string footer = orquil::text::Utf16ToUtf8(record.footer);
        PutU32(bytes, static_cast<std::uint32_t>(path.size()));
        PutU32(bytes, static_cast<std::uint32_t>(header.size()));
        PutU32(bytes, static_cast<std::uint32_t>(footer.size()));
        bytes += path;
        bytes += header;
        bytes += footer;
    }
    return bytes;
}

bool WriteGallivoData(const std::filesystem::path& path, const std::vector<GallivoRecord>& records)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const std::string bytes = GallivoDataBytes(records);
    SafeFileWriter writer;
    if (!writer.Open(path.u16string()))
        return false;
    if (!writer.WriteAll(bytes.data(), bytes.size()) || !writer.Commit()) {
        writer.Discard();
        return false;
    }
    return true;
}

std::vector<GallivoRecord> ParseGallivoData(const std::uint8_t* data, std::size_t size)
{
    std::vector<GallivoRecord> records;
    if (!data || size < 4 || GetU32(data) != kGallivoFormat)
        return records;
    std::size_t at = 4;
    while (size - at >= 12) {
        const std::uint64_t p = GetU32(data + at), h = GetU32(data + at + 4), f = GetU32(data + at + 8);
        if (p + h + f > size - at - 12)
            break; // a record longer than what is left: the file was cut or damaged
        const char* text = reinterpret_cast<const char*>(data + at + 12);
        GallivoRecord record;
        record.path = orquil::text::Utf8ToUtf16(std::string_view(text, p));
        record.header = orquil::text::Utf8ToUtf16(std::string_view(text + p, h));
        record.footer = orquil::text::Utf8ToUtf16(std::string_view(text + p + h, f));
        records.push_back(std::move(record));
        at += 12 + p + h + f;
    }
    return records;
}

std::vector<GallivoRecord> ReadGallivoData(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxDataBytes)
        return {};
    std::ifstream stream(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return ParseGallivoData(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::vector<std::u16string> MergeGallivoPictures(std::vector<std::u16string> start,
                                                 const std::vector<GallivoRecord>& records)
{
    for (const GallivoRecord& record : records) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::path(record.path), error))
            continue;
        if (std::find(start.begin(), start.end(), record.path) == start.end())
            start.push_back(record.path);
    }
    return start;
}

std::u16string OurScreensaverPath()
{
    return DefaultBasePlayerPath();
}

std::u16string CurrentScreensaver()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kDesktopKey);
    DWORD type = 0;
    DWORD size = 0;
    if (settings.ReadTyped(kScreensaverValue, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return {};
    DWORD length = 0;
    char16_t* text = settings.ReadString(kScreensaverValue, &length);
    if (!text)
        return {};
    const std::size_t units = std::min<std::size_t>(length / 2, 261);
    std::u16string value(text, std::find(text, text + units, u'\0'));
    delete[] reinterpret_cast<BYTE*>(text);
    return value;
}

bool InstallScreensaver(const std::u16string& path)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kDesktopKey);
    // Paths are kept whole: there are no short names to take here.
    return settings.WriteString(kScreensaverValue, path.substr(0, 261).c_str()) == ERROR_SUCCESS;
}

void ApplyScreensaverChoice(bool setAsDefault)
{
    const std::u16string ours = OurScreensaverPath();
    if (setAsDefault)
        InstallScreensaver(ours);
    else if (orquil::text::EqualsNoCase(CurrentScreensaver(), ours))
        InstallScreensaver(u"");
}

} // namespace orquil::presentations
