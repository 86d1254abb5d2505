#pragma once
// Three buttons that draw themselves: CSXButton (a classic push button with an icon beside its
// caption), CTitleBarButton (a close button that looks like a window's title-bar one) and
// CButtonSTExt (the kit's icon button with a separate disabled icon and colours that survive a
// system colour change).

#include "ui/controls/CButtonST.h"

#include <QImage>

class CSXButton : public orquil::controls::CButton {
public:
    explicit CSXButton(QWidget* parent = nullptr);
    ~CSXButton() override;

    /// A button for a layout: created with its caption and, unless iconId is 0, the bundle's
    /// 16 x 16 icon iconId beside it.
    static CSXButton* ForLayout(const QString& caption, UINT iconId, QWidget* parent = nullptr);

    /// The bundle's icon `iconId` of cx x cy beside the caption: 1 when loaded, else 0 (the icon
    /// held before is dropped either way).
    int SetIcon(UINT iconId, int cx, int cy);
    const QImage& GetIcon() const { return m_icon; }
    /// How far the focus frame stands inside the item: 3, or a quarter of the smaller side of a
    /// small button.
    static int FocusRectInset(const RECT& item);
    /// Room for the icon, the gap and the caption between two margins.
    QSize sizeHint() const override;

    int m_iconMargin = 4;
    int m_iconGap = 8;

protected:
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* message) override;
    void DrawItem(DRAWITEMSTRUCT* item) override;

private:
    QImage m_icon;
    SIZE m_imageSize{};
    UINT m_lastState = 0;
};

class CTitleBarButton : public orquil::controls::CButton {
public:
    explicit CTitleBarButton(QWidget* parent = nullptr);
    ~CTitleBarButton() override;

protected:
    void DrawItem(DRAWITEMSTRUCT* item) override;
};

class CButtonSTExt : public CButtonST {
public:
    explicit CButtonSTExt(BOOL keepColors, QWidget* parent = nullptr);
    ~CButtonSTExt() override;

    /// The bundle's icon `iconId`, at the normal icon's size, for the disabled look; only when the
    /// button has its normal icon. TRUE when it loaded.
    BOOL SetDisabledIcon(UINT iconId);
    const QImage& GetDisabledIcon() const { return m_disabledIcon; }

protected:
    void DrawTheIcon(CDC* dc, BOOL hasTitle, const RECT* item, RECT* caption, BOOL pressed, BOOL disabled) override;
    void OnSysColorChange() override;

private:
    BOOL m_keepColors;
    QImage m_disabledIcon;
};
