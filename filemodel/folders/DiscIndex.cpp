#include "filemodel/folders/DiscIndex.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orquil::discindex {

template <class T> T ReadLe(const std::uint8_t* bytes)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
    return value;
}

/// UTF-16 text of a fixed field, up to its first zero unit.
std::u16string FixedText(const std::uint8_t* bytes, std::size_t units)
{
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t unit = ReadLe<std::uint16_t>(bytes + 2 * i);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

/// Reads from bytes in memory; every read is checked against what is left.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}
    bool Take(void* out, std::size_t size)
    {
        if (size > m_bytes.size() - m_at)
            return false;
        std::memcpy(out, m_bytes.data() + m_at, size);
        m_at += size;
        return true;
    }
    template <class T> bool Value(T& value)
    {
        std::uint8_t raw[sizeof(T)];
        if (!Take(raw, sizeof raw))
            return false;
        value = ReadLe<T>(raw);
        return true;
    }
    /// UTF-16 text of byteCount bytes; an odd count is damage.
    bool Text(std::size_t byteCount, std::u16string& text)
    {
        if (byteCount % 2 != 0 || byteCount > m_bytes.size() - m_at)
            return false;
        text.resize(byteCount / 2);
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(
                ReadLe<std::uint16_t>(reinterpret_cast<const std::uint8_t*>(m_bytes.data() + m_at + 2 * i)));
        m_at += byteCount;
        return true;
    }
    void Seek(std::size_t at) { m_at = std::min(at, m_bytes.size()); }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

std::optional<std::string> ReadWholeFile(const std::u16string& path)
{
    std::ifstream in(orquil::text::Utf16ToUtf8(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::atomic<std::int32_t> g_idMode{1};

} // namespace orquil::discindex

using namespace orquil::discindex;

bool DiscIndexHeader::HasMagic() const
{
    return ReadLe<std::uint64_t>(bytes.data()) == kDiscIndexMagic;
}
std::uint32_t DiscIndexHeader::Flags() const
{
    return ReadLe<std::uint32_t>(bytes.data() + 12);
}
std::int32_t DiscIndexHeader::DiscKind() const
{
    return ReadLe<std::int32_t>(bytes.data() + 16);
}
std::uint32_t DiscIndexHeader::Serial() const
{
    return ReadLe<std::uint32_t>(bytes.data() + 20);
}
std::u16string DiscIndexHeader::VolumeLabel() const
{
    return FixedText(bytes.data() + 24, 12);
}
std::u16string DiscIndexHeader::DiscID() const
{
    return FixedText(bytes.data() + 48, 32);
}
std::uint32_t DiscIndexHeader::ItemCount() const
{
    return ReadLe<std::uint32_t>(bytes.data() + 112);
}
std::uint64_t DiscIndexHeader::DiscDate() const
{
    return ReadLe<std::uint64_t>(bytes.data() + 116);
}
std::u16string DiscIndexHeader::RootPath() const
{
    return FixedText(bytes.data() + 476, 260);
}

std::uint32_t PictItem::Flags() const
{
    return ReadLe<std::uint32_t>(record.data() + 4);
}
std::int32_t PictItem::ItemNumber() const
{
    return ReadLe<std::int32_t>(record.data() + 8);
}
std::int32_t PictItem::FirstThumbnail() const
{
    return ReadLe<std::int32_t>(record.data() + 12);
}
std::int32_t PictItem::SecondThumbnail() const
{
    return ReadLe<std::int32_t>(record.data() + 16);
}
std::uint64_t PictItem::FileTime() const
{
    return ReadLe<std::uint64_t>(record.data() + 20);
}
std::uint16_t PictItem::Width() const
{
    return ReadLe<std::uint16_t>(record.data() + 356);
}
std::uint16_t PictItem::Height() const
{
    return ReadLe<std::uint16_t>(record.data() + 358);
}
std::uint64_t PictItem::FileSize() const
{
    return ReadLe<std::uint64_t>(record.data() + 364);
}
std::uint32_t PictItem::FormatCode() const
{
    return ReadLe<std::uint32_t>(record.data() + 376);
}

std::uint16_t PictItem::BitsPerPixel() const
{
    return ReadLe<std::uint16_t>(record.data() + 360);
}
std::uint16_t PictItem::PageCount() const
{
    return ReadLe<std::uint16_t>(record.data() + 362);
}
std::uint32_t PictItem::InfoFlags() const
{
    return ReadLe<std::uint32_t>(record.data() + 372);
}

void PutDiscIndexValue(std::uint8_t* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

PictItem PictItem::Make(std::u16string path, std::int32_t number)
{
    PictItem item;
    std::uint8_t* r = item.record.data();
    PutDiscIndexValue(r, kDiscIndexItemSize, 4);
    PutDiscIndexValue(r + 8, static_cast<std::uint32_t>(number), 4);
    PutDiscIndexValue(r + 12, 0xFFFFFFFFu, 4);
    PutDiscIndexValue(r + 16, 0xFFFFFFFFu, 4);
    PutDiscIndexValue(r + 348, 0x01000100u, 4);
    PutDiscIndexValue(r + 352, 256, 4);
    item.texts[0] = std::move(path);
    return item;
}

void PictItem::SetFlags(std::uint32_t flags)
{
    PutDiscIndexValue(record.data() + 4, flags, 4);
}

void PictItem::SetFileTime(std::uint64_t time)
{
    PutDiscIndexValue(record.data() + 20, time, 8);
    SetFlags(Flags() | 1u);
}

void PictItem::SetImageInfo(std::uint16_t width, std::uint16_t height, std::uint16_t bitsPerPixel,
                            std::uint16_t pages, std::uint32_t infoFlags, std::uint32_t formatCode)
{
    std::uint8_t* r = record.data();
    PutDiscIndexValue(r + 356, width, 2);
    PutDiscIndexValue(r + 358, height, 2);
    PutDiscIndexValue(r + 360, bitsPerPixel, 2);
    PutDiscIndexValue(r + 362, pages, 2);
    PutDiscIndexValue(r + 372, infoFlags, 4);
    PutDiscIndexValue(r + 376, formatCode, 4);
}

void PictItem::SetFileSize(std::uint64_t size)
{
    PutDiscIndexValue(record.data() + 364, size, 8);
}

void CDiscIndex::SetItemCount(std::uint32_t count)
{
    PutDiscIndexValue(m_header.bytes.data() + 112, count, 4);
}

void CDiscIndex::AddItem(PictItem item)
{
    m_items.push_back(std::move(item));
    m_changed = true;
}

bool CDiscIndex::HasItemPath(const std::u16string& path) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const PictItem& item) { return orquil::text::EqualsNoCase(item.texts[0], path); });
}

void CDiscIndex::SetVaultrineName(std::u16string name)
{
    if (name.size() > 79)
        name.resize(79);
    m_name = std::move(name);
}

std::u16string CDiscIndex::SiblingPath(const std::u16string& extension) const
{
    const std::size_t slash = m_path.find_last_of(u'/');
    const std::size_t dot = m_path.find_last_of(u'.');
    const std::u16string stem =
        dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) ? m_path : m_path.substr(0, dot);
    return stem + u'.' + extension;
}

