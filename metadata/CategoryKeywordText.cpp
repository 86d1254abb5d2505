/*
 * Turns catalogue IDs into category or keyword texts, and puts such texts from a file back onto an
 * entry. On the way out, AddEntries reads each record and its ancestors into one node tree, which
 * the path and XML functions then walk, so it has to run before them. On the way in, the receivers
 * first read the whole input into local lists and only then clear and refill the entry's trees. An
 * ID of 0 stands for the top as a parent and for failure as a result, so it is tested before it is
 * passed on as a parent.
 */
#include "metadata/CategoryKeywordText.h"

#include "core/XmlLibrary.h"
#include "platform/base/Text.h"

#include <cwctype>

namespace xml = orquil::xml;

namespace {

// The backslash counts too: unless it is escaped itself, SplitEscapedPath would take it for the
// start of an escape.
bool IsPathSeparator(char16_t c) { return c == u'|' || c == u':' || c == u',' || c == u'\\'; }

} // namespace

// Escapes every separator whichever one the path uses, so one form serves "|" paths and ":" paths.
// The name a|b becomes a\|b.
std::u16string EscapePathName(std::u16string_view name)
{
    std::u16string escaped;
    for (char16_t c : name) {
        if (IsPathSeparator(c))
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

bool SplitEscapedPath(std::u16string_view path, char16_t separator, std::vector<std::u16string>& names)
{
    names.clear();
    std::u16string current;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        // The character after a backslash is taken literally, so a\|b|c split at "|" gives a|b and
        // c. A backslash at the very end has nothing to escape and is kept as a character.
        if (c == u'\\' && i + 1 < path.size()) {
            current += path[++i];
        } else if (c == separator) {
            names.push_back(std::move(current));
            // A moved-from string has no promised content, so it is emptied before reuse.
            current.clear();
        } else {
            current += c;
        }
    }
    // The last name has no separator after it. An empty path therefore yields one empty name and
    // the answer false.
    names.push_back(std::move(current));
    // The names stay filled in even when the answer is false; ReceiveEmbeddedKeywords relies on
    // that.
    for (const auto& name : names)
        if (name.empty())
            return false;
    return true;
}

CHierarchyNode* CHierarchyBuilder::TopNode()
{
    // Stays null until a record with parent 0 is reached; the output functions take null as an
    // empty hierarchy.
    if (!m_top)
        m_top = std::make_unique<CHierarchyNode>();
    return m_top.get();
}

CHierarchyNode* CHierarchyBuilder::FindOrAddNode(std::int64_t id, std::int32_t assigned)
{
    return FindOrAddNode(id, assigned, 0);
}

// Climbs to the top or to a node already known, and makes nodes only on the way back down. A chain
// that fails part way up therefore adds nothing to the tree.
CHierarchyNode* CHierarchyBuilder::FindOrAddNode(std::int64_t id, std::int32_t assigned, int depth)
{
    if (auto it = m_index.find(id); it != m_index.end()) {
        // The mark is only ever raised. A node first made as an ancestor (0) becomes 1 when its
        // own entry arrives, and a later lookup as an ancestor does not clear it.
        if (assigned == 1)
            it->second->assigned = 1;
        return it->second;
    }
    // A damaged catalogue whose parents form a loop never reaches the top.
    if (depth > kMaxCategoryDepth)
        return nullptr;
    std::u16string name;
    std::int64_t parentId = 0;
    const bool read = m_catalog && (m_kind == Kind::Categories ? m_catalog->GetCategoryInfo(id, name, parentId)
                                                               : m_catalog->GetKeywordInfo(id, name, parentId));
    if (!read)
        return nullptr;
    CHierarchyNode* parent = parentId != 0 ? FindOrAddNode(parentId, 0, depth + 1) : TopNode();
    if (!parent)
        return nullptr;
    auto node = std::make_unique<CHierarchyNode>();
    node->name = std::move(name);
    node->assigned = assigned;
    CHierarchyNode* made = node.get();
    parent->children.push_back(std::move(node));
    // The plain pointer stays valid when children grows, because the vector moves the owning
    // pointers and not the nodes.
    m_index[id] = made;
    return made;
}

// Stops at the first record that cannot be placed; nodes of earlier entries stay in the tree.
bool CHierarchyBuilder::AddEntries(std::span<const MetadataIDEntry> entries)
{
    for (const MetadataIDEntry& entry : entries)
        if (!FindOrAddNode(entry.id, 1))
            return false;
    return true;
}

void CHierarchyBuilder::Walk(const CHierarchyNode& node, const std::u16string& parentPath, char16_t separator,
                             std::vector<std::u16string>& paths) const
{
    // Unassigned nodes give no path of their own but still appear in those of their descendants:
    // Places (0) above Rome (1) yields only Places|Rome.
    for (const auto& child : node.children) {
        const std::u16string path =
            parentPath.empty() ? EscapePathName(child->name) : parentPath + separator + EscapePathName(child->name);
        if (child->assigned)
            paths.push_back(path);
        Walk(*child, path, separator, paths);
    }
}

bool CHierarchyBuilder::GetPathList(std::vector<std::u16string>& paths)
{
    // Paths are appended; what the list already holds is kept.
    if (m_top)
        Walk(*m_top, {}, u'|', paths);
    return true;
}

bool CHierarchyBuilder::GetPathText(std::u16string& text)
{
    text.clear();
    std::vector<std::u16string> paths;
    if (m_top)
        Walk(*m_top, {}, u':', paths);
    // Walk has escaped the commas inside names, so a bare comma can only stand between two paths.
    for (const auto& path : paths) {
        if (!text.empty())
            text += u',';
        text += path;
    }
    return true;
}

namespace {

// Works from its own stack instead of recursion. All children of a node are appended while that
// node is handled, so siblings keep the order of the tree. The node passed in gets no element
// itself, as it is the nameless top.
void AppendCategoryElements(xml::Document& document, xml::Node& top, const CHierarchyNode& node)
{
    struct Pending {
        xml::Node* parent;
        const CHierarchyNode* node;
    };
    std::vector<Pending> stack{{&top, &node}};
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        std::vector<Pending> children;
        for (const auto& child : at.node->children) {
            xml::Node* element = document.Append(*at.parent, xml::NodeType::Element, u"Category");
            element->attributes.emplace_back(u"Assigned", child->assigned ? u"1" : u"0");
            // The name goes in before any nested Category element, since those are appended only
            // when this element is taken from the stack.
            document.Append(*element, xml::NodeType::Text, u"#text", child->name);
            children.push_back({element, child.get()});
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

} // namespace

bool CHierarchyBuilder::WriteXml(std::u16string& text)
{
    text.clear();
    // An empty text with true means that there is nothing to write, as distinct from a failure.
    if (!m_top)
        return true;
    std::u16string error;
    xml::IXmlLibrary* library = xml::OpenXmlLibrary(error);
    if (!library)
        return false;
    try {
        xml::Document document;
        AppendCategoryElements(document, *document.Append(document.Root(), xml::NodeType::Element, u"Categories"),
                               *m_top);
        return library->WriteString(document, text) == xml::WriteResult::Written;
    } catch (...) {
        text.clear();
        return false;
    }
}

std::unique_ptr<IMetadataIDTextBuilder> MakeMetadataIDTextBuilder(int tag, IMetadataCatalog* catalog)
{
    if (!catalog || (tag != 22 && tag != 23))
        return nullptr;
    // The builder keeps the plain catalogue pointer and reads through it in AddEntries, so the
    // catalogue must still exist then.
    return std::make_unique<CHierarchyBuilder>(tag == 22 ? CHierarchyBuilder::Kind::Keywords
                                                         : CHierarchyBuilder::Kind::Categories,
                                               catalog);
}

namespace {

// One category with all names from the top down to its own.
struct ReceivedCategory {
    std::vector<std::u16string> path;
    bool assigned = false;
};

/// Names compare as the parser's case-blind comparison does, a character at a time.
bool NameEquals(const std::u16string& name, std::u16string_view wanted)
{
    if (name.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::towupper(static_cast<wint_t>(name[i])) != std::towupper(static_cast<wint_t>(wanted[i])))
            return false;
    return true;
}

/// Collects the categories below element; false for a nesting too deep or an empty name.
bool CollectCategories(const xml::Node& element, std::vector<std::u16string>& path, int depth,
                       std::vector<ReceivedCategory>& out)
{
    if (depth > kMaxCategoryDepth)
        return false;
    for (const xml::Node* category = element.firstChild; category; category = category->nextSibling) {
        if (category->type != xml::NodeType::Element || !NameEquals(category->name, u"Category"))
            continue;
        std::u16string name;
        // The name is the value of the first child that is not itself a Category element; later
        // children are not looked at for it.
        for (const xml::Node* part = category->firstChild; part; part = part->nextSibling) {
            if (part->type == xml::NodeType::Element && NameEquals(part->name, u"Category"))
                continue;
            name = part->value;
            break;
        }
        if (name.empty())
            return false;
        path.push_back(name);
        // Stored before its children are collected, so a parent comes ahead of its descendants in
        // out. ReceiveEmbeddedCategories needs that order to look up parent IDs. Only the exact
        // value 1 marks the category as assigned.
        out.push_back({path, category->Attribute(u"Assigned") == u"1"});
        const bool ok = CollectCategories(*category, path, depth + 1, out);
        // Taken off before ok is tested, so the path is restored on failure too.
        path.pop_back();
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool ReceiveEmbeddedCategories(std::string_view xmlUtf8, ICategoryKeywordTrees& trees, std::string* error)
{
    const auto refuse = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    // Cleared first, so a text left from an earlier call cannot be taken for a failure of this
    // one.
    if (error)
        error->clear();
    if (!trees.CanCatalogue())
        return refuse("the file cannot be catalogued");
    std::u16string openError;
    xml::IXmlLibrary* library = xml::OpenXmlLibrary(openError);
    if (!library)
        return refuse("the XML library cannot be opened: " + orquil::text::Utf16ToUtf8(openError));
    std::vector<ReceivedCategory> categories;
    try {
        xml::Document document;
        std::string message;
        switch (library->ParseText(xmlUtf8, document, message)) {
        case xml::ParseResult::Read:
            break;
        case xml::ParseResult::Malformed:
            return refuse("the category text is not well-formed XML");
        case xml::ParseResult::Refused:
            return refuse("the category text was refused: " + message);
        case xml::ParseResult::Failed:
            return refuse("the category text could not be read");
        }
        // The writer names no DTD; one kept outside the text is never fetched, so the text is
        // not what its author saw.
        if (!document.doctypeSystemId.empty() || !document.doctypePublicId.empty())
            return refuse("the category text names an outside DTD");
        const xml::Node* root = document.DocumentElement();
        if (!root || !NameEquals(root->name, u"Categories"))
            return refuse("the category text has no Categories element");
        std::vector<std::u16string> path;
        if (!CollectCategories(*root, path, 1, categories))
            return refuse("a category is nested too deep or has no name");
    } catch (...) {
        return refuse("the category text could not be read");
    }

    // Only a text that was read whole changes the entry.
    trees.RemoveAllCategories();
    // Maps each full path to the ID it was given, so that a child can find its parent.
    std::map<std::vector<std::u16string>, std::int64_t> made;
    for (const ReceivedCategory& category : categories) {
        std::vector<std::u16string> parentPath(category.path.begin(), category.path.end() - 1);
        const std::int64_t parent = parentPath.empty() ? 0 : made[parentPath];
        // Parent 0 would put the child at the top level, so it is skipped. Nothing is recorded for
        // a skipped path, and looking it up yields 0 again, so its whole subtree is left out as
        // well.
        if (!parentPath.empty() && parent == 0)
            continue;
        const std::int64_t id = trees.FindOrCreateCategory(parent, category.path.back());
        made[category.path] = id;
        // Unassigned categories are still made, because assigned ones may lie below them.
        if (id != 0 && category.assigned)
            trees.AssignCategory(id);
    }
    // True says that the text was read and applied, not that each category could be made.
    return true;
}

namespace {

constexpr std::size_t kMaxKeywordNameLength = 125;

bool IsTrimmedSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

/// A level as the keyword dialogs would take it: the characters names may not hold become "_",
/// blanks around it go; empty when nothing is left. False when the rest breaks the name rule.
bool CleanKeywordLevel(std::u16string& name)
{
    // Replacing comes before trimming, and neither touches blanks inside the name: " a/b c "
    // becomes "a_b c".
    for (char16_t& c : name)
        if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
            c = u'_';
    std::size_t first = 0;
    std::size_t last = name.size();
    while (first < last && IsTrimmedSpace(name[first]))
        ++first;
    while (last > first && IsTrimmedSpace(name[last - 1]))
        --last;
    name = name.substr(first, last - first);
    // Answered before the name rule, as front() must not be called on an empty string; the caller
    // skips such a level.
    if (name.empty())
        return true;
    // The length is measured after trimming, so surrounding blanks do not count towards the limit.
    return name.size() <= kMaxKeywordNameLength && name.front() != u'.';
}

} // namespace

bool ReceiveEmbeddedKeywords(const std::vector<std::u16string>& paths, ICategoryKeywordTrees& trees)
{
    if (!trees.CanCatalogue())
        return false;
    // Each text is one path; an unusable text is left out, the others still count.
    std::vector<std::vector<std::u16string>> split;
    for (const auto& path : paths) {
        std::vector<std::u16string> names;
        // The answer is not needed, since empty names are dropped below. Escapes are removed
        // before cleaning, so a\|b stays one level and becomes a_b.
        SplitEscapedPath(path, u'|', names);
        std::vector<std::u16string> levels;
        bool usable = true;
        for (std::u16string& name : names) {
            if (!CleanKeywordLevel(name)) {
                // One bad level drops the whole path; without it the deeper levels would hang
                // below the wrong parent.
                usable = false;
                break;
            }
            // Doubled and trailing separators leave empty levels, which are skipped.
            if (!name.empty())
                levels.push_back(std::move(name));
        }
        // Only levels that are left count: a||b| has two, and a path of nothing but separators is
        // dropped.
        if (usable && !levels.empty() && levels.size() <= static_cast<std::size_t>(kMaxCategoryDepth))
            split.push_back(std::move(levels));
    }
    // Runs even when no path was usable, which leaves the entry without keywords.
    trees.RemoveAllKeywords();
    for (const auto& names : split) {
        std::int64_t parent = 0;
        for (const auto& name : names) {
            parent = trees.FindOrCreateKeyword(parent, name);
            // Going on with 0 would make the next level a top-level keyword. Levels already made
            // stay in the tree.
            if (parent == 0)
                break;
        }
        // Only the deepest level is assigned; those above it are merely found or made.
        if (parent != 0)
            trees.AssignKeyword(parent);
    }
    return true;
}
