/*
 * Keeps the keyword hierarchy together with two indexes, names to IDs and IDs to nodes, which must
 * change whenever a node is added, renamed or removed. User edits go to the catalogue first and
 * touch the tree only if it agrees; notices of changes made elsewhere come in through ApplyChange
 * and skip that request. An edit that can alter a display name sets the dirty flag, and the next
 * GetDisplayName recomputes the names in one pass. ID 0 stands for the root throughout, and the
 * root itself is in neither index.
 */
#include "browser/categories/CKeywordTree.h"

#include "platform/base/Text.h"

#include <algorithm>

using orquil::text::CompareNoCase;
using orquil::text::EqualsNoCase;

namespace {

// ID 0 makes the root agree with FindNodeByID and with the parent ID 0 that top-level keywords
// carry.
std::unique_ptr<CTree::Node> MakeKeywordRoot()
{
    return std::make_unique<CKeywordTree::CKeywordTreeNode>(CKeyword(u"DummyRootKeyword", 0, 1));
}

} // namespace

// Names differing only in case count as equal keys, so "dog" and "Dog" fall into one group of
// namesakes.
bool CKeywordTree::NoCaseLess::operator()(const std::u16string& a, const std::u16string& b) const
{
    return CompareNoCase(a, b) < 0;
}

CKeywordTree::CKeywordTree(CKeywordManager* manager) : CBaseCategoryTree(MakeKeywordRoot()), m_manager(manager) {}

// Without a manager the result is an empty but usable tree, on which operations that need the
// catalogue fail.
std::unique_ptr<CKeywordTree> CKeywordTree::Build(CKeywordManager* manager)
{
    auto tree = std::make_unique<CKeywordTree>(manager);
    if (!manager)
        return tree;
    std::vector<std::vector<KeywordRecord>> branches;
    manager->GetKeywordTrees(branches);
    for (const std::vector<KeywordRecord>& branch : branches)
        tree->AddRootBranch(branch);
    tree->m_dirty = 1;
    return tree;
}

// The cast is unchecked: every node of this tree, the root included, must be a CKeywordTreeNode.
CKeyword* CKeywordTree::GetItem(Node* node)
{
    return node ? static_cast<CKeywordTreeNode*>(node)->GetKeyword() : nullptr;
}

std::u16string CKeywordTree::GetName(Node* node) const
{
    return node ? GetItem(node)->GetName() : std::u16string();
}

// Links the node and enters it in both indexes. The caller must have made sure the ID is not in
// use, since the map entry would be overwritten while the old node stayed linked. Callers pass a
// null parent for a top-level keyword.
void CKeywordTree::AttachNode(Node* parent, Node* node)
{
    LinkLast(parent, node);
    CKeyword* keyword = GetItem(node);
    m_names.insert({keyword->GetName(), keyword->GetID()});
    m_dirty = 1;
    m_ids[keyword->GetID()] = node;
}

CTree::Node* CKeywordTree::FindNodeByID(std::int64_t id) const
{
    // The root is not in m_ids, so its ID is answered here.
    if (id == 0)
        return GetRoot();
    const auto found = m_ids.find(id);
    return found == m_ids.end() ? nullptr : found->second;
}

// With anywhere set, the node argument plays no part; otherwise the keyword must be a direct child
// of it. ID 0 gives null here, unlike in FindNodeByID, and InsertRecord relies on that to treat
// parent 0 as top level.
CTree::Node* CKeywordTree::FindByID(Node* node, std::int64_t id, bool anywhere)
{
    Node* found = id == 0 ? nullptr : FindNodeByID(id);
    if (!found)
        return nullptr;
    return anywhere || found->GetParent() == node ? found : nullptr;
}

void CKeywordTree::AddNodeByID(std::int64_t parentId, Node* node)
{
    Node* parent = FindNodeByID(parentId);
    // A keyword whose parent is unknown goes to the top level, and its parent ID is set to 0 so
    // that record and position agree.
    GetItem(node)->SetParentID(parent ? parentId : 0);
    AttachNode(parent, node);
}

