#pragma once
// The drop side of the file lists: the handler a list controller is built on (its hooks run
// first in the controller's own overrides) and the target that registers a list window for drops.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"

#include <QPointer>
#include <QWidget>

using DROPEFFECT = DWORD;
inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;
inline constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
inline constexpr DROPEFFECT DROPEFFECT_LINK = 4;

/// What the dragged data carries besides files.
struct DropPayloadSummary {
    int categoryCount = 0;
    int keywordCount = 0;
    int rating = -1; // 0-5, -1 none
    int label = -1;  // 0-5, -1 none
    void* payload = nullptr;
};

/// The lists that accept drops override these; the handler itself refuses every drop.
class CMyDropTargetHandler {
public:
    virtual ~CMyDropTargetHandler() = default;

    virtual DROPEFFECT OnDragEnter(QWidget* window, DWORD keyState, POINT point);
    virtual DROPEFFECT OnDragOver(QWidget* window, DWORD keyState, POINT point);
    /// Fills the changed, source, added and replaced lists of a copy or move; FALSE when nothing
    /// was dropped.
    virtual BOOL OnDrop(QWidget* window, DROPEFFECT effect, POINT point, CDirRefTable& changed, CDirRefTable& sources,
                        CDirRefTable& added, CDirRefTable& replaced);
    virtual void OnDragLeave(QWidget* window);
    /// The command chosen from the drop menu of a right-button drag; 0 cancels.
    virtual UINT OnDropMenu(QWidget* window, POINT point);
    /// The dragged data's categories, keywords, rating and label.
    virtual BOOL ParseDropData(DropPayloadSummary& summary);
};

/// Registers a window as a drop target that hands every drop event to a handler.
class CMyDropTarget {
public:
    CMyDropTarget() = default;
    ~CMyDropTarget();
    CMyDropTarget(const CMyDropTarget&) = delete;
    CMyDropTarget& operator=(const CMyDropTarget&) = delete;

    void SetHandler(CMyDropTargetHandler* handler) { m_pHandler = handler; }
    CMyDropTargetHandler* GetHandler() const { return m_pHandler; }
    /// Accepts drops on the window; FALSE for a null window or one already registered.
    BOOL Register(QWidget* window);
    void Revoke();
    QWidget* GetWindow() const { return m_pWindow.data(); }

private:
    CMyDropTargetHandler* m_pHandler = nullptr;
    QPointer<QWidget> m_pWindow;
};
