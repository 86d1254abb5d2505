#pragma once
// The bytes of an archive member for an image document, read out of the archive only as far as
// the decoder asks (a thumbnail or the first lines of a large member need only part of it).

#include "filemodel/folders/CArchiveFolder.h"
#include "imageio/ImageSource.h"

#include <memory>
#include <string>

class Image;

class ArchiveImageSource : public ImageSource {
public:
    /// path: the member's full path; allowPrompt: the password may be asked for.
    ArchiveImageSource(std::shared_ptr<CArchiveFolder> folder, std::u16string path, bool allowPrompt);
    ~ArchiveImageSource() override { Close(); }

    bool Open() override;
    bool EnsureAvailable(std::uint64_t count) override;
    void Close() override;
    /// The member's name; always a display name, never a file on disk.
    const char16_t* GetName(BOOL* notAFile = nullptr) override;

private:
    std::shared_ptr<CArchiveFolder> m_folder;
    std::u16string m_path;
    bool m_allowPrompt;
    CArchiveFolder::MemberRead m_read;
};

/// An image document over a member of the archive; null when the member cannot be read.
std::unique_ptr<Image> OpenArchiveMemberImage(const std::shared_ptr<CArchiveFolder>& folder, const std::u16string& path,
                                              bool allowPrompt);
