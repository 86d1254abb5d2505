// The category pane's contents: the full category tree over the frame's catalogue, above the
// plain tree the frame still asks of every tree pane.

#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "browser/frame/CFramePaneBar.h"
#include "filemodel/data/CDataManager.h"

#include <QTreeWidget>
#include <QVBoxLayout>

CCategoryTreeBar::~CCategoryTreeBar()
{
    // The tree leaves the frame's and the keyword cache's observers before the frame goes.
    delete m_categories;
    m_categories = nullptr;
}

void CCategoryTreeBar::ShowCategoryTree(IBrowser* browser, CDataManager* dataManager)
{
    if (m_categories || !browser || !dataManager)
        return;
    CCategoryTree* categories = GetCategoryTreeHolder().GetTree(dataManager, true);
    CKeywordTree* keywords = GetKeywordTreeFactory().GetTree(dataManager, true);
    if (!categories) {
        delete keywords;
        return;
    }
    auto* holder = new QWidget;
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_categories = new CCategoryTreeCtrl(browser, categories, keywords, this, 0, kTreeStyle, this, holder);
    m_categories->CreateCategoryTree(RECT{0, 0, 220, 400}, holder, 1);
    m_categories->Populate();
    rows->addWidget(m_categories, 1);
    // The plain tree stays for what the frame still asks of it.
    GetTreeCtrl()->setParent(holder);
    GetTreeCtrl()->setMaximumHeight(0);
    rows->addWidget(GetTreeCtrl());
    holder->setFocusProxy(m_categories);
    setWidget(holder);
    // The frame's delete, rename, cut, copy and paste act on the tree's current row.
    CCategoryTreeCtrl* tree = m_categories;
    FileOperations().SetHandlers([tree](UINT command) { return tree->IsCommandEnabled(command) != FALSE; },
                                 [tree](UINT command, const CDirRefTable&) { tree->OnCommand(command); });
}
