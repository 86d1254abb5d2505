#include "ui/buttons/CIconButton.h"

#include "ui/buttons/ButtonDrawing.h"
#include "ui/buttons/IconImages.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cstdlib>

CIconButton::CIconButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        OnClicked();
        orquil::ui::NotifyParentClicked(this, GetSafeHwnd());
    });
}

CIconButton::~CIconButton()
{
    DestroyHandle();
    if (m_image)
        DeleteObject(m_image);
}

BOOL CIconButton::Create(const std::u16string& text, const RECT& rect, QWidget* parent, int id)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    setText(QString::fromStdU16String(text));
    setProperty("controlId", id);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return CreateHandle({}, {}, this) != nullptr;
}

LRESULT CIconButton::WindowProc(UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY: OnDestroy(); return 0;
    default: return 0;
    }
}

BOOL CIconButton::SetIcon(HINSTANCE module, UINT iconId, int size)
{
    HBITMAP image = LoadIconBitmap(module, iconId, size, size);
    SetIconBitmap(image);
    return image != nullptr;
}

void CIconButton::SetIconBitmap(HBITMAP image)
{
    if (m_image && m_image != image)
        DeleteObject(m_image);
    m_image = image;
    update();
}

void CIconButton::SetTooltipText(UINT stringId, BOOL activate)
{
    SetTooltipText(orquil::lang::LoadString(stringId), activate);
}

void CIconButton::SetTooltipText(const std::u16string& text, BOOL activate)
{
    if (text.empty())
        return;
    EnsureTooltip();
    m_toolAdded = true;
    m_tooltipText = text;
    m_tooltipActive = activate != FALSE;
}

LRESULT CIconButton::ActivateTooltip(BOOL activate)
{
    if (!m_tooltipCreated || !m_toolAdded)
        return 0;
    m_tooltipActive = activate != FALSE;
    return 1;
}

void CIconButton::EnsureTooltip()
{
    if (m_tooltipCreated)
        return;
    m_tooltipCreated = true;
    m_tooltipActive = false;
}

bool CIconButton::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (IsTooltipActive())
            QToolTip::showText(help->globalPos(), QString::fromStdU16String(m_tooltipText), this, rect());
        else
            QToolTip::hideText();
        return true;
    }
    return QPushButton::event(e);
}

void CIconButton::enterEvent(QEnterEvent* e)
{
    m_hot = TRUE;
    update();
    QPushButton::enterEvent(e);
}

void CIconButton::leaveEvent(QEvent* e)
{
    m_hot = FALSE;
    update();
    QPushButton::leaveEvent(e);
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_RGB32);
    {
        CDC dc(&buffer);
        const RECT r{0, 0, width(), height()};
        const bool pushed = isDown() || isChecked();
        orquil::ui::DrawClassicPushFace(&dc, r, pushed);
        const int offset = pushed ? 1 : 0;
        DIBSECTION ds;
        if (m_image && GetObject(m_image, sizeof ds, &ds)) {
            const int w = ds.dsBm.bmWidth;
            const int h = std::abs(ds.dsBm.bmHeight);
            const int mode = !isEnabled() ? kIconModeGrey : (m_hot || pushed ? kIconModeDark : kIconModeNormal);
            DrawAlphaBitmap(&dc, 0, 0, 0, 0, (width() - w) / 2 + offset, (height() - h) / 2 + offset, m_image, mode,
                            FALSE);
        } else if (!text().isEmpty()) {
            const COLORREF color = GetSysColor(isEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
            orquil::ui::DrawTextOnDC(&dc, font(), text(), RECT{offset, offset, r.right + offset, r.bottom + offset},
                                     color, orquil::ui::kTextCentreVertically | orquil::ui::kTextShowMnemonic, true);
        }
    }
    QPainter(this).drawImage(0, 0, buffer);
}
