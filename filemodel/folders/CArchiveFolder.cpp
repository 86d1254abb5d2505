#include "filemodel/folders/CArchiveFolder.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/folders/FolderIcons.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "plugins/AM_PlugIn.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <numeric>
#include <set>
#include <span>
#include <tuple>
#include <unordered_set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orquil::arcfolder {

/// "The password was not accepted. Do you want to try another one?"
constexpr UINT kRetryPasswordText = 17123;
/// "An item named "%1" already exists here." and its caption.
constexpr UINT kNameTakenText = 17292;
constexpr UINT kNameTakenCaption = 17293;
/// "%1 already exists in the destination folder and differs from the item in the archive.
/// Replace it?"
constexpr UINT kReplaceExtractedText = 17301;
constexpr UINT kAppTitle = 0xE000;

constexpr std::size_t kPathBytes = 4095;
constexpr std::size_t kNameBytes = 255;

std::string Ansi(const std::u16string& text)
{
    return orquil::text::Utf16ToUtf8(text);
}

std::u16string Wide(std::string_view text)
{
    return orquil::text::Utf8ToUtf16Lossless(text);
}

std::u16string StripSlash(std::u16string path)
{
    if (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}

std::u16string Join(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty())
        return name;
    if (name.empty())
        return folder;
    return folder.back() == u'/' ? folder + name : folder + u'/' + name;
}

std::u16string LastComponent(const std::u16string& path)
{
    const std::size_t cut = path.find_last_of(u'/');
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

/// Where the rest of a "/"-separated path begins after its first count components; npos when it
/// has no more than count.
std::size_t AfterComponents(std::u16string_view path, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        at = path.find(u'/', at);
        if (at == std::u16string_view::npos)
            return at;
        ++at;
    }
    return at;
}

std::u16string Replace1(std::u16string text, const std::u16string& value)
{
    const std::size_t at = text.find(u"%1");
    if (at != std::u16string::npos)
        text.replace(at, 2, value);
    return text;
}

/// A member path made safe to join below a folder: "/"-separated, no empty, "." or ".." part,
/// not absolute. Empty when the name would leave the folder.
std::u16string SafeMemberPath(const std::u16string& name)
{
    if (name.empty() || name.front() == u'/' || name.front() == u'\\')
        return {};
    std::u16string out;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(u"/\\", start);
        if (end == std::u16string::npos)
            end = name.size();
        const std::u16string part = name.substr(start, end - start);
        if (part == u"..")
            return {};
        if (!part.empty() && part != u".") {
            if (part.size() >= 2 && part[1] == u':')
                return {};
            if (!out.empty())
                out += u'/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

/// Whether SafeMemberPath leaves name as it is (an empty name too), found without building the
/// tidied path: every part is a plain name and "/" the only separator.
bool IsTidyMemberPath(std::u16string_view name)
{
    if (name.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = name.find_first_of(u"/\\", start);
        if (end != std::u16string_view::npos && name[end] == u'\\')
            return false;
        if (end == std::u16string_view::npos)
            end = name.size();
        const std::u16string_view part = name.substr(start, end - start);
        if (part.empty() || part == u"." || part == u".." || (part.size() >= 2 && part[1] == u':'))
            return false;
        if (end == name.size())
            return true;
        start = end + 1;
    }
}

/// The path (as the system's bytes) stays within the system's limits: at most 4095 bytes, no
/// name over 255.
bool BytesWithinLimits(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > kPathBytes)
        return false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('/', start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end - start > kNameBytes)
            return false;
        start = end + 1;
    }
    return true;
}

bool WithinLimits(const std::u16string& path)
{
    return BytesWithinLimits(Ansi(path));
}

/// The text survives the trip to the plug-ins' 8-bit names and back, and holds none of the
/// characters an archive name cannot.
bool IsStorableText(const std::u16string& path)
{
    return orquil::text::Utf8ToUtf16(Ansi(path)) == path;
}

bool IsAnsiSafePath(const std::u16string& path)
{
    return path.find_first_of(u"*?<>|\"") == std::u16string::npos && IsStorableText(path);
}

std::uint64_t FileTimeOf(const struct stat& item)
{
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    return static_cast<std::uint64_t>(item.st_mtim.tv_sec + kSecondsFrom1601To1970) * 10000000u +
           static_cast<std::uint64_t>(item.st_mtim.tv_nsec / 100);
}

/// A member's time as the file time to set; false when it is unknown or before 1970.
bool FileTimeToTimespec(std::uint64_t fileTime, timespec& when)
{
    constexpr std::uint64_t kOffset = 116444736000000000ull;
    if (fileTime < kOffset)
        return false;
    const std::uint64_t since = fileTime - kOffset;
    when.tv_sec = static_cast<time_t>(since / 10000000u);
    when.tv_nsec = static_cast<long>((since % 10000000u) * 100);
    return true;
}

