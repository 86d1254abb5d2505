/*
 * Copies a handler's field groups into a tree whose nodes may each hold a filtered table of
 * fields. BuildFieldTree creates a node for a group and descends through the group's children; the
 * finders then walk that tree depth first. Tables hold borrowed pointers to fields that the
 * handler's slots own, so the handler must outlive the tree and its fields must not be replaced
 * meanwhile.
 */
#include "metadata/MetadataFieldTree.h"

MetadataFieldTable::MetadataFieldTable(const CMetadataHandler::FieldGroup* group, int groupNumber,
                                       const std::array<CMetadataHandler::TagSlot, kMetadataTagCount>& slots,
                                       std::uint32_t filter)
{
    if (!group)
        return;
    m_groupNumber = groupNumber;
    m_groupName = group->name;
    for (METADATA_TAG tag : group->tags) {
        if (tag < 0 || tag >= kMetadataTagCount)
            continue;
        MetadataField* field = slots[static_cast<std::size_t>(tag)].field.get();
        // With filter 4, a field with flags 6 passes (6 & 4 = 4) and one with flags 2 does not.
        if (field && (filter == 0 || (field->GetFlags() & filter) != 0))
            m_fields.push_back(field);
    }
}

MetadataField* MetadataFieldTable::FindField(METADATA_TAG tag) const
{
    for (MetadataField* field : m_fields)
        if (field->GetTag() == tag)
            return field;
    return nullptr;
}

MetadataFieldTable* MetadataFieldTree::FindGroupTable(int groupNumber, Node* start) const
{
    Node* node = start ? start : GetRoot();
    // The cast relies on every node being a MetadataFieldTreeNode, as the root is; nodes without a
    // table are passed over.
    if (auto* table = static_cast<MetadataFieldTreeNode*>(node)->GetFieldTable();
        table && table->GetGroupNumber() == groupNumber)
        return table;
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (MetadataFieldTable* found = FindGroupTable(groupNumber, child))
            return found;
    return nullptr;
}

MetadataField* MetadataFieldTree::FindField(int groupNumber, METADATA_TAG tag) const
{
    MetadataFieldTable* table = FindGroupTable(groupNumber);
    return table ? table->FindField(tag) : nullptr;
}

// Recurses without a cycle check, so a group must not appear among its own descendants.
void BuildFieldTree(const CMetadataHandler& handler, MetadataFieldTree& tree, std::uint32_t filter, int group,
                    CTree::Node* parent)
{
    if (group < 0 || group >= CMetadataHandler::kGroupCount)
        return;
    if (!parent)
        parent = tree.GetRoot();
    const auto& record = handler.GetFieldGroups()[static_cast<std::size_t>(group)];
    CTree::Node* node = nullptr;
    // Such a node has no table, so FindGroupTable cannot find it.
    if (group == 0 || (record.tags.empty() && record.children.empty())) {
        node = new MetadataFieldTree::MetadataFieldTreeNode();
    } else {
        auto table = std::make_unique<MetadataFieldTable>(&record, group, handler.GetTagSlots(), filter);
        // A group whose own fields all fail the filter is cut with its subtree, while one with
        // children but no fields of its own stays.
        if (!record.tags.empty() && table->Fields().empty())
            return; // neither the group nor its children appear
        node = new MetadataFieldTree::MetadataFieldTreeNode(std::move(table));
    }
    tree.AppendChild(parent, node);
    for (int child : record.children)
        BuildFieldTree(handler, tree, filter, child, node);
}
