#pragma once
// The docking pane of the online folder tree. The tree's own scroll bars stay hidden; two scroll
// bars drawn in the program's visual style stand where they would be, mirror their range, page and
// position, and drive the tree (live while the thumb is dragged). Where both meet, the corner takes
// the tree's background colour.

#include "ui/frame/COrquilDockingControlBar.h"

#include <QWidget>

class COnlineFolderTreeCtrl;
class COnlineModel;
class COptions;
class IUpdateOnlineStatusBar;
class Observable;
class QScrollBar;

inline constexpr int kOnlineTreeHorzBarId = 59904;
inline constexpr int kOnlineTreeVertBarId = 59920;

class COnlineFolderTreeBar : public COrquilDockingControlBar {
public:
    COnlineFolderTreeBar(COptions* options, COnlineModel* model, IUpdateOnlineStatusBar* statusBar,
                         Observable* frameObservable, QWidget* parent = nullptr);
    ~COnlineFolderTreeBar() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Creates the tree window and the two bars once, then lets the tree insert its root.
    bool Initialise();
    bool IsInitialised() const { return m_initialised; }

    COnlineFolderTreeCtrl* GetTree() const { return m_tree; }
    QScrollBar* GetVerticalBar() const { return m_vertical; }
    QScrollBar* GetHorizontalBar() const { return m_horizontal; }
    QWidget* GetBody() const;
    /// Copies the tree's scroll state into the bars; with force (or when a bar came or went) also
    /// places the tree and the bars.
    void LayoutScrollBars(bool force);
    /// The square where both bars meet; empty unless both are shown.
    QRect GetCornerRect() const;

private:
    class Body;
    void OnBarAction(QScrollBar* bar, QScrollBar* treeBar, int action);

    Body* m_body = nullptr;
    COnlineFolderTreeCtrl* m_tree = nullptr;
    QScrollBar* m_horizontal = nullptr;
    QScrollBar* m_vertical = nullptr;
    bool m_verticalShown = false;
    bool m_horizontalShown = false;
    bool m_initialised = false;
    bool m_mirroring = false;
};
