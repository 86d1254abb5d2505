#pragma once
// The flat combo boxes above the file list: drawn flat in the colour scheme while they do not hold
// the focus, with the standard look while the user types in them. CCustomColors gives the colours,
// CMyComboBoxSubClass follows the pointer and the focus and paints the flat look, CMyComboBoxEx is
// the editable combo box itself.

#include "platform/base/WinTypes.h"

#include <QBasicTimer>
#include <QComboBox>
#include <QObject>

#include <functional>
#include <memory>

class QPainter;
class SystemImageList;
using HIMAGELIST = SystemImageList*;

/// The colours of a flat combo box, read from the current scheme at every call.
class CCustomColors {
public:
    static constexpr int kBackEntry = 173;
    static constexpr int kTextEntry = 174;
    static constexpr int kHotFrameEntry = 141;
    static constexpr int kFrameEntry = 175;

    virtual ~CCustomColors() = default;
    virtual COLORREF GetBackColor();
    virtual COLORREF GetTextColor();
    virtual COLORREF GetHotFrameColor();
    virtual COLORREF GetFrameColor();
};

class CMyComboBoxEx;

/// Hot tracking, focus tracking and the flat painting of one combo box.
class CMyComboBoxSubClass : public QObject {
public:
    static constexpr int kLeaveCheckInterval = 100;

    explicit CMyComboBoxSubClass(CCustomColors* colors);
    ~CMyComboBoxSubClass() override;

    /// Watches the combo box and its edit.
    void Attach(QComboBox* combo);
    void Detach();
    void SetColors(CCustomColors* colors) { m_colors = colors; }
    void SetImage(HIMAGELIST list, int index);
    int GetImageIndex() const { return m_imageIndex; }
    int IsHot() const { return m_hot; }
    int IsFocused() const { return m_focused; }
    /// Paints the flat look when the box is not focused; false when the default painting should run.
    bool PaintFlat(QPainter& painter);
    /// The focus is in the box, its edit, or a child of those.
    bool HasFocusInside() const;
    /// The hot box's check, every kLeaveCheckInterval ms: leaving is noticed by polling, since no
    /// further mouse move may reach the box.
    void PollPointer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    virtual void OnKillFocus();
    /// The icon is drawn (the quick-search copy never draws one).
    virtual bool DrawsIcon() const { return true; }

    QComboBox* Combo() const { return m_combo; }

private:
    void OnMouseMove();
    void OnSetFocus();
    void FrameRefresh();

    HIMAGELIST m_imageList = nullptr;
    int m_imageIndex = -1;
    int m_hot = 0;
    int m_focused = 0;
    CCustomColors* m_colors;
    QComboBox* m_combo = nullptr;
    QBasicTimer m_leaveTimer;
};

class CMyComboBoxEx : public QComboBox {
public:
    explicit CMyComboBoxEx(QWidget* parent = nullptr);
    ~CMyComboBoxEx() override;

    /// Makes the box a child of parent with its control id and installs the flat look.
    BOOL Create(QWidget* parent, int id);
    /// Takes ownership; null or the object already held are ignored.
    void SetColors(CCustomColors* colors);
    CCustomColors* GetColors() const { return m_colors.get(); }
    /// The system image-list icon drawn at the left while the box is flat; -1 for none.
    void SetItemIcon(int imageIndex);
    /// Creates the subclass object over the combo box (once).
    void SubclassCombo(QComboBox* combo);
    CMyComboBoxSubClass* GetSubclass() const { return m_subclass.get(); }
    /// The edit's colours for the focus state: scheme colours while flat, the system's otherwise.
    void ApplyEditColors();
    /// Called when the list opens (the drop-down notice) and after it closed.
    void SetDropDownHandlers(std::function<void()> opened, std::function<void()> closed)
    {
        m_onDropDown = std::move(opened);
        m_onCloseUp = std::move(closed);
    }
    /// The list's ends as the bars take them (set once): opened when it opens, chosen when an item
    /// is activated, cancelled when it closed without one. The choice comes right after the list
    /// closes, so the cancel waits a turn of the event loop.
    void SetSelectionHandlers(std::function<void()> opened, std::function<void()> chosen,
                              std::function<void()> cancelled);
    void showPopup() override;
    void hidePopup() override;

protected:
    virtual COLORREF GetEditTextColor();
    virtual std::unique_ptr<CMyComboBoxSubClass> MakeSubclass(CCustomColors* colors);
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    std::unique_ptr<CCustomColors> m_colors;
    std::unique_ptr<CMyComboBoxSubClass> m_subclass;
    std::function<void()> m_onDropDown;
    std::function<void()> m_onCloseUp;
    bool m_closeUpPending = false;
};
