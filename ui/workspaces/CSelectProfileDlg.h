#pragma once
// The workspace dialog of the Manage window: pick a saved workspace to load, add a name under which
// the current arrangement is saved, rename or delete workspaces. The default workspace is listed in
// red at the top under its display name; the live arrangement is never listed.

#include "ui/workspaces/WorkspaceStore.h"

#include "platform/base/WinTypes.h"

#include <QStyledItemDelegate>

#include <string>
#include <vector>

class QDialog;
class QListWidget;
class QWidget;

/// The drawing of the workspace list: window or highlight fill, one line of text 2 pixels in from
/// the sides and 1 from top and bottom; pure red for the default workspace.
class CSelectProfileListCtrl : public QStyledItemDelegate {
public:
    CSelectProfileListCtrl(QString defaultDisplayName, QObject* parent)
        : QStyledItemDelegate(parent), m_defaultDisplayName(std::move(defaultDisplayName))
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    /// The text colour of an entry.
    QColor TextColor(const QString& text, bool selected, const QPalette& palette) const;

private:
    QString m_defaultDisplayName;
};

class CSelectProfileDlg {
public:
    static constexpr int kTemplateId = 10816;
    static constexpr int kListId = 10923;
    static constexpr int kAddId = 10924;
    static constexpr int kRenameId = 10403;
    static constexpr int kDeleteId = 10404;
    static constexpr int kHelpId = 3;
    static constexpr char16_t kHelpTopic[] = u"450";

    CSelectProfileDlg(QWidget* owner, WorkspaceLocation location);

    /// IDOK or IDCANCEL; -1 without the template.
    INT_PTR DoModal();
    /// After OK: the chosen workspace (the default one by its internal name); empty without a selection.
    const std::u16string& GetChosenName() const { return m_chosenName; }
    /// The chosen name is a saved workspace (then it is loaded; otherwise the arrangement is saved under it).
    bool IsExistingWorkspace() const;

private:
    void OnInitDialog(QDialog* dialog);
    void FillList();
    void RefreshButtons();
    void OnOK();
    void OnAdd();
    void OnRename();
    void OnDelete();
    std::vector<std::u16string> ListEntries() const;
    std::u16string InternalName(const std::u16string& listed) const;

    QWidget* m_owner;
    WorkspaceStore m_store;
    std::u16string m_defaultInternalName;
    std::u16string m_defaultDisplayName;
    std::u16string m_reservedName;
    std::u16string m_chosenName;
    std::vector<std::u16string> m_existingNames;
    QDialog* m_dialog = nullptr;
    QListWidget* m_list = nullptr;
};