// Parents must come before their children in a record list. Given 5 under 0, then 9 under 7, then
// 7 under 5, record 9 finds no node 7 and stays at the top level with parent ID 0. An ID already
// in the tree is skipped, so its node keeps its name and place.
void CKeywordTree::InsertRecord(const KeywordRecord& record, bool firstUnderRoot)
{
    // A record naming the root as its own ID would collide with the root: left out.
    if (record.KW_ID <= 0 || m_ids.contains(record.KW_ID))
        return;
    Node* parent = firstUnderRoot ? nullptr : FindByID(GetRoot(), record.PRNT_ID, true);
    auto* node = new CKeywordTreeNode(CKeyword(record));
    if (!parent)
        node->GetKeyword()->SetParentID(0);
    AttachNode(parent, node);
}

void CKeywordTree::AddRootBranch(const std::vector<KeywordRecord>& records)
{
    // The first record is the head of the branch and goes to the top level whatever parent it
    // names; the rest are placed by parent ID.
    for (std::size_t i = 0; i < records.size(); ++i)
        InsertRecord(records[i], i == 0);
}

void CKeywordTree::InsertSubtree(const std::vector<KeywordRecord>& records)
{
    for (const KeywordRecord& record : records)
        InsertRecord(record, false);
}

// Must be given the name the keyword was indexed under, so a rename calls it before SetName. The
// name narrows the search to the namesakes and the ID picks the one to erase.
void CKeywordTree::EraseIndexEntry(const std::u16string& name, std::int64_t id)
{
    auto [first, last] = m_names.equal_range(name);
    for (auto it = first; it != last; ++it)
        if (it->second == id) {
            m_names.erase(it);
            return;
        }
}

void CKeywordTree::RemoveFromIndexes(Node* node)
{
    CKeyword* keyword = GetItem(node);
    EraseIndexEntry(keyword->GetName(), keyword->GetID());
    const auto found = m_ids.find(keyword->GetID());
    // The entry goes only if it points to this very node.
    if (found != m_ids.end() && found->second == node)
        m_ids.erase(found);
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        RemoveFromIndexes(child);
}

// Returns 0 with the tree unchanged when the catalogue refuses. The tree passes itself along with
// the request; the factory later skips notices whose origin is its own tree.
int CKeywordTree::DeleteNode(Node* node, bool updateCatalogue)
{
    if (!node || node == GetRoot())
        return 0;
    if (updateCatalogue && (!m_manager || !m_manager->DeleteKeyword(GetItem(node)->GetID(), 1, this)))
        return 0;
    // The indexes are cleaned while the branch is still linked, because the walk needs its
    // keywords and children.
    RemoveFromIndexes(node);
    m_dirty = 1;
    RemoveNode(node);
    return 1;
}

// Only the catalogue is asked here; neither the nodes nor the indexes are touched.
int CKeywordTree::MergeNodes(Node* source, Node* target)
{
    if (!source || !target || !m_manager)
        return 0;
    return m_manager->MergeKeywords(GetItem(source)->GetID(), GetItem(target)->GetID()) ? 1 : 0;
}

CTree::Node* CKeywordTree::CreateKeyword(Node* parent, const std::u16string& name)
{
    if (!m_manager)
        return nullptr;
    CKeyword* parentKeyword = parent && parent != GetRoot() ? GetItem(parent) : nullptr;
    std::int64_t newId = 0;
    std::uint32_t flags = 0;
    // Success is judged by the ID handed back, which starts at 0 and so stays invalid if nothing
    // is assigned.
    m_manager->AddKeyword(parentKeyword, name, newId, flags, this);
    // An ID of 0 or less is no keyword: 0 would stand for the root.
    if (newId <= 0 || m_ids.contains(newId))
        return nullptr;
    CKeyword keyword(name, newId, flags);
    keyword.SetParentID(parentKeyword ? parentKeyword->GetID() : 0);
    auto* node = new CKeywordTreeNode(keyword);
    AttachNode(parentKeyword ? parent : nullptr, node);
    return node;
}

