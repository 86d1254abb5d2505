#pragma once
// Builds category trees from the catalogue. The holder keeps the first tree built as the
// program's shared tree and owns it; every caller gets a tree of its own.

#include "browser/categories/CCategoryTree.h"

#include <memory>

class CDataManager;

class CCategoryTreeHolder {
public:
    /// With create: a new tree the caller owns (null without a data manager). Without: the
    /// shared tree, which stays the holder's; null before any tree was built.
    CCategoryTree* GetTree(CDataManager* dataManager, bool create);
    CCategoryTree* GetTree(CCategoryManager* manager, bool create);
    /// Frees the shared tree and forgets its data manager.
    void Reset();
    CCategoryManager* GetSharedManager() const { return m_manager; }

private:
    std::unique_ptr<CCategoryTree> m_shared;
    CCategoryManager* m_manager = nullptr;
};

CCategoryTreeHolder& GetCategoryTreeHolder();

/// Ends the program's category and keyword trees (factory, cache, shared category tree); the
/// application calls it before its data manager goes.
void ShutdownCategoryTrees();
