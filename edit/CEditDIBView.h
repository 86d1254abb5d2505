#pragma once
// The edit image view: the working image fitted into the view area (never enlarged past 1:1), and
// the tool's preview drawn over the part of it that was rendered.

#include "edit/IEditImageView.h"

#include <QImage>

#include <QWidget>
#include <functional>

class CEditDIBView : public QWidget, public IEditImageView {
public:
    explicit CEditDIBView(QWidget* parent = nullptr);

    void SetImage(const CDIBPtr& image) override;
    CDIBPtr GetImage() const override { return m_image; }
    void SetSecondaryImage(const CDIBPtr& image) override;
    CDIBPtr GetSecondaryImage() const override { return m_secondary; }
    void GetZoom(int& numerator, int& denominator) const override;
    RECT GetVisibleImageRect() const override;
    bool HasWindow() const override { return true; }
    void SetPreviewPlacement(const RECT& imageRect) override { m_placement = imageRect; }
    void Repaint() override { update(); }

    /// Called after every change of the fitted zoom (a resize), so the session re-renders.
    std::function<void()> onViewChanged;
    /// Keeps the view covering its parent, whatever the parent's size.
    void FollowParent();
    /// Shows the picture at numerator/denominator (each at least 1), keeping the point in the
    /// middle of the view; the fitted zoom comes back with SetFitted.
    void SetZoom(int numerator, int denominator);
    void SetFitted();
    bool IsFitted() const { return m_fitted; }
    /// The image point shown in the middle of the view.
    QPointF GetCentre() const { return m_centre; }
    void SetCentre(QPointF centre);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF ImageArea() const;

    CDIBPtr m_image;
    CDIBPtr m_secondary;
    QImage m_shown;
    QImage m_shownSecondary;
    RECT m_placement{0, 0, 0, 0};
    bool m_fitted = true;
    int m_numerator = 1;
    int m_denominator = 1;
    QPointF m_centre;
    bool m_dragging = false;
    QPoint m_dragFrom;
};