int CKeywordTree::RenameNode(Node* node, const std::u16string& name, bool updateCatalogue)
{
    if (!node || node == GetRoot())
        return 0;
    CKeyword* keyword = GetItem(node);
    // The comparison is case exact, so changing "dog" to "Dog" is a real rename, while an
    // identical name succeeds without asking the catalogue.
    if (keyword->GetName() == name)
        return 1;
    if (updateCatalogue && (!m_manager || !m_manager->RenameKeyword(keyword->GetID(), name, this)))
        return 0;
    // The index is keyed by name, so the old entry is erased while the keyword still has its old
    // name.
    EraseIndexEntry(keyword->GetName(), keyword->GetID());
    m_names.insert({name, keyword->GetID()});
    m_dirty = 1;
    keyword->SetName(name);
    return 1;
}

bool CKeywordTree::RenameNodeByID(std::int64_t id, const std::u16string& name)
{
    Node* node = id == 0 ? nullptr : FindNodeByID(id);
    return node && RenameNode(node, name, false) == 1;
}

bool CKeywordTree::DeleteNodeByID(std::int64_t id)
{
    Node* node = id == 0 ? nullptr : FindNodeByID(id);
    return node && DeleteNode(node, false) == 1;
}

bool CKeywordTree::MoveNodeByID(std::int64_t newParentId, std::int64_t id)
{
    Node* parent = FindNodeByID(newParentId);
    Node* node = id == 0 ? nullptr : FindNodeByID(id);
    // The qualified call bypasses this class's MoveNode and with it the catalogue request. An
    // unknown parent makes the move fail, whereas AddNodeByID falls back to the top level.
    if (!parent || !node || !CTree::MoveNode(parent, node))
        return false;
    GetItem(node)->SetParentID(newParentId);
    m_dirty = 1;
    return true;
}

// A null new parent means the root. The catalogue decides before any link changes, so a refusal
// leaves the tree as it was.
int CKeywordTree::MoveNode(Node* newParent, Node* node)
{
    if (!node || node == GetRoot())
        return 0;
    Node* parent = newParent ? newParent : GetRoot();
    const std::int64_t parentId = GetItem(parent)->GetID();
    // Into its own subtree is refused before the catalogue is asked.
    for (Node* up = parent; up; up = up->GetParent())
        if (up == node)
            return 0;
    if (!m_manager || !m_manager->MoveKeyword(GetItem(node)->GetID(), parentId, this))
        return 0;
    CTree::MoveNode(parent, node);
    GetItem(node)->SetParentID(parentId);
    // Names stay the same, but display names are built from ancestors and may now differ.
    m_dirty = 1;
    return 1;
}

// The catalogue makes the copies and returns their records, which are inserted here. Success needs
// both a positive new ID and a node found for it, so an ID without matching records still yields
// false.
bool CKeywordTree::CopyNode(Node* newParent, Node* node, Node** newNode)
{
    if (newNode)
        *newNode = nullptr;
    if (!node || !m_manager)
        return false;
    Node* parent = newParent ? newParent : GetRoot();
    std::int64_t newId = 0;
    std::vector<KeywordRecord> records;
    if (m_manager->CopyKeyword(GetItem(node)->GetID(), GetItem(parent)->GetID(), newId, &records, this) &&
        !records.empty())
        InsertSubtree(records);
    if (newId <= 0)
        return false;
    Node* copy = FindByID(parent, newId, true);
    if (newNode)
        *newNode = copy;
    return copy != nullptr;
}

bool CKeywordTree::AssignEntries(Node* node, const EntryList& entries, const CThreadStore::CQuitThread* quit)
{
    return node && m_manager && m_manager->AssignKeywordToEntries(GetItem(node)->GetID(), entries, quit);
}

