#pragma once
// The one general tree: nodes linked to their parent, first and last child and siblings. Subclasses
// of the node carry the payload; the tree owns every node linked below its root.

#include <memory>

class CTree {
public:
    class Node {
    public:
        Node() = default;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        virtual ~Node() = default;
        /// The tree lets go of the node; a node shared with other holders overrides it to drop
        /// the tree's hold only.
        virtual void Dispose() { delete this; }

        Node* GetParent() const { return m_parent; }
        Node* GetFirstChild() const { return m_firstChild; }
        Node* GetLastChild() const { return m_lastChild; }
        Node* GetPrevSibling() const { return m_prevSibling; }
        Node* GetNextSibling() const { return m_nextSibling; }
        // Single links for subclasses; they keep no invariant by themselves.
        void SetParent(Node* node) { m_parent = node; }
        void SetFirstChild(Node* node) { m_firstChild = node; }
        void SetLastChild(Node* node) { m_lastChild = node; }
        void SetPrevSibling(Node* node) { m_prevSibling = node; }
        void SetNextSibling(Node* node) { m_nextSibling = node; }

    private:
        Node* m_parent = nullptr;
        Node* m_firstChild = nullptr;
        Node* m_lastChild = nullptr;
        Node* m_prevSibling = nullptr;
        Node* m_nextSibling = nullptr;
    };

    /// Takes the root the subclass made.
    explicit CTree(std::unique_ptr<Node> root) : m_root(root.release()) {}
    CTree(const CTree&) = delete;
    CTree& operator=(const CTree&) = delete;
    virtual ~CTree();

    Node* GetRoot() const { return m_root; }
    /// Links a node that is in no list (with its own children) as the last child of parent.
    void AppendChild(Node* parent, Node* node);
    /// Moves node with its subtree to the end of newParent's children. Refused (false) for the root
    /// and for a new parent inside the node's own subtree.
    bool MoveNode(Node* newParent, Node* node);
    /// Unlinks and destroys node with its subtree; the root is never removed (false).
    bool RemoveNode(Node* node);
    /// Unlinks node with its subtree and lets go of each of them (Dispose), their links cleared
    /// first, so a node that others still hold refers to no node of the tree. The root stays.
    bool Remove(Node* node);
    /// Destroys every descendant of node, deepest first, siblings first to last; node stays.
    static void DeleteChildren(Node* node);

private:
    static void Unlink(Node* node);
    Node* m_root;
};
