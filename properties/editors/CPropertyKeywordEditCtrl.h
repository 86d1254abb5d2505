#pragma once
// The property list's plain keyword editor (the import-time list of files not yet catalogued):
// keywords typed into one line, the best match proposed in line and every match listed under (or
// over) the editor, completed from a private copy of the keyword tree the editor owns.

#include "properties/editors/CPropertyEdit.h"
#include "properties/editors/ValueCompletion.h"

#include <memory>
#include <string>
#include <vector>

class CKeywordTree;
class CZELListCtrl;
class IKeywordNameSource;
class QTreeWidgetItem;

class CPropertyKeywordEditCtrl : public CPropertyMultiValueEditCtrl {
public:
    static constexpr int kControlId = 105;
    explicit CPropertyKeywordEditCtrl(QWidget* parent = nullptr, int id = kControlId);
    ~CPropertyKeywordEditCtrl() override;

    /// Takes the tree over; the creator hands a private copy right after creating the editor.
    void SetKeywordTree(CKeywordTree* tree);
    /// Names from elsewhere, not owned; null (and no tree) leaves the editor without completion.
    void SetKeywordSource(IKeywordNameSource* source);

    bool IsListShown() const;
    CZELListCtrl* GetCompletionList() const { return m_list; }
    std::vector<std::u16string> GetListedNames() const;
    /// The work area the list keeps within; the screen's when unset (tests pin one).
    void SetWorkAreaForTest(const QRect& area) { m_workArea = area; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnKeywordTextChanged();
    void OnListPicked(QTreeWidgetItem* item, bool click);
    void PlaceCompletionList();
    void HideList();
    void RemoveSelectedText();
    void CollapseSelection();
    void ApplyListColors();

    CZELListCtrl* m_list = nullptr;
    std::unique_ptr<CKeywordTree> m_tree;
    std::unique_ptr<IKeywordNameSource> m_treeNames;
    IKeywordNameSource* m_keywords = nullptr;
    orquil::editors::KeywordCompleter m_completer;
    QRect m_workArea;
    bool m_ignoreNextListSelection = false;
};
