#pragma once
// The data of every entry drag (and of the entries' clipboard copies): the program's own formats
// (a DROPFILES list of local files, the entries' own paths, their paths with shortcuts resolved,
// the source list's custom-sort context), text/uri-list and the file managers' copied-files list
// for other programs, the allowed copy, move and link effects and the common folder.

#include "browser/CMyDropTarget.h"
#include "filemodel/CDirRefTable.h"

#include "platform/dataxfer/COleDataSource.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QDropEvent;

Qt::DropAction DropEffectToAction(DROPEFFECT effect);
/// The keys and buttons held during a drag, as drop handlers take them (MK_ flags).
DWORD DropKeyState(const QDropEvent* event);

class DirEntriesDataObject : public COleDataSource {
public:
    /// The three path lists the object renders.
    enum class PathFormat { HDrop, FilesToCategory, DragDrop };

    DirEntriesDataObject();

    /// Attaches the entries (the table is copied): 0 for an empty table, else 1 after computing
    /// the allowed effects and the common folder. With preferShellObject, entries of one plain
    /// folder also travel as the desktop's own file list.
    int SetDirEntries(const CDirRefTable& entries, bool preferShellObject = true);
    const CDirRefTable& GetDirEntries() const { return m_entries; }
    DROPEFFECT GetAllowedEffects() const { return m_allowedEffects; }
    /// The folder all entries lie in; empty when they are in several.
    const std::u16string& GetCommonFolder() const { return m_commonFolder; }
    /// Whether the entries travel as the desktop's own file list (one plain folder).
    bool HasShellObject() const { return m_shellObject; }
    int SetCustomSortContext(std::uint64_t context);
    std::uint64_t GetCustomSortContext() const { return m_customSort; }
    /// 1 while the drag loop runs, 0 once the drop source has written the button's release.
    DWORD GetInShellDragLoop() const { return m_inShellDragLoop; }
    void SetSourceWindow(QWidget* window) { m_sourceWindow = window; }
    QWidget* GetSourceWindow() const { return m_sourceWindow.data(); }

    /// The texts of one path list, in table order; false when an entry's text cannot be made.
    bool GetPathTexts(PathFormat format, std::vector<std::u16string>& texts) const;
    /// The DROPFILES block of one path list; empty when the texts cannot be made.
    QByteArray RenderPathBlock(PathFormat format) const;

protected:
    BOOL OnSetData(const QString& format, const QByteArray& data) override;

private:
    CDirRefTable m_entries;
    DROPEFFECT m_allowedEffects = DROPEFFECT_NONE;
    std::u16string m_commonFolder;
    bool m_shellObject = false;
    std::uint64_t m_customSort = 0;
    DWORD m_inShellDragLoop = 1;
    QPointer<QWidget> m_sourceWindow;
};
