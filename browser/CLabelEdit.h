#pragma once
// In-place renaming over a list item's label. The edit sizes itself to its text, handles the
// editing keys itself (so the frame's delete, copy and select-all shortcuts never act while a
// name is typed) and on losing the focus reports the item and whether the text changed to its
// parent as WM_USER+51 (wParam item, lParam unchanged).

#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"

#include <QRect>
#include <QWidget>

#include <string>

class QLineEdit;
class QPlainTextEdit;

inline constexpr UINT WM_LABEL_EDIT_DONE = 0x0400 + 51;

class CLabelEdit : public QWidget, public CWindowBase {
public:
    static constexpr int kTextLimit = 260;

    explicit CLabelEdit(BOOL selectAllEnabled = FALSE);
    ~CLabelEdit() override;

    /// Before Create: height follows the line count instead of width following the text.
    void SetMultiLine() { m_multiLine = 1; }
    /// Makes the editor over rect (parent client coordinates) of the parent window.
    BOOL Create(const QRect& rect, QWidget* parent, int id);
    void SetUnchanged(int unchanged) { m_unchanged = unchanged; }
    int GetUnchanged() const { return m_unchanged; }
    void SetItemIndex(int item) { m_itemIndex = item; }
    int GetItemIndex() const { return m_itemIndex; }
    /// With selectNameOnly, selects up to the last "." (the name without its extension).
    void SetText(const std::u16string& text, BOOL selectNameOnly);
    void SetTextLimit(int limit);
    /// The text as read when the edit lost the focus.
    const std::u16string& GetText() const { return m_text; }
    std::u16string GetCurrentText() const;
    /// Selection start and length in characters.
    void GetSelection(int& start, int& length) const;
    void FitToText();
    QWidget* GetEditor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(class QKeyEvent* key);
    bool IsEditingKey(const class QKeyEvent* key) const;
    void ClearSelection();
    void SelectRange(int start, int length);
    int CaretPosition() const;
    int LineCount() const;
    void ReportDone();

    int m_itemIndex = -1;
    std::u16string m_text;
    int m_lineHeight = 0;
    int m_lineCount = 1;
    int m_unchanged = 1;
    int m_multiLine = 0;
    BOOL m_selectAllEnabled;
    bool m_settingText = false;
    bool m_reported = false;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
};

/// Keeps the list view's own label editor on the rectangle its owner chose.
class CListViewEdit {
public:
    void SetRect(const RECT& rect) { m_pinned = rect; }
    const RECT& GetRect() const { return m_pinned; }
    /// The geometry the editor is forced to, whatever the list view asked for.
    QRect PinnedGeometry() const;
    /// Attaches to the editor: every move or resize of it is put back on the pinned rectangle.
    void Attach(QWidget* editor);
    void Detach();

private:
    RECT m_pinned{0, 0, 0, 0};
    class CPinFilter* m_filter = nullptr;
    QWidget* m_editor = nullptr;
};
