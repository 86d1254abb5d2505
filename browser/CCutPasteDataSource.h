#pragma once
// Cut and Copy of entries on the clipboard, in the formats the desktop's file managers and other
// programs read: a DROPFILES list, the paths as text, the HTML of the pictures, the entries' own
// paths, the preferred effect, and a URI list with the file managers' cut or copy mark.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"
#include "platform/dataxfer/COleDataSource.h"

#include <string>
#include <vector>

/// Told to the window that cut when a paste elsewhere completes the cut: wParam 1 when a copy or
/// move was performed, lParam 1 when it was a copy.
inline constexpr UINT WM_CUT_PASTE_COMPLETED = 0x8000 + 10;

class CCutPasteDataSource : public COleDataSource {
public:
    explicit CCutPasteDataSource(HWND ownerWindow) : m_ownerWindow(ownerWindow) {}

    HWND GetOwnerWindow() const { return m_ownerWindow; }

    /// The clipboard content of a Cut (move) or Copy of the entries: localPaths are the shell's
    /// paths, ownPaths the entries' own; html adds the browser list's picture block. False when
    /// there is no path.
    bool Fill(const std::vector<std::u16string>& localPaths, const std::vector<std::u16string>& ownPaths, bool cut,
              bool html);
    bool IsCut() const { return m_cut; }

protected:
    BOOL OnSetData(const QString& format, const QByteArray& data) override;

private:
    HWND m_ownerWindow = nullptr;
    bool m_cut = false;
};

/// Puts the entries on the clipboard as a Cut or Copy that tells owner when a paste completes
/// the cut (a tree puts its one folder); false, the clipboard untouched, when no entry has a path.
bool PutEntriesOnClipboard(HWND owner, const CDirRefTable& entries, bool cut, bool html);

/// The file URL of a local path: its bytes percent-encoded, the slashes kept.
QString CutPasteFileUrl(const std::u16string& path);
