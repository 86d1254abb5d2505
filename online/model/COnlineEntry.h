#pragma once
// The entry that stands for one item of the online storage: its name, its internal online path
// (beginning with the online root) and whether it is a folder. It has no file behind it and no
// catalogue record: what is known of its picture (from the package an upload sent) it keeps itself.

#include "filemodel/CDirEntry.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

/// What an online file is known to be: the size of the original, and the picture the service holds.
struct OnlineEntryFigures {
    std::uint64_t fileSize = 0;
    std::int32_t fileType = 0; // the letters of the type from the lowest byte up ("JPG": 0x47504A)
    std::int32_t bitDepth = 0;
    std::int32_t pageCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // What the service says of the picture: developed or edited before it was uploaded.
    bool developed = false;
    bool edited = false;
};

inline constexpr std::int32_t kOnlineFileTypeJpg = 0x47504A;

class COnlineEntry final : public CDirEntry {
public:
    COnlineEntry(std::u16string path, bool folder);

    std::u16string GetPath(bool follow = false) override;
    std::u16string GetName(bool follow = false) override;
    bool IsFolder(int withArchives, bool follow = false, bool resolve = true) override;
    bool IsFile(bool follow = false) override;
    /// Size, width and height answer from the known figures; false (nothing set) before any are.
    bool GetFileSize(std::uint64_t& size, int mode) override;
    bool GetWidth(std::int32_t& width, int mode) override;
    bool GetHeight(std::int32_t& height, int mode) override;
    void GetImageSize(std::int32_t& width, std::int32_t& height, int& swapped) override;

    /// Makes the figures known (an upload's package step sets them; any thread).
    void SetKnownFigures(const OnlineEntryFigures& figures);
    std::optional<OnlineEntryFigures> GetKnownFigures() const;

    static DirEntryRefCountPtr Make(const std::u16string& path, bool folder);

private:
    std::u16string m_path;
    bool m_folder;
    mutable std::mutex m_figuresLock;
    std::optional<OnlineEntryFigures> m_figures;
};
