/*
 * Keeps named lists of tree paths as binary registry values under a key of the current user and
 * links each path to a node id of a category tree. Loading lists the value names, splits each
 * value into paths and resolves them to ids; saving goes the other way and rebuilds each path from
 * its id first. A renamed or moved node is thus stored under its present path, while a path that
 * matches no node is kept as text with id -1. The sets stay sorted by name without regard to case.
 */
#include "properties/CPropsItemSets.h"

#include "browser/categories/CCategoryTree.h"
#include "browser/categories/CKeywordTree.h"
#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <algorithm>

namespace orquil::props {

namespace {

bool IsSetPathBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A returned handle belongs to the caller, who must close it with RegCloseKey; null means the key
// could not be opened for reading.
HKEY OpenSetsKey(const char16_t* key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return nullptr;
    return handle;
}

} // namespace

std::u16string TrimBlanks(std::u16string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsSetPathBlank(text[first]))
        ++first;
    // Stopping at first rather than at 0 makes a text of blanks only come out empty.
    while (last > first && IsSetPathBlank(text[last - 1]))
        --last;
    return std::u16string(text.substr(first, last - first));
}

// Reads little-endian 16-bit units in which a zero ends each path. The bytes 41 00 00 00 42 00 00
// 00 00 00 give "A", "B" and an empty path that is removed at the end. Null or an odd length gives
// no paths.
std::vector<std::u16string> DecodeSetPaths(const std::uint8_t* bytes, std::size_t length)
{
    std::vector<std::u16string> paths;
    if (!bytes || length % 2 != 0)
        return paths;
    std::u16string current;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c != u'\0') {
            current += c;
            continue;
        }
        paths.push_back(std::move(current));
        // A moved-from string has an unspecified content, so it is cleared before it collects the
        // next path.
        current.clear();
    }
    // The closing zero of the list shows up as one empty last path. Just that one is dropped;
    // empty paths further in remain.
    if (!paths.empty() && paths.back().empty())
        paths.pop_back();
    return paths;
}

// The counterpart of DecodeSetPaths: "A" becomes 41 00 00 00 00 00. An empty list becomes a single
// zero unit, which decodes to an empty list again.
std::vector<std::uint8_t> EncodeSetPaths(const std::vector<std::u16string>& paths)
{
    std::vector<std::uint8_t> out;
    const auto put = [&out](char16_t c) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    };
    for (const std::u16string& path : paths) {
        // A zero inside a path would split it in two on reading, so it is left out.
        for (char16_t c : path)
            if (c != u'\0')
                put(c);
        put(u'\0');
    }
    put(u'\0');
    return out;
}

bool ReadSetValue(const char16_t* key, const std::u16string& name, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (name.empty())
        return false;
    HKEY handle = OpenSetsKey(key);
    if (!handle)
        return false;
    DWORD size = 0;
    DWORD type = 0;
    bool read = false;
    // The first call asks only for the size, the second fetches the data. The buffer is then cut
    // to the size really read, or emptied on failure, so bytes holds data only when the result is
    // true.
    if (RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        read = RegQueryValueExW(handle, name.c_str(), nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
        bytes.resize(read ? size : 0);
    }
    RegCloseKey(handle);
    return read;
}

bool WriteSetValue(const char16_t* key, const std::u16string& name, const std::vector<std::u16string>& paths)
{
    if (name.empty())
        return false;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, key);
    const std::vector<std::uint8_t> bytes = EncodeSetPaths(paths);
    return settings.WriteBinary(name.c_str(), bytes.data(), static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

bool DeleteSetValue(const char16_t* key, const std::u16string& name)
{
    if (name.empty())
        return false;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, key);
    return settings.DeleteValue(name.c_str()) == ERROR_SUCCESS;
}

} // namespace orquil::props

using namespace orquil::props;

namespace {

// Keyword nodes and the other category nodes keep their items in different trees, so the kind
// picks the accessor. Null, a node of another class or a node without an item gives -1, the mark
// for unresolved.
std::int64_t SetNodeID(CTree::Node* node)
{
    const auto* base = dynamic_cast<CCategoryTreeBaseNode*>(node);
    if (!base)
        return -1;
    if (base->GetKind() == KindKeyword)
        return CKeywordTree::GetItem(node) ? CKeywordTree::GetItem(node)->GetID() : -1;
    return CCategoryTree::GetItem(node) ? CCategoryTree::GetItem(node)->GetID() : -1;
}

std::u16string LastSetPathLevel(const std::u16string& path)
{
    std::size_t end = path.size();
    // Trailing bars and spaces go first, otherwise the last level would be empty: "Places|Rome| "
    // gives "Rome".
    while (end > 0 && (path[end - 1] == u'|' || path[end - 1] == u' '))
        --end;
    const std::u16string trimmed = path.substr(0, end);
    const std::size_t bar = trimmed.rfind(u'|');
    return TrimBlanks(bar == std::u16string::npos ? trimmed : trimmed.substr(bar + 1));
}

} // namespace

// Walks down from the root one level at a time, with blanks around each level ignored, so "Places
// | Rome" finds Rome below Places. If a level is missing, the name is the last level of the text
// and the id is -1. The path itself is not changed.
void CItemSetRec::Resolve(CBaseCategoryTree* tree)
{
    CTree::Node* node = tree ? tree->GetRoot() : nullptr;
    std::size_t start = 0;
    bool firstEmpty = true;
    bool found = node != nullptr;
    // Start may equal the length, as with "Places|": that yields an empty level, which ends the
    // walk at Places. After a last level without a bar, start is length + 1 and the loop stops.
    while (found && start <= path.size()) {
        const std::size_t end = std::min(path.find(u'|', start), path.size());
        const std::u16string level = TrimBlanks(std::u16string_view(path).substr(start, end - start));
        if (level.empty())
            break;
        if (start == 0)
            firstEmpty = false;
        node = tree->FindChild(node, level);
        found = node != nullptr;
        start = end + 1;
    }
    // An empty path, or one that begins with a bar, never leaves the root and must not resolve to
    // it.
    if (found && !firstEmpty && node && node != tree->GetRoot()) {
        name = tree->GetName(node);
        id = SetNodeID(node);
        return;
    }
    name = LastSetPathLevel(path);
    id = -1;
}

