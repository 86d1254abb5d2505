#pragma once
// Categories and keywords as files carry them: the category XML (the whole hierarchy with the
// assigned categories marked) and keyword paths, built from catalogue IDs, and the receivers that
// put texts read back from a file onto an entry. Names are kept verbatim: inside paths the
// separators and the escape character are escaped (docs/metadata-fields.md).

#include "metadata/MetadataIDTextBuilder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CHierarchyNode {
    std::u16string name;
    std::int32_t assigned = 0;
    std::vector<std::unique_ptr<CHierarchyNode>> children;
};

/// The builder of both texts; categories and keywords differ only in the catalogue read.
class CHierarchyBuilder : public IMetadataIDTextBuilder {
public:
    enum class Kind { Categories, Keywords };
    CHierarchyBuilder(Kind kind, IMetadataCatalog* catalog) : m_kind(kind), m_catalog(catalog) {}

    bool AddEntries(std::span<const MetadataIDEntry> entries) override;
    /// Null when the record cannot be read or its ancestors do not reach the top.
    CHierarchyNode* FindOrAddNode(std::int64_t id, std::int32_t assigned);
    /// Keyword paths: one per assigned node in pre-order, names joined with "|".
    bool GetPathList(std::vector<std::u16string>& paths) override;
    /// Category paths: names joined with ":", paths with ",".
    bool GetPathText(std::u16string& text) override;
    bool WriteXml(std::u16string& text) override;
    const CHierarchyNode* Top() const { return m_top.get(); }

private:
    CHierarchyNode* TopNode();
    CHierarchyNode* FindOrAddNode(std::int64_t id, std::int32_t assigned, int depth);
    void Walk(const CHierarchyNode& node, const std::u16string& parentPath, char16_t separator,
              std::vector<std::u16string>& paths) const;

    Kind m_kind;
    IMetadataCatalog* m_catalog;
    std::unique_ptr<CHierarchyNode> m_top;
    std::map<std::int64_t, CHierarchyNode*> m_index;
};

using CCategoryHierarchy = CHierarchyBuilder;
using CKeywordHierarchy = CHierarchyBuilder;

/// A name inside a path: "\\" before every separator (| : ,) and before "\\" itself.
std::u16string EscapePathName(std::u16string_view name);
/// Splits a path at unescaped separators and removes the escapes; false for an empty name.
bool SplitEscapedPath(std::u16string_view path, char16_t separator, std::vector<std::u16string>& names);

/// What the receivers change: the category and keyword trees and the entry's assignments.
class ICategoryKeywordTrees {
public:
    virtual ~ICategoryKeywordTrees() = default;
    /// False when the entry is excluded or cannot be catalogued: nothing is changed.
    virtual bool CanCatalogue() = 0;
    virtual void RemoveAllCategories() = 0;
    virtual void RemoveAllKeywords() = 0;
    /// The child of parent (0: the top) with the name, made when missing; 0 when it cannot be made.
    virtual std::int64_t FindOrCreateCategory(std::int64_t parent, const std::u16string& name) = 0;
    virtual std::int64_t FindOrCreateKeyword(std::int64_t parent, const std::u16string& name) = 0;
    /// Assignments never set the entry embed pending.
    virtual void AssignCategory(std::int64_t category) = 0;
    virtual void AssignKeyword(std::int64_t keyword) = 0;
};

/// Puts the categories of a category XML text onto the entry. A malformed text, one nested deeper
/// than kMaxCategoryDepth, one with an empty name or one that expands more entities than the
/// safe parser settings allow changes nothing and answers false; error (when given) says why.
bool ReceiveEmbeddedCategories(std::string_view xmlUtf8, ICategoryKeywordTrees& trees,
                               std::string* error = nullptr);
/// Replaces the entry's keywords by those of the paths: levels split at "|", the characters names
/// may not hold made "_", blanks trimmed and empty levels skipped; a text whose level still breaks
/// the name rule (too long, starting with a dot) is left out. False only when the entry cannot be
/// catalogued.
bool ReceiveEmbeddedKeywords(const std::vector<std::u16string>& paths, ICategoryKeywordTrees& trees);

inline constexpr int kMaxCategoryDepth = 64;
