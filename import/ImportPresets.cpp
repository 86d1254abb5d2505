#include "import/ImportPresets.h"

#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include <algorithm>
#include <cstring>

namespace {

class Cursor {
public:
    explicit Cursor(std::span<const std::byte> bytes) : m_bytes(bytes) {}
    std::size_t Left() const { return m_bytes.size() - m_pos; }
    std::size_t Position() const { return m_pos; }
    void Skip(std::size_t count) { m_pos += std::min(count, Left()); }
    void ToEnd() { m_pos = m_bytes.size(); }
    std::span<const std::byte> Rest() const { return m_bytes.subspan(m_pos); }

    bool ReadU16(std::uint16_t& value)
    {
        if (Left() < 2)
            return false;
        value = static_cast<std::uint16_t>(std::to_integer<unsigned>(m_bytes[m_pos]) |
                                           (std::to_integer<unsigned>(m_bytes[m_pos + 1]) << 8));
        m_pos += 2;
        return true;
    }
    bool ReadU32(std::uint32_t& value)
    {
        if (Left() < 4)
            return false;
        value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | std::to_integer<std::uint32_t>(m_bytes[m_pos + static_cast<std::size_t>(i)]);
        m_pos += 4;
        return true;
    }
    /// A zero-terminated UTF-16 text, at most up to the end; past its terminator when it has one.
    std::u16string ReadString()
    {
        std::u16string text;
        std::uint16_t unit = 0;
        while (ReadU16(unit) && unit != 0)
            text += static_cast<char16_t>(unit);
        if (Left() == 1 && unit != 0)
            ToEnd(); // an odd last byte belongs to no text
        return text;
    }
    /// An item-ID list whose whole framing lies within the bytes; else the cursor goes to the end.
    UniquePidl ReadItemIDList()
    {
        const std::span<const std::byte> rest = Rest();
        std::size_t pos = 0;
        while (pos + 2 <= rest.size()) {
            const std::size_t count = std::to_integer<std::size_t>(rest[pos]) |
                                      (std::to_integer<std::size_t>(rest[pos + 1]) << 8);
            if (count == 0) {
                const std::size_t size = pos + 2;
                m_pos += size;
                if (size == 2)
                    return nullptr;
                return PidlFromBytes(rest.first(size));
            }
            if (count < 2 || count > rest.size() - pos)
                break;
            pos += count;
        }
        ToEnd();
        return nullptr;
    }

private:
    std::span<const std::byte> m_bytes;
    std::size_t m_pos = 0;
};

void PutU16(ImportBytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::byte>(value & 0xFF));
    out.push_back(static_cast<std::byte>(value >> 8));
}

void PutU32(ImportBytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
}

void PutString(ImportBytes& out, const std::u16string& text)
{
    for (char16_t c : text)
        PutU16(out, static_cast<std::uint16_t>(c));
    PutU16(out, 0);
}

