#pragma once
// The fixed table of picture, video and sound extensions that classifies camera and card files.
// Extensions are compared as codes: up to four upper-case characters packed into 32 bits.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CMediaExtensionTable {
public:
    /// The one table (built on first use, never changed).
    static const CMediaExtensionTable& Get();

    /// The code of an extension written with no dot or one leading dot; 1 (in no list) for a
    /// text of one character or five or more, and for one with further dots.
    static std::uint32_t ExtensionCode(std::u16string_view extension);

    bool IsImageExtension(std::u16string_view extension) const;
    bool IsVideoExtension(std::u16string_view extension) const;
    bool IsAudioExtension(std::u16string_view extension) const;
    /// ".ext" texts in lower case, in list order.
    std::vector<std::u16string> GetImageExtensions() const { return Texts(m_images); }
    std::vector<std::u16string> GetVideoExtensions() const { return Texts(m_videos); }
    std::vector<std::u16string> GetAudioExtensions() const { return Texts(m_audio); }

private:
    CMediaExtensionTable();
    static std::vector<std::u16string> Texts(const std::vector<std::uint32_t>& codes);

    std::vector<std::uint32_t> m_images;
    std::vector<std::uint32_t> m_videos;
    std::vector<std::uint32_t> m_audio;
};
