/*
 * Turns the formats of a dropped or pasted Qt mime object into usable items: file paths, a
 * category, keyword, rating or label, a custom sort, or online items. Attach copies the small
 * blocks into slots, ExtractItems then tries the slots in a fixed order and fills the result
 * members, and Clear drops both. File contents announced by name only are fetched from the source
 * object during ExtractItems and written to a private temporary folder, which lives until the next
 * extraction, Attach, Clear or destruction. The two free functions at the end only ask whether
 * something pasteable is on offer.
 */
#include "browser/DataObjectMedia.h"

#include "browser/FileListDropData.h"
#include "platform/base/Text.h"
#include "platform/dataxfer/ClipboardFormats.h"
#include "platform/dataxfer/OleClipboard.h"
#include "platform/dataxfer/OleDragDrop.h"

#include <QDir>
#include <QMimeData>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace dataobject {
namespace detail {

// Little-endian read, independent of the host's byte order and of alignment. There is no bounds
// check, so the caller must already know that at + 4 bytes exist.
std::uint32_t ReadU32(const QByteArray& block, std::size_t at)
{
    // Unsigned bytes matter here: a plain char of 0x80 or more could be sign-extended and set all
    // the higher bits of the result.
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData()) + at;
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The low word comes first: the bytes 01 00 00 00 01 00 00 00 give 4294967297. The block must hold
// at least 8 bytes.
std::uint64_t ReadU64(const QByteArray& block)
{
    return static_cast<std::uint64_t>(ReadU32(block, 0)) | static_cast<std::uint64_t>(ReadU32(block, 4)) << 32;
}

// Counterpart of ReadU32, lowest byte first: 0x12345678 is appended as 78 56 34 12.
void AppendU32(QByteArray& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace detail
using detail::AppendU32;
using detail::ReadU32;

// Lays out a 32-bit count followed by one fixed-size record per name. Only the name field is
// filled in; every other byte of a record stays zero.
QByteArray BuildFileGroupDescriptor(const std::vector<std::u16string>& names)
{
    QByteArray block;
    AppendU32(block, static_cast<std::uint32_t>(names.size()));
    for (const std::u16string& name : names) {
        QByteArray descriptor(static_cast<qsizetype>(kFileDescriptorSize), '\0');
        // One unit is held back so that the zero fill always terminates the name; longer names are
        // cut.
        const std::size_t units = std::min(name.size(), kFileDescriptorNameLength - 1);
        for (std::size_t i = 0; i < units; ++i) {
            descriptor[static_cast<qsizetype>(kFileDescriptorNameOffset + 2 * i)] = static_cast<char>(name[i] & 0xFF);
            descriptor[static_cast<qsizetype>(kFileDescriptorNameOffset + 2 * i + 1)] = static_cast<char>(name[i] >> 8);
        }
        block += descriptor;
    }
    return block;
}

// Reads names from a block that another program may have built, so the count is checked against
// the real size before any record is touched. A count of 0 succeeds with an empty list; on failure
// names is left empty.
bool ParseFileGroupDescriptor(const QByteArray& block, std::vector<std::u16string>& names)
{
    names.clear();
    const auto size = static_cast<std::size_t>(block.size());
    if (size < 4)
        return false;
    const std::uint32_t count = ReadU32(block, 0);
    // Dividing the remaining size, instead of multiplying the count, keeps a huge count from
    // overflowing the check. The subtraction cannot wrap because size is at least 4 here.
    if (count > kMaxVirtualFiles || count > (size - 4) / kFileDescriptorSize)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 4 + i * kFileDescriptorSize + kFileDescriptorNameOffset;
        std::u16string name;
        // The field's length bounds the loop, so a name that fills the whole field without a
        // terminator is still accepted.
        for (std::size_t k = 0; k < kFileDescriptorNameLength; ++k) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData()) + at + 2 * k;
            const char16_t unit = static_cast<char16_t>(bytes[0] | bytes[1] << 8);
            if (unit == 0)
                break;
            name.push_back(unit);
        }
        names.push_back(std::move(name));
    }
    return true;
}

// Reduces a foreign name to a single path step, so that joining it to a folder cannot lead out of
// that folder. For example "..\a/b.txt" gives "b.txt", while ".." or "/" gives an empty string,
// which callers must treat as no name.
std::u16string SafeVirtualFileName(const std::u16string& name)
{
    // Other programs send Windows names: either separator may split it, only the last step counts.
    std::u16string last;
    std::u16string step;
    // Runs one position past the end, where a made-up separator flushes the final step through the
    // same branch as the others.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const char16_t unit = i < name.size() ? name[i] : u'/';
        if (unit == u'/' || unit == u'\\' || unit == 0) {
            if (!step.empty() && step != u"." && step != u"..")
                last = step;
            step.clear();
        } else {
            step.push_back(unit);
        }
    }
    return last;
}

} // namespace dataobject