// Leaves the path alone when there is no tree, no id or no such node, so unresolved records
// survive a save unchanged.
void CItemSetRec::BuildPath(CBaseCategoryTree* tree)
{
    if (!tree || id < 0)
        return;
    CTree::Node* node = tree->FindByID(tree->GetRoot(), id, true);
    if (!node || node == tree->GetRoot())
        return;
    std::u16string built = tree->GetName(node);
    // Puts each parent in front, "Rome" and then "Places|Rome". The root is left out, as Resolve
    // starts below it.
    for (CTree::Node* parent = node->GetParent(); parent && parent != tree->GetRoot(); parent = parent->GetParent())
        built = tree->GetName(parent) + u"|" + built;
    path = built;
}

// The pointer leads into the record list, so it does not outlive the next Load.
CItemSetRec* CItemSet::GetRec(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &m_records[static_cast<std::size_t>(index)];
}

void CItemSet::Load(CBaseCategoryTree* tree)
{
    m_records.clear();
    std::vector<std::uint8_t> bytes;
    if (!ReadSetValue(m_key, m_name, bytes))
        return;
    for (std::u16string& path : DecodeSetPaths(bytes.data(), bytes.size())) {
        CItemSetRec record;
        record.path = std::move(path);
        record.Resolve(tree);
        m_records.push_back(std::move(record));
    }
}

bool CItemSet::Save(CBaseCategoryTree* tree)
{
    std::vector<std::u16string> paths;
    for (CItemSetRec& record : m_records) {
        // Brings the path up to date with the tree before it is written.
        record.BuildPath(tree);
        paths.push_back(record.path);
    }
    return WriteSetValue(m_key, m_name, paths);
}

void CItemSet::ReplaceID(CBaseCategoryTree* tree, std::int64_t oldId, std::int64_t newId)
{
    for (CItemSetRec& record : m_records)
        if (record.id == oldId) {
            // The id must change first, because BuildPath looks the node up by it. As -1 marks
            // unresolved records, passing it as oldId would match all of them.
            record.id = newId;
            record.BuildPath(tree);
        }
}

void CItemSets::Load(CBaseCategoryTree* tree)
{
    m_sets.clear();
    for (const std::u16string& name : EnumNames()) {
        CItemSet set(m_key, name);
        set.Load(tree);
        // Inserting before the first greater name keeps the list sorted as it grows; names that
        // compare equal stay in the order they were read.
        const auto place = std::find_if(m_sets.begin(), m_sets.end(), [&name](const CItemSet& other) {
            return orquil::text::CompareNoCase(other.GetName(), name) > 0;
        });
        m_sets.insert(place, std::move(set));
    }
}

void CItemSets::SaveAll(CBaseCategoryTree* tree)
{
    for (CItemSet& set : m_sets)
        set.Save(tree);
}

void CItemSets::ReplaceID(CBaseCategoryTree* tree, std::int64_t oldId, std::int64_t newId)
{
    for (CItemSet& set : m_sets)
        set.ReplaceID(tree, oldId, newId);
    // Writes every set back, including those without a match.
    SaveAll(tree);
}

CItemSet* CItemSets::GetSet(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &m_sets[static_cast<std::size_t>(index)];
}

CItemSet* CItemSets::FindSet(const std::u16string& name)
{
    for (CItemSet& set : m_sets)
        if (orquil::text::EqualsNoCase(set.GetName(), name))
            return &set;
    return nullptr;
}

std::u16string CItemSets::ReadCurrentName() const
{
    std::u16string current;
    HKEY handle = OpenSetsKey(m_key);
    if (!handle)
        return current;
    DWORD size = 0;
    DWORD type = 0;
    if (RegQueryValueExW(handle, u"", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // The size is in bytes, hence the division, and one extra zero character is added. "Abc"
        // stored with its terminator takes 8 bytes: the buffer has 5 characters, 4 are read and
        // the cut at the first zero leaves 3. A value stored without a terminator works too.
        std::u16string text(size / sizeof(char16_t) + 1, u'\0');
        DWORD read = size;
        if (RegQueryValueExW(handle, u"", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read) ==
            ERROR_SUCCESS) {
            text.resize(read / sizeof(char16_t));
            current = text.substr(0, text.find(u'\0'));
        }
    }
    RegCloseKey(handle);
    return current;
}

bool CItemSets::WriteCurrentName(const std::u16string& name) const
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, m_key);
    return settings.WriteString(u"", name.c_str()) == ERROR_SUCCESS;
}

std::vector<std::u16string> CItemSets::EnumNames() const
{
    std::vector<std::u16string> names;
    HKEY handle = OpenSetsKey(m_key);
    if (!handle)
        return names;
    for (DWORD index = 0;; ++index) {
        char16_t name[1024] = {};
        // Must be set anew in each round, because RegEnumValueW replaces it with the length of the
        // name found.
        DWORD length = 1024;
        const LONG result = RegEnumValueW(handle, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        // A name too long for the buffer is skipped and the enumeration goes on; other errors,
        // including the end of the values, stop it.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (length > 0)
            names.emplace_back(name, length);
    }
    RegCloseKey(handle);
    return names;
}
