#pragma once
// The detail preview of the Detail tab: one region of the developed picture at full resolution,
// so that sharpening and noise reduction can be judged; the region is moved by dragging inside
// the preview or, with the location tool, as a box on the picture.

#include "develop/page/CDevelopGroup.h"
#include "edit/CSubject.h"
#include "imaging/CDIBPtr.h"

#include <QImage>
#include <QWidget>

/// Shows the preview image at 1:1, centred; a drag reports its moves to the group.
class CDevelopPreviewView : public QWidget {
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 180;
    explicit CDevelopPreviewView(QWidget* parent = nullptr);
    /// The picture as the monitor shows it: through display, when given and enabled.
    void SetImage(const CDIBPtr& image, class CColorManager* display = nullptr);
    bool HasImage() const { return !m_image.isNull(); }
    const QImage& GetShownImage() const { return m_image; }
    std::function<void(QPoint delta)> onDragged;
    std::function<void()> onDragEnded;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_image;
    QPoint m_last;
    bool m_dragging = false;
};

class CSetPreviewLocationTool;

class CDevelopPreviewGroup : public CDevelopGroup, public IObserver {
public:
    static constexpr int kLocationToolKind = 12;
    explicit CDevelopPreviewGroup(QWidget* parent = nullptr);
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams&) override {}
    void SetParameters(const CDevelopParams&, const DevelopGroupMask*) override {}
    void GetParameterMask(DevelopGroupMask&) const override {}
    BOOL HasEnableSwitch() const override { return FALSE; }
    BOOL HasMenuButton() const override { return FALSE; }
    BOOL HasResetButton() const override { return FALSE; }
    void OnImageLoaded() override;
    void OnImageUnloaded() override;

    /// The region of a developed picture of that size the preview shows (right and bottom
    /// exclusive): the view's size (or the picture's, when smaller) around the centre, kept
    /// inside the picture. FALSE for an empty picture.
    BOOL GetPreviewRect(SIZE developed, RECT& out) const;
    void SetDetailImage(const CDIBPtr& image);
    const CDIBPtr& GetDetailImage() const { return m_detail; }
    /// Moves the region by view pixels (a drag: the picture follows the pointer).
    void MoveBy(QPoint delta);
    double GetCentreX() const { return m_centreX; }
    double GetCentreY() const { return m_centreY; }
    CDevelopPreviewView* GetView() const { return m_view; }
    /// The location tool on the view while the group shows and on is true; taken off otherwise
    /// (another tool is left alone). Answers the tool on the view, or null.
    CSetPreviewLocationTool* ActivateTool(bool on);
    /// The location tool when it is the view's tool.
    CSetPreviewLocationTool* Tool() const;
    /// The tool learns the developed picture's size again (after a render).
    void RefreshTool();
    /// The tool's box moved (code 21): the region follows.
    void OnNotify(int code, void* data) override;

private:
    CDevelopPreviewView* m_view = nullptr;
    CDIBPtr m_detail;
    double m_centreX = 0.5;
    double m_centreY = 0.5;
};
