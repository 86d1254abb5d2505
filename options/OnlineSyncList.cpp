#include "options/OnlineSyncList.h"

#include "core/ReplaceFileSafely.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The archive's string and integer layout, little-endian, as the list file has always been written.
void PutInt(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutString(std::string& out, const std::u16string& text)
{
    const std::uint64_t n = text.size();
    out.push_back(static_cast<char>(0xFF));
    PutInt(out, 0xFFFE, 2);
    if (n < 0xFF) {
        PutInt(out, n, 1);
    } else if (n < 0xFFFE) {
        PutInt(out, 0xFF, 1);
        PutInt(out, n, 2);
    } else if (n < 0xFFFFFFFFull) {
        PutInt(out, 0xFF, 1);
        PutInt(out, 0xFFFF, 2);
        PutInt(out, n, 4);
    } else {
        PutInt(out, 0xFF, 1);
        PutInt(out, 0xFFFF, 2);
        PutInt(out, 0xFFFFFFFFull, 4);
        PutInt(out, n, 8);
    }
    for (char16_t unit : text)
        PutInt(out, unit, 2);
}

class ArchiveReader {
public:
    explicit ArchiveReader(const std::string& bytes) : m_bytes(bytes) {}

    bool Int(std::uint64_t& value, int bytes)
    {
        if (m_bytes.size() - m_pos < static_cast<std::size_t>(bytes))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
        m_pos += static_cast<std::size_t>(bytes);
        return true;
    }

    bool Int32(std::int32_t& value)
    {
        std::uint64_t raw = 0;
        if (!Int(raw, 4))
            return false;
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
        return true;
    }

    bool String(std::u16string& text)
    {
        bool wide = false;
        std::uint64_t n = 0;
        if (!Length(n, wide))
            return false;
        const std::uint64_t unitSize = wide ? 2 : 1;
        // A length past the end is a damaged file, never a read past the data.
        if (n > (m_bytes.size() - m_pos) / unitSize)
            return false;
        text.clear();
        text.reserve(static_cast<std::size_t>(n));
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint64_t unit = 0;
            Int(unit, static_cast<int>(unitSize));
            text.push_back(static_cast<char16_t>(unit));
        }
        return true;
    }

    bool AtEnd() const { return m_pos == m_bytes.size(); }

private:
    bool Length(std::uint64_t& n, bool& wide)
    {
        std::uint64_t value = 0;
        if (!Int(value, 1))
            return false;
        if (value < 0xFF) {
            n = value;
            return true;
        }
        if (!Int(value, 2))
            return false;
        if (value == 0xFFFE) {
            if (wide)
                return false; // a second tag
            wide = true;
            return Length(n, wide);
        }
        if (value < 0xFFFE) {
            n = value;
            return true;
        }
        if (!Int(value, 4))
            return false;
        if (value < 0xFFFFFFFFull) {
            n = value;
            return true;
        }
        return Int(n, 8);
    }

    const std::string& m_bytes;
    std::size_t m_pos = 0;
};

std::string NativePath(const std::u16string& path)
{
    return orquil::text::Utf16ToUtf8(path);
}

} // namespace

std::uint32_t COnlineSyncList::Add(const SyncFolderRec& record)
{
    std::size_t slot = 0;
    while (slot < m_records.size() && m_records[slot])
        ++slot;
    if (slot == m_records.size())
        m_records.emplace_back();
    m_records[slot] = record;
    const auto id = static_cast<std::uint32_t>(slot + 1);
    if (!record.LocalPath.empty())
        m_byLocalPath[record.LocalPath] = id;
    if (!record.OnlinePath.empty())
        m_byOnlinePath[record.OnlinePath] = id;
    return id;
}

bool COnlineSyncList::Replace(std::uint32_t id, const SyncFolderRec& record)
{
    if (id == 0 || id > m_records.size() || !m_records[id - 1])
        return false;
    SyncFolderRec& stored = *m_records[id - 1];
    if (stored.LocalPath != record.LocalPath) {
        if (!stored.LocalPath.empty())
            m_byLocalPath.erase(stored.LocalPath);
        if (!record.LocalPath.empty())
            m_byLocalPath[record.LocalPath] = id;
    }
    if (stored.OnlinePath != record.OnlinePath) {
        if (!stored.OnlinePath.empty())
            m_byOnlinePath.erase(stored.OnlinePath);
        if (!record.OnlinePath.empty())
            m_byOnlinePath[record.OnlinePath] = id;
    }
    stored = record;
    return true;
}

