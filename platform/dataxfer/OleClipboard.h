#pragma once
// The clipboard over the desktop's clipboard. A receiver reads whatever is offered; only an
// object of this process can be written back to (OnSetData), as no program can write into
// another's clipboard content.

#include "platform/base/WinTypes.h"

class COleDataSource;
class QMimeData;

/// Puts the source on the clipboard (null empties it); the clipboard owns it.
HRESULT OleSetClipboard(COleDataSource* source);
/// What the clipboard offers now; null when nothing.
const QMimeData* OleGetClipboard();
/// The clipboard's content when this process put it there; null otherwise.
COleDataSource* OleGetClipboardSource();
/// The data is already offered as rendered; nothing to keep after the owner goes.
HRESULT OleFlushClipboard();
/// Empties the clipboard, whoever owns it.
BOOL EmptyClipboard();
