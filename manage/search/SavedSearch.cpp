/*
 * Turns a saved-search record into bytes and back, and keeps those bytes as files in one folder.
 * Writing goes from WriteSavedSearchFile through EncodeSavedSearch, which asks a criterion for its
 * size before its values; reading goes from ReadSavedSearchFile through DecodeSavedSearch, which
 * has MakeSavedSearchCriterion pick the type from the stored kind. The Put and Get helpers must
 * stay mirror images of each other. Criteria are held by tag but stored by field key, so both
 * directions take an ISavedSearchFieldKeys, which SavedSearchFrameKeys supplies from a frame.
 */
#include "manage/search/SavedSearch.h"

#include "shell/options/OptionsPageServices.h"
#include "browser/IBrowser.h"
#include "core/FileSystem.h"
#include "core/ReplaceFileSafely.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "options/GlobalOptions.h"
#include "platform/base/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Null means no hook, and writes go straight to the writer. It is shared by all calls of
// WriteSavedSearchFile, so a hook stays in force until it is set back to null.
orquil::detail::SavedSearchWriteHook g_writeHook = nullptr;

// Block type and block length, 4 bytes each.
constexpr DWORD kHeadSize = 8;
// Field key (8), operator (4) and value kind (4); a criterion block's length counts these 16 bytes
// as well as its values.
constexpr DWORD kCriterionHeadSize = 16;

// Shifting instead of copying memory gives the low byte first on any host: 0x00020000 becomes 00
// 00 02 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    // Each byte is widened before its shift, so the arithmetic stays unsigned even when the top
    // byte is 0x80 or more.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t GetU64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(GetU32(p)) | static_cast<std::uint64_t>(GetU32(p + 4)) << 32;
}

std::uint16_t GetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Must give exactly the number of bytes PutStringList appends, because the reader jumps from block
// to block by this length. For {"ab"} that is 2 for the closing NUL plus 2 * 2 + 2 for the string,
// 8 in all. An empty list counts as 0, since callers write no list then.
std::uint32_t StringListSize(const std::vector<std::u16string>& strings)
{
    if (strings.empty())
        return 0;
    // Summed in 64 bits so that a huge list is capped at the largest 32-bit value instead of
    // wrapping round to a small one.
    std::uint64_t size = 2;
    for (const std::u16string& text : strings)
        size += 2 * text.size() + 2;
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
}

void PutStringList(std::vector<std::uint8_t>& out, const std::vector<std::u16string>& strings)
{
    for (const std::u16string& text : strings) {
        for (char16_t c : text)
            PutU16(out, c);
        PutU16(out, 0);
    }
    PutU16(out, 0);
}

/// Strings up to the first empty one or the end; an odd last byte is no character.
std::vector<std::u16string> ReadStringList(const std::uint8_t* data, std::uint32_t length)
{
    std::vector<std::u16string> strings;
    const std::uint32_t count = length / 2;
    std::uint32_t i = 0;
    while (i < count) {
        std::u16string text;
        while (i < count) {
            // Units are assembled byte by byte, so the data needs no alignment. A last string
            // without its NUL is still kept, because the inner loop also ends at the end of the
            // data.
            const char16_t c = GetU16(data + 2 * i);
            ++i;
            if (c == 0)
                break;
            text.push_back(c);
        }
        if (text.empty())
            break;
        strings.push_back(std::move(text));
    }
    return strings;
}

// Must equal what PutElement appends for the type: 4 bytes for an integer, 16 for a SYSTEMTIME, 8
// for a rational or a double. Strings vary in length and never come through here.
template <class T> constexpr std::uint32_t ElementSize()
{
    return sizeof(T);
}

