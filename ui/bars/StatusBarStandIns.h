#pragma once
// Stand-ins for what the status bar needs of the file list (the info tip window) and of the category
// trees (the colour label names), until those subsystems provide them. Both record what they are
// asked so the bar can be checked.

#include "filemodel/DirEntryRefCountPtr.h"

#include <QPoint>

#include <array>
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

/// The five colour labels' user names.
class CColorLabelMapper {
public:
    /// 1 to 5 for the labels' names (without regard to case), 0 for an empty name, -1 otherwise.
    static int GetLabelIndex(const std::u16string& name);
    /// The names are not known until the category trees load them.
    static void SetLabelNames(const std::array<std::u16string, 5>& names);
};
