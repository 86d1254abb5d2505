// The pixels the frame edits, develops or converts: the picture at its full size, never the
// screen-sized page the view or the read-ahead decoded for showing.

#include "viewer/Viewer.h"

#include "edit/CScreenMessageThingee.h"
#include "imaging/CDIB.h"
#include "platform/lang/LanguageBundle.h"
#include "viewer/imageview/ImageView.h"
#include "core/CFeatureTable.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/Image.h"
#include "imaging/DevelopSettingsText.h"

#include <QApplication>

namespace {

/// Editing at 16 bits per channel instead of 8.
constexpr int kFeatureDeepEditing = 82;

/// The decoded page has the picture's own size: its sides swapped when the decoder turned it a
/// quarter.
bool PageHasFullSize(Image& image)
{
    const int width = image.GetNativeWidth(-1);
    const int height = image.GetNativeHeight(-1);
    CDIBPtr page = image.GetPageDIB(-1);
    if (!page.IsValid())
        page = image.GetPageAltDIB(-1);
    if (!page.IsValid() || width <= 0 || height <= 0)
        return false;
    const int w = page->GetWidth();
    const int h = page->GetHeight();
    return (w == width && h == height) || (w == height && h == width);
}

/// The decoded page has the depth the decode would give it now (24 bits, or 64 for an edit at 16
/// bits per channel), or the page's own depth.
bool PageHasEditDepth(Image& image, int wantedBits)
{
    CDIBPtr page = image.GetPageDIB(-1);
    if (!page.IsValid())
        page = image.GetPageAltDIB(-1);
    if (!page.IsValid())
        return false;
    const int bits = page->GetBitCount();
    return bits == wantedBits || bits == image.GetBitsPerPixel(-1);
}

/// Decode progress into the frame's status bar.
std::int32_t DecodeProgressToFrame(void* context, std::int32_t done, std::int32_t total)
{
    return static_cast<Viewer*>(context)->SetProgress(done, total) ? 1 : 0;
}

} // namespace

std::u16string Viewer::EntryDevelopSettingsText(const DirEntryRefCountPtr& entry)
{
    std::u16string settings;
    const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    if (!asset)
        return settings;
    // A file the program writes keeps its settings in its XMP; any other in the catalogue.
    if (CanEncodeFile(entry->GetPath()))
        settings = ReadDevelopSettingsFromXmp(entry->GetPath());
    else
        asset->GetDevelopSettings(settings, kReadCatalogThenFile, 0);
    return settings;
}

bool Viewer::DecodeFullSize(Image* image, bool deep, bool withDevelopSettings)
{
    if (!image || image->GetNativeWidth(-1) <= 0 || image->GetNativeHeight(-1) <= 0)
        return false;
    // The view's decode of the picture (at the size of the screen) ends first; its page counts
    // only once no decode is under way.
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (view && view->GetImage() == image && view->IsDecodeRunning())
        view->StopDecodeThread();
    if (image->IsDecoding())
        image->DecodeStop(!image->IsDecodeComplete());
    const int bits = deep && IsFeatureEnabled(kFeatureDeepEditing) ? 64 : 24;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    const std::u16string settings =
        withDevelopSettings && !entry.IsNull() ? EntryDevelopSettingsText(entry) : std::u16string();
    // A page developed by other settings than those asked for is no source either.
    const char16_t* used = image->GetDevelopSettings();
    const bool sameSettings = !withDevelopSettings || settings == (used ? std::u16string(used) : std::u16string());
    if (image->IsDecodeComplete() && PageHasFullSize(*image) && PageHasEditDepth(*image, bits) && sameSettings)
        return true;
    ImageDecodeRequest request;
    request.bitsPerPixel = bits;
    // The decoder's 16 bits per channel reach the page only when it keeps what it decoded.
    request.keepDecodedBuffer = bits == 64 ? 1 : 0;
    request.topDown = 1;
    request.rawResult = image->IsRawImage() ? 1 : 0;
    request.progress = &DecodeProgressToFrame;
    request.progressContext = this;
    if (withDevelopSettings)
        image->SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    const bool shown = orquil::edit::IsScreenMessageShown(kOriginalWaitMessage);
    if (!shown) {
        const std::u16string text = orquil::lang::LoadString(kOriginalWaitMessage);
        orquil::edit::ShowScreenMessage(kOriginalWaitMessage, this,
                                        QString::fromStdU16String(text.empty() ? u"Loading, please wait..." : text),
                                        30.0, true);
    }
    BeginProgress(0, std::u16string());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool decoded = image->Decode(request);
    QApplication::restoreOverrideCursor();
    // The settings a RAW file was developed by, for the session to start from.
    if (decoded && image->IsRawImage()) {
        const char16_t* used = image->GetDevelopSettings();
        m_strDecodeDevelopSettings = used ? std::u16string(used) : std::u16string();
    }
    EndProgress(0);
    if (!shown)
        orquil::edit::DismissScreenMessage(kOriginalWaitMessage, true, true);
    return decoded && PageHasFullSize(*image);
}

Image* Viewer::ChooseEditSource(bool usePending, bool& notEncodableWithSettings, bool& freshlyOpened)
{
    notEncodableWithSettings = false;
    freshlyOpened = false;
    Image* document = m_pCurImage;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (!document || entry.IsNull())
        return document;
    const AssetPtr asset = entry->GetAsset();
    const bool encodable = CanEncodeFile(entry->GetPath());
    bool developed = false;
    if (asset)
        asset->IsDevelopSettingsUsed(developed, kReadCatalogThenFile);
    // The edit manager keeps no develop settings of its own waiting to be applied, so the
    // source is never the original developed by them: a file the program cannot write but
    // whose settings are in use is edited as developed.
    (void)usePending;
    notEncodableWithSettings = !encodable && developed;
    // A document opened for another purpose (by an open flag, or the kept original) is not the
    // file as it stands: the entry is opened again.
    if (document->GetOpenMarker() != 0 || document->GetKeptOriginalFlag() != 0) {
        if (Image* again = OpenEntryImage(m_nCurrent, 2)) {
            freshlyOpened = true;
            return again;
        }
    }
    return document;
}

void Viewer::ReplaceCurrentDocument(Image* document)
{
    if (!document || document == m_pCurImage)
        return;
    ReleaseCurrentImage();
    m_pCurImage = document;
}

CDIBPtr Viewer::GetEditSource(bool deep)
{
    // An edit already made is the picture to go on from.
    if (m_bModifiedInView || m_undoBuffer.GetPosition() > 0)
        return GetShownDIB();
    if (!m_pCurImage)
        return GetShownDIB();
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (view && view->GetImage() != m_pCurImage)
        return GetShownDIB();
    bool notEncodableWithSettings = false;
    bool freshlyOpened = false;
    Image* document = ChooseEditSource(false, notEncodableWithSettings, freshlyOpened);
    if (freshlyOpened && document) {
        ReplaceCurrentDocument(document);
        UpdateTitle();
    }
    const bool wasFull = !freshlyOpened && m_pCurImage->IsDecodeComplete() && PageHasFullSize(*m_pCurImage);
    if (!DecodeFullSize(m_pCurImage, deep, notEncodableWithSettings))
        return CDIBPtr();
    // The view shows the page decoded anew, at the zoom its mode gives.
    if (!wasFull || notEncodableWithSettings)
        PresentCurrentImage();
    // The session edits the page itself, never a deeper RAW result beside it, unless depth was
    // asked for.
    return deep ? m_pCurImage->GetPageBestDIB(-1) : m_pCurImage->GetPageDIB(-1);
}
