#pragma once
// The outlines that float over the canvas while a brush or the gradient tool is active: frameless,
// translucent, input-transparent windows on top, each showing a premultiplied ARGB picture, so they
// never take part in the canvas' painting nor catch the mouse. One process-wide manager holds the
// current brush (or clone) cursor and the gradient cursor under a re-entrant lock.

#include "platform/widgets/CWnd.h"

#include <QImage>

#include <memory>
#include <mutex>

class CDrawingCursor;
class CGradientCursor;

class CDrawingCursorManager {
public:
    static CDrawingCursorManager& Instance();

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    std::recursive_mutex& Mutex() { return m_lock; }
    /// Deletes the current cursor of that kind (its window goes) and keeps the new one; null just deletes.
    void SetBrushCursor(CDrawingCursor* cursor);
    void SetGradientCursor(CGradientCursor* cursor);
    CDrawingCursor* GetBrushCursor() const { return m_brush.get(); }
    CGradientCursor* GetGradientCursor() const { return m_gradient.get(); }
    bool HasBrushCursorWindow();
    bool HasGradientCursorWindow();

private:
    std::recursive_mutex m_lock;
    std::unique_ptr<CDrawingCursor> m_brush;
    std::unique_ptr<CGradientCursor> m_gradient;
};

/// The larger side of the monitor that shows the widget (the primary monitor without one): no
/// cursor window is larger in either direction.
int CursorWindowLimit(const QWidget* parent);

class CDrawingCursor : public CWnd {
public:
    CDrawingCursor();
    /// A brush outline of that size (screen pixels) with an edge margin drawn dashed around it.
    virtual bool Create(QWidget* parentView, SIZE brushSize, int margin);
    virtual RECT GetBrushRect() const;
    virtual void Draw(QImage& target);
    const QImage& GetPicture() const { return m_picture; }
    RECT GetInnerBrushRect() const { return m_brushRect; }
    RECT GetOuterRect() const { return m_outer; }

    int m_size = 0; // image pixels, as the view last stored them
    int m_edge = 0;

protected:
    void OnPaint(CDC* dc) override;
    bool CreateWindowOf(QWidget* parentView, int width, int height);

    RECT m_brushRect{0, 0, 0, 0};
    RECT m_outer{0, 0, 0, 0};
    QImage m_picture;
};

class CCloneHealCursor : public CDrawingCursor {
public:
    bool Create(QWidget* parentView, SIZE brushSize, int margin) override
    {
        return CreateClone(parentView, brushSize, margin, POINT{0, 0}, POINT{0, 0}, 1.0);
    }
    bool CreateClone(QWidget* parentView, SIZE brushSize, int margin, POINT source, POINT target, double scale);
    static SIZE ComputeWindowSize(QWidget* parentView, SIZE brushSize, int margin, POINT source, POINT target,
                                  double scale);
    RECT GetBrushRect() const override { return m_outer; }
    void Draw(QImage& target) override;
    POINT GetCloneSource() const { return m_source; }
    POINT GetCloneTarget() const { return m_target; }
    RECT GetSourceRect() const { return m_sourceRect; }

private:
    struct Layout {
        RECT brush, outer, source;
        SIZE window;
    };
    static Layout ComputeLayout(QWidget* parentView, SIZE brushSize, int margin, POINT source, POINT target,
                                double scale);

    RECT m_sourceRect{0, 0, 0, 0};
    POINT m_source{0, 0};
    POINT m_target{0, 0};
};

class CGradientCursor : public CWnd {
public:
    /// Without a parent no window is made (only GetRotateHandlePoint is of use then).
    explicit CGradientCursor(QWidget* parentView);
    void SetPoints(POINT start, POINT end, POINT widthA, POINT widthB, int activeHandle);
    void SetActiveHandle(int handle);
    int GetActiveHandle() const { return m_active; }
    static POINT GetRotateHandlePoint(POINT start, POINT end, double scale);
    const QImage& GetPicture() const { return m_picture; }

    int m_elliptical = 0;

protected:
    void OnPaint(CDC* dc) override;

private:
    void Rebuild();

    POINT m_start{0, 0}, m_end{0, 0}, m_widthA{0, 0}, m_widthB{0, 0};
    int m_active = 0;
    bool m_hasWindow = false;
    QImage m_picture;
};
