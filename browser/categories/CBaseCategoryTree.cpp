/*
 * Looks nodes up by name, ignoring case, and finds a free name for a new child, with the virtual
 * GetName deciding what each node is called.
 */
#include "browser/categories/CBaseCategoryTree.h"

#include "platform/base/Text.h"

using orquil::text::EqualsNoCase;

CTree::Node* CBaseCategoryTree::FindChild(Node* parent, const std::u16string& name)
{
    for (Node* child = (parent ? parent : GetRoot())->GetFirstChild(); child; child = child->GetNextSibling())
        if (EqualsNoCase(GetName(child), name))
            return child;
    return nullptr;
}

CTree::Node* CBaseCategoryTree::FindByName(Node* node, const std::u16string& name, bool wholeSubtree)
{
    if (!node)
        return nullptr;
    if (!wholeSubtree)
        return FindChild(node, name);
    if (node != GetRoot() && EqualsNoCase(GetName(node), name))
        return node;
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (Node* found = FindByName(child, name, true))
            return found;
    return nullptr;
}

void CBaseCategoryTree::MakeUniqueName(Node* parent, std::u16string& name)
{
    const std::u16string base = name;
    std::u16string candidate = base;
    // Each try starts from base, not from the last candidate: with "Trip" and "Trip (2)" taken the
    // result is "Trip (3)". A name that is already free stays unchanged.
    for (int counter = 2; FindChild(parent, candidate); ++counter)
        candidate = base + u" (" + orquil::text::Utf8ToUtf16(std::to_string(counter)) + u")";
    name = candidate;
}
