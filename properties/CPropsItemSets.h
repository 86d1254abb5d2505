#pragma once
// Keyword and category sets as the Organize tab's groups use them: per set a list of paths from
// the top of the tree ("Places|Europe|Paris"), each resolved to the node it names. A set is a
// REG_BINARY value named after it below <program key>\KeywordSets or \CategorySets, holding its
// paths as NUL-ended UTF-16LE texts and one more NUL; the key's default value names the current
// set. Value names compare without case, as the registry store does.

#include "browser/categories/CBaseCategoryTree.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char16_t kPropsKeywordSetsKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\KeywordSets";
inline constexpr char16_t kPropsCategorySetsKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\CategorySets";

/// One keyword or category of a set.
class CItemSetRec {
public:
    virtual ~CItemSetRec() = default;

    /// Takes ID and name from the stored path; a path naming no node gives ID -1 and its last
    /// level as the name.
    void Resolve(CBaseCategoryTree* tree);
    /// The path again from the ID; unchanged when the ID is not in the tree.
    void BuildPath(CBaseCategoryTree* tree);

    std::int64_t id = -1;
    std::u16string path;
    std::u16string name;
};

/// One named set.
class CItemSet {
public:
    CItemSet(const char16_t* key, std::u16string name) : m_key(key), m_name(std::move(name)) {}
    virtual ~CItemSet() = default;

    /// Reads the set's value and resolves every record; a missing or odd-length value gives none.
    void Load(CBaseCategoryTree* tree);
    /// Rebuilds every path from its ID and writes the value; false when the store refused.
    bool Save(CBaseCategoryTree* tree);
    /// Records of the old ID take the new one; their paths are rebuilt.
    void ReplaceID(CBaseCategoryTree* tree, std::int64_t oldId, std::int64_t newId);

    const std::u16string& GetName() const { return m_name; }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    CItemSetRec* GetRec(int index);
    std::vector<CItemSetRec>& Records() { return m_records; }

private:
    const char16_t* m_key;
    std::u16string m_name;
    std::vector<CItemSetRec> m_records;
};

/// Every set of one key, sorted by name without case.
class CItemSets {
public:
    explicit CItemSets(const char16_t* key) : m_key(key) {}
    virtual ~CItemSets() = default;

    void Load(CBaseCategoryTree* tree);
    void SaveAll(CBaseCategoryTree* tree);
    /// Replaces in every set, then saves all.
    void ReplaceID(CBaseCategoryTree* tree, std::int64_t oldId, std::int64_t newId);

    int GetCount() const { return static_cast<int>(m_sets.size()); }
    CItemSet* GetSet(int index);
    /// The set of that name, compared without case; null when none.
    CItemSet* FindSet(const std::u16string& name);
    const char16_t* GetKey() const { return m_key; }

    /// The key's default value: the current set's name (empty when none).
    std::u16string ReadCurrentName() const;
    bool WriteCurrentName(const std::u16string& name) const;
    /// The set names in the store's order, the default value left out.
    std::vector<std::u16string> EnumNames() const;

private:
    const char16_t* m_key;
    std::vector<CItemSet> m_sets;
};

using CKeywordSetRec = CItemSetRec;
using CKeywordSet = CItemSet;
using CCategorySetRec = CItemSetRec;
using CCategorySet = CItemSet;

/// The keyword sets of the Organize tab and of the keyword sets dialog.
class CKeywordSets : public CItemSets {
public:
    CKeywordSets() : CItemSets(kPropsKeywordSetsKey) {}
    void ReplaceKeywordID(CBaseCategoryTree* tree, std::int64_t oldId, std::int64_t newId)
    {
        ReplaceID(tree, oldId, newId);
    }
};

class CCategorySets : public CItemSets {
public:
    CCategorySets() : CItemSets(kPropsCategorySetsKey) {}
    void ReplaceCategoryID(CBaseCategoryTree* tree, std::int64_t oldId, std::int64_t newId)
    {
        ReplaceID(tree, oldId, newId);
    }
};

namespace orquil::props {

/// The NUL-ended texts of a stored list; an odd length gives none, a last text without its NUL
/// is left out, and the list's closing empty text is dropped.
std::vector<std::u16string> DecodeSetPaths(const std::uint8_t* bytes, std::size_t length);
std::vector<std::uint8_t> EncodeSetPaths(const std::vector<std::u16string>& paths);
/// Reads the value's bytes; false when it cannot be read.
bool ReadSetValue(const char16_t* key, const std::u16string& name, std::vector<std::uint8_t>& bytes);
bool WriteSetValue(const char16_t* key, const std::u16string& name, const std::vector<std::u16string>& paths);
bool DeleteSetValue(const char16_t* key, const std::u16string& name);
std::u16string TrimBlanks(std::u16string_view text);

} // namespace orquil::props
