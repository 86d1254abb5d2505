#pragma once
// The keywords editor of the properties pane: keywords typed into one line with the best match
// proposed in line and all matches in a list under (or over) the editor.

#include "properties/editors/CMultiValueEditCtrl.h"
#include "properties/editors/ValueCompletion.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKeywordTree;
class CZELListCtrl;
class IBrowser;
class QTreeWidgetItem;

/// The keyword names the editors match against: display names, namesakes told apart by "<".
class IKeywordNameSource {
public:
    virtual ~IKeywordNameSource() = default;
    virtual std::vector<std::u16string> GetKeywordDisplayNames() = 0;
    /// Empty when the source knows no keyword with the id.
    virtual std::u16string GetKeywordDisplayName(std::int64_t id) = 0;
};

/// The names of a keyword tree, read afresh on every call so a changed tree shows at once.
class CKeywordTreeNameSource : public IKeywordNameSource {
public:
    explicit CKeywordTreeNameSource(CKeywordTree* tree) : m_tree(tree) {}
    std::vector<std::u16string> GetKeywordDisplayNames() override;
    std::u16string GetKeywordDisplayName(std::int64_t id) override;

private:
    CKeywordTree* m_tree;
};

inline constexpr int ID_NEXT_IMAGE = 1992;
inline constexpr int ID_PREVIOUS_IMAGE = 1993;

class CKeywordRichEditCtrl : public CMultiValueRichEditCtrl {
public:
    explicit CKeywordRichEditCtrl(IBrowser* owner, QWidget* parent = nullptr);
    ~CKeywordRichEditCtrl() override;

    /// Not owned; null leaves the editor without completion and without italics.
    void SetKeywordSource(IKeywordNameSource* source) { m_keywords = source; }
    /// The keywords only some files carry; not owned.
    void SetPartialKeywords(bool italic, const std::vector<std::int64_t>* ids);
    void FormatValueText(std::u16string_view separators, std::u16string& text) override;

    /// Hides a shown list and removes the proposed characters.
    void CloseCompletion();
    bool IsListShown() const;
    CZELListCtrl* GetCompletionList() const { return m_list; }
    std::vector<std::u16string> GetListedNames() const;
    bool IsCancelled() const { return m_cancelled; }
    bool IsFocusInList() const { return m_focusInList; }
    /// Where the list would open for the editor's place on the given work area.
    void PlaceCompletionList();
    /// The work area the list keeps within; the screen's when unset (tests pin one).
    void SetWorkAreaForTest(const QRect& area) { m_workArea = area; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void OnChange() override { OnKeywordTextChanged(); }

private:
    void OnKeywordTextChanged();
    void OnListPicked(QTreeWidgetItem* item, bool click);
    void HideList();
    void RemoveSelectedText();
    void CollapseSelection();
    void AppendSeparatorAtEnd();
    void GiveFocusToFrame();
    void ApplyListColors();

    IBrowser* m_owner;
    IKeywordNameSource* m_keywords = nullptr;
    const std::vector<std::int64_t>* m_partial = nullptr;
    CZELListCtrl* m_list = nullptr;
    orquil::editors::KeywordCompleter m_completer;
    QRect m_workArea;
    bool m_ignoreNextListSelection = false;
    bool m_cancelled = false;
    bool m_focusInList = false;
    bool m_clickActivation = false;
    bool m_hadFocusBeforeClick = false;
};