void PutPidl(ImportBytes& out, LPCITEMIDLIST list)
{
    if (list == nullptr) {
        PutU16(out, 0);
        return;
    }
    const std::span<const std::byte> bytes = PidlBytes(list);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void SetU32(ImportBytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

std::size_t PidlSize(LPCITEMIDLIST list) { return list ? GetPidlSize(list) : 2; }

bool ResolvesToPath(LPCITEMIDLIST list)
{
    if (list == nullptr)
        return false;
    std::string path;
    return ShellFolder("/").PathOf(list, path) && !path.empty();
}

/// How many bytes a record takes: its stored size, or all that are left when it claims more.
/// A size below its own head is damage: the rest of the value is lost (false).
bool RecordExtent(std::span<const std::byte> bytes, std::size_t& consumed)
{
    Cursor cursor(bytes);
    std::uint32_t stored = 0;
    cursor.ReadU32(stored);
    const auto signedSize = static_cast<std::int32_t>(stored);
    consumed = bytes.size();
    if (signedSize < 12)
        return false;
    if (static_cast<std::size_t>(signedSize) < bytes.size())
        consumed = static_cast<std::size_t>(signedSize);
    return true;
}

std::u16string TrimSpaces(const std::u16string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.substr(begin, end - begin);
}

constexpr std::uint32_t kDefaultFlag = 0x4000;

} // namespace

// ---- ImportSettings ----

std::size_t ImportSettings::Serialize(ImportBytes* out) const
{
    const std::size_t size = 12 + 2 * (name.size() + 1) + PidlSize(destination.get()) + PidlSize(backup.get()) +
                             2 * (subfolderText.size() + 1) + 2 * (templateName.size() + 1);
    if (out == nullptr)
        return size;
    std::uint16_t flags = 0;
    flags |= backupFlag ? 0x01 : 0;
    flags |= subfolderFlag ? 0x02 : 0;
    flags |= renameFlag ? 0x04 : 0;
    flags |= autoRotate ? 0x08 : 0;
    flags |= deleteSources ? 0x10 : 0;
    flags |= keepMediaNames ? 0x20 : 0;
    flags |= isDefault ? kDefaultFlag : 0;
    PutU32(*out, static_cast<std::uint32_t>(size));
    PutU32(*out, kVersion);
    PutU16(*out, flags);
    PutU16(*out, subfolderMode);
    PutString(*out, name);
    PutPidl(*out, destination.get());
    PutPidl(*out, backup.get());
    PutString(*out, subfolderText);
    PutString(*out, templateName);
    return size;
}

bool ImportSettings::Deserialize(std::span<const std::byte> bytes, std::size_t& consumed)
{
    if (bytes.size() < 12) {
        consumed = bytes.size();
        return false;
    }
    if (!RecordExtent(bytes, consumed))
        return false;
    Cursor head(bytes);
    std::uint32_t size = 0;
    std::uint32_t storedVersion = 0;
    std::uint32_t word = 0;
    head.ReadU32(size);
    head.ReadU32(storedVersion);
    head.ReadU32(word);
    if (storedVersion > kVersion)
        return false;
    Cursor body(bytes.subspan(12, consumed - 12));
    std::u16string readName = body.ReadString();
    UniquePidl readDestination = body.ReadItemIDList();
    UniquePidl readBackup = body.ReadItemIDList();
    std::u16string readSubfolder = body.ReadString();
    std::u16string readTemplate = body.ReadString();
    if (!ResolvesToPath(readDestination.get()))
        return false;
    if (!ResolvesToPath(readBackup.get()))
        readBackup.reset();
    const std::uint32_t flags = word & 0xFFFF;
    backupFlag = (flags & 0x01) != 0 && readBackup != nullptr;
    subfolderFlag = (flags & 0x02) != 0;
    renameFlag = (flags & 0x04) != 0 && !readTemplate.empty();
    autoRotate = (flags & 0x08) != 0;
    deleteSources = (flags & 0x10) != 0;
    keepMediaNames = (flags & 0x20) != 0;
    isDefault = (flags & kDefaultFlag) != 0 && !readName.empty();
    subfolderMode = static_cast<std::uint16_t>(word >> 16);
    version = kVersion;
    name = std::move(readName);
    destination = std::move(readDestination);
    backup = std::move(readBackup);
    subfolderText = std::move(readSubfolder);
    templateName = std::move(readTemplate);
    return true;
}

bool ImportSettings::IsEqual(const ImportSettingsBase& base, bool ignoreName) const
{
    const auto* other = dynamic_cast<const ImportSettings*>(&base);
    if (other == nullptr || (!ignoreName && name != other->name))
        return false;
    const auto samePidl = [](LPCITEMIDLIST a, LPCITEMIDLIST b) {
        return (a == nullptr && b == nullptr) || IsSamePidl(a, b);
    };
    return backupFlag == other->backupFlag && subfolderFlag == other->subfolderFlag &&
           renameFlag == other->renameFlag && autoRotate == other->autoRotate &&
           deleteSources == other->deleteSources && keepMediaNames == other->keepMediaNames &&
           samePidl(destination.get(), other->destination.get()) && samePidl(backup.get(), other->backup.get()) &&
           subfolderMode == other->subfolderMode && subfolderText == other->subfolderText &&
           templateName == other->templateName;
}

// ---- ImportOrganizePreset ----

std::size_t ImportOrganizePreset::Serialize(ImportBytes* out) const
{
    ImportBytes bytes;
    PutU32(bytes, 0);
    PutU32(bytes, kVersion);
    PutU32(bytes, isDefault ? kDefaultFlag : 0);
    const auto subRecord = [&bytes](std::int32_t tag, std::int32_t kind, const auto& writeData) {
        const std::size_t start = bytes.size();
        PutU32(bytes, 0);
        PutU32(bytes, static_cast<std::uint32_t>(tag));
        PutU32(bytes, static_cast<std::uint32_t>(kind));
        writeData();
        SetU32(bytes, start, static_cast<std::uint32_t>(bytes.size() - start));
    };
    subRecord(-1, 2, [&] { PutString(bytes, name); });
    for (const BaseTagInfo& info : tags) {
        if (info.kind == 1 && !info.numbers.empty())
            subRecord(info.tag, 1, [&] {
                for (std::int32_t number : info.numbers)
                    PutU32(bytes, static_cast<std::uint32_t>(number));
            });
        else if (info.kind == 2 && !info.texts.empty())
            subRecord(info.tag, 2, [&] {
                for (const std::u16string& text : info.texts)
                    if (!text.empty())
                        PutString(bytes, text);
            });
    }
    SetU32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
    if (out != nullptr)
        out->insert(out->end(), bytes.begin(), bytes.end());
    return bytes.size();
}

bool ImportOrganizePreset::Deserialize(std::span<const std::byte> bytes, std::size_t& consumed)
{
    if (bytes.size() < 12) {
        consumed = bytes.size();
        return false;
    }
    if (!RecordExtent(bytes, consumed))
        return false;
    Cursor head(bytes);
    std::uint32_t size = 0;
    std::uint32_t storedVersion = 0;
    std::uint32_t flags = 0;
    head.ReadU32(size);
    head.ReadU32(storedVersion);
    head.ReadU32(flags);
    if (storedVersion != kVersion)
        return false;
    std::u16string readName;
    bool haveName = false;
    std::vector<BaseTagInfo> readTags;
    Cursor body(bytes.subspan(12, consumed - 12));
    while (body.Left() >= 12) {
        std::uint32_t subSize = 0;
        std::uint32_t tag = 0;
        std::uint32_t kind = 0;
        body.ReadU32(subSize);
        body.ReadU32(tag);
        body.ReadU32(kind);
        const std::int64_t wanted = static_cast<std::int64_t>(static_cast<std::int32_t>(subSize)) - 12;
        const std::size_t length = wanted < 0 || static_cast<std::uint64_t>(wanted) > body.Left()
                                       ? body.Left()
                                       : static_cast<std::size_t>(wanted);
        Cursor data(body.Rest().first(length));
        body.Skip(length);
        // One record of a tag and kind, the first: a later one is damage, and the presets'
        // comparison takes a tag and kind as one value.
        const auto known = [&](std::int32_t which) {
            return std::any_of(readTags.begin(), readTags.end(), [&](const BaseTagInfo& info) {
                return info.tag == static_cast<std::int32_t>(tag) && info.kind == which;
            });
        };
        if (kind == 1) {
            if (known(1))
                continue;
            if (length < 4)
                continue;
            BaseTagInfo info{static_cast<std::int32_t>(tag), 1, {}, {}};
            std::uint32_t number = 0;
            while (data.ReadU32(number))
                info.numbers.push_back(static_cast<std::int32_t>(number));
            readTags.push_back(std::move(info));
        } else if (kind == 2 && static_cast<std::int32_t>(tag) == -1) {
            if (!haveName) {
                readName = TrimSpaces(data.ReadString());
                haveName = true;
            }
        } else if (kind == 2) {
            if (known(2))
                continue;
            BaseTagInfo info{static_cast<std::int32_t>(tag), 2, {}, {}};
            while (data.Left() >= 2) {
                std::u16string text = data.ReadString();
                if (!text.empty())
                    info.texts.push_back(std::move(text));
            }
            // A tag without a text is not written, so it is not kept either.
            if (!info.texts.empty())
                readTags.push_back(std::move(info));
        }
    }
    name = std::move(readName);
    isDefault = (flags & kDefaultFlag) != 0 && !name.empty();
    tags = std::move(readTags);
    version = kVersion;
    return true;
}

bool ImportOrganizePreset::IsEqual(const ImportSettingsBase& base, bool ignoreName) const
{
    const auto* other = dynamic_cast<const ImportOrganizePreset*>(&base);
    if (other == nullptr || (!ignoreName && name != other->name) || tags.size() != other->tags.size())
        return false;
    for (const BaseTagInfo& own : tags) {
        bool found = false;
        for (const BaseTagInfo& theirs : other->tags) {
            if (theirs.tag != own.tag || theirs.kind != own.kind)
                continue;
            if (!(theirs == own))
                return false;
            found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

// ---- The list ----

void CImportSettingsBase::Init(HKEY rootKey, std::u16string keyPath)
{
    m_root = rootKey;
    m_keyPath = std::move(keyPath);
}

void CImportSettingsBase::LoadFromBytes(std::span<const std::byte> bytes)
{
    m_presets.clear();
    bool haveUnnamed = false;
    while (!bytes.empty()) {
        std::unique_ptr<ImportSettingsBase> record = CreatePreset();
        if (!record)
            break;
        std::size_t consumed = 0;
        const bool ok = record->Deserialize(bytes, consumed);
        if (consumed == 0 || consumed > bytes.size())
            consumed = bytes.size(); // never the same place twice
        if (ok && !(record->name.empty() && haveUnnamed)) {
            haveUnnamed = haveUnnamed || record->name.empty();
            m_presets.push_back(std::move(record));
        }
        bytes = bytes.subspan(consumed);
    }
}

ImportBytes CImportSettingsBase::SaveToBytes() const
{
    std::size_t total = 0;
    for (const auto& record : m_presets)
        total += record->Serialize(nullptr);
    ImportBytes bytes;
    bytes.reserve(total);
    for (const auto& record : m_presets)
        record->Serialize(&bytes);
    return bytes;
}

void CImportSettingsBase::Load()
{
    m_presets.clear();
    CRegistrySettings settings;
    settings.Open(m_root, m_keyPath.c_str());
    DWORD size = 0;
    std::unique_ptr<BYTE[]> data(settings.ReadAlloc(ValueName(), &size));
    if (data == nullptr || size == 0)
        return;
    LoadFromBytes(std::span<const std::byte>(reinterpret_cast<const std::byte*>(data.get()), size));
}

bool CImportSettingsBase::Save() const
{
    const ImportBytes bytes = SaveToBytes();
    CRegistrySettings settings;
    settings.Open(m_root, m_keyPath.c_str());
    return settings.WriteBinary(ValueName(), bytes.data(), static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

void CImportSettingsBase::Add(std::unique_ptr<ImportSettingsBase> record, int index)
{
    if (!record)
        return;
    if (record->isDefault)
        for (auto& other : m_presets)
            other->isDefault = false;
    if (index < 0 || index >= GetCount())
        m_presets.push_back(std::move(record));
    else
        m_presets.insert(m_presets.begin() + index, std::move(record));
}

int CImportSettingsBase::FindByName(const std::u16string& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (orquil::text::EqualsNoCase(m_presets[i]->name, name))
            return i;
    return -1;
}

int CImportSettingsBase::FindSame(const ImportSettingsBase* record) const
{
    if (record == nullptr)
        return -1;
    for (int i = 0; i < GetCount(); ++i)
        if (m_presets[i]->IsSameAs(*record, false))
            return i;
    return -1;
}

void CImportSettingsBase::DeleteByName(const std::u16string& name) { RemoveAt(FindByName(name)); }

void CImportSettingsBase::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount())
        m_presets.erase(m_presets.begin() + index);
}

ImportSettingsBase* CImportSettingsBase::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_presets[index].get() : nullptr;
}

void CImportSettingsBase::Move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= GetCount() || to >= GetCount())
        return;
    auto record = std::move(m_presets[from]);
    m_presets.erase(m_presets.begin() + from);
    m_presets.insert(m_presets.begin() + to, std::move(record));
}

int CImportSettingsBase::GetDefaultIndex() const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_presets[i]->isDefault)
            return i;
    for (int i = 0; i < GetCount(); ++i)
        if (m_presets[i]->name.empty())
            return i;
    return -1;
}

