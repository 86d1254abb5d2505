#pragma once
// A horizontal scroll bar of the program's style standing in for a grouped list's own: the list's
// bar never shows, the stand-in mirrors its range and position along the list's bottom edge and
// hands its moves to the list as the list's own scroll messages. Both the stand-in and the list
// are children of the same window.

#include <QObject>
#include <QPointer>

class CGroupingListCtrl;
class QScrollBar;

class CListScrollStandIn : public QObject {
public:
    explicit CListScrollStandIn(QObject* parent = nullptr) : QObject(parent) {}

    /// Either may be null. The list's own bar is hidden from now on.
    void Attach(QScrollBar* bar, CGroupingListCtrl* list);
    QScrollBar* GetBar() const;

    /// Copies the list's range and position into the stand-in. With force, or when the list gained
    /// or lost its bar since the last call, the stand-in is placed over the list's bottom edge and
    /// shown exactly while the list has a bar.
    void Sync(bool force);
    /// A scroll code of the stand-in, passed to the list: a thumb drag scrolls it as it goes, the
    /// thumb's release adds nothing.
    void Scroll(int code, int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QScrollBar> m_bar;
    QPointer<CGroupingListCtrl> m_list;
    bool m_listHadBar = false;
};