int CDiscIndex::LoadIndex(int flags)
{
    const auto main = ReadWholeFile(m_path);
    if (!main)
        return -1;
    std::optional<std::string> folders;
    if (main->size() >= kDiscIndexHeaderSize &&
        ReadLe<std::int32_t>(reinterpret_cast<const std::uint8_t*>(main->data()) + 16) == kDiscGeneric) {
        folders = ReadWholeFile(SiblingPath(u"DFT"));
        if (!folders)
            folders = ReadWholeFile(SiblingPath(u"dft"));
        if (!folders)
            return -1;
    }
    return LoadFromBytes(flags, *main, folders ? std::optional<std::string_view>(*folders) : std::nullopt);
}

int CDiscIndex::LoadFromBytes(int flags, std::string_view mainFile, std::optional<std::string_view> folderFile)
{
    Cursor cursor(mainFile);
    const bool wantHeader = (flags & kLoadHeader) != 0 || ((flags & kLoadItems) != 0 && !m_headerValid);
    if (wantHeader) {
        m_headerValid = false;
        m_itemsRead = false;
        if (!cursor.Take(m_header.bytes.data(), kDiscIndexHeaderSize) || !m_header.HasMagic())
            return -1;
        m_headerValid = true;
    }
    if ((flags & kLoadItems) != 0 && m_headerValid) {
        m_items.clear();
        m_itemsRead = false;
        cursor.Seek(kDiscIndexHeaderSize);
        const std::uint32_t count = m_header.ItemCount();
        // The count is a claim: items are read while bytes remain, never allocated up front.
        for (std::uint32_t i = 0; i < count; ++i) {
            PictItem item;
            if (!cursor.Take(item.record.data(), kDiscIndexItemSize))
                return -1;
            const int texts = (item.Flags() & 2) != 0 ? 4 : 3;
            for (int t = 0; t < texts; ++t) {
                std::uint16_t length = 0;
                if (!cursor.Value(length) || !cursor.Text(length, item.texts[static_cast<std::size_t>(t)]))
                    return -1;
            }
            m_items.push_back(std::move(item));
        }
        m_itemsRead = true;
    }
    if (m_headerValid && m_header.DiscKind() == kDiscGeneric) {
        if (!folderFile || !ReadFolders(*folderFile))
            return -1;
    }
    return m_headerValid ? 0 : -1;
}

