#pragma once
// The data of a drag (or the clipboard) over directory entries: text/uri-list for other programs,
// a DROPFILES list (made when asked), the program's own entry format, the allowed copy, move and
// link effects and the common folder.

#include "browser/CMyDropTarget.h"
#include "filemodel/CDirRefTable.h"

#include "platform/dataxfer/COleDataSource.h"

#include <QPointer>
#include <QWidget>

#include <string>

class QDropEvent;

Qt::DropAction DropEffectToAction(DROPEFFECT effect);
/// The keys and buttons held during a drag, as drop handlers take them (MK_ flags).
DWORD DropKeyState(const QDropEvent* event);

class DirEntriesDataObject : public COleDataSource {
public:
    /// Attaches the entries: false (the object unchanged) for an empty table or one whose
    /// entries have no path. Copy and link are allowed; move when every entry's folder is writable.
    bool SetDirEntries(const CDirRefTable& entries);
    const CDirRefTable& GetDirEntries() const { return m_entries; }
    DROPEFFECT GetAllowedEffects() const { return m_allowedEffects; }
    /// The folder all entries lie in; empty when they are in several.
    const std::u16string& GetCommonFolder() const { return m_commonFolder; }
    void SetSourceWindow(QWidget* window) { m_sourceWindow = window; }
    QWidget* GetSourceWindow() const { return m_sourceWindow.data(); }

private:
    CDirRefTable m_entries;
    DROPEFFECT m_allowedEffects = DROPEFFECT_NONE;
    std::u16string m_commonFolder;
    QPointer<QWidget> m_sourceWindow;
};
