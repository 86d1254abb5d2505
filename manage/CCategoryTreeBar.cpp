// The category pane's contents: the full category tree over the frame's catalogue, above the
// plain tree the frame still asks of every tree pane.

#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "manage/CFramePaneBar.h"
#include "manage/search/CSavedSearchWnd.h"
#include "manage/search/SavedSearch.h"
#include "browser/IBrowser.h"
#include "browser/ReadOptionGroup.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/lang/LanguageBundle.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTreeView>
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
    // The saved-searches section lists the files of the program's saved-search folder.
    CBaseCategoryTreeCtrl::SetSavedSearchFolderProvider(&GetSavedSearchFolder);
    CCategoryTreeCtrl::SetSavedSearchFileActions(
        {[](const std::u16string& name, QWidget* parent) {
             return PromptRenameSavedSearch(GetSavedSearchFolder(), name, parent);
         },
         [](const std::u16string& name, QWidget* parent) {
             return ConfirmDeleteSavedSearch(GetSavedSearchFolder(), name, parent);
         }});
    auto* holder = new QWidget;
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* row = new QWidget(holder);
    auto* columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    m_strip = new CTreeCtrlSelector(row);
    m_strip->CreateStrip(row, RECT{0, 0, 20, 400}, 1);
    m_strip->setFixedWidth(20);
    // The strip is the tree's host: it repaints its boxes with every change of rows.
    m_categories = new CCategoryTreeCtrl(browser, categories, keywords, m_strip, 0, kTreeStyle, this, row);
    m_categories->CreateCategoryTree(RECT{20, 0, 220, 400}, row, 3);
    m_categories->Populate();
    m_strip->AttachTree(m_categories);
    m_strip->SetTooltipText(orquil::lang::LoadString(1382));
    // The tree scrolls with bars of the program's style in place of its own.
    m_verticalScrollBar = new QScrollBar(Qt::Vertical);
    m_verticalScrollBar->setProperty("controlId", static_cast<int>(kVerticalScrollBarId));
    m_categories->GetView()->setVerticalScrollBar(m_verticalScrollBar);
    m_horizontalScrollBar = new QScrollBar(Qt::Horizontal);
    m_horizontalScrollBar->setProperty("controlId", static_cast<int>(kHorizontalScrollBarId));
    m_categories->GetView()->setHorizontalScrollBar(m_horizontalScrollBar);
    ApplyTreeOptions(browser);
    columns->addWidget(m_strip);
    columns->addWidget(m_categories, 1);
    rows->addWidget(row, 1);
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

void CCategoryTreeBar::ApplyTreeOptions(IBrowser* browser)
{
    COptions* options = browser ? browser->GetOptions() : nullptr;
    if (!m_categories || !m_strip || !options)
        return;
    auto read = [options](DWORD CCategoryTreeOptions::*field, DWORD fallback) {
        return ReadOptionGroup(options->GetCategoryTreeOptions(),
                               [field](const CCategoryTreeOptions& o) { return o.*field; }, fallback) != 0;
    };
    m_strip->setVisible(read(&CCategoryTreeOptions::ShowCategoryTreeEasySelect, 1));
    m_strip->EnableTooltip(read(&CCategoryTreeOptions::EnableCategoryTreeEasySelectTooltip, 1) ? TRUE : FALSE);
    // The assignment boxes are an option: off, pictures are assigned by drops, keys and menus.
    m_categories->SetStateImagesShown(read(&CCategoryTreeOptions::CategoryShowAssignButtons, 0) ? TRUE : FALSE);
}
