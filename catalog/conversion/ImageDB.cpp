#include "catalog/conversion/ImageDB.h"

#include "core/CCachedBlockStore.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <system_error>

namespace imagedb {

namespace {

template <typename T> T ReadLE(const std::uint8_t* p)
{
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(p[i]) << (8 * i));
    return static_cast<T>(value);
}

/// A NUL-terminated text of at most width bytes.
std::string FixedText(const std::uint8_t* p, std::size_t width)
{
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(p, 0, width));
    return std::string(reinterpret_cast<const char*>(p), end ? std::size_t(end - p) : width);
}

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

} // namespace

std::size_t NameBucket(const std::string& name)
{
    std::uint32_t h = 0;
    for (const char c : name)
        h = (h + 1) * static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(UpperAscii(c))));
    return h % kBuckets;
}

std::size_t ReadItemRecord(const std::uint8_t* bytes, std::size_t available, Item& out)
{
    if (available < 4)
        return 0;
    const std::uint32_t length = ReadLE<std::uint32_t>(bytes);
    if (length > available || length < kMinimumRecordSize)
        return 0;
    Item item;
    item.flags = ReadLE<std::uint32_t>(bytes + 4);
    item.size = ReadLE<std::int64_t>(bytes + 8);
    item.fileTime = ReadLE<std::uint64_t>(bytes + 16);
    item.imageType = ReadLE<std::int32_t>(bytes + 24);
    item.width = ReadLE<std::uint16_t>(bytes + 28);
    item.height = ReadLE<std::uint16_t>(bytes + 30);
    item.bitsPerPixel = bytes[32];
    item.extra = bytes[33];
    item.pages = ReadLE<std::uint16_t>(bytes + 34);
    item.dataBlock = ReadLE<std::int32_t>(bytes + 36);
    item.check = ReadLE<std::int32_t>(bytes + 40);
    item.catalogDate = ReadLE<std::uint64_t>(bytes + 44);
    std::size_t at = 60;
    for (std::string* text : {&item.name, &item.caption, &item.notes, &item.author, &item.keywords}) {
        if (length - at < 4)
            return 0;
        const std::uint32_t size = ReadLE<std::uint32_t>(bytes + at);
        at += 4;
        if (size > length - at)
            return 0;
        text->assign(reinterpret_cast<const char*>(bytes + at), size);
        at += size;
    }
    // Trailer values follow only for their flag bits, and only as far as the record holds them.
    const auto trailer = [&](std::uint32_t bit, std::size_t width, auto& value) {
        if (!(item.flags & bit))
            return;
        if (length >= at && length - at >= width)
            value = ReadLE<std::remove_reference_t<decltype(value)>>(bytes + at);
        at += width;
    };
    trailer(0x02, 4, item.attributes);
    trailer(0x04, 2, item.sortValue);
    trailer(0x08, 4, item.dataWidth);
    trailer(0x10, 4, item.dataHeight);
    trailer(0x20, 4, item.further);
    out = std::move(item);
    return length;
}

Item Folder::LookupItem(const std::string& name) const
{
    const auto& bucket = m_buckets[NameBucket(name)];
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
        if (SameText(it->name, name))
            return *it;
    Item empty;
    empty.name = name;
    return empty;
}

bool Folder::Load(const std::uint8_t* bytes, std::size_t length)
{
    if (length < 8)
        return false;
    m_attributes = ReadLE<std::int32_t>(bytes);
    const std::int32_t count = ReadLE<std::int32_t>(bytes + 4);
    // Each record needs its minimum size: a count beyond that cannot be true.
    if (count < 0 || static_cast<std::size_t>(count) > (length - 8) / kMinimumRecordSize)
        return false;
    std::size_t at = 8;
    for (std::int32_t i = 0; i < count; ++i) {
        Item item;
        const std::size_t used = ReadItemRecord(bytes + at, length - at, item);
        if (used == 0)
            return false;
        at += used;
        item.folderAttributes = m_attributes;
        m_buckets[NameBucket(item.name)].push_back(std::move(item));
        ++m_count;
    }
    return true;
}

