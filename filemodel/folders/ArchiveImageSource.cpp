/*
 * Feeds an archive member to an image decoder in steps: Open starts the read, EnsureAvailable
 * extends it on demand and Close ends it. The read state is shared with the folder, which fills
 * the buffer that the source exposes.
 */
#include "filemodel/folders/ArchiveImageSource.h"

#include "imageio/Image.h"

ArchiveImageSource::ArchiveImageSource(std::shared_ptr<CArchiveFolder> folder, std::u16string path, bool allowPrompt)
    : m_folder(std::move(folder)), m_path(std::move(path)), m_allowPrompt(allowPrompt)
{
}

bool ArchiveImageSource::Open()
{
    if (!m_folder || !m_folder->BeginMemberRead(m_path, m_allowPrompt, m_read))
        return false;
    // The pointer is taken only here, so later reads must fill this buffer in place. Its size
    // already counts as the whole member: 5000 bytes in total may start with 800 available.
    m_data = m_read.buffer.data();
    m_totalSize = m_read.buffer.size();
    m_availableSize = m_read.available;
    return true;
}

bool ArchiveImageSource::EnsureAvailable(std::uint64_t count)
{
    if (count <= m_availableSize)
        return true;
    if (!m_folder)
        return false;
    const bool enough = m_folder->ContinueMemberRead(m_read, count);
    // Updated even when the read falls short, so the bytes that did arrive can be used. Asking for
    // 6000 of 5000 still returns false.
    m_availableSize = m_read.available;
    return enough && count <= m_totalSize;
}

// The destructor calls this too, so EndMemberRead has to accept a read that has already ended or
// never began.
void ArchiveImageSource::Close()
{
    if (m_folder)
        m_folder->EndMemberRead(m_read);
    m_data = nullptr;
    m_totalSize = 0;
    m_availableSize = 0;
}

const char16_t* ArchiveImageSource::GetName(BOOL* notAFile)
{
    if (notAFile != nullptr)
        *notAFile = 1;
    // Worked out once and kept, because the returned pointer refers to this string: "a/b/c.jpg"
    // gives "c.jpg", and a path without a slash is used whole.
    if (m_read.name.empty()) {
        const std::size_t cut = m_path.find_last_of(u'/');
        m_read.name = cut == std::u16string::npos ? m_path : m_path.substr(cut + 1);
    }
    return m_read.name.c_str();
}

std::unique_ptr<Image> CArchiveFolder::OpenItemImageByName(const std::u16string& path, int /*flags*/)
{
    // The password, where the archive has one, was asked for when the folder was listed.
    return OpenArchiveMemberImage(weak_from_this().lock(), path, false);
}

std::unique_ptr<Image> OpenArchiveMemberImage(const std::shared_ptr<CArchiveFolder>& folder, const std::u16string& path,
                                              bool allowPrompt)
{
    // The null test must come first, as the other two call into the folder. Containers are refused
    // because they have no image bytes of their own.
    if (!folder || !folder->PathExists(path) || folder->IsContainerItem(nullptr, nullptr, path))
        return nullptr;
    return std::make_unique<Image>(new ArchiveImageSource(folder, path, allowPrompt), true);
}
