#pragma once
// Drags of the program's data: the key state that drop handlers read, and the drag loop.
// Qt's copy, move and link actions (1, 2, 4) are the drop effects themselves.

#include "platform/base/WinTypes.h"

#include <Qt>

#include <functional>

class QMimeData;
class QObject;

using DROPEFFECT = DWORD;
inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;
inline constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
inline constexpr DROPEFFECT DROPEFFECT_LINK = 4;

/// Key-state bits of a drag: the mouse keys as in mouse messages, and Alt.
inline constexpr DWORD MK_DRAG_LBUTTON = 0x01;
inline constexpr DWORD MK_DRAG_RBUTTON = 0x02;
inline constexpr DWORD MK_DRAG_SHIFT = 0x04;
inline constexpr DWORD MK_DRAG_CONTROL = 0x08;
inline constexpr DWORD MK_DRAG_MBUTTON = 0x10;
inline constexpr DWORD MK_ALT = 0x20;

DWORD DragKeyState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
inline Qt::DropActions DropEffectsToActions(DROPEFFECT effects)
{
    return Qt::DropActions(static_cast<int>(effects & 7));
}
inline DROPEFFECT DropActionToEffect(Qt::DropAction action)
{
    return action == Qt::TargetMoveAction ? DROPEFFECT_MOVE : static_cast<DROPEFFECT>(action & 7);
}

/// Runs the drag of data from source with the allowed effects; the effect the target performed.
/// The drag owns data from here on.
DROPEFFECT DoDragDrop(QObject* source, QMimeData* data, DROPEFFECT allowed);
/// Tests replace the modal drag loop: the runner answers the effect.
using DragDropRunner = std::function<DROPEFFECT(QMimeData& data, DROPEFFECT allowed)>;
void SetDragDropRunner(DragDropRunner runner);
