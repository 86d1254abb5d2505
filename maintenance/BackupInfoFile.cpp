/*
 * Turns a unit's record into the bytes of its information file and back. Writing formats the whole
 * text in memory and puts it on disk through a temporary file; reading loads the bytes, splits
 * them into lines and hands each key and value to TakeValue. Both directions must agree on the key
 * spellings, on "::" as the separator and on the signed form of the 32-bit fields. A key missing
 * from the file leaves its field in the record as it was.
 */
#include "maintenance/BackupInfoFile.h"

#include "platform/base/Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace orquil::backup {

namespace {

// The value goes in unescaped. The reader splits at the first "::", so a value may hold "::"
// itself but a key may not.
void AppendLine(std::u16string& text, std::u16string_view key, std::u16string_view value)
{
    text += key;
    text += u"::";
    text += value;
    text += u'\n';
}

std::u16string Decimal(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string DecimalUnsigned(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Flag(bool value)
{
    return value ? u"TRUE" : u"FALSE";
}

/// As the C library reads a number: blanks, an optional sign, digits; the rest is ignored and no
/// digits give 0. Values beyond the type's range stop at its ends.
template <typename Int>
Int ReadNumber(std::u16string_view text)
{
    // The blanks skipped are the space and the characters from tab to carriage return.
    std::size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    // Accumulated negatively so the type's minimum is reachable.
    Int value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        const Int digit = static_cast<Int>(text[at] - u'0');
        // Stops before the next step would overflow. For 32 bits with value -214748364, digit 8
        // gives the limit -214748364 and passes, making -2147483648; digit 9 gives -214748363, so
        // the result stops at the end of the range.
        if (value < (std::numeric_limits<Int>::min() + digit) / 10)
            return negative ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
        value = static_cast<Int>(value * 10 - digit);
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so "2147483648" read as 32 bits gives 2147483647
    // instead of overflowing on the negation.
    return value == std::numeric_limits<Int>::min() ? std::numeric_limits<Int>::max() : static_cast<Int>(-value);
}

// Keys compare exactly, case included. When a key comes twice, the later line wins.
void TakeValue(CBackupInfo& info, std::u16string_view key, std::u16string_view value)
{
    if (key == u"Name")
        info.Name = value;
    else if (key == u"Date") {
        // The date is one 64-bit tick count, split here into the two halves of a FILETIME. It is
        // read as signed, so a count above the signed maximum stops there.
        const auto ticks = static_cast<std::uint64_t>(ReadNumber<std::int64_t>(value));
        info.Date.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
        info.Date.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    } else if (key == u"RootID")
        info.RootID = ReadNumber<std::int64_t>(value);
    else if (key == u"UnitID")
        info.UnitID = ReadNumber<std::int64_t>(value);
    else if (key == u"SpanID")
        info.SpanID = ReadNumber<std::int64_t>(value);
    else if (key == u"RootFolderID")
        info.RootFolderID = ReadNumber<std::int64_t>(value);
    else if (key == u"RootFlags")
        info.RootFlags = static_cast<std::uint32_t>(ReadNumber<std::int32_t>(value));
    else if (key == u"RootFolder")
        info.RootFolder = value;
    else if (key == u"BackupPath")
        info.BackupPath = value;
    else if (key == u"Label")
        info.Label = value;
    else if (key == u"Default")
        info.Default = value == u"TRUE";
    else if (key == u"SerialNumber")
        info.SerialNumber = static_cast<std::uint32_t>(ReadNumber<std::int32_t>(value));
    else if (key == u"Update No")
        info.UpdateNo = ReadNumber<std::int32_t>(value);
    else if (key == u"Desktop")
        info.Desktop = value;
    else if (key == u"My Documents")
        info.MyDocuments = value;
    else if (key == u"My Pictures")
        info.MyPictures = value;
    else if (key == u"My Video")
        info.MyVideo = value;
    else if (key == u"My Music")
        info.MyMusic = value;
    // "Master", "UnitFlags" and unknown keys are not needed to read a unit back.
}

} // namespace

std::vector<std::uint8_t> FormatBackupInfo(const CBackupInfo& info)
{
    std::u16string text;
    AppendLine(text, u"Name", info.Name);
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    AppendLine(text, u"Date",
               DecimalUnsigned((std::uint64_t{info.Date.dwHighDateTime} << 32) | info.Date.dwLowDateTime));
    AppendLine(text, u"RootID", Decimal(info.RootID));
    AppendLine(text, u"UnitID", Decimal(info.UnitID));
    AppendLine(text, u"SpanID", Decimal(info.SpanID));
    AppendLine(text, u"RootFolderID", Decimal(info.RootFolderID));
    // Written as signed because TakeValue reads it as signed: 0x80000000 becomes -2147483648 and
    // returns with the same bits, while 2147483648 would be read back as 2147483647. The serial
    // number follows the same rule.
    AppendLine(text, u"RootFlags", Decimal(static_cast<std::int32_t>(info.RootFlags)));
    AppendLine(text, u"RootFolder", info.RootFolder);
    AppendLine(text, u"BackupPath", info.BackupPath);
    AppendLine(text, u"Default", Flag(info.Default));
    AppendLine(text, u"SerialNumber", Decimal(static_cast<std::int32_t>(info.SerialNumber)));
    AppendLine(text, u"Desktop", info.Desktop);
    AppendLine(text, u"My Documents", info.MyDocuments);
    if (!info.MyPictures.empty())
        AppendLine(text, u"My Pictures", info.MyPictures);
    if (!info.MyVideo.empty())
        AppendLine(text, u"My Video", info.MyVideo);
    if (!info.MyMusic.empty())
        AppendLine(text, u"My Music", info.MyMusic);
    AppendLine(text, u"Label", info.Label);
    AppendLine(text, u"Update No", Decimal(info.UpdateNo));
    AppendLine(text, u"Master", Flag(info.Master));
    // ParseBackupInfo stops at this NUL, so whatever follows it in a file is ignored.
    text += u'\0';

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    // Splitting each unit by hand puts the low byte first whatever the machine's own byte order.
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

bool WriteBackupInfoFile(const std::u16string& path, const CBackupInfo& info)
{
    const std::vector<std::uint8_t> bytes = FormatBackupInfo(info);
    const std::filesystem::path target(text::Utf16ToUtf8(path));
    std::filesystem::path temporary = target;
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system. One left over from an earlier attempt is truncated.
    temporary += ".new";
    {
        // The inner block ends the stream's life, and so closes the file, before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Without the flush a full disk could show up only when the stream closes, after the
        // check.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

// Fills the record line by line while it reads, so a false answer can leave it partly changed.
bool ParseBackupInfo(const std::uint8_t* bytes, std::size_t size, CBackupInfo& info)
{
    std::u16string text;
    // A last odd byte is dropped, and a null pointer gives an empty text and so false.
    for (std::size_t at = 0; bytes != nullptr && at + 1 < size; at += 2) {
        const auto unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    bool anyLine = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        const std::u16string_view line(text.data() + start, end - start);
        // For a last line without a line feed this lands one past the end of the text, which ends
        // the loop.
        start = end + 1;
        if (line.empty())
            continue;
        // "Name::A::B" splits into the key "Name" and the value "A::B".
        const std::size_t separator = line.find(u"::");
        if (separator == std::u16string_view::npos)
            return false;
        TakeValue(info, line.substr(0, separator), line.substr(separator + 2));
        anyLine = true;
    }
    return anyLine;
}

bool ReadBackupInfoFile(const std::u16string& path, CBackupInfo& info)
{
    std::ifstream in(std::filesystem::path(text::Utf16ToUtf8(path)), std::ios::binary);
    if (!in)
        return false;
    // An information file is a few hundred bytes; anything far larger is not one.
    constexpr std::streamsize kMostBytes = 1 << 20;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kMostBytes));
    in.read(reinterpret_cast<char*>(bytes.data()), kMostBytes);
    // Reaching the end of a shorter file sets the stream's fail and end flags, which is the normal
    // case here; only a real read error sets bad. gcount then tells how many bytes arrived.
    if (in.bad())
        return false;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return ParseBackupInfo(bytes.data(), bytes.size(), info);
}

} // namespace orquil::backup
