/*
 * Keeps a linked tree consistent while nodes are added, moved and destroyed. AppendChild and
 * Unlink are the two steps that update parent, end and sibling links together, and moving and
 * removing are built from them. Nodes are let go of through Dispose, so their links have to be
 * read before that call. The root is refused by the move and both removals and lives until the
 * destructor.
 */
#include "metadata/CTree.h"

#include <vector>

CTree::~CTree()
{
    DeleteChildren(m_root);
    m_root->Dispose();
}

void CTree::AppendChild(Node* parent, Node* node)
{
    node->SetParent(parent);
    node->SetPrevSibling(parent->GetLastChild());
    // The parent's last child must still be the old one here, so SetLastChild comes after this
    // test.
    if (Node* last = parent->GetLastChild())
        last->SetNextSibling(node);
    else
        parent->SetFirstChild(node);
    parent->SetLastChild(node);
    node->SetNextSibling(nullptr);
}

// The node's own child links are left alone, so its subtree travels with it.
void CTree::Unlink(Node* node)
{
    Node* parent = node->GetParent();
    Node* prev = node->GetPrevSibling();
    Node* next = node->GetNextSibling();
    if (prev)
        prev->SetNextSibling(next);
    else if (parent)
        parent->SetFirstChild(next);
    if (next)
        next->SetPrevSibling(prev);
    else if (parent)
        parent->SetLastChild(prev);
    node->SetParent(nullptr);
    node->SetPrevSibling(nullptr);
    node->SetNextSibling(nullptr);
}

bool CTree::MoveNode(Node* newParent, Node* node)
{
    if (!node || !newParent || node == m_root || !node->GetParent())
        return false;
    // The walk starts at newParent itself, so moving a node below itself is refused as well;
    // either case would close a loop cut off from the root.
    for (Node* up = newParent; up; up = up->GetParent())
        if (up == node)
            return false;
    Unlink(node);
    AppendChild(newParent, node);
    return true;
}

bool CTree::RemoveNode(Node* node)
{
    if (!node || node == m_root || !node->GetParent())
        return false;
    DeleteChildren(node);
    Unlink(node);
    node->Dispose();
    return true;
}

bool CTree::Remove(Node* node)
{
    if (!node || node == m_root || !node->GetParent())
        return false;
    Unlink(node);
    std::vector<Node*> subtree{node};
    // The list grows while it is read, so it is indexed; push_back may invalidate iterators.
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Node* child = subtree[i]->GetFirstChild(); child; child = child->GetNextSibling())
            subtree.push_back(child);
    for (Node* each : subtree) {
        each->SetParent(nullptr);
        each->SetFirstChild(nullptr);
        each->SetLastChild(nullptr);
        each->SetPrevSibling(nullptr);
        each->SetNextSibling(nullptr);
    }
    for (Node* each : subtree)
        each->Dispose();
    return true;
}

void CTree::DeleteChildren(Node* node)
{
    // Without recursion, so a very deep tree cannot exhaust the stack: descend to a leaf, destroy
    // it, go on with its next sibling, or, after the last one, with its parent, now a leaf itself.
    Node* current = node->GetFirstChild();
    while (current) {
        if (Node* child = current->GetFirstChild()) {
            current = child;
            continue;
        }
        // Both links are read first because Dispose may free current.
        Node* next = current->GetNextSibling();
        Node* parent = current->GetParent();
        current->Dispose();
        if (next) {
            current = next;
            continue;
        }
        // With its child links cleared, the parent counts as a leaf on the next pass. For A with
        // A1 and A2, followed by B, the order is A1, A2, A, B.
        parent->SetFirstChild(nullptr);
        parent->SetLastChild(nullptr);
        current = parent == node ? nullptr : parent;
    }
    node->SetFirstChild(nullptr);
    node->SetLastChild(nullptr);
}