template <class T> void PutElement(std::vector<std::uint8_t>& out, const T& value);
template <> void PutElement(std::vector<std::uint8_t>& out, const std::uint32_t& value)
{
    PutU32(out, value);
}
template <> void PutElement(std::vector<std::uint8_t>& out, const SYSTEMTIME& value)
{
    // Eight 16-bit parts make the 16 bytes. The order, with the day of the week third, has to
    // match the parts table in the SYSTEMTIME GetElement.
    for (WORD part : {value.wYear, value.wMonth, value.wDayOfWeek, value.wDay, value.wHour, value.wMinute,
                      value.wSecond, value.wMilliseconds})
        PutU16(out, part);
}
template <> void PutElement(std::vector<std::uint8_t>& out, const SavedSearchRational& value)
{
    PutU32(out, static_cast<std::uint32_t>(value.numerator));
    PutU32(out, static_cast<std::uint32_t>(value.denominator));
}
template <> void PutElement(std::vector<std::uint8_t>& out, const double& value)
{
    // The bit pattern is stored, not a rounded text, so a double comes back exactly as it was.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU64(out, bits);
}

template <class T> T GetElement(const std::uint8_t* p);
template <> std::uint32_t GetElement(const std::uint8_t* p)
{
    return GetU32(p);
}
template <> SYSTEMTIME GetElement(const std::uint8_t* p)
{
    SYSTEMTIME time;
    WORD* parts[] = {&time.wYear, &time.wMonth,  &time.wDayOfWeek, &time.wDay,
                     &time.wHour, &time.wMinute, &time.wSecond,    &time.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        *parts[i] = GetU16(p + 2 * i);
    return time;
}
template <> SavedSearchRational GetElement(const std::uint8_t* p)
{
    // The casts undo those of PutElement, so a negative numerator such as -1, stored as FF FF FF
    // FF, reads back as -1.
    return {static_cast<std::int32_t>(GetU32(p)), static_cast<std::int32_t>(GetU32(p + 4))};
}
template <> double GetElement(const std::uint8_t* p)
{
    const std::uint64_t bits = GetU64(p);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string Native(const std::u16string& path)
{
    return orquil::text::Utf16ToUtf8(path);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// ---- Criteria ----

template <class T> std::uint32_t SavedSearchAdv<T>::GetValuesSize() const
{
    return static_cast<std::uint32_t>(Values.size() * ElementSize<T>());
}

template <class T> bool SavedSearchAdv<T>::WriteValues(std::vector<std::uint8_t>& out) const
{
    for (const T& value : Values)
        PutElement(out, value);
    return true;
}

template <class T> bool SavedSearchAdv<T>::ReadValues(const std::uint8_t* data, std::uint32_t length)
{
    // Cleared before the length is tested, so a failed read leaves no old values behind.
    Values.clear();
    constexpr std::uint32_t size = ElementSize<T>();
    if (length < size)
        return false;
    // Takes whole elements only: 10 bytes of 4-byte integers give two values, and the last 2 bytes
    // are ignored.
    for (std::uint32_t i = 0; i + size <= length; i += size)
        Values.push_back(GetElement<T>(data + i));
    return true;
}

template <> std::uint32_t SavedSearchAdv<std::u16string>::GetValuesSize() const
{
    return StringListSize(Values);
}

// A refusal here makes EncodeSavedSearch drop all it has built, so the criterion head already
// appended to its buffer never reaches a file.
template <> bool SavedSearchAdv<std::u16string>::WriteValues(std::vector<std::uint8_t>& out) const
{
    // An empty string would end the list early on reading.
    if (Values.empty())
        return false;
    for (const std::u16string& value : Values)
        if (value.empty())
            return false;
    PutStringList(out, Values);
    return true;
}

template <> bool SavedSearchAdv<std::u16string>::ReadValues(const std::uint8_t* data, std::uint32_t length)
{
    Values = ReadStringList(data, length);
    return true;
}

// The member templates are defined in this source file, so other sources can link only to the
// types instantiated here. The 32-bit integer serves both SavedSearchBoolean and SavedSearchUInt.
// The string specialisations have to stay above, because a specialisation must be declared before
// its first use.
template class SavedSearchAdv<std::uint32_t>;
template class SavedSearchAdv<std::u16string>;
template class SavedSearchAdv<SYSTEMTIME>;
template class SavedSearchAdv<SavedSearchRational>;
template class SavedSearchAdv<double>;

// Kinds none and unsigned integer yield the same C++ class, so code that casts a criterion must go
// by ValueKind, not by the dynamic type.
std::unique_ptr<SavedSearchAdvBase> MakeSavedSearchCriterion(std::int32_t valueKind)
{
    switch (valueKind) {
    case kSavedValueNone: return std::make_unique<SavedSearchBoolean>(kSavedValueNone);
    case kSavedValueString: return std::make_unique<SavedSearchString>(kSavedValueString);
    case kSavedValueSystemTime: return std::make_unique<SavedSearchDate>(kSavedValueSystemTime);
    case kSavedValueRational: return std::make_unique<SavedSearchRationalValue>(kSavedValueRational);
    case kSavedValueUInt: return std::make_unique<SavedSearchUInt>(kSavedValueUInt);
    case kSavedValueDouble: return std::make_unique<SavedSearchDouble>(kSavedValueDouble);
    default: return nullptr;
    }
}

// ---- The record ----

SavedSearchState::SavedSearchState(const SavedSearchState& other)
    : FileName(other.FileName), Folders(other.Folders), CategoryPaths(other.CategoryPaths), Words(other.Words),
      QuickFlags(other.QuickFlags), SearchType(other.SearchType), BasicFlags(other.BasicFlags)
{
    // The criteria are held by unique_ptr and can't be copied as a vector; Clone makes a deep copy
    // that keeps the concrete type.
    for (const auto& criterion : other.Criteria)
        Criteria.push_back(criterion->Clone());
}

SavedSearchState& SavedSearchState::operator=(const SavedSearchState& other)
{
    if (this != &other) {
        // The copy is finished before this object changes, so an exception while cloning leaves
        // the old record whole.
        SavedSearchState copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// ---- Bytes ----

std::vector<std::uint8_t> EncodeSavedSearch(const SavedSearchState& state, const ISavedSearchFieldKeys* keys)
{
    // Twelve zeros hold the header's place, because the block count is known only after the last
    // block.
    std::vector<std::uint8_t> out(12, 0);
    // Starts at 1 for the flags block, which is written even for an empty record; a valid file
    // therefore has at least one block.
    DWORD blocks = 1;
    PutU32(out, 1);
    PutU32(out, 12);
    PutU32(out, state.QuickFlags);
    PutU32(out, state.SearchType);
    PutU32(out, state.BasicFlags);
    auto putList = [&](DWORD type, const std::vector<std::u16string>& strings) {
        // An empty string inside a list would end it on reading: such strings are left out.
        std::vector<std::u16string> kept;
        for (const std::u16string& text : strings)
            if (!text.empty())
                kept.push_back(text);
        // A list with nothing left gets no block at all, and reading leaves that member empty. A
        // record holding only the file name "ab" takes 12 + 20 + 16 = 48 bytes in two blocks.
        if (kept.empty())
            return;
        PutU32(out, type);
        PutU32(out, StringListSize(kept));
        PutStringList(out, kept);
        ++blocks;
    };
    if (!state.FileName.empty())
        putList(2, {state.FileName});
    putList(3, state.Words);
    putList(4, state.CategoryPaths);
    putList(5, state.Folders);
    for (const auto& criterion : state.Criteria) {
        const std::uint32_t size = criterion->GetValuesSize();
        PutU32(out, 6);
        PutU32(out, size + kCriterionHeadSize);
        // Without keys the stored key is 0, which DecodeSavedSearch turns into tag -1: the
        // criterion survives, but its field is lost.
        PutU64(out, static_cast<std::uint64_t>(keys ? keys->GetKey(criterion->Tag) : 0));
        PutU32(out, static_cast<std::uint32_t>(criterion->Operator));
        PutU32(out, static_cast<std::uint32_t>(criterion->ValueKind));
        // A criterion of kind none is its head alone; its operator carries the whole meaning.
        if (criterion->ValueKind != kSavedValueNone && !criterion->WriteValues(out))
            return {};
        ++blocks;
    }
    std::vector<std::uint8_t> header;
    PutU32(header, kSavedSearchMagic);
    PutU32(header, kSavedSearchVersion);
    PutU32(header, blocks);
    std::memcpy(out.data(), header.data(), 12);
    return out;
}

bool DecodeSavedSearch(const std::uint8_t* data, std::size_t size, const ISavedSearchFieldKeys* keys,
                       SavedSearchState& state)
{
    // Reset first, so nothing of the caller's earlier record mixes with the result. When false
    // comes back after some blocks, their contents are still in the state.
    state = SavedSearchState();
    if (!data || size < 12 || GetU32(data) != kSavedSearchMagic)
        return false;
    const std::uint32_t count = GetU32(data + 8);
    if (count < 1)
        return false;
    std::size_t at = 12;
    for (std::uint32_t block = 0; block < count; ++block) {
        // The position never passes the size, so this unsigned subtraction can't wrap; the length
        // test below keeps it so.
        if (size - at < kHeadSize)
            return false;
        const std::uint32_t type = GetU32(data + at);
        const std::uint32_t length = GetU32(data + at + 4);
        at += kHeadSize;
        // A length past the end is a file cut short (or damaged): keep what came before.
        if (length > size - at)
            return true;
        const std::uint8_t* body = data + at;
        // Moved on before the body is looked at, so that skipping a block, or leaving the switch
        // early, still lands on the next block head.
        at += length;
        // Unknown types and empty blocks are stepped over, and the blocks behind them are still
        // read.
        if (type < 1 || type > 6 || length == 0)
            continue;
        switch (type) {
        case 1:
            if (length < 12)
                return true;
            state.QuickFlags = GetU32(body);
            state.SearchType = GetU32(body + 4);
            state.BasicFlags = GetU32(body + 8);
            break;
        case 2: {
            const std::vector<std::u16string> strings = ReadStringList(body, length);
            // The file name is stored as a list of one; further strings are ignored.
            state.FileName = strings.empty() ? std::u16string() : strings.front();
            break;
        }
        case 3: state.Words = ReadStringList(body, length); break;
        case 4: state.CategoryPaths = ReadStringList(body, length); break;
        case 5: state.Folders = ReadStringList(body, length); break;
        case 6: {
            if (length < kCriterionHeadSize)
                return true;
            const auto key = static_cast<std::int64_t>(GetU64(body));
            const auto op = static_cast<std::int32_t>(GetU32(body + 8));
            const auto kind = static_cast<std::int32_t>(GetU32(body + 12));
            std::unique_ptr<SavedSearchAdvBase> criterion = MakeSavedSearchCriterion(kind);
            // An unknown value kind costs only this criterion, since the position already stands
            // behind its block.
            if (!criterion)
                break;
            // A criterion whose key is 0 or unknown to the keys stays in the record with tag -1,
            // so its operator and values can still be seen by the caller.
            criterion->Tag = keys && key != 0 ? keys->GetTag(key) : -1;
            criterion->Operator = op;
            if (kind != kSavedValueNone &&
                !criterion->ReadValues(body + kCriterionHeadSize, length - kCriterionHeadSize))
                return true;
            state.Criteria.push_back(std::move(criterion));
            break;
        }
        default: break;
        }
    }
    return true;
}

// ---- Field keys of a frame ----

SavedSearchFrameKeys::SavedSearchFrameKeys(IBrowser* browser)
{
    if (!browser)
        return;
    // The handler is borrowed from the frame's data manager, so this object must not be used after
    // that manager is gone.
    if (CDataManager* data = browser->GetDataManager())
        m_handler = data->GetMetadataHandler();
}

std::int64_t SavedSearchFrameKeys::GetKey(std::int32_t tag) const
{
    // Stays 0, the answer for "no key", when there is no handler.
    std::int64_t key = 0;
    if (m_handler)
        m_handler->GetSlotKey(static_cast<METADATA_TAG>(tag), key);
    return key;
}

std::int32_t SavedSearchFrameKeys::GetTag(std::int64_t key) const
{
    METADATA_TAG tag = static_cast<METADATA_TAG>(-1);
    if (!m_handler || key == 0 || !m_handler->GetTagFromFieldSetFieldID(key, tag))
        return -1;
    return static_cast<std::int32_t>(tag);
}

// ---- Files ----

std::u16string NormalizeSavedSearchFolder(const std::u16string& folder)
{
    const std::u16string trim = u" /\\";
    const std::size_t first = folder.find_first_not_of(trim);
    std::u16string core;
    if (first != std::u16string::npos)
        core = folder.substr(first, folder.find_last_not_of(trim) - first + 1);
    // The options hold an absolute path; trimming took its leading "/".
    const std::size_t lead = folder.find_first_not_of(u' ');
    if (lead != std::u16string::npos && folder[lead] == u'/')
        core.insert(core.begin(), u'/');
    if (core.empty() || core.back() != u'/')
        core.push_back(u'/');
    return core;
}

std::u16string GetSavedSearchFolder()
{
    std::u16string folder;
    LockedSharedRef<CGlobalOptions> global = orquil::options::GetOptionsGlobalOptions();
    {
        // The scope holds the options lock only while the text is copied, so the file system work
        // below runs without it.
        auto guard = global.GetGuard();
        if (const CGlobalOptions* values = guard.Lock())
            folder = values->GetSavedSearchesFolder();
    }
    folder = NormalizeSavedSearchFolder(folder);
    // A bare "/" is also what an empty option turns into, so nothing is created for it.
    if (folder != u"/" && !IsRegularFile(Native(folder)))
        CreateFolderPath(folder, true);
    return folder;
}

std::u16string SavedSearchFilePath(const std::u16string& folder, const std::u16string& name)
{
    return folder + name + u".search";
}

void ListSavedSearches(const std::u16string& folder, std::vector<std::u16string>& names)
{
    names.clear();
    const std::string native = Native(folder);
    DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
    if (!dir)
        return;
    static constexpr std::string_view kExtension = ".search";
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view file = item->d_name;
        // The size test drops a file named just ".search", which would give an empty name. The
        // temporary files of RenameSavedSearchFile end in ".tmp" and so don't show up either.
        if (file.size() <= kExtension.size() || file.substr(file.size() - kExtension.size()) != kExtension)
            continue;
        // Joined without a separator, which is why the folder must end with "/". The check follows
        // symbolic links, so a link to a regular file is listed.
        if (!IsRegularFile(native + std::string(file)))
            continue;
        std::u16string name = orquil::text::Utf8ToUtf16(file);
        // Cuts at the last dot, which is the extension's: "a.b.search" gives "a.b".
        name.erase(name.rfind(u'.'));
        names.push_back(std::move(name));
    }
    ::closedir(dir);
}

bool SavedSearchFileExists(const std::u16string& folder, const std::u16string& name)
{
    return IsRegularFile(Native(SavedSearchFilePath(folder, name)));
}

void DeleteSavedSearchFile(const std::u16string& folder, const std::u16string& name)
{
    ::unlink(Native(SavedSearchFilePath(folder, name)).c_str());
}

void RenameSavedSearchFile(const std::u16string& folder, const std::u16string& oldName, const std::u16string& newName)
{
    if (oldName == newName)
        return;
    const std::string from = Native(SavedSearchFilePath(folder, oldName));
    const std::string to = Native(SavedSearchFilePath(folder, newName));
    if (!IsRegularFile(from))
        return;
    // Through a temporary name, so that names differing only in case on a folding file system
    // still move.
    const std::string temp = Native(folder) + ".rename-" + std::to_string(::getpid()) + ".search.tmp";
    // The process id in the temporary name keeps two processes renaming in the same folder apart.
    if (::rename(from.c_str(), temp.c_str()) != 0)
        return;
    // If the second step fails, the file goes back to its old name; otherwise it would stay under
    // a name that ListSavedSearches skips.
    if (::rename(temp.c_str(), to.c_str()) != 0)
        ::rename(temp.c_str(), from.c_str());
}

bool WriteSavedSearchFile(const std::u16string& folder, const ISavedSearchFieldKeys* keys, const std::u16string& name,
                          const SavedSearchState& state)
{
    const std::vector<std::uint8_t> bytes = EncodeSavedSearch(state, keys);
    // An encoding holds at least its header, so a smaller result means a criterion could not be
    // stored. This is tested before the writer opens anything.
    if (bytes.size() < 12)
        return false;
    SafeFileWriter writer;
    if (!writer.Open(SavedSearchFilePath(folder, name)))
        return false;
    int write = 0;
    auto writeAll = [&](const std::uint8_t* data, std::size_t size) {
        // The count goes up only while a hook is set: 0 is the zeros, 1 the blocks, 2 the header.
        if (g_writeHook && !g_writeHook(write++))
            return false;
        return writer.WriteAll(data, size);
    };
    // The blocks first, then the header over the zeros held for it.
    const std::vector<std::uint8_t> zeros(12, 0);
    if (!writeAll(zeros.data(), zeros.size()) || !writeAll(bytes.data() + 12, bytes.size() - 12))
        return false;
    // Back to the start, so that the header lands on the zeros and not behind the blocks. Each
    // failure up to here returns without Commit.
    if (::lseek(writer.Fd(), 0, SEEK_SET) != 0 || !writeAll(bytes.data(), 12))
        return false;
    return writer.Commit();
}

bool WriteSavedSearchFile(const std::u16string& folder, IBrowser* browser, const std::u16string& name,
                          const SavedSearchState& state)
{
    const SavedSearchFrameKeys keys(browser);
    // A frame without a metadata handler is passed on as no keys, and the criteria are then stored
    // with key 0.
    return WriteSavedSearchFile(folder, keys.IsAvailable() ? &keys : nullptr, name, state);
}

bool ReadSavedSearchFile(const std::u16string& folder, const ISavedSearchFieldKeys* keys, const std::u16string& name,
                         SavedSearchState& state)
{
    state = SavedSearchState();
    const std::string path = Native(SavedSearchFilePath(folder, name));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Tested on the open descriptor, so the checks apply to the very file that is read. The size
    // limit also bounds the buffer allocated below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kSavedSearchMaxFileSize)) {
        ::close(fd);
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A read interrupted by a signal is tried again; other errors and the end of the file stop
        // the loop.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Passes the bytes really read, not the size from fstat, so a file that shrank meanwhile is
    // decoded as a shorter one.
    return DecodeSavedSearch(bytes.data(), got, keys, state);
}

bool ReadSavedSearchFile(const std::u16string& folder, IBrowser* browser, const std::u16string& name,
                         SavedSearchState& state)
{
    const SavedSearchFrameKeys keys(browser);
    return ReadSavedSearchFile(folder, keys.IsAvailable() ? &keys : nullptr, name, state);
}

bool HasInvalidSavedSearchNameCharacter(const std::u16string& name)
{
    // Neither an empty name nor one over the length limit is caught here; both give false.
    return name.find_first_of(u"<>:\"/\\|") != std::u16string::npos;
}

namespace orquil::detail {
void SetSavedSearchWriteHook(SavedSearchWriteHook hook)
{
    g_writeHook = hook;
}
} // namespace orquil::detail