namespace {


QString HDropLegacyType() { return RegisterClipboardFormat(dataxfer::kFormatHDrop); }

bool IsDriveRootPath(const std::u16string& path) { return path == u"/"; }

// "/a/b" gives "/a", "/a" gives "/", and a path without a slash gives an empty string.
std::u16string FolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return {};
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

// Compares whole path steps, not characters, so "/tmp/ab" is not inside "/tmp/a". The folder
// itself does not count as inside. The test is purely lexical: ".." steps are folded, but symbolic
// links are not resolved.
bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    const std::filesystem::path base = folder.lexically_normal();
    const std::filesystem::path item = path.lexically_normal();
    auto b = base.begin();
    auto i = item.begin();
    for (; b != base.end(); ++b, ++i) {
        if (b->empty())
            continue;
        if (i == item.end() || *b != *i)
            return false;
    }
    return i != item.end();
}

} // namespace

DataObjectMedia::DataObjectMedia() { m_paths.reserve(32); }

// Temporary files go with the object, so paths from virtual files must be used up before it is
// destroyed.
DataObjectMedia::~DataObjectMedia() { Clear(); }

// Keeps the pointer without owning it: data has to stay alive until ExtractItems has run, because
// virtual file contents are read from it then. Clearing first also removes the temporary folder of
// an earlier object.
void DataObjectMedia::Attach(const QMimeData* data)
{
    Clear();
    m_data = data;
    if (!data)
        return;
    const QString legacyHDrop = HDropLegacyType();
    // The first format that fills a slot wins, so the order of the calls below is the order of
    // preference among formats sharing a slot.
    const auto fetch = [&](Slot slot, const QString& type) {
        if (m_present[slot] || type.isEmpty() || !data->hasFormat(type))
            return;
        m_media[slot] = data->data(type);
        m_present[slot] = true;
    };
    fetch(kSlotHDrop, QString::fromLatin1(dataobject::kHDropMimeType));
    fetch(kSlotHDrop, legacyHDrop);
    fetch(kSlotDragDrop, QString::fromLatin1(dataobject::kDragDropMimeType));
    // The desktop's file managers offer their files as a uri-list: they stand where the shell's items would.
    fetch(kSlotShellIdList, QString::fromLatin1(dataxfer::kUriListMimeType));
    if (!m_present[kSlotShellIdList] && data->hasFormat(QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType))) {
        const QByteArray marks = data->data(QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType));
        const qsizetype firstLine = marks.indexOf('\n');
        if (firstLine > 0) {
            m_media[kSlotShellIdList] = marks.mid(firstLine + 1);
            m_present[kSlotShellIdList] = true;
        }
    }
    fetch(kSlotFileGroupDescriptor, QString::fromLatin1(dataobject::kFileGroupDescriptorMimeType));
    fetch(kSlotPreferredDropEffect, QString::fromLatin1(dataobject::kPreferredDropEffectMimeType));
    // An explicit drop effect takes precedence; otherwise the mark line supplies one. A block
    // without a newline is taken whole as the mark, and a mark other than "cut" or "copy" leaves
    // the slot empty.
    if (!m_present[kSlotPreferredDropEffect] && data->hasFormat(QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType))) {
        const QByteArray marks = data->data(QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType));
        const QByteArray mark = marks.left(marks.indexOf('\n') < 0 ? marks.size() : marks.indexOf('\n'));
        if (mark == "cut" || mark == "copy") {
            m_media[kSlotPreferredDropEffect] = dataxfer::BuildEffectBlock(mark == "cut" ? DROPEFFECT_MOVE : DROPEFFECT_COPY);
            m_present[kSlotPreferredDropEffect] = true;
        }
    }
    fetch(kSlotFilesToCategory, QString::fromLatin1(dataobject::kFilesToCategoryMimeType));
    fetch(kSlotCategory, QString::fromLatin1(dataobject::kCategoryDropMimeType));
    fetch(kSlotKeyword, QString::fromLatin1(dataobject::kKeywordDropMimeType));
    fetch(kSlotRating, QString::fromLatin1(dataobject::kRatingDropMimeType));
    fetch(kSlotLabel, QString::fromLatin1(dataobject::kLabelDropMimeType));
    fetch(kSlotCustomSort, QString::fromLatin1(dataobject::kCustomSortMimeType));
    fetch(kSlotOnlineFiles, QString::fromLatin1(dataobject::kOnlineFilesMimeType));
}

// The preferred effect is left out because it only says how to transfer, not what. Presence is all
// that counts here; the contents may still turn out unusable in ExtractItems.
bool DataObjectMedia::HasAnyMedium() const
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (slot != kSlotPreferredDropEffect && m_present[slot])
            return true;
    return false;
}