ImageDB::ImageDB() = default;

ImageDB::~ImageDB()
{
    Close();
}

bool ImageDB::IsOpen() const
{
    std::lock_guard guard(m_lock);
    return m_store != nullptr;
}

int ImageDB::Open(const std::filesystem::path& path)
{
    std::lock_guard guard(m_lock);
    Close();
    std::filesystem::path file = path;
    std::error_code error;
    // A file copied from the old system may spell its extension in capitals.
    const std::string extension = file.extension().string();
    const bool named = extension.size() == 4 && (extension[1] | 0x20) == 'd' && (extension[2] | 0x20) == 'd' &&
                       (extension[3] | 0x20) == 'f';
    if (!named || !std::filesystem::is_regular_file(file, error))
        file.replace_extension(".ddf");
    if (!std::filesystem::is_regular_file(file, error))
        return -1;
    auto store = std::make_unique<CCachedBlockStore>();
    store->SetMagic(kSignature);
    // Read-only: the old database must come out of a conversion exactly as it went in.
    if (store->Open(file.string().c_str(), orquil::blockstore::kModeReadOnly | orquil::blockstore::kModeVerifyMagic) != 0)
        return -2;
    void* header = nullptr;
    std::uint32_t headerSize = 0;
    std::int32_t indexBlock = 0;
    if (store->GetUserHeader(&header, &headerSize) == 0 && header && headerSize == 256)
        indexBlock = ReadLE<std::int32_t>(static_cast<const std::uint8_t*>(header));
    void* payload = nullptr;
    std::uint32_t type = 0, length = 0;
    if (indexBlock < 0 || store->GetBlock(indexBlock, &payload, &type, &length) != 0) {
        store->Close();
        return -3;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    std::vector<Entry> entries;
    std::int32_t root = -1;
    bool valid = type == kIndexBlockType && length >= kIndexHeaderSize;
    if (valid) {
        const std::int32_t count = ReadLE<std::int32_t>(bytes);
        const std::int32_t capacity = ReadLE<std::int32_t>(bytes + 4);
        root = ReadLE<std::int32_t>(bytes + 8);
        const std::size_t room = (length - kIndexHeaderSize) / kEntrySize;
        valid = count >= 0 && capacity >= 0 && count <= capacity && static_cast<std::size_t>(count) <= room;
        for (std::int32_t i = 0; valid && i < count; ++i) {
            const std::uint8_t* p = bytes + kIndexHeaderSize + kEntrySize * std::size_t(i);
            Entry entry;
            entry.flags = ReadLE<std::int32_t>(p);
            entry.itemBlock = ReadLE<std::int32_t>(p + 4);
            entry.firstChild = ReadLE<std::int32_t>(p + 8);
            entry.nextSibling = ReadLE<std::int32_t>(p + 12);
            entry.parent = ReadLE<std::int32_t>(p + 16);
            if (entry.IsNode()) {
                entry.name = FixedText(p + 20, 40);
                entry.rootPath = FixedText(p + 60, 32);
                entry.label = FixedText(p + 92, 20);
                entry.kind = ReadLE<std::int32_t>(p + 112);
                entry.serial = ReadLE<std::uint32_t>(p + 116);
            } else {
                entry.name = FixedText(p + 20, 100);
            }
            entries.push_back(std::move(entry));
        }
    }
    store->ReleaseBlock(indexBlock, false);
    if (!valid) {
        store->Close();
        return -3;
    }
    m_store = std::move(store);
    m_entries = std::move(entries);
    m_root = root;
    if (!EntryAt(m_root) || !EntryAt(m_root)->IsNode())
        m_root = AddNode(kRoot, "Root", -1);
    for (const std::int32_t kind : {kLocal, kRemote, kRemovable})
        if (GetGroup(kind) < 0)
            AddNode(kind, kind == kLocal ? "Local" : kind == kRemote ? "Remote" : "Removable", m_root);
    return 0;
}

int ImageDB::Close()
{
    std::lock_guard guard(m_lock);
    if (!m_store)
        return -1;
    m_folders.clear();
    m_failed.clear();
    m_entries.clear();
    m_root = -1;
    m_store->Close();
    m_store.reset();
    return 0;
}

std::int32_t ImageDB::AddNode(std::int32_t kind, const char* name, std::int32_t parent)
{
    Entry entry;
    entry.flags = 3;
    entry.kind = kind;
    entry.name = name;
    entry.parent = parent;
    const auto index = static_cast<std::int32_t>(m_entries.size());
    if (const Entry* up = EntryAt(parent)) {
        entry.nextSibling = up->firstChild;
        m_entries[std::size_t(parent)].firstChild = index;
    }
    m_entries.push_back(std::move(entry));
    return index;
}

const Entry* ImageDB::EntryAt(std::int32_t index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_entries.size() ? &m_entries[std::size_t(index)] : nullptr;
}

std::vector<std::int32_t> ImageDB::Children(std::int32_t index) const
{
    std::lock_guard guard(m_lock);
    std::vector<std::int32_t> children;
    const Entry* entry = EntryAt(index);
    std::set<std::int32_t> seen;
    for (std::int32_t child = entry ? entry->firstChild : -1; EntryAt(child) && seen.insert(child).second;
         child = EntryAt(child)->nextSibling)
        children.push_back(child);
    return children;
}

std::int32_t ImageDB::GetGroup(std::int32_t kind) const
{
    std::lock_guard guard(m_lock);
    if (!m_store || !EntryAt(m_root))
        return -1;
    if (kind == kRoot)
        return m_root;
    for (const std::int32_t child : Children(m_root))
        if (m_entries[std::size_t(child)].IsNode() && m_entries[std::size_t(child)].kind == kind)
            return child;
    return -1;
}

std::int32_t ImageDB::FindDisc(const std::string& label) const
{
    std::lock_guard guard(m_lock);
    for (const std::int32_t child : Children(GetGroup(kRemovable)))
        if (SameText(m_entries[std::size_t(child)].label, label))
            return child;
    return -1;
}

std::string ImageDB::GetEntryPath(std::int32_t index) const
{
    std::lock_guard guard(m_lock);
    std::vector<const std::string*> names;
    std::set<std::int32_t> seen;
    for (const Entry* entry = EntryAt(index); entry && entry->parent != -1 && seen.insert(index).second;
         entry = EntryAt(index = entry->parent))
        names.push_back(&entry->name);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty())
            path += '\\';
        path += **it;
    }
    return path;
}

const Folder* ImageDB::GetFolder(std::int32_t index)
{
    std::lock_guard guard(m_lock);
    const Entry* entry = EntryAt(index);
    if (!m_store || !entry || entry->itemBlock < 0 || m_failed.count(index))
        return nullptr;
    // Keyed by entry: same-named siblings keep lists of their own.
    if (const auto found = m_folders.find(index); found != m_folders.end())
        return found->second.get();
    void* payload = nullptr;
    std::uint32_t type = 0, length = 0;
    if (m_store->GetBlock(entry->itemBlock, &payload, &type, &length) != 0) {
        m_failed[index] = true;
        return nullptr;
    }
    auto folder = std::make_unique<Folder>();
    const bool loaded = type == kItemListBlockType && folder->Load(static_cast<const std::uint8_t*>(payload), length);
    m_store->ReleaseBlock(entry->itemBlock, false);
    if (!loaded) {
        m_failed[index] = true;
        return nullptr;
    }
    return m_folders.emplace(index, std::move(folder)).first->second.get();
}

} // namespace imagedb