bool CDiscIndex::ReadFolders(std::string_view bytes)
{
    m_folders.clear();
    Cursor cursor(bytes);
    std::uint64_t magic = 0;
    std::uint32_t count = 0;
    if (!cursor.Value(magic) || magic != kDiscFolderMagic || !cursor.Value(count))
        return false;
    std::vector<ImageFolder> folders;
    for (std::uint32_t i = 0; i < count; ++i) {
        ImageFolder folder;
        std::uint32_t nameBytes = 0;
        std::uint32_t parentBytes = 0;
        if (!cursor.Value(folder.selected) || !cursor.Value(folder.hasImages) || !cursor.Value(folder.depth) ||
            !cursor.Value(folder.parentIndex) || !cursor.Value(nameBytes) || !cursor.Value(parentBytes))
            return false;
        if (nameBytes / 2 > kDiscFolderNameMax || parentBytes / 2 > kDiscFolderPathMax)
            return false;
        if (!cursor.Text(nameBytes, folder.name) || !cursor.Text(parentBytes, folder.parentPath))
            return false;
        // A parent index must name an earlier folder (or none), so walks up always end.
        if (folder.parentIndex < -1 || folder.parentIndex >= static_cast<std::int32_t>(folders.size()))
            return false;
        folders.push_back(std::move(folder));
    }
    m_folders = std::move(folders);
    return true;
}

std::u16string ResolveDiscItemPath(const std::u16string& readerRoot, const std::u16string& storedPath,
                                   const std::u16string& recordedRoot)
{
    std::u16string path = storedPath;
    std::replace(path.begin(), path.end(), u'\\', u'/');
    std::u16string relative;
    std::u16string recorded = recordedRoot;
    std::replace(recorded.begin(), recorded.end(), u'\\', u'/');
    while (recorded.size() > 1 && recorded.back() == u'/')
        recorded.pop_back();
    if (path.size() >= 2 && path[1] == u':') {
        relative = path.substr(2);
    } else if (!recorded.empty() && recorded != u"/" && path.compare(0, recorded.size(), recorded) == 0 &&
               (path.size() == recorded.size() || path[recorded.size()] == u'/')) {
        relative = path.substr(recorded.size());
    } else {
        relative = path;
    }
    while (!relative.empty() && relative.front() == u'/')
        relative.erase(relative.begin());
    std::u16string root = readerRoot;
    while (root.size() > 1 && root.back() == u'/')
        root.pop_back();
    if (relative.empty())
        return root;
    return root == u"/" ? root + relative : root + u'/' + relative;
}

