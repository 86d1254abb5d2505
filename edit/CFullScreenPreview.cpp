#include "edit/CFullScreenPreview.h"

#include "imaging/CDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "platform/gdi/CDC.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

CFullScreenPreview::CFullScreenPreview(QWidget* parent)
    : QDialog(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), m_parent(parent)
{
    setObjectName(QStringLiteral("FullScreenPreview"));
    setProperty("controlId", 27250);
    setModal(true);
    m_fader.SetCallback(&CFullScreenPreview::OnFade, this);
    // A monitor unplugged under the preview ends it.
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        if (screen == m_screen)
            done(0);
    });
}

CFullScreenPreview::~CFullScreenPreview()
{
    m_fader.Stop();
}

QRect CFullScreenPreview::ImageRect(QSize image, QRect client)
{
    int width = image.width();
    int height = image.height();
    if (width <= 0 || height <= 0)
        return {};
    if (width > client.width() || height > client.height()) {
        const double ratio =
            std::min(static_cast<double>(client.height()) / height, static_cast<double>(client.width()) / width);
        width = static_cast<int>(width * ratio);
        height = static_cast<int>(height * ratio);
    }
    const int x = (client.left() + client.left() + client.width()) / 2 - width / 2;
    const int y = (client.top() + client.top() + client.height()) / 2 - height / 2;
    return QRect(x, y, width, height);
}

bool CFullScreenPreview::Prepare(const CDIBPtr& image)
{
    CDIBPtr shown = image;
    if (shown.IsValid() && (shown->GetBitCount() == 64 || shown->GetPixelFormat() == 80))
        shown = ConvertDIBPixelFormat(shown, 40, nullptr, nullptr, nullptr, 0);
    // The same colours as the view: the picture's profile to the monitor's.
    if (shown.IsValid() && m_transform && m_transform->IsEnabled()) {
        CDIBPtr transformed;
        m_transform->TransformDIB(transformed, shown, FALSE);
        if (transformed.IsValid())
            shown = transformed;
    }
    m_image = shown.IsValid() && shown->GetBits() ? DibToQImage(shown->GetBitmapInfo(), shown->GetBits()) : QImage();
    m_screen = m_parent && m_parent->screen() ? m_parent->screen() : QGuiApplication::primaryScreen();
    if (m_screen)
        setGeometry(m_screen->geometry());
    setWindowOpacity(0.0);
    return !m_image.isNull();
}

int CFullScreenPreview::ShowModal(const CDIBPtr& image)
{
    Prepare(image);
    m_fader.Start(0.5, 1.0 / 60, 1, 255);
    return exec();
}

void CFullScreenPreview::StartClosing()
{
    if (m_closing)
        return;
    m_closing = 1;
    if (!m_fader.Start(0.5, 1.0 / 60, 254, 0))
        done(0);
}

void CFullScreenPreview::OnFade(void* self, double value)
{
    auto* preview = static_cast<CFullScreenPreview*>(self);
    preview->setWindowOpacity(value / 255.0);
    if (preview->m_closing && value <= 0)
        preview->done(0);
}

void CFullScreenPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    painter.fillRect(rect(), m_background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(ImageRect(m_image.size(), rect()), m_image);
}

void CFullScreenPreview::keyPressEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        StartClosing();
}

void CFullScreenPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        StartClosing();
}