void DataObjectMedia::AddCleanPath(const std::u16string& path)
{
    if (IsCleanDroppedPath(path))
        m_paths.push_back(path);
}

// Also returns false when the block parses but no path passes the check, so that ExtractItems goes
// on to the next slot.
bool DataObjectMedia::TakeDropFiles(Slot slot)
{
    if (!m_present[slot])
        return false;
    std::vector<std::u16string> paths;
    if (!dataxfer::ParseDropFilesBlock(m_media[slot], paths))
        return false;
    for (const std::u16string& path : paths)
        AddCleanPath(path);
    return !m_paths.empty();
}

// The flags describe the whole set: one unreadable item marks everything as not copyable, and one
// item that cannot leave its folder marks everything as not movable.
bool DataObjectMedia::TakeShellItems()
{
    if (!m_present[kSlotShellIdList])
        return false;
    for (const std::u16string& path : ParseDroppedUriList(m_media[kSlotShellIdList])) {
        m_paths.push_back(path);
        const std::string native = orquil::text::Utf16ToUtf8(path);
        std::error_code ec;
        if (std::filesystem::is_directory(native, ec))
            m_flags |= MEDIA_HAS_FOLDERS;
        if (::access(native.c_str(), R_OK) != 0)
            m_flags |= MEDIA_NO_COPY;
        // Moving an item removes its entry from the parent folder, so it is the parent that must
        // be writable, not the item.
        const std::string folder = orquil::text::Utf16ToUtf8(FolderOf(path));
        if (IsDriveRootPath(path) || ::access(folder.c_str(), W_OK) != 0)
            m_flags |= MEDIA_NO_MOVE;
    }
    return !m_paths.empty();
}

bool DataObjectMedia::MakeTempFolder()
{
    if (!m_tempFolder.empty())
        return true;
    std::string pattern = QDir::tempPath().toStdString() + "/ZEL-DDXXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data()))
        return false;
    m_tempFolder = orquil::text::Utf8ToUtf16(pattern);
    return true;
}

// With writeVirtualFiles false the target paths are only worked out and no contents are fetched,
// which suits a drag still in progress. With true the files are written, and one failure fails the
// whole call.
bool DataObjectMedia::TakeVirtualFiles(bool writeVirtualFiles)
{
    if (!m_present[kSlotFileGroupDescriptor] || !m_data)
        return false;
    std::vector<std::u16string> names;
    if (!dataobject::ParseFileGroupDescriptor(m_media[kSlotFileGroupDescriptor], names))
        return false;
    // Set before the folder is made, so that a run failing halfway is still cleaned up by Clear or
    // the next ExtractItems.
    m_flags |= MEDIA_VIRTUAL_FILES | MEDIA_TEMP_FILES;
    if (!MakeTempFolder())
        return false;
    const std::filesystem::path folder(orquil::text::Utf16ToUtf8(m_tempFolder));
    bool failed = false;
    std::vector<std::u16string> listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The number is the file's position in the descriptor, so skipped entries must still
        // advance i.
        const QString type = QString::fromLatin1(dataobject::kFileContentsMimePrefix) + QString::number(static_cast<qulonglong>(i));
        const std::u16string name = dataobject::SafeVirtualFileName(names[i]);
        if (name.empty() || !m_data->hasFormat(type)) {
            failed = failed || writeVirtualFiles;
            continue;
        }
        const std::filesystem::path target = folder / orquil::text::Utf16ToUtf8(name);
        if (!writeVirtualFiles) {
            listed.push_back(orquil::text::Utf8ToUtf16(target.string()));
            continue;
        }
        const QByteArray bytes = m_data->data(type);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.constData(), bytes.size());
        out.close();
        // Tested after close, so that errors from flushing the last buffered bytes are caught as
        // well.
        if (!out)
            failed = true;
    }
    if (failed)
        return false;
    if (!writeVirtualFiles) {
        m_paths.insert(m_paths.end(), listed.begin(), listed.end());
        return true;
    }
    std::error_code ec;
    std::vector<std::u16string> present;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec))
        present.push_back(orquil::text::Utf8ToUtf16(item.path().string()));
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(present.begin(), present.end());
    m_paths.insert(m_paths.end(), present.begin(), present.end());
    return true;
}

