/*
 * Hands out category trees: a request with create builds a fresh one for the caller, and the first
 * such build also leaves a clone behind to serve requests without create.
 */
#include "browser/categories/CCategoryTreeHolder.h"

#include "browser/categories/CKeywordTreeDBCache.h"
#include "filemodel/data/CDataManager.h"

CCategoryTree* CCategoryTreeHolder::GetTree(CDataManager* dataManager, bool create)
{
    return GetTree(dataManager ? dataManager->GetCategoryManager() : nullptr, create);
}

CCategoryTree* CCategoryTreeHolder::GetTree(CCategoryManager* manager, bool create)
{
    if (!create)
        return m_shared.get();
    if (!manager)
        return nullptr;
    std::unique_ptr<CCategoryTree> tree = CCategoryTree::Build(manager);
    if (!m_shared) {
        m_shared = tree->Clone();
        m_manager = manager;
    }
    return tree.release();
}

void CCategoryTreeHolder::Reset()
{
    m_shared.reset();
    m_manager = nullptr;
}

CCategoryTreeHolder& GetCategoryTreeHolder()
{
    static CCategoryTreeHolder holder;
    return holder;
}

void ShutdownCategoryTrees()
{
    // The factory goes first, while the cache it observes still exists and it can take itself off
    // the observer list.
    GetKeywordTreeFactory().Release();
    GetKeywordTreeCacheHolder().Shutdown();
    GetCategoryTreeHolder().Reset();
}
