/*
 * Adapts an Image to the ISaverDocument interface and chooses which kind of document a path opens
 * as. The OpenSaverDocument overloads ask the installed factory first and otherwise fall through
 * to the OpenImageSaverDocument overloads, which return null when the image cannot be opened. The
 * factory is shared by the whole process and guarded by a mutex, while a document keeps its own
 * state without a lock.
 */
#include "imageio/SaverDocument.h"

#include "imageio/FileImageSource.h"
#include "imageio/Image.h"
#include "metadata/CMetadataList.h"

#include <algorithm>
#include <mutex>

namespace {

// Guards g_factory. Openers copy the factory under the lock and call the copy after releasing it,
// so a slow factory blocks nobody and one that opens or installs documents itself does not
// deadlock.
std::mutex g_factoryLock;
SaverDocumentFactory g_factory;

/// The image document behind the savers' view of a file.
class CImageSaverDocument final : public ISaverDocument {
public:
    explicit CImageSaverDocument(const std::u16string& path) : m_path(path), m_image(path.c_str(), 0) {}
    CImageSaverDocument(const std::u16string& path, int descriptor, const struct stat* status)
        : m_path(path),
          m_image(new FileImageSource(path.c_str(), FileImageSource::Descriptor{descriptor, status}), true)
    {
    }

    bool CanOpen() { return m_image.CanOpen(); }

    std::u16string GetName() override { return m_path; }
    std::uint32_t GetFormatCode() override
    {
        const std::uint32_t code = m_image.GetFormatCode();
        return code != kNoFormatId ? code : 1;
    }
    int GetPageCount() override
    {
        // The format decides readability: without one the count is 0, which also makes the range
        // checks in GetPageMetadataList and DecodePage refuse every page. With one the count is at
        // least 1, even if the image reports 0.
        if (m_image.GetFormatCode() == kNoFormatId)
            return 0;
        return std::max(m_image.GetPageCount(), 1);
    }
    MD_MetadataList* GetPageMetadataList(int page) override
    {
        if (page < 0 || page >= GetPageCount())
            return nullptr;
        return m_image.GetPageMetadataList(page);
    }
    CDIBPtr DecodePage(int page) override
    {
        if (page < 0 || page >= GetPageCount() || m_image.SetCurrentPage(page) != IMAGE_OK)
            return {};
        // The page as the decoder delivers it, at its own depth.
        m_uprightPage = -1;
        // The upright mark was cleared just before, so a failed decode cannot leave an earlier
        // page's mark standing.
        if (!m_image.Decode(WholePageRequest(nullptr, nullptr, true)))
            return {};
        if (m_image.IsPageOrientationApplied(page))
            m_uprightPage = page;
        // The picture is fetched before ReleasePages is called on the image.
        CDIBPtr dib = m_image.GetPageBestDIB(page);
        m_image.ReleasePages(false);
        return dib;
    }
    // The test for page >= 0 matters because -1 means no upright page; without it, asking about
    // page -1 would answer true.
    bool IsPageTurnedUpright(int page) override { return page >= 0 && page == m_uprightPage; }
    std::u16string GetDevelopSettings() override
    {
        const char16_t* settings = m_image.GetDevelopSettings();
        // A null pointer must not reach the string constructor, so it becomes an empty text.
        return settings != nullptr ? settings : u"";
    }
    void SetDevelopSettings(const std::u16string& settings) override
    {
        m_image.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    }
    bool HasColorProfile() override { return m_image.HasColorProfile(); }
    int SaveColorProfile(const std::u16string& path) override
    {
        if (m_image.SaveColorProfile(path.c_str()))
            return 0;
        // A failure that left no error code is returned as -1, since 0 would read as success.
        return m_image.GetLastResult() != IMAGE_OK ? m_image.GetLastResult() : -1;
    }
    std::u16string GetOutputProfilePath() override
    {
        const char16_t* profile = m_image.GetOutputProfilePath();
        return profile != nullptr ? profile : u"";
    }
    void SetOutputProfile(const std::u16string& text, bool fromDevelop) override
    {
        m_image.SetOutputProfile(text.c_str(), fromDevelop);
    }

private:
    std::u16string m_path;
    Image m_image;
    // Holds one page only: decoding page 1 after page 0 forgets what was known about page 0, so
    // ask IsPageTurnedUpright before decoding the next page.
    int m_uprightPage = -1;
};

} // namespace

void SetSaverDocumentFactory(SaverDocumentFactory factory)
{
    std::lock_guard lock(g_factoryLock);
    g_factory = std::move(factory);
}

std::unique_ptr<ISaverDocument> OpenSaverDocument(const std::u16string& path)
{
    SaverDocumentFactory factory;
    {
        std::lock_guard lock(g_factoryLock);
        factory = g_factory;
    }
    if (factory)
        return factory(path);
    return OpenImageSaverDocument(path);
}

std::unique_ptr<ISaverDocument> OpenSaverDocument(const std::u16string& path, int descriptor, const struct stat* status)
{
    SaverDocumentFactory factory;
    {
        std::lock_guard lock(g_factoryLock);
        factory = g_factory;
    }
    if (factory)
        return factory(path);
    return OpenImageSaverDocument(path, descriptor, status);
}

std::unique_ptr<ISaverDocument> OpenImageSaverDocument(const std::u16string& path)
{
    auto document = std::make_unique<CImageSaverDocument>(path);
    if (!document->CanOpen())
        return nullptr;
    return document;
}

std::unique_ptr<ISaverDocument> OpenImageSaverDocument(const std::u16string& path, int descriptor,
                                                       const struct stat* status)
{
    if (descriptor < 0)
        return OpenImageSaverDocument(path);
    auto document = std::make_unique<CImageSaverDocument>(path, descriptor, status);
    if (!document->CanOpen())
        return nullptr;
    return document;
}