void CImportSettingsBase::RemoveUnnamed()
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        m_presets[i]->isDefault = false;
        if (m_presets[i]->name.empty())
            m_presets.erase(m_presets.begin() + i);
    }
}

// ---- Folder lists and text histories ----

namespace orquil::import {

std::vector<UniquePidl> ParseFolderList(std::span<const std::byte> bytes)
{
    std::vector<UniquePidl> folders;
    Cursor cursor(bytes);
    while (cursor.Left() > 2 && folders.size() < kFolderHistoryLimit) {
        const std::size_t before = cursor.Position();
        UniquePidl list = cursor.ReadItemIDList();
        if (list == nullptr || cursor.Position() == before)
            break; // damaged or the closing zero bytes
        folders.push_back(std::move(list));
    }
    return folders;
}

ImportBytes SerializeFolderList(const std::vector<UniquePidl>& folders)
{
    ImportBytes bytes;
    for (const UniquePidl& folder : folders)
        if (folder)
            PutPidl(bytes, folder.get());
    PutU16(bytes, 0);
    return bytes;
}

void AddFolderToHistory(std::vector<UniquePidl>& folders, LPCITEMIDLIST folder)
{
    if (folder == nullptr)
        return;
    for (auto it = folders.begin(); it != folders.end(); ++it)
        if (IsSamePidl(it->get(), folder)) {
            UniquePidl known = std::move(*it);
            folders.erase(it);
            folders.insert(folders.begin(), std::move(known));
            return;
        }
    folders.insert(folders.begin(), DuplicatePidl(folder));
    if (folders.size() > kFolderHistoryLimit)
        folders.resize(kFolderHistoryLimit);
}

std::vector<std::u16string> ParseTextHistory(std::span<const std::byte> bytes)
{
    std::vector<std::u16string> texts;
    Cursor cursor(bytes);
    while (cursor.Left() >= 2 && texts.size() < kFolderHistoryLimit) {
        const std::size_t before = cursor.Position();
        std::u16string text = cursor.ReadString();
        // A text that runs into the end without its terminator is cut off: it is not taken.
        const bool terminated = cursor.Position() - before >= 2 * (text.size() + 1);
        if (text.empty() || !terminated)
            break;
        texts.push_back(std::move(text));
    }
    return texts;
}

ImportBytes SerializeTextHistory(const std::vector<std::u16string>& texts)
{
    ImportBytes bytes;
    for (const std::u16string& text : texts) {
        const std::u16string trimmed = TrimSpaces(text);
        if (!trimmed.empty())
            PutString(bytes, trimmed);
    }
    PutU16(bytes, 0);
    return bytes;
}

void AddTextToHistory(std::vector<std::u16string>& texts, const std::u16string& text)
{
    if (text.empty())
        return;
    const auto known = std::find(texts.begin(), texts.end(), text);
    if (known != texts.end())
        texts.erase(known);
    else if (texts.size() >= kFolderHistoryLimit)
        texts.resize(kFolderHistoryLimit - 1);
    texts.insert(texts.begin(), text);
}

} // namespace orquil::import
