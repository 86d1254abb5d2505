#pragma once
// Stand-ins for what the status bar needs of the file list (the info tip window), until it
// provides it. It records what it is asked so the bar can be checked.

#include "filemodel/DirEntryRefCountPtr.h"

#include <QPoint>

#include <string>

class QWidget;

/// The info tip pop-up: shown with a text and an entry at a screen point, hidden again.
class CThumbnailInfoTips {
public:
    CThumbnailInfoTips(const void* options, QWidget* parent) : m_options(options), m_parent(parent) {}

    void Show(const std::u16string& text, const DirEntryRefCountPtr& entry, QPoint screenPoint);
    void Hide();
    bool IsVisible() const { return m_visible; }

    const void* GetOptions() const { return m_options; }
    QWidget* GetParent() const { return m_parent; }
    const std::u16string& GetText() const { return m_text; }
    const DirEntryRefCountPtr& GetEntry() const { return m_entry; }
    QPoint GetPoint() const { return m_point; }
    int GetShowCount() const { return m_shows; }

private:
    const void* m_options;
    QWidget* m_parent;
    bool m_visible = false;
    std::u16string m_text;
    DirEntryRefCountPtr m_entry;
    QPoint m_point;
    int m_shows = 0;
};
