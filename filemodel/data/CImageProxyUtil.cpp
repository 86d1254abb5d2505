/*
 * Turns one entry into a developed picture: GetImage parks the call's arguments in members, then
 * the entry's format picks the route. Each route fetches its own settings and opens a document,
 * and RenderAndSave decodes it and passes the buffer to the saver. Because every call overwrites
 * the members, one object serves one call at a time.
 */
#include "filemodel/data/CImageProxyUtil.h"

#include "core/DebugPrint.h"
#include "imaging/CDIB.h"

#include <exception>

int CImageProxyUtil::GetImage(const DirEntryRefCountPtr& entry, CThumbnailCache* target, int option, SIZE size,
                              ProxyProgressCallback progress, void* context, int flag)
{
    m_entry = entry;
    m_target = target;
    m_option = option;
    m_size = size;
    if (m_entry.IsNull() || m_host == nullptr)
        return 0;
    return m_host->HasEncoderPlugIn(m_entry) ? RenderWritable(progress, context) : RenderOther(progress, context, flag);
}

int CImageProxyUtil::RenderWritable(ProxyProgressCallback progress, void* context)
{
    const std::u16string settings = m_host->GetDevelopSource(m_entry);
    // Without settings there is nothing to develop, so the file is neither opened nor announced;
    // RenderOther has no such test and goes on with empty settings.
    if (settings.empty())
        return 0;
    std::unique_ptr<IProxyDocument> document = m_host->OpenDocument(m_entry, true);
    const int result = RenderAndSave(settings, document.get(), true, progress, context, 0);
    // Announced whatever the result, a null document or a failed save included.
    m_host->AnnounceEntryChanged(m_entry);
    return result;
}

int CImageProxyUtil::RenderOther(ProxyProgressCallback progress, void* context, int flag)
{
    const std::u16string settings = m_host->GetDevelopSettings(m_entry);
    std::unique_ptr<IProxyDocument> document = m_host->OpenDocument(m_entry, false);
    const int result = RenderAndSave(settings, document.get(), false, progress, context, flag);
    m_host->AnnounceEntryChanged(m_entry);
    return result;
}

int CImageProxyUtil::RenderAndSave(const std::u16string& settings, IProxyDocument* document, bool replaceInPlace,
                                   ProxyProgressCallback progress, void* context, int flag)
{
    if (document == nullptr)
        return 0;
    CDIBPtr image;
    // A std::exception becomes the answer 0 here, so the calling route still reaches its
    // announcement.
    try {
        document->SetDevelopSettings(settings);
        if (!document->Decode(progress, context))
            return 0;
        image = document->GetPageBestDIB();
    } catch (const std::exception&) {
        DebugPrintf(u"Image proxy: decode failed\n");
        return 0;
    }
    if (!image.IsValid())
        return 0;
    IDevelopedImageSaver* saver = m_host->GetDevelopedImageSaver();
    if (saver == nullptr)
        return 0;
    try {
        std::u16string produced;
        const bool saved = m_target != nullptr ? saver->SaveRendition(image, settings, m_entry, m_target, m_size,
                                                                      m_option, flag, produced)
                                               : saver->SaveDeveloped(m_entry, image, settings, flag, produced);
        if (!saved)
            return 0;
        // The saved rendition already counts as success: when the replacement fails, the entry's
        // size is left alone and the answer is still 1.
        if (replaceInPlace && saver->ReplaceWithProduced(m_entry, produced))
            m_host->SetImageSize(m_entry, image->GetWidth(), image->GetHeight());
    } catch (const std::exception&) {
        DebugPrintf(u"Image proxy: saving the rendition failed\n");
        return 0;
    }
    return 1;
}
