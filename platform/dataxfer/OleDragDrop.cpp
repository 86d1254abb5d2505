/*
 * Translates Qt's input state into key bits and runs a drag, either through an installed runner or
 * through QDrag's blocking loop. Each path through DoDragDrop takes over the data, and the effect
 * returned is cut to the allowed ones.
 */
#include "platform/dataxfer/OleDragDrop.h"

#include <QDrag>
#include <QMimeData>

namespace {

DragDropRunner& Runner()
{
    static DragDropRunner runner;
    return runner;
}

} // namespace

DWORD DragKeyState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    DWORD keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_DRAG_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_DRAG_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_DRAG_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_DRAG_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_DRAG_CONTROL;
    if (modifiers & Qt::AltModifier)
        keys |= MK_ALT;
    return keys;
}

DROPEFFECT DoDragDrop(QObject* source, QMimeData* data, DROPEFFECT allowed)
{
    if (!data)
        return DROPEFFECT_NONE;
    if (Runner()) {
        const DROPEFFECT effect = Runner()(*data, allowed);
        delete data;
        // With only copy (1) allowed, an answer of move (2) becomes 0, no effect.
        return effect & allowed;
    }
    if (!source) {
        delete data;
        return DROPEFFECT_NONE;
    }
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(DropEffectsToActions(allowed));
    // The drag owns data, so data must not be deleted here; both go once the event loop handles
    // the deferred delete.
    drag->deleteLater();
    return DropActionToEffect(action) & allowed;
}

void SetDragDropRunner(DragDropRunner runner)
{
    Runner() = std::move(runner);
}