std::size_t COnlineSyncList::GetIds(std::vector<std::int32_t>& ids) const
{
    for (std::size_t slot = 0; slot < m_records.size(); ++slot) {
        if (m_records[slot])
            ids.push_back(static_cast<std::int32_t>(slot + 1));
    }
    return ids.size();
}

std::string COnlineSyncList::Serialize() const
{
    std::string out;
    PutString(out, kSyncListHeader);
    std::vector<std::int32_t> ids;
    GetIds(ids);
    PutInt(out, static_cast<std::uint32_t>(ids.size()), 4);
    for (std::int32_t id : ids) {
        const SyncFolderRec& record = *m_records[static_cast<std::size_t>(id - 1)];
        PutString(out, record.LocalPath);
        PutString(out, record.OnlinePath);
        PutInt(out, static_cast<std::uint32_t>(record.Reserved1), 4);
        PutInt(out, static_cast<std::uint32_t>(record.Reserved2), 4);
        PutInt(out, static_cast<std::uint32_t>(record.SyncMode), 4);
        PutInt(out, static_cast<std::uint32_t>(record.LastSyncMode), 4);
        PutString(out, record.LastSyncTime);
    }
    PutString(out, kSyncListTrailer);
    return out;
}

bool COnlineSyncList::Deserialize(const std::string& bytes)
{
    Clear();
    ArchiveReader reader(bytes);
    std::u16string text;
    std::int32_t count = 0;
    bool good = reader.String(text) && text == kSyncListHeader && reader.Int32(count) && count >= 0;
    for (std::int32_t i = 0; good && i < count; ++i) {
        SyncFolderRec record;
        good = reader.String(record.LocalPath) && reader.String(record.OnlinePath) && reader.Int32(record.Reserved1)
            && reader.Int32(record.Reserved2) && reader.Int32(record.SyncMode) && reader.Int32(record.LastSyncMode)
            && reader.String(record.LastSyncTime);
        // Older builds kept "\" between the online folders.
        std::replace(record.OnlinePath.begin(), record.OnlinePath.end(), u'\\', u'/');
        if (good)
            good = Add(record) != 0;
    }
    good = good && reader.String(text) && text == kSyncListTrailer;
    if (!good)
        Clear();
    return good;
}