bool CKeywordTree::RemoveFromEntries(Node* node, const EntryList& entries)
{
    return node && m_manager && m_manager->RemoveKeywordFromEntries(GetItem(node)->GetID(), entries);
}

// Adds the keywords of the branch that the tree does not have yet; nodes already present are
// neither updated nor removed.
void CKeywordTree::ReloadSubtree(std::int64_t id)
{
    if (!m_manager)
        return;
    std::vector<KeywordRecord> records;
    if (m_manager->GetKeywordTree(id, records) && !records.empty())
        InsertSubtree(records);
}

// For example, "Dog" in Pets in Home and "Dog" in Pets in Work have the chains Pets, Home, root
// and Pets, Work, root. They agree on 1 level, so 2 are shown: "Dog<Pets<Home" and
// "Dog<Pets<Work". A keyword with no namesake shows its bare name.
void CKeywordTree::UpdateDisplayNames()
{
    m_dirty = 0;
    // Two namesakes share as many levels as their chains of ancestor names (root included,
    // case exact) agree from the parent up; in a sorted list of the chains the longest agreement
    // of each keyword is with a neighbour.
    struct Member {
        Node* node;
        // Points at the names inside the keywords, nearest parent first; it stays valid because
        // the pass writes display texts only.
        std::vector<const std::u16string*> chain;
    };
    auto lessChain = [](const Member& a, const Member& b) {
        const std::size_t n = std::min(a.chain.size(), b.chain.size());
        for (std::size_t i = 0; i < n; ++i)
            if (int c = a.chain[i]->compare(*b.chain[i]); c != 0)
                return c < 0;
        return a.chain.size() < b.chain.size();
    };
    auto agreement = [](const Member& a, const Member& b) {
        std::size_t n = 0;
        while (n < a.chain.size() && n < b.chain.size() && *a.chain[n] == *b.chain[n])
            ++n;
        return n;
    };
    std::vector<Member> members;
    for (auto group = m_names.begin(); group != m_names.end();) {
        // Jumps past the whole group of names equal without case, so each group is handled once.
        const auto end = m_names.upper_bound(group->first);
        members.clear();
        for (auto k = group; k != end; ++k) {
            Node* node = FindNodeByID(k->second);
            if (!node || node == GetRoot())
                continue;
            Member member{node, {}};
            for (Node* up = node->GetParent(); up; up = up->GetParent())
                member.chain.push_back(&GetItem(up)->GetRecord().NAME);
            members.push_back(std::move(member));
        }
        if (members.size() > 1)
            std::sort(members.begin(), members.end(), lessChain);
        for (std::size_t i = 0; i < members.size(); ++i) {
            std::size_t levels = 0;
            if (members.size() > 1) {
                std::size_t shared = 0;
                if (i > 0)
                    shared = std::max(shared, agreement(members[i - 1], members[i]));
                if (i + 1 < members.size())
                    shared = std::max(shared, agreement(members[i], members[i + 1]));
                // One level beyond the longest agreement is the first that differs.
                levels = shared + 1;
            }
            Node* node = members[i].node;
            std::u16string display = GetItem(node)->GetRecord().NAME;
            Node* up = node->GetParent();
            // Stops below the root, so a top-level "Dog" with a namesake in Pets stays plain "Dog"
            // while the other becomes "Dog<Pets".
            for (std::size_t level = 0; level < levels && up && up != GetRoot(); ++level, up = up->GetParent())
                display += kKeywordPathSeparator + GetItem(up)->GetRecord().NAME;
            GetItem(node)->SetDisplayText(std::move(display));
        }
        group = end;
    }
}

std::u16string CKeywordTree::GetDisplayName(Node* node)
{
    if (!node)
        return {};
    if (m_dirty)
        UpdateDisplayNames();
    return GetItem(node)->GetDisplayText();
}

