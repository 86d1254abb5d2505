#pragma once
// The metadata fields as a tree for pickers and property pages: the handler's groups as branches,
// each node holding the table of its group's fields that pass a use-flag filter.

#include "metadata/CMetadataHandler.h"
#include "metadata/CTree.h"

#include <memory>
#include <string>
#include <vector>

class MetadataFieldTable {
public:
    /// The group's member fields, in member order, whose use flags share a bit with filter (0: all).
    MetadataFieldTable(const CMetadataHandler::FieldGroup* group, int groupNumber,
                       const std::array<CMetadataHandler::TagSlot, kMetadataTagCount>& slots, std::uint32_t filter);

    MetadataField* FindField(METADATA_TAG tag) const;
    int GetGroupNumber() const { return m_groupNumber; }
    void GetGroupName(std::u16string& name) const { name = m_groupName; }
    const std::vector<MetadataField*>& Fields() const { return m_fields; }

private:
    std::vector<MetadataField*> m_fields;
    int m_groupNumber = 0;
    std::u16string m_groupName;
};

class MetadataFieldTree : public CTree {
public:
    class MetadataFieldTreeNode : public CTree::Node {
    public:
        explicit MetadataFieldTreeNode(std::unique_ptr<MetadataFieldTable> table = nullptr)
            : m_table(std::move(table))
        {
        }
        MetadataFieldTable* GetFieldTable() const { return m_table.get(); }

    private:
        std::unique_ptr<MetadataFieldTable> m_table;
    };

    MetadataFieldTree() : CTree(std::make_unique<MetadataFieldTreeNode>()) {}

    static Node* GetFirstChild(Node* node) { return node->GetFirstChild(); }
    static Node* GetNextSibling(Node* node) { return node->GetNextSibling(); }
    /// Depth first from start (the root when null), the node itself first.
    MetadataFieldTable* FindGroupTable(int groupNumber, Node* start = nullptr) const;
    MetadataField* FindField(int groupNumber, METADATA_TAG tag) const;
};

/// Builds the tree of group (0 and no parent: the whole tree) under parent with the filter.
void BuildFieldTree(const CMetadataHandler& handler, MetadataFieldTree& tree, std::uint32_t filter, int group,
                    CTree::Node* parent = nullptr);
