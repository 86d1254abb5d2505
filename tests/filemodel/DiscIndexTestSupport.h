#pragma once
// A saved disc index as the disc writer leaves it, for the tests that catalogue or import one.

#include "filemodel/folders/DiscIndex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orquil::test {

/// A picture disc's index with these pictures (800 x 600 JPEGs of 1234 bytes, captioned "caption").
inline std::string DiscIndexBytes(const std::u16string& discId, const std::u16string& label,
                                  const std::vector<std::u16string>& paths)
{
    constexpr std::uint32_t kJpeg = 0x4745504A; // "JPEG"
    std::string bytes(kDiscIndexHeaderSize, '\0');
    auto* b = reinterpret_cast<std::uint8_t*>(bytes.data());
    PutDiscIndexValue(b, kDiscIndexMagic, 8);
    PutDiscIndexValue(b + 8, kDiscIndexHeaderSize, 4);
    PutDiscIndexValue(b + 16, kDiscPictureCD, 4);
    for (std::size_t i = 0; i < label.size(); ++i)
        PutDiscIndexValue(b + 24 + 2 * i, label[i], 2);
    for (std::size_t i = 0; i < discId.size(); ++i)
        PutDiscIndexValue(b + 48 + 2 * i, discId[i], 2);
    PutDiscIndexValue(b + 112, paths.size(), 4);
    for (std::size_t n = 0; n < paths.size(); ++n) {
        PictItem item = PictItem::Make(paths[n], static_cast<std::int32_t>(n));
        item.SetImageInfo(800, 600, 24, 1, 0, kJpeg);
        item.SetFileSize(1234);
        item.SetFileTime(0x01D0000000000000ull);
        bytes.append(reinterpret_cast<const char*>(item.record.data()), kDiscIndexItemSize);
        for (const std::u16string& text : {paths[n], std::u16string(u"caption"), std::u16string(u"")}) {
            std::uint8_t length[2];
            PutDiscIndexValue(length, text.size() * 2, 2);
            bytes.append(reinterpret_cast<const char*>(length), 2);
            for (char16_t c : text) {
                std::uint8_t unit[2];
                PutDiscIndexValue(unit, c, 2);
                bytes.append(reinterpret_cast<const char*>(unit), 2);
            }
        }
    }
    return bytes;
}

} // namespace orquil::test
