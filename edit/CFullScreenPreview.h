#pragma once
// The edited picture alone on the whole monitor, fading in and out. Any key press (not its
// repeats), Esc or a left click closes it, once.

#include "core/CMultiMonitorColorManager.h"
#include "core/CValueAnimator.h"
#include "imaging/CDIBPtr.h"

#include <QDialog>
#include <QImage>

class CFullScreenPreview : public QDialog {
public:
    explicit CFullScreenPreview(QWidget* parent);
    ~CFullScreenPreview() override;

    void SetBackgroundColor(const QColor& color) { m_background = color; }
    /// The monitor's colour transform the picture is shown through; none shows its values as
    /// they are.
    void SetDisplayTransform(ColorManagerPtr transform) { m_transform = std::move(transform); }
    /// Shows the picture (16 bits a channel and 16-bit grey shown as 24 bits, then through the
    /// display transform when one is on) and runs modally.
    int ShowModal(const CDIBPtr& image);
    /// Takes the picture and places the window over the parent's monitor, without running it.
    bool Prepare(const CDIBPtr& image);
    /// Starts the fade-out unless one runs; the dialog ends when it reaches 0.
    void StartClosing();
    bool IsClosing() const { return m_closing != 0; }
    /// The picture as it is drawn.
    const QImage& GetShownImage() const { return m_image; }
    CValueAnimator& GetFader() { return m_fader; }

    /// Where a picture of that size is drawn in the client area: its own size when it fits,
    /// else scaled down by the smaller ratio (sizes truncated); centred.
    static QRect ImageRect(QSize image, QRect client);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static void OnFade(void* self, double value);

    QWidget* m_parent;
    QImage m_image;
    ColorManagerPtr m_transform;
    QColor m_background{Qt::black};
    CValueAnimator m_fader;
    QScreen* m_screen = nullptr;
    int m_closing = 0;
};
