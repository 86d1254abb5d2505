#pragma once
// The Organize tab: the categories group above the keywords group in one group container
// ("Organize"), which keeps their collapsed states.

#include "properties/CPropertyDialog.h"

class CPropsCategoriesDlg;
class CPropsGroupContainer;
class CPropsKeywordsDlg;
class IBrowser;

class CPropsOrganizeDlg : public CPropertyDialog {
public:
    CPropsOrganizeDlg(CPropertyBar2* bar, IBrowser* frame, QWidget* parent = nullptr);
    ~CPropsOrganizeDlg() override;

    /// Builds the container and both groups; FALSE when a group cannot be made (the keywords
    /// group is then not made either).
    BOOL Create();
    void RefreshContent() override;
    /// TRUE for a selection of at least one entry of which none refuses organising data.
    BOOL IsApplicable(const CDirRefTable& selection) override;
    /// The same answer without a dialog, so the bar can offer the tab before making it.
    static BOOL AppliesTo(const CDirRefTable& selection);
    int GetPreferredHeight() override { return -1; }

    CPropsGroupContainer* GetContainer() const { return m_container; }
    CPropsCategoriesDlg* GetCategoriesGroup() const { return m_categories; }
    CPropsKeywordsDlg* GetKeywordsGroup() const { return m_keywords; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    IBrowser* m_frame;
    CPropsGroupContainer* m_container = nullptr;
    CPropsCategoriesDlg* m_categories = nullptr;
    CPropsKeywordsDlg* m_keywords = nullptr;
};
