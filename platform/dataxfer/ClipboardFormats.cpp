/*
 * Turns format names into MIME types, and packs and unpacks little-endian blocks one byte at a
 * time, so the result does not depend on the machine's byte order. The builders trust their input,
 * while the parsers check sizes and limits before they use a value and report a bad block by
 * returning false.
 */
#include "platform/dataxfer/ClipboardFormats.h"

#include <cstring>

QString RegisterClipboardFormat(std::u16string_view name)
{
    // "Orquil FilesToCategory Format" loses the prefix, then the blank left in front, and ends as
    // "application/x-orquil-filestocategory-format". A name with the prefix and the same name
    // without it give one type.
    constexpr std::u16string_view prefix = u"Orquil";
    if (name.substr(0, prefix.size()) == prefix)
        name.remove_prefix(prefix.size());
    while (!name.empty() && name.front() == u' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == u' ')
        name.remove_suffix(1);
    if (name.empty())
        return {};
    QString type = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())).toLower();
    type.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("application/x-orquil-") + type;
}

namespace dataxfer {
namespace {

std::uint32_t ReadU32(const char* at)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    // Read as unsigned, since a char of 0x80 or more could be negative and spread its sign over
    // the higher bits.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void AppendU32(QByteArray& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

void AppendU16(QByteArray& out, char16_t unit)
{
    out.append(static_cast<char>(unit & 0xFF));
    out.append(static_cast<char>((unit >> 8) & 0xFF));
}

} // namespace

QByteArray BuildDropFilesBlock(const std::vector<std::u16string>& paths)
{
    QByteArray block;
    AppendU32(block, kDropFilesHeaderSize);
    AppendU32(block, 0); // point x
    AppendU32(block, 0); // point y
    AppendU32(block, 0); // not in a non-client area
    AppendU32(block, 1); // wide characters
    // One path "/a" gives 20 header bytes, 4 for the text, 2 for its zero and 2 for the closing
    // zero: 28. Paths must not be empty, because a lone zero ends the list for the parser.
    for (const std::u16string& path : paths) {
        for (char16_t unit : path)
            AppendU16(block, unit);
        AppendU16(block, 0);
    }
    AppendU16(block, 0);
    return block;
}

bool ParseDropFilesBlock(const QByteArray& block, std::vector<std::u16string>& paths)
{
    paths.clear();
    const auto size = static_cast<std::size_t>(block.size());
    // The smallest block is 22 bytes, a header and the closing zero, and parses as an empty list
    // with true. This also keeps both header reads inside the block.
    if (size < kDropFilesHeaderSize + 2)
        return false;
    const std::size_t offset = ReadU32(block.constData());
    const std::uint32_t wide = ReadU32(block.constData() + 16);
    // The list must start after the header, inside the block, on a character boundary.
    if (offset < kDropFilesHeaderSize || offset >= size || wide != 1 || (size - offset) % 2 != 0)
        return false;
    std::u16string current;
    for (std::size_t at = offset; at + 1 < size; at += 2) {
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(block[at]) |
                                                    static_cast<unsigned char>(block[at + 1]) << 8);
        if (unit != 0) {
            // Tested before adding, so a path of 4096 units passes and one more refuses the whole
            // block, dropping the paths already read.
            if (current.size() >= kMaxDropFilesPathLength) {
                paths.clear();
                return false;
            }
            current.push_back(unit);
            continue;
        }
        if (current.empty())
            return true; // the second zero ends the list
        if (paths.size() >= kMaxDropFilesPaths) {
            paths.clear();
            return false;
        }
        paths.push_back(std::move(current));
        // A moved-from string has no promised content, so it is emptied before the next path.
        current.clear();
    }
    // No closing zero: the block was cut short.
    paths.clear();
    return false;
}

QByteArray BuildEffectBlock(DWORD effect)
{
    QByteArray block;
    AppendU32(block, effect);
    return block;
}

bool ParseEffectBlock(const QByteArray& block, DWORD& effect)
{
    if (block.size() != 4)
        return false;
    // effect is written only on success; the bytes 02 00 00 00 give 2.
    effect = ReadU32(block.constData());
    return true;
}

} // namespace dataxfer
