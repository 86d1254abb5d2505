/*
 * Shows an image handed over by the open dialog inside the dialog's frame, fitted to the frame's
 * size at the time of the call. Install registers the factory that builds one such preview per
 * frame.
 */
#include "imageview/ImageViewOpenPreview.h"

#include "imageview/ImageView.h"

#include <QWidget>

#include <algorithm>

ImageViewOpenPreview::ImageViewOpenPreview(QWidget* frame) : m_frame(frame), m_view(new ImageView(nullptr, frame))
{
    m_view->hide();
}

ImageViewOpenPreview::~ImageViewOpenPreview()
{
    m_view->Release();
}

void ImageViewOpenPreview::ShowImage(Image* image, double gamma)
{
    m_view->SetGamma(gamma);
    // The old picture is dropped first, so on a null or empty image the early return just has to
    // hide the view.
    m_view->SetImage(static_cast<Image*>(nullptr), 0, -1);
    if (!image || image->GetNativeWidth(-1) <= 0 || !m_frame) {
        m_view->hide();
        return;
    }
    // Inside the frame's one-pixel border, fitted and centred.
    const int boxWidth = std::max(1, m_frame->width() - 2);
    const int boxHeight = std::max(1, m_frame->height() - 2);
    m_view->SetImage(image, 0, -1);
    m_view->SetPage(0);
    m_view->SetFitBox(boxWidth, boxHeight);
    const SIZE content = m_view->GetContentSize();
    const int w = std::min<int>(boxWidth, content.cx);
    const int h = std::min<int>(boxHeight, content.cy);
    // With a box of 200 by 150 and content of 100 by 150, the view goes to x = 1 + 50 = 51, y = 1.
    m_view->setGeometry(1 + (boxWidth - w) / 2, 1 + (boxHeight - h) / 2, w, h);
    m_view->DecodeRows(0, true);
    m_view->StartDecodeThread(0, kDecodeTimedRounds);
    m_view->show();
}

void ImageViewOpenPreview::Install()
{
    SetImageOpenPreviewFactory([](QWidget* frame) -> std::unique_ptr<IImageOpenPreview> {
        return std::make_unique<ImageViewOpenPreview>(frame);
    });
}
