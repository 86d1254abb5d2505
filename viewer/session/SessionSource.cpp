// The pixels the frame edits, develops or converts: the picture at its full size, never the
// screen-sized page the view or the read-ahead decoded for showing.

#include "viewer/Viewer.h"

#include "edit/CScreenMessageThingee.h"
#include "imaging/CDIB.h"
#include "platform/lang/LanguageBundle.h"
#include "viewer/imageview/ImageView.h"

#include <QApplication>

namespace {

/// The decoded page has the picture's own size (turned a quarter when the decoder turned it).
bool PageHasFullSize(Image& image)
{
    const int width = image.GetNativeWidth(-1);
    const int height = image.GetNativeHeight(-1);
    const CDIBPtr page = image.GetPageDIB(-1);
    if (!page.IsValid() || width <= 0 || height <= 0)
        return false;
    const int w = page->GetWidth();
    const int h = page->GetHeight();
    return (w == width && h == height) || (w == height && h == width);
}

} // namespace

bool Viewer::DecodeFullSize(Image* image)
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
    if (image->IsDecodeComplete() && PageHasFullSize(*image))
        return true;
    ImageDecodeRequest request;
    request.bitsPerPixel = 24;
    request.topDown = 1;
    request.rawResult = image->IsRawImage() ? 1 : 0;
    const bool shown = orquil::edit::IsScreenMessageShown(kOriginalWaitMessage);
    if (!shown) {
        const std::u16string text = orquil::lang::LoadString(kOriginalWaitMessage);
        orquil::edit::ShowScreenMessage(kOriginalWaitMessage, this,
                                        QString::fromStdU16String(text.empty() ? u"Loading, please wait..." : text),
                                        30.0, true);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool decoded = image->Decode(request);
    QApplication::restoreOverrideCursor();
    if (!shown)
        orquil::edit::DismissScreenMessage(kOriginalWaitMessage, true, true);
    return decoded && PageHasFullSize(*image);
}

CDIBPtr Viewer::GetEditSource()
{
    // An edit already made is the picture to go on from.
    if (m_bModifiedInView || m_undoBuffer.GetPosition() > 0)
        return GetShownDIB();
    if (!m_pCurImage)
        return GetShownDIB();
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (view && view->GetImage() != m_pCurImage)
        return GetShownDIB();
    const bool wasFull = m_pCurImage->IsDecodeComplete() && PageHasFullSize(*m_pCurImage);
    if (!DecodeFullSize(m_pCurImage))
        return CDIBPtr();
    // The view shows the page decoded anew, at the zoom its mode gives.
    if (!wasFull)
        PresentCurrentImage();
    return m_pCurImage->GetPageDIB(-1);
}
