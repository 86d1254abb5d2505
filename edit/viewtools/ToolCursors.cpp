/*
 * Asks the language bundle for a cursor first and builds the system shape only when none loads.
 */
#include "edit/viewtools/ToolCursors.h"

#include "platform/widgets/BundleCursors.h"

namespace viewtools {

QCursor BundleCursorOr(int id, Qt::CursorShape fallback)
{
    if (std::optional<QCursor> cursor = orquil::widgets::LoadBundleCursor(id))
        return *cursor;
    return QCursor(fallback);
}

} // namespace viewtools