void StampFileTime(const std::string& path, const timespec& when)
{
    const timespec times[2] = {when, when};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void StampFileTime(const std::string& path, std::uint64_t fileTime)
{
    if (timespec when{}; FileTimeToTimespec(fileTime, when))
        StampFileTime(path, when);
}

/// True when the file's access and change times are both when.
bool HasFileTime(const std::string& path, const timespec& when)
{
    struct stat item {};
    auto same = [&when](const timespec& t) { return t.tv_sec == when.tv_sec && t.tv_nsec == when.tv_nsec; };
    return ::lstat(path.c_str(), &item) == 0 && same(item.st_mtim) && same(item.st_atim);
}

/// Makes the folders from below base down to folder; a link on the way is refused.
bool MakeFoldersBelow(const std::u16string& base, const std::u16string& folder)
{
    if (folder.size() <= base.size())
        return true;
    std::u16string path = base;
    std::size_t start = base.size() + 1;
    while (start <= folder.size()) {
        std::size_t end = folder.find(u'/', start);
        if (end == std::u16string::npos)
            end = folder.size();
        path = Join(path, folder.substr(start, end - start));
        const std::string native = Ansi(path);
        struct stat item {};
        if (::lstat(native.c_str(), &item) == 0) {
            if (!S_ISDIR(item.st_mode))
                return false;
        } else if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::int32_t ContinueCallback(std::intptr_t, std::int32_t, std::int64_t, std::int64_t)
{
    return 1;
}

bool HasArchiveExtension(const std::u16string& path)
{
    IArchivePlugInHost* host = GetArchivePlugInHost();
    return host != nullptr && host->FindArchiver(path) != nullptr;
}

} // namespace orquil::arcfolder

using namespace orquil::arcfolder;

// ---------------------------------------------------------------------------------------------
// The listing of one open archive.

struct CArchiveFolder::ArchiveListing {
    /// What the listing keeps of a plug-in's record: all but its name, which the path gives
    /// back (a record is mostly room for a long name and a password).
    struct Member {
        std::uint32_t flags = 0;
        std::uint32_t memberIndex = 0;
        std::uint64_t fullSize = 0;
        std::uint64_t lastWriteTime = 0;
        std::uint32_t size = 0;
        /// The plug-in named the member with a trailing slash.
        bool slashed = false;
        bool directory = false;
        /// The path without a directory's trailing slash, and its case-folded form: views of
        /// the listing's text.
        std::u16string_view name;
        std::u16string_view folded;

        /// The record to hand the plug-in back, its name as the plug-in gave it (the path's
        /// conversion undoes the listing's).
        AMP_FileInfo Record() const
        {
            AMP_FileInfo record{};
            record.flags = flags;
            record.memberIndex = memberIndex;
            record.fullSize = fullSize;
            record.size = size;
            record.lastWriteTime = lastWriteTime;
            std::string bytes = orquil::text::Utf16ToUtf8(name);
            if (slashed)
                bytes.push_back('/');
            std::memcpy(record.name, bytes.data(), std::min(bytes.size(), sizeof record.name - 1));
            return record;
        }
    };

    /// The records of the members, in their order, and pointers to them for a request.
    static void RecordsOf(const std::vector<const Member*>& chosen, std::vector<AMP_FileInfo>& records,
                          std::vector<const AMP_FileInfo*>& pointers)
    {
        records.clear();
        records.reserve(chosen.size());
        for (const Member* member : chosen)
            records.push_back(member->Record());
        pointers.clear();
        for (const AMP_FileInfo& record : records)
            pointers.push_back(&record);
    }

    ~ArchiveListing()
    {
        if (plugIn != nullptr && handle != 0) {
            AMP_CloseRequest close{};
            plugIn->CloseArchive(handle, reinterpret_cast<std::intptr_t>(&close));
        }
    }

    bool Read()
    {
        AMP_ArchiveInfo info{};
        if (plugIn->GetArchiveInfo(handle, reinterpret_cast<std::intptr_t>(&info)) != 0)
            return false;
        if (info.count < 0 || (info.count > 0 && info.files == nullptr))
            return false;
        // Every path and its folded form follow each other in one text, instead of two strings
        // of their own per member: the text is made whole first, then the members view it.
        std::vector<Member> fresh;
        fresh.reserve(static_cast<std::size_t>(info.count));
        std::vector<char16_t> text;
        struct Place {
            std::size_t name;
            std::size_t folded;
            std::size_t end;
        };
        std::vector<Place> places;
        places.reserve(static_cast<std::size_t>(info.count));
        std::u16string wide;
        for (std::int32_t i = 0; i < info.count; ++i) {
            const AMP_FileInfo& record = info.files[i];
            std::string_view bytes(record.name, ::strnlen(record.name, sizeof record.name - 1));
            bool slashed = false;
            if (!bytes.empty() && bytes.back() == '/') {
                slashed = true;
                bytes.remove_suffix(1);
            }
            const std::size_t nameAt = text.size();
            const bool ascii =
                std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            std::size_t folded = 0;
            if (ascii) {
                text.insert(text.end(), bytes.begin(), bytes.end());
                folded = text.size();
                for (const char c : bytes)
                    text.push_back(static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
            } else {
                // Escaped bytes are no letters to fold, and folding never makes a "/".
                wide = Wide(bytes);
                text.insert(text.end(), wide.begin(), wide.end());
                folded = text.size();
                const std::u16string foldedName = orquil::text::FoldCase(wide);
                text.insert(text.end(), foldedName.begin(), foldedName.end());
            }
            // The plug-ins leave such names out already; a name that would leave the folder
            // never reaches the listing either way.
            if (!IsTidyMemberPath(std::u16string_view(text.data() + nameAt, folded - nameAt))) {
                text.resize(nameAt);
                continue;
            }
            places.push_back({nameAt, folded, text.size()});
            Member& member = fresh.emplace_back();
            member.directory = slashed || (record.flags & AMP_FILE_DIRECTORY) != 0;
            member.flags = record.flags | (member.directory ? AMP_FILE_DIRECTORY : 0u);
            member.memberIndex = record.memberIndex;
            member.fullSize = record.fullSize;
            member.lastWriteTime = record.lastWriteTime;
            member.size = record.size;
            member.slashed = slashed;
        }
        // Moving a vector keeps its storage: the views stay good.
        const char16_t* base = text.data();
        for (std::size_t k = 0; k < fresh.size(); ++k) {
            const Place& place = places[k];
            fresh[k].name = std::u16string_view(base + place.name, place.folded - place.name);
            fresh[k].folded = std::u16string_view(base + place.folded, place.end - place.folded);
        }
        SortByFoldedPath(fresh);
        members = std::move(fresh);
        texts = std::move(text);
        return true;
    }

    // The members are sorted by their folded path (stably), so a path and everything below a
    // directory are found by halving: a lookup per member would make a large archive's
    // extraction quadratic.

    /// The first member at or after the folded key.
    std::vector<Member>::const_iterator LowerBound(const std::u16string& folded) const
    {
        return std::lower_bound(members.begin(), members.end(), folded,
                                [](const Member& member, const std::u16string& key) { return member.folded < key; });
    }

    /// The members whose folded paths begin with prefix, in listing order.
    std::pair<std::vector<Member>::const_iterator, std::vector<Member>::const_iterator>
    WithPrefix(const std::u16string& prefix) const
    {
        const auto first = LowerBound(prefix);
        auto last = first;
        while (last != members.end() && last->folded.compare(0, prefix.size(), prefix) == 0)
            ++last;
        return {first, last};
    }

    /// Sorts stably by the folded paths. The records are large: their order is found on small
    /// keys and they are then moved once each, around the permutation's cycles. A key holds the
    /// eight characters after the start all paths share (camera folders and names), so most
    /// comparisons never reach the paths themselves.
    static void SortByFoldedPath(std::vector<Member>& list)
    {
        if (std::is_sorted(list.begin(), list.end(),
                           [](const Member& a, const Member& b) { return a.folded < b.folded; }))
            return;
        const std::u16string_view first = list.front().folded;
        std::size_t shared = first.size();
        for (const Member& member : list) {
            const std::u16string_view text = std::u16string_view(member.folded).substr(0, shared);
            shared =
                static_cast<std::size_t>(std::mismatch(text.begin(), text.end(), first.begin()).first - text.begin());
        }
        struct SortKey {
            std::uint64_t head[2];
            std::u16string_view rest;
            std::uint32_t index;
        };
        constexpr std::size_t kHeadChars = 8;
        std::vector<SortKey> keys(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::u16string_view text = list[i].folded;
            SortKey& key = keys[i];
            // Earlier characters in the higher bits, and none (a shorter path) as 0, below every
            // character a name holds.
            for (std::size_t c = 0; c < kHeadChars; ++c) {
                const std::size_t at = shared + c;
                key.head[c / 4] = key.head[c / 4] << 16 | (at < text.size() ? text[at] : 0u);
            }
            key.rest = std::u16string_view(text).substr(std::min(text.size(), shared + kHeadChars));
            key.index = static_cast<std::uint32_t>(i);
        }
        std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
            if (a.head[0] != b.head[0])
                return a.head[0] < b.head[0];
            if (a.head[1] != b.head[1])
                return a.head[1] < b.head[1];
            if (const int order = a.rest.compare(b.rest); order != 0)
                return order < 0;
            return a.index < b.index;
        });
        std::vector<std::size_t> order(list.size());
        for (std::size_t k = 0; k < keys.size(); ++k)
            order[k] = keys[k].index;
        keys = {};
        // Position k takes the record that was at order[k]; a finished position points at itself.
        for (std::size_t start = 0; start < order.size(); ++start) {
            if (order[start] == start)
                continue;
            Member held = std::move(list[start]);
            std::size_t at = start;
            for (;;) {
                const std::size_t from = order[at];
                order[at] = at;
                if (from == start) {
                    list[at] = std::move(held);
                    break;
                }
                list[at] = std::move(list[from]);
                at = from;
            }
        }
    }

    const Member* Find(const std::u16string& path) const
    {
        const std::u16string folded = orquil::text::FoldCase(StripSlash(path));
        const auto found = LowerBound(folded);
        return found != members.end() && found->folded == folded ? &*found : nullptr;
    }

    /// The members below the directory path (not its own record).
    std::vector<const Member*> Under(const std::u16string& path) const
    {
        std::vector<const Member*> found;
        const std::u16string prefix = orquil::text::FoldCase(StripSlash(path)) + u'/';
        const auto [first, last] = WithPrefix(prefix);
        for (auto it = first; it != last; ++it)
            if (it->folded.size() > prefix.size())
                found.push_back(&*it);
        return found;
    }

    bool HasPath(const std::u16string& path) const
    {
        if (path.empty())
            return true;
        return Find(path) != nullptr || !Under(path).empty();
    }

    std::recursive_mutex lock;
    std::vector<Member> members;
    /// What the members' paths view.
    std::vector<char16_t> texts;
    std::intptr_t handle = 0;
    AM_PlugIn* plugIn = nullptr;
    int passwordIndex = -1;
    /// Set by the password call-back when the plug-in wanted a password the cache did not know.
    bool passwordWanted = false;
    /// The archive file's size when it was opened.
    std::uint64_t archiveBytes = 0;
    /// Whether the plug-in gives the files it extracts their members' times itself: learnt from
    /// the first one extracted with a time (-1 until then), so that the time is not set twice.
    int plugInSetsTimes = -1;
};

namespace orquil::arcfolder {

std::recursive_mutex& MapLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::map<std::u16string, std::shared_ptr<CArchiveFolder::ArchiveListing>>& ListingMap()
{
    static std::map<std::u16string, std::shared_ptr<CArchiveFolder::ArchiveListing>> map;
    return map;
}

/// The plug-in's password call-back: it hands out the password the cache knows and never asks;
/// the operation that called the plug-in asks with no lock held and calls again.
std::int32_t PasswordCallback(std::intptr_t context, std::int32_t flags, const char*, std::int32_t size, char* buffer)
{
    auto* listing = reinterpret_cast<CArchiveFolder::ArchiveListing*>(context);
    if (listing == nullptr || buffer == nullptr || size <= 0)
        return AMP_ERROR_CANCELLED;
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    if ((flags & (AMP_PASSWORD_ARCHIVE | AMP_PASSWORD_MEMBER | AMP_PASSWORD_FOR_ADD)) == 0)
        return AMP_ERROR_UNHANDLED;
    if ((flags & AMP_PASSWORD_WRONG) != 0)
        CArchiveFolder::CPasswordCache::ClearPassword(listing->passwordIndex);
    std::string password = CArchiveFolder::CPasswordCache::GetCachedPassword(listing->passwordIndex);
    if (password.empty() || password.size() >= static_cast<std::size_t>(size)) {
        WipeSecret(password);
        listing->passwordWanted = true;
        return AMP_ERROR_CANCELLED;
    }
    std::memcpy(buffer, password.data(), password.size());
    WipeSecret(password);
    return AMP_OK;
}

} // namespace orquil::arcfolder

// ---------------------------------------------------------------------------------------------
// The password cache.

namespace orquil::arcfolder {

struct PasswordInfo {
    std::u16string key;
    std::string password;
    bool refused = false;
    IFolderDataManager* dataManager = nullptr;
};

struct PasswordTable {
    std::mutex lock;
    std::map<int, PasswordInfo> records;
    int next = 0;
};

PasswordTable& Passwords()
{
    static PasswordTable table;
    return table;
}

bool AskUser(const std::u16string& name, std::string& password)
{
    IArchivePasswordPrompt* prompt = GetArchivePasswordPrompt();
    return prompt != nullptr && prompt->AskPassword(name, password) && !password.empty();
}

} // namespace orquil::arcfolder

int CArchiveFolder::CPasswordCache::FindOrAdd(const std::u16string& key, IFolderDataManager* dataManager,
                                              const std::string& password)
{
    PasswordTable& table = Passwords();
    std::lock_guard guard(table.lock);
    for (auto& [index, info] : table.records)
        if (orquil::text::EqualsNoCase(info.key, key))
            return index;
    PasswordInfo& info = table.records[table.next];
    info.key = key;
    info.password = password;
    info.dataManager = dataManager;
    return table.next++;
}

std::string CArchiveFolder::CPasswordCache::GetCachedPassword(int index)
{
    PasswordTable& table = Passwords();
    std::lock_guard guard(table.lock);
    auto it = table.records.find(index);
    return it == table.records.end() ? std::string() : it->second.password;
}

void CArchiveFolder::CPasswordCache::SetCachedPassword(int index, const std::string& password)
{
    PasswordTable& table = Passwords();
    std::lock_guard guard(table.lock);
    if (auto it = table.records.find(index); it != table.records.end()) {
        WipeSecret(it->second.password);
        it->second.password = password;
    }
}

void CArchiveFolder::CPasswordCache::ClearPassword(int index)
{
    SetCachedPassword(index, {});
}

bool CArchiveFolder::CPasswordCache::IsRefused(int index)
{
    PasswordTable& table = Passwords();
    std::lock_guard guard(table.lock);
    auto it = table.records.find(index);
    return it != table.records.end() && it->second.refused;
}

void CArchiveFolder::CPasswordCache::SetRefused(int index, bool refused)
{
    PasswordTable& table = Passwords();
    std::lock_guard guard(table.lock);
    if (auto it = table.records.find(index); it != table.records.end())
        it->second.refused = refused;
}

bool CArchiveFolder::CPasswordCache::AskPassword(int index, const std::u16string& name, std::string& password)
{
    if (IsRefused(index))
        return false;
    password = GetCachedPassword(index);
    if (!password.empty())
        return true;
    if (!AskUser(name, password)) {
        WipeSecret(password);
        SetRefused(index, true);
        return false;
    }
    SetCachedPassword(index, password);
    return true;
}

bool CArchiveFolder::CPasswordCache::AskPasswordForEntry(int index, const std::u16string& name, std::string& password)
{
    password = GetCachedPassword(index);
    if (!password.empty())
        return true;
    if (!AskUser(name, password)) {
        WipeSecret(password);
        return false;
    }
    SetCachedPassword(index, password);
    return true;
}

bool CArchiveFolder::CPasswordCache::Rename(const std::u16string& oldKey, const std::u16string& newKey)
{
    PasswordTable& table = Passwords();
    std::lock_guard guard(table.lock);
    for (auto& [index, info] : table.records) {
        if (orquil::text::EqualsNoCase(info.key, oldKey)) {
            info.key = newKey;
            return true;
        }
    }
    return false;
}

void CArchiveFolder::CPasswordCache::RemoveForDataManager(IFolderDataManager* dataManager)
{
    PasswordTable& table = Passwords();
    std::lock_guard guard(table.lock);
    for (auto it = table.records.begin(); it != table.records.end();) {
        if (it->second.dataManager == dataManager) {
            WipeSecret(it->second.password);
            it = table.records.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t CArchiveFolder::CPasswordCache::Count()
{
    PasswordTable& table = Passwords();
    std::lock_guard guard(table.lock);
    return table.records.size();
}

// ---------------------------------------------------------------------------------------------
// The folder object.

CArchiveFolder::CArchiveFolder(IFolderDataManager* dataManager, std::u16string rootPath, std::u16string path,
                               DirEntryRefCountPtr parentEntry, std::shared_ptr<CArchiveFolder> enclosing)
    : CVirtualFolder(dataManager, kFolderArchive), m_rootPath(StripSlash(std::move(rootPath))),
      m_archivePath(StripSlash(std::move(path))), m_parentEntry(std::move(parentEntry)),
      m_enclosing(std::move(enclosing))
{
    if (!m_enclosing) {
        m_role = Role::TopLevel;
        MakeTempFolder();
        m_key = KeyFor(m_archivePath);
    } else if (HasArchiveExtension(m_archivePath)) {
        m_role = Role::Nested;
        CArchiveFolder& container = m_enclosing->Owner();
        container.GetPathInArchive(m_archivePath, m_nestedMember, false);
        m_parentTempFolder = container.GetTempFolder();
        MakeTempFolder();
        m_key = KeyFor(Join(m_parentTempFolder, m_nestedMember));
        m_plugIn = container.m_plugIn;
    } else {
        m_role = Role::Inside;
        CArchiveFolder& owner = m_enclosing->Owner();
        const std::u16string path = m_archivePath;
        m_archivePath = owner.GetArchivePath();
        m_key = owner.GetArchiveKey();
        m_parentTempFolder = owner.GetParentTempFolder();
        owner.GetPathInArchive(path, m_pathInArchive, false);
        m_plugIn = owner.m_plugIn;
    }
}

CArchiveFolder::~CArchiveFolder()
{
    if (m_role == Role::Inside)
        return;
    CloseListing(false);
    std::error_code ec;
    if (!m_tempFolder.empty())
        fs::remove_all(fs::path(Ansi(m_tempFolder)), ec);
}

std::u16string CArchiveFolder::ExtractionRoot()
{
    return Wide((orquil::store::CacheFolder() / "temp" / "ZELTempFolder").string());
}

void CArchiveFolder::StaticInit()
{
    std::error_code ec;
    fs::remove_all(fs::path(Ansi(ExtractionRoot())), ec);
}

void CArchiveFolder::StaticTerm()
{
    StaticInit();
}

CArchiveFolder& CArchiveFolder::Owner()
{
    return m_role == Role::Inside ? m_enclosing->Owner() : *this;
}

void CArchiveFolder::MakeTempFolder()
{
    const std::u16string root = ExtractionRoot();
    if (!orquil::store::EnsureFolder(fs::path(Ansi(root))))
        return;
    for (unsigned n = 0; n < 100000; ++n) {
        const std::u16string candidate = Join(root, orquil::text::Utf8ToUtf16(std::to_string(n)));
        if (::mkdir(Ansi(candidate).c_str(), 0700) == 0) {
            m_tempFolder = candidate;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

std::u16string CArchiveFolder::KeyFor(const std::u16string& archivePathOrCopy)
{
    const std::int64_t rootId = FindFolderRoot(m_rootPath, m_archivePath, nullptr, false);
    return u"<" + orquil::text::Utf8ToUtf16(std::to_string(rootId)) + u">/" + archivePathOrCopy;
}

std::u16string CArchiveFolder::FullArchivePath()
{
    if (m_role == Role::Inside)
        return Owner().FullArchivePath();
    std::lock_guard guard(m_fieldLock);
    return Join(m_rootPath, m_archivePath);
}

std::u16string CArchiveFolder::GetArchivePath()
{
    if (m_role == Role::Inside)
        return Owner().GetArchivePath();
    std::lock_guard guard(m_fieldLock);
    return m_archivePath;
}

std::u16string CArchiveFolder::GetArchiveKey()
{
    if (m_role == Role::Inside)
        return Owner().GetArchiveKey();
    std::lock_guard guard(m_fieldLock);
    return m_key;
}

std::u16string CArchiveFolder::GetTempFolder()
{
    if (m_role == Role::Inside)
        return Owner().GetTempFolder();
    return m_tempFolder;
}

std::u16string CArchiveFolder::GetParentTempFolder()
{
    if (m_role == Role::Inside)
        return Owner().GetParentTempFolder();
    return m_parentTempFolder;
}

std::u16string CArchiveFolder::GetContentsPath()
{
    switch (m_role) {
    case Role::TopLevel: return FullArchivePath();
    case Role::Nested: {
        std::lock_guard guard(m_fieldLock);
        return Join(m_parentTempFolder, m_nestedMember);
    }
    case Role::Inside: return Owner().GetContentsPath();
    }
    return {};
}

AM_PlugIn* CArchiveFolder::GetArchivePlugIn()
{
    if (m_role == Role::Inside)
        return Owner().GetArchivePlugIn();
    std::lock_guard guard(m_fieldLock);
    return m_plugIn;
}

int CArchiveFolder::PasswordIndex()
{
    return CPasswordCache::FindOrAdd(GetArchiveKey(), m_dataManager, {});
}

bool CArchiveFolder::GetPathInArchive(const std::u16string& path, std::u16string& member, bool joinRoot)
{
    const std::u16string base = joinRoot ? FullArchivePath() : GetArchivePath();
    const std::u16string stripped = StripSlash(path);
    if (orquil::text::EqualsNoCase(stripped, base)) {
        member.clear();
        return true;
    }
    if (stripped.size() > base.size() + 1 && stripped.compare(0, base.size(), base) == 0 &&
        stripped[base.size()] == u'/') {
        member = stripped.substr(base.size() + 1);
        return true;
    }
    return false;
}

namespace orquil::arcfolder {

/// The member path of a full path, or of a path below the root.
bool MemberOf(CArchiveFolder& folder, const std::u16string& path, std::u16string& member)
{
    const bool full = !path.empty() && path.front() == u'/';
    return folder.GetPathInArchive(path, member, full);
}

} // namespace orquil::arcfolder

bool CArchiveFolder::EnsureArchivePresent()
{
    if (m_role != Role::Nested)
        return true;
    CArchiveFolder& container = m_enclosing->Owner();
    std::u16string local;
    return container.GetCatalogPath(container.FullArchivePath() + u'/' + m_nestedMember, local);
}

std::shared_ptr<CArchiveFolder::ArchiveListing> CArchiveFolder::GetListing(bool noOpen, bool interactive,
                                                                           bool resetRefusal)
{
    if (m_role == Role::Inside)
        return Owner().GetListing(noOpen, interactive, resetRefusal);
    const std::u16string key = GetArchiveKey();
    auto lookUp = [&]() -> std::shared_ptr<ArchiveListing> {
        auto it = ListingMap().find(key);
        if (it == ListingMap().end())
            return nullptr;
        {
            std::lock_guard guard(m_fieldLock);
            if (m_plugIn == nullptr)
                m_plugIn = it->second->plugIn;
        }
        if (resetRefusal)
            CPasswordCache::SetRefused(it->second->passwordIndex, false);
        return it->second;
    };
    std::unique_lock map(MapLock());
    if (auto listing = lookUp())
        return listing;
    if (noOpen)
        return nullptr;
    // Extracting a nested archive may open its enclosing archive: never under the map lock.
    map.unlock();
    if (!EnsureArchivePresent())
        return nullptr;
    const std::u16string contents = GetContentsPath();
    map.lock();
    if (auto listing = lookUp())
        return listing;

    IArchivePlugInHost* host = GetArchivePlugInHost();
    AM_PlugIn* plugIn = host != nullptr ? host->FindArchiver(GetArchivePath()) : nullptr;
    if (plugIn == nullptr)
        return nullptr;
    auto listing = std::make_shared<ArchiveListing>();
    listing->plugIn = plugIn;
    listing->passwordIndex = PasswordIndex();
    if (interactive || resetRefusal)
        CPasswordCache::SetRefused(listing->passwordIndex, false);
    {
        std::lock_guard guard(m_fieldLock);
        m_plugIn = plugIn;
    }
    const std::string path = Ansi(contents);
    for (;;) {
        listing->passwordWanted = false;
        AMP_OpenRequest request{1, 0, path.c_str(), &PasswordCallback, reinterpret_cast<std::intptr_t>(listing.get())};
        std::intptr_t handle = 0;
        const std::int32_t result =
            plugIn->OpenArchive(reinterpret_cast<std::intptr_t>(&request), reinterpret_cast<std::intptr_t>(&handle));
        if (result == AMP_OK) {
            listing->handle = handle;
            std::error_code ec;
            const auto bytes = fs::file_size(fs::path(path), ec);
            listing->archiveBytes = ec ? 0 : bytes;
            if (!listing->Read())
                return nullptr;
            ListingMap()[key] = listing;
            return listing;
        }
        const bool wrong = result == AMP_ERROR_PASSWORD;
        if (!interactive || !(wrong || (result == AMP_ERROR_CANCELLED && listing->passwordWanted)))
            return nullptr;
        if (wrong)
            CPasswordCache::ClearPassword(listing->passwordIndex);
        // Asked with no lock held; another caller may open the archive meanwhile.
        map.unlock();
        std::string password;
        const bool answered = (!wrong || AskRetryPassword()) &&
                              CPasswordCache::AskPasswordForEntry(listing->passwordIndex, FullArchivePath(), password);
        WipeSecret(password);
        map.lock();
        if (auto other = lookUp())
            return other;
        if (!answered)
            return nullptr;
    }
}

bool CArchiveFolder::CloseListing(bool recreateTempFolder)
{
    if (m_role == Role::Inside)
        return Owner().CloseListing(recreateTempFolder);
    std::shared_ptr<ArchiveListing> listing;
    {
        std::lock_guard map(MapLock());
        auto it = ListingMap().find(GetArchiveKey());
        if (it != ListingMap().end()) {
            listing = std::move(it->second);
            ListingMap().erase(it);
        }
    }
    if (!listing)
        return false;
    {
        // Waits for a running operation; the handle closes when the last user lets go.
        std::lock_guard guard(listing->lock);
        std::error_code ec;
        if (m_role == Role::Nested)
            fs::remove(fs::path(Ansi(GetContentsPath())), ec);
        if (!m_tempFolder.empty()) {
            fs::remove_all(fs::path(Ansi(m_tempFolder)), ec);
            if (recreateTempFolder)
                ::mkdir(Ansi(m_tempFolder).c_str(), 0700);
        }
    }
    return true;
}

void CArchiveFolder::Invalidate()
{
    if (m_role != Role::Inside)
        CloseListing(true);
}

bool CArchiveFolder::AskRetryPassword()
{
    const std::u16string text = orquil::lang::LoadString(kRetryPasswordText);
    const std::u16string caption = orquil::lang::LoadString(kAppTitle);
    return MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// ---------------------------------------------------------------------------------------------
// Listing and queries.

bool CArchiveFolder::ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                                  BrowseJob* job)
{
    if (folder.IsNull() || m_dataManager == nullptr)
        return false;
    auto listing = GetListing(false, !options.noPasswordPrompt, true);
    if (!listing)
        return false;
    const std::u16string folderPath = StripSlash(folder->GetPath(false));
    const std::u16string level = orquil::text::FoldCase(m_pathInArchive);

    // A component short enough in any encoding joins the folder's path within the limits
    // without being counted (the common case); others are counted.
    const std::size_t folderBytes = Ansi(folderPath).size();
    const bool folderWithin = WithinLimits(folderPath);
    const auto joinsWithinLimits = [&](std::u16string_view component) {
        if (folderWithin && component.size() * 3 <= kNameBytes && folderBytes + 1 + component.size() * 3 <= kPathBytes)
            return true;
        return WithinLimits(Join(folderPath, std::u16string(component)));
    };

    // What a find record of each shown member holds, kept small: a whole record per member would
    // take more memory than the listing itself. The names follow each other in one text.
    struct Shown {
        std::size_t nameAt = 0;
        std::size_t nameSize = 0;
        DWORD attributes = 0;
        std::uint64_t time = 0;
        std::uint64_t size = 0;
    };
    std::vector<Shown> found;
    std::u16string names;
    bool cancelled = false;
    {
        std::lock_guard guard(listing->lock);
        // Only the members at or below the level can show in it: with the members sorted by their
        // folded paths, those are one run.
        auto first = listing->members.cbegin();
        auto last = listing->members.cend();
        if (!level.empty())
            std::tie(first, last) = listing->WithPrefix(level + u'/');
        const std::size_t levelComponents =
            level.empty() ? 0 : static_cast<std::size_t>(std::count(level.begin(), level.end(), u'/')) + 1;
        // A name shows once, as its first member in the listing's order. Each member shows under
        // a key, its folded name, with a "/" after it for a subfolder: the key begins the member's
        // folded path below the level, so the keys come in order too. Equal keys follow each
        // other, and a file's name can come again as a subfolder's only while the keys begin with
        // that name and then a character before "/". Such files are kept (views of the members'
        // folded paths, held while the lock is), each one beginning the next.
        std::u16string_view lastKey;
        bool lastKeyIsFolder = false;
        bool anyKey = false;
        std::vector<std::u16string_view> openFiles;
        const auto isNew = [&](std::u16string_view key, bool isFolder) {
            if (anyKey && isFolder == lastKeyIsFolder && key == lastKey)
                return false;
            anyKey = true;
            lastKey = key;
            lastKeyIsFolder = isFolder;
            while (!openFiles.empty()) {
                const std::u16string_view open = openFiles.back();
                if (key.size() > open.size() && key.compare(0, open.size(), open) == 0 && key[open.size()] < u'/')
                    break;
                if (isFolder && key == open)
                    return false;
                openFiles.pop_back();
            }
            if (!isFolder)
                openFiles.push_back(key);
            return true;
        };
        // The members of one subfolder follow each other: one spelled as the last is not folded again.
        std::u16string_view lastSubfolder;
        for (auto it = first; it != last; ++it) {
            const ArchiveListing::Member& member = *it;
            if (job != nullptr && job->IsCancelled()) {
                cancelled = true;
                break;
            }
            const std::size_t cut = member.folded.find_last_of(u'/');
            const std::u16string_view directory =
                cut == std::u16string::npos ? std::u16string_view() : std::u16string_view(member.folded).substr(0, cut);
            std::u16string_view component;
            std::u16string_view folded;
            bool isDirectory = member.directory;
            bool fromDeeper = false;
            if (directory == level) {
                const std::size_t nameCut = member.name.find_last_of(u'/');
                component = nameCut == std::u16string::npos ? std::u16string_view(member.name)
                                                            : std::u16string_view(member.name).substr(nameCut + 1);
                folded = cut == std::u16string::npos ? std::u16string_view(member.folded)
                                                     : std::u16string_view(member.folded).substr(cut + 1);
            } else if (level.empty() ||
                       (directory.size() > level.size() && directory.compare(0, level.size(), level) == 0 &&
                        directory[level.size()] == u'/')) {
                // Folding may change a name's length but never its "/"s: the subfolder's name
                // begins after as many components of the member's own path as the level has.
                const std::size_t start = AfterComponents(member.name, levelComponents);
                if (start == std::u16string::npos)
                    continue;
                const std::size_t end = member.name.find(u'/', start);
                component = std::u16string_view(member.name).substr(start, end - start);
                if (!lastSubfolder.empty() && component == lastSubfolder)
                    continue;
                lastSubfolder = component;
                isDirectory = true;
                fromDeeper = true;
                const std::size_t foldedStart = AfterComponents(member.folded, levelComponents);
                if (foldedStart == std::u16string::npos)
                    continue;
                const std::size_t foldedEnd = member.folded.find(u'/', foldedStart);
                folded = std::u16string_view(member.folded).substr(foldedStart, foldedEnd - foldedStart);
            } else {
                continue;
            }
            if (component.empty() || !isNew(folded, fromDeeper))
                continue;
            if (!joinsWithinLimits(component))
                continue;
            if (component.size() >= sizeof(WIN32_FIND_DATAW::cFileName) / sizeof(char16_t))
                continue;
            found.push_back({names.size(), component.size(),
                             FILE_ATTRIBUTE_READONLY | (isDirectory ? FILE_ATTRIBUTE_DIRECTORY : 0u),
                             member.lastWriteTime, isDirectory ? 0 : member.fullSize});
            names += component;
        }
    }
    const auto fill = [&names](const Shown& shown, WIN32_FIND_DATAW& record) {
        record = WIN32_FIND_DATAW{};
        record.dwFileAttributes = shown.attributes;
        record.ftLastWriteTime = {static_cast<DWORD>(shown.time), static_cast<DWORD>(shown.time >> 32)};
        record.ftCreationTime = record.ftLastAccessTime = record.ftLastWriteTime;
        record.nFileSizeLow = static_cast<DWORD>(shown.size);
        record.nFileSizeHigh = static_cast<DWORD>(shown.size >> 32);
        std::copy_n(names.data() + shown.nameAt, shown.nameSize, record.cFileName);
    };
    // Entries are made with no archive lock held: the roots lock comes before ours.
    if (options.firstImagesOnly) {
        WIN32_FIND_DATAW record;
        for (const Shown& shown : found) {
            if (job != nullptr && job->IsCancelled())
                return false;
            fill(shown, record);
            DirEntryRefCountPtr entry = m_dataManager->GetDirEntryForFindRecord(record, folder);
            if (entry.IsNull() || (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !entry->IsImage())
                continue;
            table.Add(entry);
            if (table.GetCount() >= 4)
                break;
        }
        return !cancelled;
    }
    // In blocks, as a folder on disk is listed: the folder's place among the roots is found once
    // for a block, not for every member.
    constexpr std::size_t kMembersPerBlock = 256;
    std::vector<WIN32_FIND_DATAW> block;
    std::vector<DirEntryRefCountPtr> made;
    for (std::size_t first = 0; first < found.size(); first += kMembersPerBlock) {
        if (job != nullptr && job->IsCancelled())
            return false;
        block.resize(std::min(kMembersPerBlock, found.size() - first));
        for (std::size_t i = 0; i < block.size(); ++i)
            fill(found[first + i], block[i]);
        m_dataManager->GetDirEntriesForFindRecords(block, folder, made);
        for (const DirEntryRefCountPtr& entry : made)
            if (!entry.IsNull())
                table.Add(entry);
    }
    return !cancelled;
}

bool CArchiveFolder::IsContainerItem(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path)
{
    std::u16string member;
    if (!MemberOf(*this, path, member) || member.empty())
        return false;
    auto listing = GetListing(false, true, false);
    if (!listing)
        return false;
    std::lock_guard guard(listing->lock);
    if (const auto* own = listing->Find(member))
        return own->directory;
    return !listing->Under(member).empty();
}

std::shared_ptr<CArchiveFolder::ArchiveListing> CArchiveFolder::ListingOfPath(const std::u16string& path, std::u16string& member)
{
    if (!WithinLimits(path) || !MemberOf(*this, path, member))
        return nullptr;
    return GetListing(false, true, false);
}

bool CArchiveFolder::PathExists(const std::u16string& path)
{
    std::u16string member;
    auto listing = ListingOfPath(path, member);
    if (!listing)
        return false;
    std::lock_guard guard(listing->lock);
    return listing->HasPath(member);
}

bool CArchiveFolder::GetMemberFacts(const std::u16string& path, std::uint64_t& size, std::uint64_t& lastWriteTime)
{
    size = 0;
    lastWriteTime = 0;
    std::u16string member;
    auto listing = ListingOfPath(path, member);
    if (!listing)
        return false;
    std::lock_guard guard(listing->lock);
    const auto* found = listing->Find(member);
    if (found == nullptr || found->directory)
        return false;
    size = found->fullSize;
    lastWriteTime = found->lastWriteTime;
    return true;
}

bool CArchiveFolder::HasSubfolders(const DirEntryRefCountPtr&, bool, bool, bool)
{
    auto listing = GetListing(false, true, false);
    if (!listing)
        return false;
    const std::u16string level = orquil::text::FoldCase(m_pathInArchive);
    std::lock_guard guard(listing->lock);
    for (const ArchiveListing::Member& member : listing->members) {
        const std::size_t cut = member.folded.find_last_of(u'/');
        const std::u16string_view directory = cut == std::u16string::npos ? u"" : member.folded.substr(0, cut);
        if (member.directory && directory == level)
            return true;
        if (level.empty() ? !directory.empty()
                          : directory.size() > level.size() && directory.compare(0, level.size(), level) == 0 &&
                                directory[level.size()] == u'/')
            return true;
    }
    return false;
}

bool CArchiveFolder::CanWriteFiles(const std::u16string& folderPath, std::u16string&)
{
    if (m_parentEntry.IsNull())
        return false;
    const std::u16string parent = orquil::text::FoldCase(m_parentEntry->GetPath(false));
    const std::u16string path = orquil::text::FoldCase(folderPath);
    return !parent.empty() && path.compare(0, parent.size(), parent) == 0;
}

bool CArchiveFolder::CanRename(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path)
{
    std::u16string message;
    return CanWriteFiles(path, message);
}

bool CArchiveFolder::CanDelete(const ShellFolder*, LPCITEMIDLIST, const std::u16string& path)
{
    std::u16string message;
    return CanWriteFiles(path, message);
}

bool CArchiveFolder::ContainsPath(const std::u16string& path, const std::u16string& other)
{
    std::u16string collected;
    std::size_t start = 0;
    bool first = true;
    while (start < path.size()) {
        std::size_t end = path.find(u'/', start);
        if (end == std::u16string::npos)
            end = path.size();
        const std::u16string part = path.substr(start, end - start);
        if (!first && HasArchiveExtension(part)) {
            collected += part;
            break;
        }
        collected += part + u'/';
        first = false;
        start = end + 1;
    }
    return orquil::text::ToLower(other).find(orquil::text::ToLower(collected)) != std::u16string::npos;
}

std::u16string CArchiveFolder::GetPassword()
{
    std::string password;
    CPasswordCache::AskPasswordForEntry(PasswordIndex(), FullArchivePath(), password);
    std::u16string text = orquil::text::Utf8ToUtf16(password);
    WipeSecret(password);
    return text;
}

void CArchiveFolder::SetPassword(const std::u16string& password)
{
    CPasswordCache::SetCachedPassword(PasswordIndex(), Ansi(password));
}

// ---------------------------------------------------------------------------------------------
// Extraction.

bool CArchiveFolder::ExtractOne(const std::u16string& member, const std::u16string& destination,
                                std::u16string& outPath, std::int32_t& status, bool& alreadyPresent,
                                AMP_ProgressCallback progress, std::intptr_t context, bool interactive,
                                bool lookFirst)
{
    status = 0;
    auto listing = GetListing(false, interactive, false);
    if (!listing)
        return false;
    const std::u16string base = StripSlash(destination.empty() ? GetTempFolder() : destination);
    // A member name never leads out of the destination, whatever the plug-in let through.
    const std::u16string safe = SafeMemberPath(member);
    if (base.empty() || safe.empty()) {
        status = -1000;
        return false;
    }
    outPath = Join(base, safe);
    const std::string native = Ansi(outPath);
    if (!BytesWithinLimits(native))
        return false;
    return ExtractOneTo(*listing, member, base, outPath, native, status, alreadyPresent, progress, context,
                        interactive, lookFirst);
}

bool CArchiveFolder::ExtractOneTo(ArchiveListing& listing, const std::u16string& member, const std::u16string& base,
                                  const std::u16string& outPath, const std::string& native, std::int32_t& status,
                                  bool& alreadyPresent, AMP_ProgressCallback progress, std::intptr_t context,
                                  bool interactive, bool lookFirst)
{
    const int index = listing.passwordIndex;
    std::unique_lock guard(listing.lock);
    const ArchiveListing::Member* found = listing.Find(member);
    if (found == nullptr) {
        status = -1003;
        return false;
    }
    AMP_FileInfo record = found->Record();
    struct stat item {};
    if (lookFirst && ::lstat(native.c_str(), &item) == 0) {
        alreadyPresent = true;
        if (S_ISREG(item.st_mode) && static_cast<std::uint64_t>(item.st_size) == record.fullSize &&
            FileTimeOf(item) == record.lastWriteTime)
            return true;
    }
    const std::size_t cut = outPath.find_last_of(u'/');
    if (!MakeFoldersBelow(base, outPath.substr(0, cut))) {
        status = -1000;
        return false;
    }
    if (found->directory)
        return ::mkdir(native.c_str(), 0700) == 0 || errno == EEXIST;

    const bool encrypted = (record.flags & AMP_FILE_ENCRYPTED) != 0;
    std::string password;
    for (int attempt = 0;; ++attempt) {
        if (encrypted) {
            password = CPasswordCache::GetCachedPassword(index);
            if (password.empty()) {
                if (!interactive || CPasswordCache::IsRefused(index)) {
                    status = AMP_ERROR_CANCELLED;
                    return false;
                }
                // Asked with the listing lock released; the member is looked up again after.
                guard.unlock();
                const bool answered = CPasswordCache::AskPassword(index, outPath, password);
                guard.lock();
                found = listing.Find(member);
                if (!answered || found == nullptr) {
                    WipeSecret(password);
                    status = found == nullptr ? -1003 : AMP_ERROR_CANCELLED;
                    return false;
                }
                record = found->Record();
            }
            std::memset(record.password, 0, sizeof record.password);
            std::memcpy(record.password, password.data(), std::min(password.size(), sizeof record.password - 1));
            WipeSecret(password);
        }
        listing.passwordWanted = false;
        AMP_DecodeOutput output{0, 0, native.c_str(), nullptr, progress, context};
        status = listing.plugIn->FileDecode(listing.handle, reinterpret_cast<std::intptr_t>(&record),
                                             reinterpret_cast<std::intptr_t>(&output));
        std::memset(record.password, 0, sizeof record.password);
        if (status == AMP_OK)
            break;
        const bool wrong =
            encrypted && (status == AMP_ERROR_PASSWORD || (status == AMP_ERROR_CANCELLED && listing.passwordWanted));
        if (!wrong)
            return false;
        CPasswordCache::ClearPassword(index);
        if (!interactive || attempt >= 2)
            return false;
        guard.unlock();
        const bool retry = AskRetryPassword();
        if (!retry)
            CPasswordCache::SetRefused(index, true);
        guard.lock();
        found = listing.Find(member);
        if (!retry || found == nullptr)
            return false;
        record = found->Record();
    }
    if (timespec when{}; FileTimeToTimespec(record.lastWriteTime, when)) {
        if (listing.plugInSetsTimes < 0)
            listing.plugInSetsTimes = HasFileTime(native, when) ? 1 : 0;
        if (listing.plugInSetsTimes == 0)
            StampFileTime(native, when);
    }
    return true;
}

bool CArchiveFolder::ExtractMember(const std::u16string& member, const std::u16string& destination,
                                   std::u16string& outPath, std::int32_t& status, bool& alreadyPresent,
                                   AMP_ProgressCallback progress, std::intptr_t context)
{
    status = 0;
    auto listing = GetListing(false, true, false);
    if (!listing)
        return false;
    std::vector<std::u16string> files;
    bool isDirectory = false;
    {
        std::lock_guard guard(listing->lock);
        const ArchiveListing::Member* own = listing->Find(member);
        const auto under = listing->Under(member);
        isDirectory = own == nullptr ? !under.empty() : own->directory;
        if (isDirectory) {
            for (const ArchiveListing::Member* item : under)
                if (!item->directory)
                    files.emplace_back(item->name);
        }
    }
    if (!isDirectory)
        return ExtractOne(member, destination, outPath, status, alreadyPresent, progress, context, true);
    const std::u16string base = StripSlash(destination.empty() ? GetTempFolder() : destination);
    const std::u16string safe = SafeMemberPath(member);
    if (safe.empty()) {
        status = -1000;
        return false;
    }
    outPath = Join(base, safe);
    if (!WithinLimits(outPath) || !MakeFoldersBelow(base, outPath))
        return false;
    for (const std::u16string& file : files) {
        std::u16string path;
        bool present = false;
        if (!ExtractOne(file, destination, path, status, present, progress, context, true))
            return false;
    }
    return true;
}

bool CArchiveFolder::GetCatalogPath(const std::u16string& path, std::u16string& localPath)
{
    std::u16string member;
    if (!MemberOf(*this, path, member) || member.empty())
        return false;
    std::int32_t status = 0;
    bool present = false;
    return ExtractMember(member, {}, localPath, status, present);
}

bool CArchiveFolder::ExtractAll(const std::u16string& destination, ExtractAllResult& result)
{
    auto listing = GetListing(false, true, false);
    if (!listing)
        return false;
    // What the loop needs of each file, copied under the lock: the listing may be read again
    // meanwhile, and a whole record per member would double a large archive's memory.
    struct FileToExtract {
        std::u16string name;
        std::uint64_t fullSize;
        std::uint64_t lastWriteTime;
    };
    std::vector<FileToExtract> files;
    {
        std::lock_guard guard(listing->lock);
        for (const ArchiveListing::Member& member : listing->members)
            if (!member.directory)
                files.push_back({std::u16string(member.name), member.fullSize, member.lastWriteTime});
    }
    const std::u16string base = StripSlash(destination);
    for (const FileToExtract& member : files) {
        const std::u16string safe = SafeMemberPath(member.name);
        if (safe.empty()) {
            result.failed.push_back(member.name);
            continue;
        }
        // A different file of that name is never replaced unasked.
        const std::u16string outPath = Join(base, safe);
        const std::string target = Ansi(outPath);
        struct stat item {};
        if (::lstat(target.c_str(), &item) == 0) {
            const bool same = S_ISREG(item.st_mode) &&
                              static_cast<std::uint64_t>(item.st_size) == member.fullSize &&
                              FileTimeOf(item) == member.lastWriteTime;
            if (same) {
                ++result.extracted;
                continue;
            }
            int answer = 0;
            if (S_ISREG(item.st_mode)) {
                const std::u16string text = Replace1(orquil::lang::LoadString(kReplaceExtractedText), safe);
                const std::u16string caption = orquil::lang::LoadString(kAppTitle);
                answer = MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()),
                                     reinterpret_cast<LPCWSTR>(caption.c_str()),
                                     MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
            }
            if (answer == IDCANCEL) {
                result.cancelled = true;
                return true;
            }
            if (answer != IDYES) {
                ++result.kept;
                continue;
            }
        }
        std::int32_t status = 0;
        bool present = false;
        bool extracted = false;
        std::u16string placed = outPath;
        if (base.empty()) {
            // No destination: the extraction folder, as for one member.
            extracted = ExtractOne(member.name, base, placed, status, present, nullptr, 0, true, false);
        } else {
            // The member's place is the one looked at above; the listing is asked for again per
            // member, as a single extraction does.
            const auto current = GetListing(false, true, false);
            extracted = current && BytesWithinLimits(target) &&
                        ExtractOneTo(*current, member.name, base, outPath, target, status, present, nullptr, 0,
                                     true, false);
        }
        if (extracted) {
            ++result.extracted;
            CopyCatalogAsset(Join(FullArchivePath(), safe), placed);
            continue;
        }
        if (status == AMP_ERROR_CANCELLED && CPasswordCache::IsRefused(listing->passwordIndex)) {
            result.cancelled = true;
            return true;
        }
        result.failed.push_back(member.name);
    }
    return true;
}

namespace orquil::arcfolder {

/// The file member to decode whole into memory, its record in record with the password of an
/// encrypted member put in: asked for (with the listing lock released) when none is cached and a
/// prompt is allowed, the member then looked up again. Null for a directory, a member past 2 GiB,
/// one that has gone, or one with no password to be had.
const CArchiveFolder::ArchiveListing::Member* PrepareMemberDecode(CArchiveFolder::ArchiveListing& listing,
                                                                  std::unique_lock<std::recursive_mutex>& guard,
                                                                  const std::u16string& member,
                                                                  const std::u16string& path, bool allowPrompt,
                                                                  AMP_FileInfo& record)
{
    const CArchiveFolder::ArchiveListing::Member* found = listing.Find(member);
    if (found == nullptr || found->directory || found->fullSize > 0x7FFFFFFF)
        return nullptr;
    record = found->Record();
    if ((record.flags & AMP_FILE_ENCRYPTED) == 0)
        return found;
    using Cache = CArchiveFolder::CPasswordCache;
    const int index = listing.passwordIndex;
    std::string password = Cache::GetCachedPassword(index);
    if (password.empty()) {
        if (!allowPrompt || Cache::IsRefused(index))
            return nullptr;
        guard.unlock();
        const bool answered = Cache::AskPassword(index, path, password);
        guard.lock();
        found = listing.Find(member);
        if (!answered || found == nullptr) {
            WipeSecret(password);
            return nullptr;
        }
        record = found->Record();
    }
    std::memcpy(record.password, password.data(), std::min(password.size(), sizeof record.password - 1));
    WipeSecret(password);
    return found;
}

/// Deflate, the commonest method, expands its input at most 1032 times. A record that claims more
/// than that of the whole archive is damaged or forged (or of a method that packs tighter): its
/// size is not taken on trust for a memory buffer.
bool ClaimsMoreThanArchiveHolds(std::uint64_t fullSize, std::uint64_t archiveBytes)
{
    constexpr std::uint64_t kMostExpansion = 1032;
    constexpr std::uint64_t kAlwaysTrusted = 64 * 1024;
    return fullSize > kAlwaysTrusted && fullSize / kMostExpansion > archiveBytes;
}

/// Decodes a member into a scratch file and reads back what really came out, so memory follows
/// the bytes the member holds, not the size its record claims.
template <typename Bytes>
std::int32_t DecodeThroughScratchFile(CArchiveFolder::ArchiveListing& listing, AMP_FileInfo& record, Bytes& bytes)
{
    std::error_code ec;
    std::string scratch = (fs::temp_directory_path(ec) / "orquil-member-XXXXXX").string();
    const int descriptor = ::mkstemp(scratch.data());
    if (descriptor < 0)
        return AMP_ERROR_WRITE;
    ::close(descriptor);
    AMP_DecodeOutput output{0, 0, scratch.c_str(), nullptr, nullptr, 0};
    std::int32_t result = listing.plugIn->FileDecode(listing.handle, reinterpret_cast<std::intptr_t>(&record),
                                                     reinterpret_cast<std::intptr_t>(&output));
    if (result == AMP_OK) {
        const auto size = fs::file_size(fs::path(scratch), ec);
        FILE* in = ec ? nullptr : std::fopen(scratch.c_str(), "rb");
        if (in == nullptr) {
            result = AMP_ERROR_OPEN;
        } else {
            bytes.resize(static_cast<std::size_t>(size));
            if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
                result = AMP_ERROR_OPEN;
            std::fclose(in);
        }
    }
    fs::remove(fs::path(scratch), ec);
    return result;
}

} // namespace orquil::arcfolder

bool CArchiveFolder::ReadMember(const std::u16string& path, std::string& bytes, bool allowPrompt)
{
    std::u16string member;
    if (!MemberOf(*this, path, member) || member.empty())
        return false;
    auto listing = GetListing(false, allowPrompt, false);
    if (!listing)
        return false;
    const int index = listing->passwordIndex;
    std::unique_lock guard(listing->lock);
    AMP_FileInfo record{};
    if (PrepareMemberDecode(*listing, guard, member, path, allowPrompt, record) == nullptr)
        return false;
    std::int32_t result = AMP_OK;
    if (ClaimsMoreThanArchiveHolds(record.fullSize, listing->archiveBytes)) {
        result = DecodeThroughScratchFile(*listing, record, bytes);
    } else {
        bytes.assign(static_cast<std::size_t>(record.fullSize), '\0');
        AMP_DecodeOutput output{0, 0, nullptr, bytes.data(), nullptr, 0};
        result = listing->plugIn->FileDecode(listing->handle, reinterpret_cast<std::intptr_t>(&record),
                                             reinterpret_cast<std::intptr_t>(&output));
    }
    std::memset(record.password, 0, sizeof record.password);
    if (result == AMP_ERROR_PASSWORD)
        CPasswordCache::ClearPassword(index);
    if (result != AMP_OK)
        bytes.clear();
    return result == AMP_OK;
}

CArchiveFolder::MemberRead::~MemberRead()
{
    if (listing && state != 0) {
        std::lock_guard guard(listing->lock);
        listing->plugIn->FileDecodeStop(state);
    }
}

bool CArchiveFolder::BeginMemberRead(const std::u16string& path, bool allowPrompt, MemberRead& read)
{
    EndMemberRead(read);
    std::u16string member;
    if (!MemberOf(*this, path, member) || member.empty())
        return false;
    auto listing = GetListing(false, allowPrompt, false);
    if (!listing)
        return false;
    const int index = listing->passwordIndex;
    std::unique_lock guard(listing->lock);
    AMP_FileInfo record{};
    const ArchiveListing::Member* found = PrepareMemberDecode(*listing, guard, member, path, allowPrompt, record);
    if (found == nullptr)
        return false;
    read.name = found->name;
    if (ClaimsMoreThanArchiveHolds(record.fullSize, listing->archiveBytes)) {
        const std::int32_t whole = DecodeThroughScratchFile(*listing, record, read.buffer);
        std::memset(record.password, 0, sizeof record.password);
        if (whole == AMP_ERROR_PASSWORD)
            CPasswordCache::ClearPassword(index);
        if (whole != AMP_OK) {
            read.buffer.clear();
            return false;
        }
        read.available = read.buffer.size();
        read.listing = listing;
        return true;
    }
    // One byte more than the member, so even an empty member has a buffer to point at.
    read.buffer.assign(static_cast<std::size_t>(record.fullSize) + 1, 0);
    read.available = 0;
    AMP_DecodeOutput output{0, 0, nullptr, read.buffer.data(), nullptr, 0};
    std::intptr_t state = 0;
    std::int32_t result = listing->plugIn->FileDecodeStart(listing->handle, reinterpret_cast<std::intptr_t>(&state),
                                                           reinterpret_cast<std::intptr_t>(&record),
                                                           reinterpret_cast<std::intptr_t>(&output));
    if (result == AMP_OK) {
        read.state = state;
    } else if (result == AMP_ERROR_NOT_SUPPORTED) {
        result = listing->plugIn->FileDecode(listing->handle, reinterpret_cast<std::intptr_t>(&record),
                                             reinterpret_cast<std::intptr_t>(&output));
        if (result == AMP_OK)
            read.available = record.fullSize;
    }
    std::memset(record.password, 0, sizeof record.password);
    if (result == AMP_ERROR_PASSWORD)
        CPasswordCache::ClearPassword(index);
    if (result != AMP_OK)
        return false;
    read.buffer.resize(static_cast<std::size_t>(record.fullSize));
    read.listing = listing;
    return true;
}

bool CArchiveFolder::ContinueMemberRead(MemberRead& read, std::uint64_t wanted)
{
    wanted = std::min<std::uint64_t>(wanted, read.buffer.size());
    if (read.available >= wanted)
        return true;
    if (!read.listing || read.state == 0)
        return false;
    std::lock_guard guard(read.listing->lock);
    while (read.available < wanted) {
        AMP_DecodeStep step{};
        if (read.listing->plugIn->FileDecodeStep(read.state, reinterpret_cast<std::intptr_t>(&step)) != AMP_OK ||
            step.available < 0)
            return false;
        const auto now = std::min<std::uint64_t>(static_cast<std::uint64_t>(step.available), read.buffer.size());
        // A step that brings nothing new and does not finish would never end.
        if (now <= read.available && step.finished == 0)
            return false;
        read.available = now;
        if (step.finished != 0)
            break;
    }
    return read.available >= wanted;
}

void CArchiveFolder::EndMemberRead(MemberRead& read)
{
    if (read.listing && read.state != 0) {
        std::lock_guard guard(read.listing->lock);
        read.listing->plugIn->FileDecodeStop(read.state);
    }
    read.state = 0;
    read.listing.reset();
    read.buffer.clear();
    read.available = 0;
}

// ---------------------------------------------------------------------------------------------
// Changes.

std::uint32_t CArchiveFolder::GetAddFormat()
{
    AM_PlugIn* plugIn = GetArchivePlugIn();
    const std::u16string path = GetArchivePath();
    const std::size_t dot = path.find_last_of(u'.');
    if (plugIn == nullptr || plugIn->GetInfo() == nullptr || dot == std::u16string::npos ||
        path.find(u'/', dot) != std::u16string::npos)
        return 1;
    const std::string extension = Ansi(path.substr(dot + 1));
    const FormatInfoCopy& info = *plugIn->GetInfo();
    for (std::size_t i = 0; i < info.Count(); ++i) {
        if ((info.Format(i).info.flags & AMP_FORMAT_CAN_CHANGE) == 0)
            continue;
        for (const std::string& listed : info.Extensions(i))
            if (orquil::text::EqualsNoCase(Wide(listed), Wide(extension)))
                return info.Format(i).info.formatId;
    }
    return 1;
}

bool CArchiveFolder::AddFromDisk(ArchiveListing& listing, const std::string& diskPath, const std::string& memberPath,
                                 AMP_ProgressCallback progress, std::intptr_t context, std::int32_t& result)
{
    const std::uint32_t format = GetAddFormat();
    if (format == 1) {
        result = -1;
        return false;
    }
    std::uint32_t size = 0;
    std::vector<std::uint8_t> parameters;
    const std::int32_t first = listing.plugIn->GetDefaultAddParams(static_cast<std::int32_t>(format),
                                                                   reinterpret_cast<std::intptr_t>(&size), 0);
    if (first == AMP_ERROR_BUFFER_TOO_SMALL) {
        if (size == 0 || size > 4096) {
            result = -1;
            return false;
        }
        parameters.resize(size);
        if (listing.plugIn->GetDefaultAddParams(static_cast<std::int32_t>(format),
                                                reinterpret_cast<std::intptr_t>(&size),
                                                reinterpret_cast<std::intptr_t>(parameters.data())) != 0) {
            result = -1;
            return false;
        }
    }
    const char* disks[] = {diskPath.c_str(), nullptr};
    const char* members[] = {memberPath.c_str(), nullptr};
    AMP_AddRequest request{0, disks, members, progress != nullptr ? progress : &ContinueCallback,
                           progress != nullptr ? context : reinterpret_cast<std::intptr_t>(this)};
    std::uint64_t added = 0;
    listing.passwordWanted = false;
    result = listing.plugIn->AddFiles(
        listing.handle, parameters.empty() ? 0 : reinterpret_cast<std::intptr_t>(parameters.data()),
        reinterpret_cast<std::intptr_t>(&request), reinterpret_cast<std::intptr_t>(&added));
    return result == AMP_OK;
}

namespace orquil::arcfolder {

/// Tells the archive file's folder (and a nested archive's enclosing archive) that the archive
/// changed.
void PassChangeUp(CArchiveFolder& folder);

} // namespace orquil::arcfolder

int CArchiveFolder::CopyFileIn(const std::u16string& sourcePath, const std::u16string& destinationPath, bool* replaced,
                               AMP_ProgressCallback progress, std::intptr_t context, bool copyRecord)
{
    if (replaced != nullptr)
        *replaced = false;
    if (!IsAnsiSafePath(sourcePath) || !IsAnsiSafePath(destinationPath))
        return kArchiveNotStorable;
    std::u16string member;
    if (!MemberOf(*this, StripSlash(destinationPath), member) || member.empty() || !IsTidyMemberPath(member))
        return kArchiveNotInside;
    auto listing = GetListing(false, false, true);
    if (!listing)
        return -4;
    std::int32_t result = 0;
    bool existed = false;
    {
        std::lock_guard guard(listing->lock);
        existed = listing->HasPath(member);
        // The plug-in replaces a member of that name in the same transaction as the add, so a
        // failed add leaves the old member where it was.
        if (!AddFromDisk(*listing, Ansi(sourcePath), Ansi(member), progress, context, result))
            return result == AMP_ERROR_WRITE ? -4 : -1;
        listing->Read();
        if (replaced != nullptr)
            *replaced = existed;
    }
    PassChangeUp(*this);
    if (copyRecord)
        CopyCatalogAsset(sourcePath, StripSlash(destinationPath));
    // Told once the new member is in: a failed add changed nothing that a view shows.
    if (existed && m_dataManager != nullptr) {
        const DirEntryRefCountPtr entry = m_dataManager->GetDirEntryFromPathString(StripSlash(destinationPath), {});
        if (!entry.IsNull()) {
            // A replaced archive inside this one: its open listing and extracted copy were the old one's.
            if (entry->IsArchive() && !entry->IsShortcut())
                entry->InvalidateFolderCache();
            if (!entry->IsOutsideCatalog(0, false))
                m_dataManager->OnEntryChanged(entry);
        }
    }
    return 0;
}

bool CArchiveFolder::CreateFolder(const std::u16string& path, bool& alreadyExisted)
{
    alreadyExisted = false;
    std::u16string member;
    if (!MemberOf(*this, StripSlash(path), member) || member.empty() || !IsTidyMemberPath(member))
        return false;
    const std::u16string level = m_pathInArchive;
    const std::size_t cut = member.find_last_of(u'/');
    const std::u16string parent = cut == std::u16string::npos ? u"" : member.substr(0, cut);
    if (parent != level)
        return false;
    auto listing = GetListing(false, false, true);
    if (!listing)
        return false;
    // The plug-in adds a directory member from a folder on disk: an empty scratch folder.
    const std::u16string scratchRoot = Join(GetTempFolder(), u".new-folder");
    std::error_code ec;
    fs::remove_all(fs::path(Ansi(scratchRoot)), ec);
    if (::mkdir(Ansi(scratchRoot).c_str(), 0700) != 0)
        return false;
    bool ok = false;
    {
        std::lock_guard guard(listing->lock);
        if (listing->HasPath(member)) {
            alreadyExisted = true;
        } else {
            std::int32_t result = 0;
            ok = AddFromDisk(*listing, Ansi(scratchRoot), Ansi(member), nullptr, 0, result);
            if (ok)
                listing->Read();
        }
    }
    fs::remove_all(fs::path(Ansi(scratchRoot)), ec);
    if (ok)
        PassChangeUp(*this);
    return ok;
}

int CArchiveFolder::RenameItem(const std::u16string& oldPath, const std::u16string& newName)
{
    const std::u16string old = StripSlash(oldPath);
    const std::size_t cut = old.find_last_of(u'/');
    const std::u16string folder = cut == std::u16string::npos ? u"" : old.substr(0, cut);
    return RenameMember(old, Join(folder, newName), false);
}

namespace {

/// What follows a folder's own components in the path of a member found under it. The member's
/// folder may differ in case from the folder asked for, and folding can change a name's length
/// ("Straße" is "STRASSE"), so the folder's components are counted, never its characters.
std::u16string_view PathBelowFolder(std::u16string_view memberPath, std::u16string_view folder)
{
    std::size_t at = 0;
    for (auto components = std::count(folder.begin(), folder.end(), u'/') + 1; components > 0; --components) {
        at = memberPath.find(u'/', at);
        if (at == std::u16string_view::npos)
            return {};
        ++at;
    }
    return memberPath.substr(at);
}

} // namespace

int CArchiveFolder::RenameMember(const std::u16string& oldPath, const std::u16string& newPath, bool interactive)
{
    const std::u16string target = StripSlash(newPath);
    if (!IsStorableText(target))
        return kArchiveNotStorable;
    const std::u16string name = LastComponent(target);
    if (name.empty() || name.find_first_of(u"\\:*?<>|\"") != std::u16string::npos)
        return kArchiveBadName;
    std::u16string oldMember;
    std::u16string newMember;
    if (!MemberOf(*this, StripSlash(oldPath), oldMember) || oldMember.empty())
        return kFolderNotSupported;
    auto listing = GetListing(false, false, true);
    if (!listing)
        return -4;
    if (!MemberOf(*this, target, newMember) || newMember.empty() || !IsTidyMemberPath(newMember))
        return kFolderNotSupported;
    std::unique_lock guard(listing->lock);
    if (listing->HasPath(newMember)) {
        guard.unlock();
        if (interactive) {
            const std::u16string text = Replace1(orquil::lang::LoadString(kNameTakenText), name);
            const std::u16string caption = orquil::lang::LoadString(kNameTakenCaption);
            MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                        MB_OK | MB_ICONWARNING);
        }
        return kArchiveNameTaken;
    }
    std::vector<const ArchiveListing::Member*> chosen;
    std::string names;
    const ArchiveListing::Member* own = listing->Find(oldMember);
    if (own != nullptr && !own->directory) {
        chosen.push_back(own);
        names += Ansi(newMember);
        names.push_back('\0');
    } else {
        if (own != nullptr) {
            chosen.push_back(own);
            names += Ansi(newMember) + '/';
            names.push_back('\0');
        }
        for (const ArchiveListing::Member* member : listing->Under(oldMember)) {
            chosen.push_back(member);
            names += Ansi(newMember + u'/' + std::u16string(PathBelowFolder(member->name, oldMember)));
            if (member->directory)
                names.push_back('/');
            names.push_back('\0');
        }
    }
    if (chosen.empty())
        return kFolderNotSupported;
    std::vector<AMP_FileInfo> built;
    std::vector<const AMP_FileInfo*> records;
    ArchiveListing::RecordsOf(chosen, built, records);
    AMP_RenameRequest request{0,
                              static_cast<std::int32_t>(records.size()),
                              records.data(),
                              names.data(),
                              &ContinueCallback,
                              reinterpret_cast<std::intptr_t>(this)};
    const std::int32_t result =
        listing->plugIn->RenameFiles(listing->handle, reinterpret_cast<std::intptr_t>(&request));
    if (result != AMP_OK)
        return -1;
    listing->Read();
    guard.unlock();
    PassChangeUp(*this);
    return 0;
}

int CArchiveFolder::DeleteItems(const std::vector<std::u16string>& paths, std::vector<std::u16string>& deleted)
{
    deleted.clear();
    if (paths.empty())
        return 0;
    auto listing = GetListing(false, false, true);
    if (!listing)
        return -4;
    std::unique_lock guard(listing->lock);
    std::vector<const ArchiveListing::Member*> chosen;
    std::set<const ArchiveListing::Member*> taken;
    auto take = [&](const ArchiveListing::Member* member) {
        if (taken.insert(member).second)
            chosen.push_back(member);
    };
    for (const std::u16string& path : paths) {
        std::u16string member;
        if (!MemberOf(*this, StripSlash(path), member) || member.empty())
            continue;
        if (const auto* own = listing->Find(member))
            take(own);
        for (const ArchiveListing::Member* under : listing->Under(member))
            take(under);
        deleted.push_back(path);
    }
    if (chosen.empty())
        return kFolderNotSupported;
    std::vector<AMP_FileInfo> built;
    std::vector<const AMP_FileInfo*> records;
    ArchiveListing::RecordsOf(chosen, built, records);
    AMP_DeleteRequest request{0, static_cast<std::int32_t>(records.size()), records.data(), &ContinueCallback,
                              reinterpret_cast<std::intptr_t>(this)};
    if (listing->plugIn->DeleteFiles(listing->handle, reinterpret_cast<std::intptr_t>(&request)) != AMP_OK) {
        deleted.clear();
        return -1;
    }
    listing->Read();
    guard.unlock();
    PassChangeUp(*this);
    return 0;
}

void CArchiveFolder::OnItemChanged(const DirEntryRefCountPtr&)
{
    PassChangeUp(*this);
}

void orquil::arcfolder::PassChangeUp(CArchiveFolder& folder)
{
    switch (folder.GetRole()) {
    case CArchiveFolder::Role::TopLevel: return;
    case CArchiveFolder::Role::Inside: {
        CArchiveFolder* enclosing = folder.EnclosingFolder();
        if (enclosing != nullptr)
            PassChangeUp(*enclosing);
        return;
    }
    case CArchiveFolder::Role::Nested: {
        CArchiveFolder* container = folder.EnclosingFolder();
        const std::u16string path = folder.NestedFullPath();
        if (container != nullptr)
            container->OnItemReplaced(path);
        return;
    }
    }
}

CArchiveFolder* CArchiveFolder::EnclosingFolder()
{
    if (!m_enclosing)
        return nullptr;
    return m_role == Role::Inside ? m_enclosing.get() : &m_enclosing->Owner();
}

std::u16string CArchiveFolder::NestedFullPath()
{
    return FullArchivePath();
}

void CArchiveFolder::OnItemReplaced(const std::u16string& changedPath)
{
    if (m_role == Role::Inside) {
        Owner().OnItemReplaced(changedPath);
        return;
    }
    std::u16string member;
    if (!GetPathInArchive(changedPath, member, true) || member.empty() || !IsTidyMemberPath(member))
        return;
    const std::u16string local = Join(GetTempFolder(), member);
    auto listing = GetListing(false, false, true);
    if (!listing)
        return;
    {
        std::lock_guard guard(listing->lock);
        std::int32_t result = 0;
        if (!AddFromDisk(*listing, Ansi(local), Ansi(member), nullptr, 0, result))
            return;
        listing->Read();
        // The copy on disk is the member now: stamp it so it is not extracted over again.
        if (const auto* found = listing->Find(member))
            StampFileTime(Ansi(local), found->lastWriteTime);
    }
    PassChangeUp(*this);
}

void CArchiveFolder::OnPathChanged(const std::u16string& path)
{
    const std::u16string newPath = StripSlash(path);
    switch (m_role) {
    case Role::TopLevel: {
        const std::u16string oldKey = GetArchiveKey();
        CloseListing(true);
        {
            std::lock_guard guard(m_fieldLock);
            m_archivePath = newPath;
        }
        const std::u16string newKey = KeyFor(newPath);
        CPasswordCache::Rename(oldKey, newKey);
        std::lock_guard guard(m_fieldLock);
        m_key = newKey;
        return;
    }
    case Role::Nested: {
        const std::u16string oldKey = GetArchiveKey();
        CloseListing(true);
        CArchiveFolder& container = m_enclosing->Owner();
        std::u16string member;
        const bool inside = container.GetPathInArchive(newPath, member, false);
        std::lock_guard guard(m_fieldLock);
        m_archivePath = newPath;
        if (inside && !member.empty()) {
            m_nestedMember = member;
            m_key = KeyFor(Join(m_parentTempFolder, m_nestedMember));
            CPasswordCache::Rename(oldKey, m_key);
        }
        return;
    }
    case Role::Inside: {
        // Asked of the archive file's object each time, so a renamed archive is followed.
        std::u16string member;
        if (Owner().GetPathInArchive(newPath, member, false)) {
            std::lock_guard guard(m_fieldLock);
            m_pathInArchive = member;
        }
        return;
    }
    }
}

std::int32_t CArchiveFolder::GetSystemIconIndex(bool open, bool isFolder, LPCITEMIDLIST, const std::u16string& path,
                                                const DirEntryRefCountPtr&)
{
    std::u16string member;
    const std::u16string name = MemberOf(*this, StripSlash(path), member) && !member.empty() ? member : path;
    const std::size_t cut = StripSlash(name).find_last_of(u'/');
    const std::u16string last = cut == std::u16string::npos ? StripSlash(name) : StripSlash(name).substr(cut + 1);
    return GetFileIconIndexByName(last, isFolder && !HasArchiveExtension(last), open);
}

void CArchiveFolder::CopyCatalogAsset(const std::u16string& sourcePath, const std::u16string& copyPath)
{
    if (m_outOfCatalog || (m_role == Role::Inside && Owner().m_outOfCatalog))
        return;
    ICatalogAccess* catalog = m_dataManager != nullptr ? m_dataManager->GetCatalogAccess() : nullptr;
    if (catalog == nullptr || sourcePath.empty() || copyPath.empty())
        return;
    DirEntryRefCountPtr source = m_dataManager->GetDirEntryFromPathString(sourcePath, {});
    if (source.IsNull() || source->IsShortcut() || source->IsOutsideCatalog(0, false))
        return;
    const std::int64_t assetId = source->GetAssetID(1);
    if (assetId <= 0)
        return;
    DirEntryRefCountPtr copy = m_dataManager->GetDirEntryFromPathString(copyPath, {});
    if (copy.IsNull())
        return;
    DirEntryRefCountPtr folder = copy->GetParent(false);
    if (folder.IsNull() || folder->IsOutsideCatalog(0, false))
        return;
    const std::int64_t folderId = copy->GetFolderID(false);
    if (folderId > 0)
        catalog->CopyAsset(assetId, folderId, LastComponent(copyPath));
}