// Depth first, a node before its children, so the first match in sibling order wins. The root is
// never a match, whatever the text. The node must not be null.
CTree::Node* CKeywordTree::SearchDisplay(Node* node, const std::u16string& text, bool useDisplayNames)
{
    if (node != GetRoot() && EqualsNoCase(useDisplayNames ? GetDisplayName(node) : GetName(node), text))
        return node;
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (Node* found = SearchDisplay(child, text, useDisplayNames))
            return found;
    return nullptr;
}

// With wholeSubtree the node itself can match too; without it only its direct children are
// compared.
CTree::Node* CKeywordTree::FindByDisplayName(Node* node, const std::u16string& text, bool wholeSubtree,
                                             bool useDisplayNames)
{
    if (!node)
        return nullptr;
    if (wholeSubtree)
        return SearchDisplay(node, text, useDisplayNames);
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (EqualsNoCase(useDisplayNames ? GetDisplayName(child) : GetName(child), text))
            return child;
    return nullptr;
}

CTree::Node* CKeywordTree::FindByName(Node* node, const std::u16string& name, bool wholeSubtree)
{
    return FindByDisplayName(node, name, wholeSubtree, false);
}

// Finds a keyword by a path longer than its display name. If the only "Dog" lies in Pets, it
// displays as "Dog", so "Dog<Pets" fails at first; cut to "Dog" it finds the node, whose full path
// "Dog<Pets" then confirms the text.
CTree::Node* CKeywordTree::FindByQualifiedName(Node* start, const std::u16string& text)
{
    if (start)
        if (Node* found = SearchDisplay(start, text, true))
            return found;
    if (text.empty())
        return nullptr;
    std::u16string cut = text;
    // Each round drops the last path part, so the loop ends when no separator is left or only a
    // leading one remains.
    for (;;) {
        const std::size_t last = cut.rfind(kKeywordPathSeparator);
        if (last == std::u16string::npos || last == 0)
            return nullptr;
        cut.resize(last);
        if (!start)
            continue;
        Node* candidate = nullptr;
        if (start != GetRoot() && EqualsNoCase(GetDisplayName(start), cut))
            candidate = start;
        for (Node* child = start->GetFirstChild(); !candidate && child; child = child->GetNextSibling())
            candidate = SearchDisplay(child, cut, true);
        if (!candidate)
            continue;
        std::u16string path = GetName(candidate);
        for (Node* up = candidate->GetParent(); up && up != GetRoot(); up = up->GetParent())
            path += kKeywordPathSeparator + GetName(up);
        // Where the path is longer, the text has to end at a separator: "Dog<Pet" against
        // "Dog<Pets" meets an "s" there and gives null.
        if (text.size() < path.size() && path[text.size()] != kKeywordPathSeparator)
            return nullptr;
        if (path.size() >= text.size() && EqualsNoCase(std::u16string_view(path).substr(0, text.size()), text))
            return candidate;
    }
}

// Brings the tree in line with a change the catalogue has already made, so the delete, rename and
// move used here do not request it again. False means the notice did not fit the tree, such as an
// added ID already present or an unknown ID.
bool CKeywordTree::ApplyChange(const KeywordChangeHint& notice)
{
    CKeyword keyword = notice.keyword;
    switch (notice.kind) {
    case KeywordAdded: {
        if (keyword.GetID() <= 0 || m_ids.contains(keyword.GetID()))
            return false;
        AddNodeByID(keyword.GetParentID(), new CKeywordTreeNode(keyword));
        return true;
    }
    case KeywordDeleted: return DeleteNodeByID(keyword.GetID());
    case KeywordRenamed: return RenameNodeByID(keyword.GetID(), keyword.GetName());
    // The notice holds a single keyword, so the records of the copied branch are read from the
    // manager. The result is true even if none came back.
    case KeywordCopied: ReloadSubtree(keyword.GetID()); return true;
    case KeywordMoved: return MoveNodeByID(keyword.GetParentID(), keyword.GetID());
    }
    return false;
}
