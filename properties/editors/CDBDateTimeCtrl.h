#pragma once
// The date-and-time pickers of the properties pane: the base that keeps its calendar's drop-down
// notices to itself, the flat picker that paints a placeholder or the date while it is neither
// focused nor hovered, and the in-place editor of the property list.

#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowMessages.h"

#include <QDateTimeEdit>
#include <QPointer>

#include <string>
#include <string_view>

inline constexpr int GDT_VALID = 0;
inline constexpr int GDT_NONE = 1;
inline constexpr int DTN_CLOSEUP = -753;
inline constexpr int DTN_DROPDOWN = -754;
inline constexpr int DTN_DATETIMECHANGE = -759;
/// The end of an in-place edit sent to the parent: wParam 1 commit, 0 cancel.
inline constexpr int WM_EDITOR_DONE = 0x0400 + 1;
inline constexpr int ID_DATE_COPY = 2487;
inline constexpr int ID_DATE_PASTE = 2488;
inline constexpr int IDR_DATE_MENU = 414;

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags = 0;
    SYSTEMTIME st{};
};

class CDateTimeCtrlBase : public QDateTimeEdit, public CWindowBase {
public:
    explicit CDateTimeCtrlBase(QWidget* parent = nullptr, int id = 0);
    ~CDateTimeCtrlBase() override;

    int GetDlgCtrlID() const { return m_id; }
    void SetDlgCtrlID(int id) { m_id = id; }

    /// GDT_VALID with the time, or GDT_NONE (time zeroed) in the no-date state.
    int GetSystemTime(SYSTEMTIME& time) const;
    /// GDT_NONE enters the no-date state; GDT_VALID takes the time when it is a whole date in the
    /// picker's range. False when refused (nothing changes).
    bool SetSystemTime(int flag, const SYSTEMTIME* time);
    bool HasDate() const { return m_hasDate; }

    /// Whether the drop-down calendar shows.
    bool IsCalendarOpen() const;
    /// Opens or closes the drop-down calendar as the arrow does.
    void ShowCalendar(bool show);

protected:
    /// The calendar opened or closed; kept here, never sent on to the parent.
    virtual void OnDropDown() {}
    virtual void OnCloseUp() {}
    /// Sends the parent WM_NOTIFY with the record.
    LRESULT NotifyParent(NMHDR& header);
    void NotifyDateChanged();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void HookCalendar();

private:

    int m_id = 0;
    bool m_hasDate = false;
    bool m_settingValue = false;
    // Cleared by Qt when the calendar pop-up goes, also while this control is being destroyed.
    QPointer<QObject> m_hookedPopup;
};

class CDBDateTimeCtrl : public CDateTimeCtrlBase {
public:
    explicit CDBDateTimeCtrl(QWidget* parent = nullptr, int id = 0);

    /// A picture string of the locale, or a quoted placeholder; an empty one gives the user's
    /// date-and-time pattern. False when the picker refuses it (the flags stay as they were).
    bool SetFormat(std::u16string_view format);
    void SetReadOnly(BOOL readOnly);
    BOOL IsReadOnly() const { return m_readOnly; }
    void SetBorderColor(COLORREF color) { m_borderColor = color; update(); }
    COLORREF GetBorderColor() const { return m_borderColor; }
    bool IsFirstPlaceholder() const { return m_firstPlaceholder; }
    bool IsSecondPlaceholder() const { return m_secondPlaceholder; }
    bool IsHovered() const { return m_hover; }
    /// Whether the control paints itself now (neither hovered nor focused).
    bool IsCustomPainted() const;
    /// The text the custom paint draws: a placeholder or the date and time.
    std::u16string GetPaintedText() const;

    /// Puts the date on the clipboard; false without a date.
    bool Copy();
    /// Takes a whole date from the clipboard and tells the parent as a change of the user's; false
    /// (nothing sent) when the clipboard holds none or the picker refused it.
    bool Paste();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Runs the chosen command of the context menu.
    virtual void OnMenuCommand(int command);

private:
    /// Paints the placeholder literal into the text field while the control looks native.
    bool PaintLiteral(QWidget* field);

    std::u16string m_firstText;
    std::u16string m_secondText;
    std::u16string m_noDateText;
    std::u16string m_literal; // the text of a format that is one quoted literal
    bool m_firstPlaceholder = false;
    bool m_secondPlaceholder = false;
    bool m_hover = false;
    BOOL m_readOnly = FALSE;
    COLORREF m_borderColor = static_cast<COLORREF>(-1);
};

/// The property list's in-place date editor: Enter and focus loss commit, Escape cancels, and
/// closing the calendar ends the edit; the parent gets exactly one WM_USER+1 per edit.
class CPropertyDateTime : public CDBDateTimeCtrl {
public:
    static constexpr int kControlId = 101;
    explicit CPropertyDateTime(QWidget* parent = nullptr);

    /// Shows the editor over the value cell with the row's date (now when it holds none) and
    /// gives it the focus.
    void BeginEdit(const QRect& cell, const SYSTEMTIME* date);
    bool IsEditing() const { return m_editing; }
    bool IsCancelled() const { return m_cancelled; }
    /// Ends an open edit as losing the focus does; nothing when no edit is open.
    void EndEdit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void OnCloseUp() override;

private:
    bool m_cancelled = false;
    bool m_editing = false;
};
