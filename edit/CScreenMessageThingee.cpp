#include "edit/CScreenMessageThingee.h"

#include "edit/EditPanelStrings.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

QPointer<CScreenMessageThingee> g_current;

void RemoveCurrentAtOnce()
{
    if (CScreenMessageThingee* old = g_current.data()) {
        g_current = nullptr;
        QWidget* parent = old->parentWidget();
        old->hide();
        delete old;
        if (parent)
            parent->update();
    }
}

QFont OverlayFont(const QWidget* parent)
{
    QFont font = parent ? parent->font() : QFont();
    font.setFamily(QStringLiteral("Sans Serif"));
    font.setPointSize(13);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

CScreenMessageThingee::CScreenMessageThingee(int id, QWidget* parent, const QString& text, const QImage& picture)
    : QWidget(parent), m_id(id), m_text(text), m_picture(picture)
{
    setObjectName(QStringLiteral("ScreenMessage"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFont(OverlayFont(parent));
    m_fader.SetCallback(&CScreenMessageThingee::OnFade, this);
    m_displayTimer.setSingleShot(true);
    QObject::connect(&m_displayTimer, &QTimer::timeout, this, [this] { FadeOut(false); });
    Place();
}

CScreenMessageThingee::~CScreenMessageThingee()
{
    m_fader.Stop();
    if (g_current.data() == this)
        g_current = nullptr;
}

void CScreenMessageThingee::Place()
{
    const QRect client = parentWidget() ? parentWidget()->rect() : QRect(0, 0, 0, 0);
    int halfWidth = 0, halfHeight = 0, centreY = 0;
    if (!m_picture.isNull()) {
        halfWidth = (m_picture.width() + 32) / 2;
        halfHeight = m_picture.height() / 2 + 8;
        centreY = client.height() / 2;
    } else {
        const QFontMetrics metrics(font());
        const QRect text = metrics.boundingRect(client, Qt::TextExpandTabs, m_text);
        halfWidth = text.width() / 2 + 16;
        halfHeight = text.height() / 2 + 8;
        centreY = static_cast<int>(client.height() * 0.9);
    }
    const int centreX = client.width() / 2;
    setGeometry(centreX - halfWidth, centreY - halfHeight, 2 * halfWidth, 2 * halfHeight);

    m_box = QImage(width(), height(), QImage::Format_ARGB32_Premultiplied);
    m_box.fill(Qt::transparent);
    QPainter painter(&m_box);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal corner = height() / 3 / 2.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() - 1, height() - 1), corner, corner);
    painter.fillPath(path, QColor(0, 0, 0, 255));
    painter.setPen(QPen(QColor(0xC8, 0xC8, 0xC8, 0x80), 0.5));
    painter.drawPath(path);
    if (!m_picture.isNull()) {
        painter.drawImage((width() - m_picture.width()) >> 1, (height() - m_picture.height()) >> 1, m_picture);
    } else {
        painter.setFont(font());
        painter.setPen(Qt::white);
        painter.drawText(m_box.rect(), Qt::AlignCenter | Qt::TextExpandTabs, m_text);
    }
}

void CScreenMessageThingee::Begin(double seconds, bool showAtOnce)
{
    SetAlpha(showAtOnce ? 255 : 0);
    show();
    raise();
    if (seconds > 0)
        m_displayTimer.start(static_cast<int>(seconds * 1000));
    if (!showAtOnce)
        m_fader.Start(0.25, 1.0 / 60, 1, 255);
}

void CScreenMessageThingee::SetPicture(const QImage& picture)
{
    m_picture = picture;
    Place();
    update();
}

void CScreenMessageThingee::SetAlpha(int alpha)
{
    m_alpha = alpha;
    update();
}

void CScreenMessageThingee::FadeOut(bool quick)
{
    m_fadingOut = true;
    m_displayTimer.stop();
    if (quick)
        m_fader.Start(0.25, 0.25, 255, 0);
    else
        m_fader.Start(0.25, 1.0 / 60, 255, 0);
}

void CScreenMessageThingee::OnFade(void* self, double value)
{
    auto* overlay = static_cast<CScreenMessageThingee*>(self);
    overlay->SetAlpha(static_cast<int>(value));
    if (overlay->m_fadingOut && value <= 0) {
        if (g_current.data() == overlay)
            g_current = nullptr;
        overlay->hide();
        overlay->deleteLater();
    }
}

void CScreenMessageThingee::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_alpha / 255.0);
    painter.drawImage(0, 0, m_box);
}

namespace orquil::edit {

namespace {

void Show(int id, QWidget* parent, const QString& text, const QImage& picture, double seconds, bool showAtOnce)
{
    RemoveCurrentAtOnce();
    if (!parent)
        return;
    auto* overlay = new CScreenMessageThingee(id, parent, text, picture);
    g_current = overlay;
    overlay->Begin(seconds, showAtOnce);
}

bool Matches(int id)
{
    return g_current && (id == -1 || g_current->GetId() == id);
}

} // namespace

void ShowScreenMessage(int id, QWidget* parent, const QString& text, double seconds, bool showAtOnce)
{
    Show(id, parent, text, QImage(), seconds, showAtOnce);
}

void ShowScreenMessageRes(int id, QWidget* parent, int stringId, double seconds, bool showAtOnce)
{
    Show(id, parent, EditPanelText(stringId), QImage(), seconds, showAtOnce);
}

void ShowScreenBitmap(int id, QWidget* parent, const QImage& picture, double seconds, bool showAtOnce)
{
    Show(id, parent, QString(), picture, seconds, showAtOnce);
}

void UpdateScreenBitmap(int id, const QImage& picture, double seconds)
{
    if (!g_current || g_current->GetId() != id)
        return;
    g_current->GetFader().Stop();
    g_current->SetPicture(picture);
    g_current->SetAlpha(255);
    if (seconds > 0)
        g_current->GetDisplayTimer().start(static_cast<int>(seconds * 1000));
}

void DismissScreenMessage(int id, bool now, bool quick)
{
    if (!Matches(id))
        return;
    if (now) {
        RemoveCurrentAtOnce();
        return;
    }
    g_current->FadeOut(quick);
}

bool IsScreenMessageShown(int id)
{
    return Matches(id);
}

CScreenMessageThingee* CurrentScreenMessage()
{
    return g_current.data();
}

} // namespace orquil::edit
