#pragma once
// Moves and sizes the controls of a resizable dialog. The client area is a chain of panes: each
// pane may split one strip off one of its sides for a single child pane; each control belongs to
// one pane and is anchored to its sides or kept at proportional positions inside it.

#include "platform/base/WinTypes.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CDlgPaneLayout {
public:
    enum PaneFlags : int {
        kTop = 1,
        kBottom = 2,
        kLeft = 4,
        kRight = 8,
        kThousandths = 0x10,
        kSizeOfRemainder = 0x40,
    };
    enum Anchors : int {
        kAnchorLeft = 1,
        kAnchorRight = 2,
        kAnchorTop = 4,
        kAnchorBottom = 8,
        kFixedWidth = 0x10,
        kFixedHeight = 0x20,
    };

    CDlgPaneLayout();
    ~CDlgPaneLayout();
    CDlgPaneLayout(const CDlgPaneLayout&) = delete;
    CDlgPaneLayout& operator=(const CDlgPaneLayout&) = delete;

    /// The dialog whose controls move, and its client size now.
    void Init(QWidget* dialog, int width, int height);
    /// A child pane of the pane (0: the root) split off by the flags; its id, or 0 when the parent is
    /// unknown, already has a child, or has no extent to take thousandths of.
    int AddPane(int parentId, int size, int flags);
    /// Anchors the dialog's control to the pane as it lies now; FALSE for an unknown pane or control
    /// and for a pane without width or height.
    BOOL AddControl(int itemId, int paneId, int anchors);
    /// Lays the panes out for the new client size and moves every control.
    void Resize(int width, int height);

    /// The pane's current rectangle; empty for an unknown id.
    RECT GetPaneRect(int paneId) const;

private:
    struct Control {
        int itemId = 0;
        QPointer<QWidget> window;
        int anchors = 0;
        RECT offsets{};
        RECT positions{};
        int width = 0;
        int height = 0;
    };
    struct Pane {
        Pane* parent = nullptr;
        std::unique_ptr<Pane> child;
        int id = 0;
        int flags = 0;
        int size = 0;
        RECT rect{};
        std::vector<Control> controls;
    };

    Pane* FindPane(int id) const;
    void LayOut(Pane& pane, const RECT& rect, bool moveControls);
    void MoveControls(const Pane& pane);

    QWidget* m_dialog = nullptr;
    std::unique_ptr<Pane> m_root;
    int m_nextId = 1;
};
