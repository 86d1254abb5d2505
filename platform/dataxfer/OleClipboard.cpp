/*
 * Passes clipboard calls on to Qt's clipboard, which each function fetches anew through one
 * helper. Without a GUI application the helper gives null, and the functions answer with failure
 * or null.
 */
#include "platform/dataxfer/OleClipboard.h"

#include "platform/dataxfer/COleDataSource.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

QClipboard* Clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

HRESULT OleSetClipboard(COleDataSource* source)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard) {
        // The source is taken over even on failure, so the caller must not use or delete it after
        // either result.
        delete source;
        return E_FAIL;
    }
    if (source)
        clipboard->setMimeData(source);
    else
        clipboard->clear();
    return S_OK;
}

const QMimeData* OleGetClipboard()
{
    QClipboard* clipboard = Clipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

COleDataSource* OleGetClipboardSource()
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return nullptr;
    // Another program's content is a foreign object here, never ours.
    return dynamic_cast<COleDataSource*>(const_cast<QMimeData*>(clipboard->mimeData()));
}

HRESULT OleFlushClipboard()
{
    // Copies nothing and only reports whether there is a clipboard.
    return Clipboard() ? S_OK : E_FAIL;
}

BOOL EmptyClipboard()
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return FALSE;
    clipboard->clear();
    return TRUE;
}