std::u16string FormatVaultrineDiscID(std::uint32_t serial)
{
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string id;
    for (int shift = 28; shift >= 0; shift -= 4) {
        id.push_back(kDigits[(serial >> shift) & 0xF]);
        if (id.size() == 4)
            id.push_back(u'-');
    }
    return id;
}

void NormalizeVaultrineDiscID(std::u16string& id)
{
    if (id.size() == 9)
        return;
    const std::size_t dash = id.find(u'-');
    const std::u16string joined = dash == std::u16string::npos ? id : id.substr(0, dash) + id.substr(dash + 1);
    std::u16string padded = id.size() < 9 ? std::u16string(9 - id.size(), u'0') + joined : joined;
    if (padded.size() < 8)
        padded.insert(0, 8 - padded.size(), u'0');
    id = padded.substr(0, 4) + u'-' + padded.substr(padded.size() - 4);
}

void SetVaultrineIdMode(std::int32_t mode)
{
    g_idMode.store(mode);
}

std::int32_t GetVaultrineIdMode()
{
    return g_idMode.load();
}

bool VaultrineKeysMatch(const std::u16string& rootDiscId, const std::u16string& rootLabel, const std::u16string* discId,
                        const std::u16string* label)
{
    const std::int32_t mode = GetVaultrineIdMode();
    bool tested = false;
    if ((mode == 1 || mode == 2) && discId != nullptr) {
        if (rootDiscId != *discId)
            return false;
        tested = true;
    }
    if ((mode == 0 || mode == 2) && label != nullptr) {
        if (rootLabel != *label)
            return false;
        tested = true;
    }
    return tested;
}

std::u16string MakeUniqueVaultrineName(const std::u16string& name, const std::vector<std::u16string>& existing)
{
    std::u16string unique = name;
    // Compared without regard to case: two names differing only in case would share a path
    // wherever names are looked up that way.
    for (bool taken = true; taken;) {
        taken = std::any_of(existing.begin(), existing.end(),
                            [&](const std::u16string& other) { return orquil::text::EqualsNoCase(other, unique); });
        if (taken)
            unique += u"_2";
    }
    return unique;
}

std::optional<std::u16string> ReadInfoValue(std::string_view file, std::u16string_view key)
{
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t end = file.find('\n', start);
        if (end == std::string_view::npos)
            end = file.size();
        std::string_view line = file.substr(start, std::min<std::size_t>(end - start, 255));
        start = end + 1;
        const std::size_t equals = line.find('=', 1);
        if (equals == std::string_view::npos)
            continue;
        std::string_view name = line.substr(0, equals - 1);
        if (!orquil::text::EqualsNoCase(orquil::text::Utf8ToUtf16Lossless(std::string(name)), key))
            continue;
        std::string_view value = equals + 2 <= line.size() ? line.substr(equals + 2) : std::string_view();
        const std::size_t stop = value.find_first_of("\r\n");
        if (stop != std::string_view::npos)
            value = value.substr(0, stop);
        return orquil::text::Utf8ToUtf16Lossless(std::string(value));
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ParsePictureCDDate(const std::u16string& value)
{
    if (value.size() < 19)
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t digits) -> int {
        int result = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (value[i] < u'0' || value[i] > u'9')
                return -1;
            result = result * 10 + (value[i] - u'0');
        }
        return result;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (year < 1601 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    // Days from 1601-01-01 by the proleptic Gregorian calendar.
    auto daysFromCivil = [](std::int64_t y, unsigned m, unsigned d) {
        y -= m <= 2;
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    };
    const std::int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - daysFromCivil(1601, 1, 1);
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return static_cast<std::uint64_t>(seconds) * 10000000u;
}
