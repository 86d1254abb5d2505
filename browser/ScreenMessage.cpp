/*
 * Shows images as child labels centred over an owner widget, one label per message id. Text is
 * first painted into an image and then takes the same path. A shared map finds the label for an
 * id, but a label can also vanish by its own timer or with its owner; the QPointer in the map then
 * becomes null, so lookups must test the pointer as well as the key. As it works on widgets, all
 * of it belongs on the GUI thread.
 */
#include "browser/ScreenMessage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <map>

namespace {

class ScreenMessageLabel final : public QLabel {
public:
    explicit ScreenMessageLabel(QWidget* owner) : QLabel(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAlignment(Qt::AlignCenter);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    }
    void SetImage(const QImage& image, int duration)
    {
        setPixmap(QPixmap::fromImage(image));
        const int pad = 16;
        resize(image.width() + 2 * pad, image.height() + 2 * pad);
        // The label is a child, so the position is relative to the owner: in an 800 pixel wide
        // owner, a 268 pixel image makes a 300 pixel label at x = 250.
        if (QWidget* owner = parentWidget())
            move((owner->width() - width()) / 2, (owner->height() - height()) / 2);
        raise();
        show();
        // Ends the time of an earlier image, so that an update with duration 0 keeps the label up
        // instead of letting the old timer delete it.
        m_timer.stop();
        if (duration > 0)
            m_timer.start(duration == 1 ? 1500 : duration);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 160));
        painter.drawRoundedRect(rect(), 8, 8);
        // The base class opens its own painter on this widget, and only one may be active at a
        // time.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QTimer m_timer;
};

std::map<int, QPointer<ScreenMessageLabel>>& ScreenMessages()
{
    static std::map<int, QPointer<ScreenMessageLabel>> messages;
    return messages;
}

} // namespace

void ShowScreenMessageImage(int messageId, QWidget* owner, const QImage& image, int duration, int flag)
{
    (void)flag;
    // Comes before the checks, so a null owner or image still takes down the message of this id.
    HideScreenMessage(messageId);
    if (!owner || image.isNull())
        return;
    auto* label = new ScreenMessageLabel(owner);
    ScreenMessages()[messageId] = label;
    label->SetImage(image, duration);
}

void ShowScreenMessageText(int messageId, QWidget* owner, const QString& text, int duration)
{
    if (!owner || text.isEmpty()) {
        HideScreenMessage(messageId);
        return;
    }
    QFont font = owner->font();
    font.setPointSize(font.pointSize() + 4);
    const QFontMetrics metrics(font);
    // A text wider than the owner wraps inside it.
    const int widest = std::max(metrics.averageCharWidth() * 8, owner->width() - 72);
    // With an owner 400 pixels wide the text wraps at 328; the 40 added here make an image of 368,
    // and the label's padding of 32 brings it to the full 400.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, widest, 10000), Qt::AlignCenter | Qt::TextWordWrap, text);
    QImage image(bounds.width() + 40, bounds.height() + 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 0, 160));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.end();
    ShowScreenMessageImage(messageId, owner, image, duration, 0);
}

bool UpdateScreenMessageImage(int messageId, const QImage& image, int duration)
{
    auto it = ScreenMessages().find(messageId);
    if (it == ScreenMessages().end() || !it->second || image.isNull())
        return false;
    it->second->SetImage(image, duration);
    return true;
}

bool IsScreenMessageShown(int messageId)
{
    auto it = ScreenMessages().find(messageId);
    return it != ScreenMessages().end() && it->second;
}

void HideScreenMessage(int messageId)
{
    auto it = ScreenMessages().find(messageId);
    if (it == ScreenMessages().end())
        return;
    // Deletes at once rather than through deleteLater, which also ends the label's timer. The map
    // entry goes even when its label was already gone.
    if (it->second)
        delete it->second.data();
    ScreenMessages().erase(it);
}

QWidget* GetScreenMessageWidget(int messageId)
{
    auto it = ScreenMessages().find(messageId);
    return it != ScreenMessages().end() ? it->second.data() : nullptr;
}
