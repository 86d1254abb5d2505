#pragma once
// The open dialog's preview: an image view in the dialog's preview frame.

#include "imageio/ui/ImageOpenDialog.h"

class ImageView;
class QWidget;

class ImageViewOpenPreview : public IImageOpenPreview {
public:
    explicit ImageViewOpenPreview(QWidget* frame);
    ~ImageViewOpenPreview() override;
    ImageViewOpenPreview(const ImageViewOpenPreview&) = delete;
    ImageViewOpenPreview& operator=(const ImageViewOpenPreview&) = delete;

    void ShowImage(Image* image, double gamma) override;
    ImageView* GetView() const { return m_view; }

    /// Makes the open dialogs of the program preview with the image view.
    static void Install();

private:
    QWidget* m_frame;
    ImageView* m_view;
};
