#pragma once
// Tab strips drawn in the edit colours instead of the system's: the plain strip of the view tabs
// and the filter sheets, the title strip (tabs in the dark panel colour) and the flat strip of
// page groups (one colour for all tabs, the selected one by its text, the hovered one by a
// highlight, etched separators).

#include <QColor>
#include <QTabBar>

/// The colours the strips draw with, from the edit panel's entries of the colour scheme.
struct EditTabColors {
    QColor panel;    ///< the dark panel colour
    QColor tab;      ///< the tab and body colour
    QColor inactive; ///< tabs not selected
    QColor line;
    QColor text;
    QColor accent;
    QColor group;

    static EditTabColors FromCurrentScheme();
};

class CTabCtrlSetColors : public QTabBar {
public:
    explicit CTabCtrlSetColors(QWidget* parent = nullptr);

    bool UsesColors() const { return m_useColors; }
    /// Off: the strip falls back to the system's look.
    void SetUseColors(bool use);
    virtual QColor GetTabColor() const;
    /// The text colour of one tab, over the strip's own (invalid: none).
    void SetTabTextColor(int index, const QColor& color);
    /// Tabs drawn as buttons, as for strips the program makes itself: the selected one in the
    /// inactive colour, each tab closed at its bottom, no line under the row.
    void SetButtonStyle(bool buttons);
    bool HasButtonStyle() const { return m_buttonStyle; }
    /// Whether the strip's scroll arrows have been taken over.
    bool SpinAdopted() const { return m_spinAdopted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void tabInserted(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Takes over the strip's scroll arrows once; without them it tries again on the next insertion.
    void AdoptSpinControl();
    /// The cursor entered the scroll arrows.
    virtual void OnSpinEntered() {}

private:
    bool m_useColors = true;
    bool m_spinAdopted = false;
    bool m_buttonStyle = false;
};

class CTabCtrlTitle : public CTabCtrlSetColors {
public:
    using CTabCtrlSetColors::CTabCtrlSetColors;
    QColor GetTabColor() const override;
};

class CTabCtrlSetGroupColors : public CTabCtrlSetColors {
public:
    explicit CTabCtrlSetGroupColors(QWidget* parent = nullptr);
    /// The tab under the cursor whose text is highlighted; -1 for none.
    int HoveredTab() const { return m_hovered; }

protected:
    void OnSpinEntered() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_hovered = -1;
};