bool COnlineSyncList::Load(const std::u16string& filePath)
{
    Clear();
    std::ifstream in(NativePath(filePath), std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    return Deserialize(bytes);
}

bool COnlineSyncList::Save(const std::u16string& filePath) const
{
    const std::string bytes = Serialize();
    SafeFileWriter writer;
    return writer.Open(filePath) && writer.WriteAll(bytes.data(), bytes.size()) && writer.Commit();
}

bool COnlineSyncList::Remove(std::uint32_t id)
{
    if (id == 0 || id > m_records.size() || !m_records[id - 1])
        return false;
    const SyncFolderRec& record = *m_records[id - 1];
    if (auto it = m_byLocalPath.find(record.LocalPath); it != m_byLocalPath.end() && it->second == id)
        m_byLocalPath.erase(it);
    if (auto it = m_byOnlinePath.find(record.OnlinePath); it != m_byOnlinePath.end() && it->second == id)
        m_byOnlinePath.erase(it);
    m_records[id - 1].reset();
    return true;
}

const SyncFolderRec* COnlineSyncList::GetRecord(std::uint32_t id) const
{
    if (id == 0 || id > m_records.size() || !m_records[id - 1])
        return nullptr;
    return &*m_records[id - 1];
}

std::uint32_t COnlineSyncList::FindByLocalPath(const std::u16string& path) const
{
    const auto it = m_byLocalPath.find(path);
    return it == m_byLocalPath.end() ? 0 : it->second;
}

std::uint32_t COnlineSyncList::FindByOnlinePath(const std::u16string& path) const
{
    const auto it = m_byOnlinePath.find(path);
    return it == m_byOnlinePath.end() ? 0 : it->second;
}

void COnlineSyncList::Clear()
{
    m_records.clear();
    m_byLocalPath.clear();
    m_byOnlinePath.clear();
}

void LocalDeSyncStatus::Compute()
{
    m_status = SYNCSTATUS_NONE;
    if (!m_entry || !m_syncList)
        return;
    if (m_entry->IsFolder()) {
        if (!m_entry->IsSyncable()) {
            m_status = SYNCSTATUS_NOTSYNCABLE;
            return;
        }
        if (m_syncList->FindByLocalPath(m_entry->GetPath()) != 0) {
            m_status = SYNCSTATUS_SYNCFOLDER;
            return;
        }
    }
    // The walk ends at the first ancestor that cannot be synchronised, without looking further up.
    for (std::shared_ptr<const IDeSyncEntry> current = m_entry->GetParent(); current; current = current->GetParent()) {
        if (!current->IsSyncable())
            break;
        if (m_syncList->FindByLocalPath(current->GetPath()) != 0) {
            m_status = SYNCSTATUS_INSYNCFOLDER;
            return;
        }
    }
    m_status = SYNCSTATUS_NOTSYNCED;
}

std::u16string ToSyncOnlinePath(const std::u16string& path)
{
    std::u16string rest = path;
    if (rest.compare(0, 2, u"//") == 0) {
        // Past the root's name and the account's root folder name.
        const std::size_t first = rest.find(u'/', 2);
        if (first == std::u16string::npos)
            return {};
        const std::size_t second = rest.find(u'/', first + 1);
        if (second == std::u16string::npos)
            return {};
        rest = rest.substr(second);
    } else if (rest.find(u"//") != std::u16string::npos) {
        return rest;
    }
    if (!rest.empty() && rest.front() == u'/')
        rest.erase(rest.begin());
    return rest;
}

std::u16string ParentPathOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

void OnlineDeSyncStatus::Compute()
{
    m_status = SYNCSTATUS_NONE;
    if (!m_entry || !m_syncList)
        return;
    std::u16string path = ToSyncOnlinePath(m_entry->GetPath());
    if (m_entry->IsFolder() && m_syncList->FindByOnlinePath(path) != 0) {
        m_status = SYNCSTATUS_SYNCFOLDER;
        return;
    }
    while (true) {
        path = ParentPathOf(path);
        if (path.empty()) {
            m_status = SYNCSTATUS_NOTSYNCED;
            return;
        }
        if (m_syncList->FindByOnlinePath(path) != 0) {
            m_status = SYNCSTATUS_INSYNCFOLDER;
            return;
        }
    }
}

namespace {

/// An online entry known only by its path; the online status reads no more of it.
class OnlinePathSyncEntry : public IDeSyncEntry {
public:
    OnlinePathSyncEntry(std::u16string path, bool folder) : m_path(std::move(path)), m_folder(folder) {}
    bool IsFolder() const override { return m_folder; }
    std::u16string GetPath() const override { return m_path; }
    std::shared_ptr<const IDeSyncEntry> GetParent() const override { return {}; }
    bool IsSyncable() const override { return true; }

private:
    std::u16string m_path;
    bool m_folder;
};

} // namespace

std::int32_t OnlineSyncStatusOfPath(const std::u16string& path, bool folder, const COnlineSyncList* list)
{
    OnlineDeSyncStatus status(std::make_shared<OnlinePathSyncEntry>(path, folder), list);
    status.Compute();
    return status.m_status;
}

bool IsOnlineSyncFolder(const IDeSyncEntry* entry, const COnlineSyncList* list)
{
    return entry && list && entry->IsFolder() && list->FindByOnlinePath(ToSyncOnlinePath(entry->GetPath())) != 0;
}

bool IsLocalSyncFolder(const IDeSyncEntry* entry, const COnlineSyncList* list)
{
    return entry && list && entry->IsFolder() && entry->IsSyncable() && list->FindByLocalPath(entry->GetPath()) != 0;
}