// May be called repeatedly after one Attach, since the slots are kept. Each call resets the
// results, and temporary paths from the previous call stop being valid.
bool DataObjectMedia::ExtractItems(bool writeVirtualFiles, bool acceptFilesToCategory)
{
    if (m_flags & MEDIA_TEMP_FILES) {
        // A drag-over listing followed by the drop: start from an empty temporary folder again.
        const std::u16string folder = m_tempFolder;
        m_flags = 0;
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(orquil::text::Utf16ToUtf8(folder), ec);
        m_tempFolder.clear();
    }
    m_flags = 0;
    m_paths.clear();
    m_categoryId = 0;
    m_keywordId = 0;
    // Zero is a valid rating and label, so -1 stands for none.
    m_rating = -1;
    m_label = -1;
    m_customSort = 0;
    m_onlineItems = false;

    // The first source that yields something wins. Virtual files come after all the real paths, so
    // a temporary folder is made only when no real path was found.
    bool found = TakeShellItems();
    if (!found && acceptFilesToCategory)
        found = TakeDropFiles(kSlotFilesToCategory);
    if (!found)
        found = TakeDropFiles(kSlotDragDrop);
    if (!found)
        found = TakeDropFiles(kSlotHDrop);
    if (!found)
        found = TakeVirtualFiles(writeVirtualFiles);
    if (!found) {
        const auto id = [&](Slot slot, std::int64_t& out) {
            if (!m_present[slot] || m_media[slot].size() != 8)
                return false;
            const auto value = static_cast<std::int64_t>(dataobject::detail::ReadU64(m_media[slot]));
            if (value <= 0)
                return false;
            out = value;
            return true;
        };
        // Reads as signed so that FF FF FF FF becomes -1 and is refused; only 0 to 5 pass. A
        // refused block leaves out untouched.
        const auto value = [&](Slot slot, int& out) {
            if (!m_present[slot] || m_media[slot].size() != 4)
                return false;
            const auto v = static_cast<std::int32_t>(dataobject::detail::ReadU32(m_media[slot], 0));
            if (v < 0 || v > 5)
                return false;
            out = v;
            return true;
        };
        // Short-circuiting means at most one of the four is set, even if several slots are filled.
        found = id(kSlotCategory, m_categoryId) || id(kSlotKeyword, m_keywordId) || value(kSlotRating, m_rating) ||
                value(kSlotLabel, m_label);
    }
    // Read whether or not something was found, so a custom sort can accompany paths. Online items
    // are considered only when nothing was found and no custom sort is present.
    if (m_present[kSlotCustomSort]) {
        if (m_media[kSlotCustomSort].size() == 8)
            m_customSort = dataobject::detail::ReadU64(m_media[kSlotCustomSort]);
    } else if (!found) {
        if (!m_present[kSlotOnlineFiles] || m_media[kSlotOnlineFiles].isEmpty())
            return false;
        m_onlineItems = true;
    }
    return !m_paths.empty() || m_categoryId != 0 || m_keywordId != 0 || m_customSort != 0 ||
           (m_rating >= 0 && m_rating <= 5) || (m_label >= 0 && m_label <= 5) || m_onlineItems;
}

// Deletes from disk only when the temporary-files flag is set; paths of real dropped files are
// merely forgotten.
void DataObjectMedia::Clear()
{
    if ((m_flags & MEDIA_TEMP_FILES) && !m_tempFolder.empty()) {
        // Only what lies inside our own temporary folder is ever deleted.
        const std::filesystem::path folder(orquil::text::Utf16ToUtf8(m_tempFolder));
        // Passing an error code keeps failed deletions from throwing, which matters because the
        // destructor comes through here.
        std::error_code ec;
        for (const std::u16string& path : m_paths) {
            const std::filesystem::path item(orquil::text::Utf16ToUtf8(path));
            if (IsInside(folder, item))
                std::filesystem::remove(item, ec);
        }
        std::filesystem::remove_all(folder, ec);
    }
    m_paths.clear();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        m_media[slot].clear();
        m_present[slot] = false;
    }
    m_onlineItems = false;
    m_data = nullptr;
    m_flags = 0;
    m_tempFolder.clear();
}

bool DataObjectMedia::GetPreferredDropEffect(DWORD& effect) const
{
    if (!m_present[kSlotPreferredDropEffect])
        return false;
    return dataxfer::ParseEffectBlock(m_media[kSlotPreferredDropEffect], effect);
}

// Answers only after an ExtractItems that settled on online items. Pass null to ask without
// copying the block.
bool DataObjectMedia::GetOnlineItems(QByteArray* items) const
{
    if (!m_onlineItems)
        return false;
    if (items)
        *items = m_media[kSlotOnlineFiles];
    return true;
}

// Attaches without extracting, so the check creates no temporary folder and writes no files.
bool DataHasPasteableItems(const QMimeData* data, bool excludeImages)
{
    if (!data)
        return false;
    DataObjectMedia media;
    media.Attach(data);
    if (media.HasAnyMedium())
        return true;
    if (excludeImages)
        return false;
    if (data->hasImage())
        return true;
    // hasImage recognises only Qt's own image format, so encoded images such as image/png are
    // looked for by name.
    for (const QString& format : data->formats())
        if (format.startsWith(QLatin1String("image/")))
            return true;
    return false;
}

bool ClipboardHasPasteableItems(bool excludeImages) { return DataHasPasteableItems(OleGetClipboard(), excludeImages); }
