#pragma once
// The bases of the properties pane's two layers: the tab dialogs stacked in the pane's scrolling
// page, and the collapsible groups a group container hosts inside a tab.

#include "filemodel/CDirRefTable.h"

#include <QFont>
#include <QWidget>

#include <string>

class CPropertyBar2;
class CPropsGroupContainer;

/// A tab dialog of the properties pane.
class CPropertyDialog : public QWidget {
public:
    explicit CPropertyDialog(CPropertyBar2* bar, QWidget* parent = nullptr);
    ~CPropertyDialog() override;

    virtual void RefreshContent() = 0;
    virtual BOOL IsApplicable(const CDirRefTable& selection) = 0;
    /// The selection moved on while the dialog was out of view: what it still does for the old
    /// one stops. It is filled again before it shows.
    virtual void LeaveSelection() {}
    /// The dialog's height as first measured (its template's); -1 for a dialog that fills the page.
    virtual int GetPreferredHeight();

    CPropertyBar2* GetBar() const { return m_bar; }
    /// Pane background and text for the dialog, edit colours for its edits, from the current
    /// colour scheme; the pane runs it again when the scheme changes.
    void ApplyPaneColours();

protected:
    /// Offers keys to the pane's shortcut handler first (Page Up and Down, Alt+K, Ctrl+K).
    void keyPressEvent(QKeyEvent* event) override;

private:
    CPropertyBar2* m_bar;
    int m_preferredHeight = 0;
    bool m_heightKnown = false;
};

/// A collapsible group hosted by a group container.
class CPropsGroup : public QWidget {
public:
    explicit CPropsGroup(QWidget* owner);
    ~CPropsGroup() override;

    virtual BOOL CreateGroup(QWidget* container) = 0;
    virtual void OnEnterKey() {}
    virtual BOOL HasCaptionIcon() { return TRUE; }
    virtual void GetTitle(std::u16string& title) { title = windowTitle().toStdU16String(); }
    virtual int GetLabelSpace() { return -1; }
    virtual void SetLabelSpace(int width, BOOL resetBounds, BOOL moveSplitter)
    {
        (void)width, (void)resetBounds, (void)moveSplitter;
    }
    virtual int FitToHeight(int offered)
    {
        m_offeredHeight = offered;
        return 0;
    }
    virtual int GetOfferedHeight() { return m_offeredHeight; }
    virtual int GetContentHeight() { return 0; }

    /// Makes the group a child of the parent; a group container becomes its container.
    BOOL Create(QWidget* parent);
    /// Measures the line height with the group font; the common creation step of every group.
    int InitLineHeight();
    /// Asks the container for a new client height; an equal height does nothing.
    void RequestHeight(int height);

    QWidget* GetOwner() const { return m_owner; }
    CPropsGroupContainer* GetContainer() const { return m_container; }
    const QFont& GetGroupFont() const { return m_font; }
    const QFont& GetItalicGroupFont() const { return m_italicFont; }
    int GetLineHeight() const { return m_lineHeight; }

    /// The group font of a "face,size" text; the default font when the text has no size.
    static QFont FontFromDescription(const std::u16string& description);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Activate();

    QWidget* m_owner;
    CPropsGroupContainer* m_container = nullptr;
    QFont m_font;
    QFont m_italicFont;
    int m_lineHeight = 0;
    int m_offeredHeight = 0;
};
