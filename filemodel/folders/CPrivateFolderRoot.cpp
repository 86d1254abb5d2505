/*
 * Keeps the user's files in password-protected zip containers inside numbered storage folders
 * below one data folder. The "Restore.zip" of a storage folder shows which password belongs to it
 * and records where each container's contents came from. Open looks for the storage folder that
 * the typed password opens, and RunCreation makes a new one; the other methods then reach the
 * containers through cached CPrivateArchiveFolder objects. m_lock guards the password, the paths
 * and that cache; it is released before prompts and zip work, so methods take copies first. Close
 * wipes the password and empties the cache.
 */
#include "filemodel/folders/CPrivateFolderRoot.h"

#include "filemodel/CDirEntry.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "plugins/AM_PlugIn.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orquil::privfolder {

/// "Another private folder already uses this password." and its caption.
constexpr UINT kPasswordInUseText = 17290;
constexpr UINT kPasswordInUseCaption = 17291;
/// "No private folder opens with this password. Try again?" and its caption.
constexpr UINT kWrongPasswordText = 17295;
constexpr UINT kWrongPasswordCaption = 17296;
/// The private folder's name, the path of its node in the folder tree.
constexpr UINT kPrivateFolderName = 17222;
constexpr const char* kRestoreArchive = "Restore.zip";
constexpr const char* kRestoreMember = "Restore.txt";

std::atomic<IPrivateFolderPrompts*> g_prompts{nullptr};

std::string Native(const std::u16string& text)
{
    return orquil::text::Utf16ToUtf8(text);
}

std::u16string Text(const std::string& text)
{
    return orquil::text::Utf8ToUtf16Lossless(text);
}

// Used where an archive is only opened and read; code that creates or adds goes through
// ZipWriterPlugIn.
AM_PlugIn* ZipPlugIn()
{
    IArchivePlugInHost* host = GetArchivePlugInHost();
    return host != nullptr ? host->FindArchiver(u"Restore.zip") : nullptr;
}

/// The plug-in that writes zips, with its zip format: one that only reads them comes first for
/// a ".zip" name yet cannot make or change "Restore.zip" and the containers.
AM_PlugIn* ZipWriterPlugIn(std::uint32_t& formatId)
{
    IArchivePlugInHost* host = GetArchivePlugInHost();
    return host != nullptr ? host->FindZipArchivePlugIn(formatId) : nullptr;
}

// The context is the address of the password string given to ZipHandle, so that string must
// outlive the handle. The methods below therefore close the handle before they wipe their copy.
std::int32_t CopyPasswordCallback(std::intptr_t context, std::int32_t, const char*, std::int32_t size, char* buffer)
{
    const auto* password = reinterpret_cast<const std::string*>(context);
    if (buffer == nullptr || size <= 0)
        return AMP_ERROR_CANCELLED;
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    // The password must leave room for the terminating zero: with a buffer of 16 bytes, 15 bytes
    // are copied, while 16 bytes are answered as cancelled rather than cut short.
    if (password == nullptr || password->empty() || password->size() >= static_cast<std::size_t>(size))
        return AMP_ERROR_CANCELLED;
    std::memcpy(buffer, password->data(), password->size());
    return AMP_OK;
}

std::int32_t KeepGoing(std::intptr_t, std::int32_t, std::int64_t, std::int64_t)
{
    return 1;
}

/// One zip handle of the private folder's own work on "Restore.zip" and new containers.
class ZipHandle {
public:
    /// formatId: the zip format to create and add in, from the writer lookup; 0 to read only.
    ZipHandle(AM_PlugIn* plugIn, const std::string* password, std::uint32_t formatId = 0)
        : m_plugIn(plugIn), m_password(password), m_formatId(formatId)
    {
    }
    // Closes the handle on early exits too. Code that writes calls Close itself, because a failure
    // reported here would be lost.
    ~ZipHandle() { Close(); }
    // A copy would hold the same plug-in handle and close it a second time.
    ZipHandle(const ZipHandle&) = delete;
    ZipHandle& operator=(const ZipHandle&) = delete;

    bool Open(const std::string& path)
    {
        AMP_OpenRequest request{1, 0, path.c_str(), &CopyPasswordCallback, reinterpret_cast<std::intptr_t>(m_password)};
        return m_plugIn->OpenArchive(reinterpret_cast<std::intptr_t>(&request),
                                     reinterpret_cast<std::intptr_t>(&m_handle)) == AMP_OK;
    }
    bool Create(const std::string& path)
    {
        AMP_CreateRequest request{0, 0, path.c_str(), m_formatId, 0, &CopyPasswordCallback, m_password->c_str()};
        return m_plugIn->CreateArchive(reinterpret_cast<std::intptr_t>(&request),
                                       reinterpret_cast<std::intptr_t>(&m_handle)) == AMP_OK;
    }
    bool Close()
    {
        // Without a handle there is nothing to fail, so a caller combining this result with its
        // own still reports the earlier error.
        if (m_handle == 0)
            return true;
        AMP_CloseRequest close{};
        const bool ok = m_plugIn->CloseArchive(m_handle, reinterpret_cast<std::intptr_t>(&close)) == AMP_OK;
        // Cleared even when closing failed, so the destructor does not hand the same handle to the
        // plug-in again.
        m_handle = 0;
        return ok;
    }
    /// The members' records; false when they cannot be read.
    bool Members(std::vector<AMP_FileInfo>& members)
    {
        AMP_ArchiveInfo info{};
        // A positive count without a list is taken as a failure, not as an empty archive;
        // DropContainerIfEmpty deletes on the strength of that difference.
        if (m_plugIn->GetArchiveInfo(m_handle, reinterpret_cast<std::intptr_t>(&info)) != AMP_OK || info.count < 0 ||
            (info.count > 0 && info.files == nullptr))
            return false;
        // Copied out of the plug-in's array, so Read can change the records without touching the
        // plug-in's own.
        members.assign(info.files, info.files + info.count);
        return true;
    }
    /// A member's bytes, decrypted with the password; false when it is missing or will not open.
    bool Read(const std::string& name, std::string& bytes)
    {
        std::vector<AMP_FileInfo> members;
        if (!Members(members))
            return false;
        for (AMP_FileInfo& member : members) {
            // Ends the name inside its array even if the plug-in filled it to the last byte.
            member.name[sizeof member.name - 1] = 0;
            if (!orquil::text::EqualsNoCase(Text(member.name), Text(name)))
                continue;
            // Members above 1,048,576 bytes are refused before any memory is set aside for them;
            // what is read here are short notes.
            if (member.fullSize > (1u << 20))
                return false;
            bytes.assign(static_cast<std::size_t>(member.fullSize), '\0');
            // A buffer of at least one byte even for an empty member.
            std::string buffer(bytes.size() + 1, '\0');
            // FileDecode takes the password from the member's record. The field is cleared again
            // right after the call, whatever the result.
            std::memcpy(member.password, m_password->data(), std::min(m_password->size(), sizeof member.password - 1));
            AMP_DecodeOutput output{0, 0, nullptr, buffer.data(), nullptr, 0};
            const std::int32_t result = m_plugIn->FileDecode(m_handle, reinterpret_cast<std::intptr_t>(&member),
                                                             reinterpret_cast<std::intptr_t>(&output));
            std::memset(member.password, 0, sizeof member.password);
            // The bytes are handed over even when decoding failed, so a caller must go by the
            // return value and not by whether they are empty.
            bytes.assign(buffer.data(), bytes.size());
            return result == AMP_OK;
        }
        return false;
    }
    bool Add(const std::string& diskPath, const std::string& memberName)
    {
        // The first call passes no buffer and must answer "too small" while storing the size it
        // needs; the second fills a block of that size. A size of 0 or above 4096 is taken as a
        // bad answer.
        std::uint32_t size = 0;
        if (m_plugIn->GetDefaultAddParams(static_cast<std::int32_t>(m_formatId), reinterpret_cast<std::intptr_t>(&size),
                                          0) != AMP_ERROR_BUFFER_TOO_SMALL ||
            size == 0 || size > 4096)
            return false;
        std::vector<std::uint8_t> parameters(size);
        if (m_plugIn->GetDefaultAddParams(static_cast<std::int32_t>(m_formatId), reinterpret_cast<std::intptr_t>(&size),
                                          reinterpret_cast<std::intptr_t>(parameters.data())) != AMP_OK)
            return false;
        // Two parallel lists, each ended by a null: where the file lies on disk and the name it
        // gets in the archive. "/d/1/Restore.txt" is thus stored as plain "Restore.txt".
        const char* disks[] = {diskPath.c_str(), nullptr};
        const char* names[] = {memberName.c_str(), nullptr};
        AMP_AddRequest request{0, disks, names, &KeepGoing, 0};
        std::uint64_t added = 0;
        return m_plugIn->AddFiles(m_handle, reinterpret_cast<std::intptr_t>(parameters.data()),
                                  reinterpret_cast<std::intptr_t>(&request),
                                  reinterpret_cast<std::intptr_t>(&added)) == AMP_OK;
    }

private:
    // Neither the plug-in nor the password is owned; both must stay valid until the handle is
    // closed.
    AM_PlugIn* m_plugIn;
    const std::string* m_password;
    std::uint32_t m_formatId;
    std::intptr_t m_handle = 0;
};

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check covers the whole job: a stream that failed to open or to write stays failed
    // through the flush. Empty bytes leave an empty file.
    return static_cast<bool>(out.flush());
}

bool IsArchiveName(const std::u16string& name)
{
    IArchivePlugInHost* host = GetArchivePlugInHost();
    return host != nullptr && host->FindArchiver(name) != nullptr;
}

int Ask(UINT textId, UINT captionId, UINT type)
{
    const std::u16string text = orquil::lang::LoadString(textId);
    const std::u16string caption = orquil::lang::LoadString(captionId);
    return MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                       type);
}

} // namespace orquil::privfolder

using namespace orquil::privfolder;

// Installs the prompts for the whole process and returns the previous ones, so that a caller can
// put them back. The pointer is not owned. With null, Open and RunCreation return without asking
// anything.
IPrivateFolderPrompts* SetPrivateFolderPrompts(IPrivateFolderPrompts* prompts)
{
    return g_prompts.exchange(prompts);
}

IPrivateFolderPrompts* GetPrivateFolderPrompts()
{
    return g_prompts.load();
}

CPrivateFolderRoot::CPrivateFolderRoot(IFolderDataManager* dataManager)
    : CVirtualFolder(dataManager, kFolderPrivateRoot)
{
}

CPrivateFolderRoot::~CPrivateFolderRoot()
{
    WipeSecret(m_password);
}

std::u16string CPrivateFolderRoot::GetDataFolder()
{
    std::lock_guard guard(m_lock);
    if (m_dataFolder.empty()) {
        const fs::path folder = orquil::store::DataFolder() / "ZEL Systems" / "data";
        // The path is remembered only once the folder is there. After a failure the result is
        // empty and the next call tries again.
        if (orquil::store::EnsureFolder(folder))
            m_dataFolder = Text(folder.string());
    }
    return m_dataFolder;
}

// Hands out a copy so that slow zip work can run without the lock. Whoever calls this must wipe
// the copy on every way out.
std::string CPrivateFolderRoot::PasswordCopy()
{
    std::lock_guard guard(m_lock);
    return m_password;
}

std::u16string CPrivateFolderRoot::GetStoragePath()
{
    std::lock_guard guard(m_lock);
    return m_storagePath;
}

std::u16string CPrivateFolderRoot::GetPassword()
{
    std::string password = PasswordCopy();
    std::u16string text = orquil::text::Utf8ToUtf16(password);
    WipeSecret(password);
    return text;
}

// Judged by the password, not by the storage path: while Open or RunCreation is trying a typed
// password, this is already true although GetStoragePath is still empty.
bool CPrivateFolderRoot::IsOpen()
{
    std::lock_guard guard(m_lock);
    return !m_password.empty();
}

// Tries m_password, which the caller must have set, on the "Restore.zip" of each storage folder
// and returns the first folder that opens. It leaves m_storagePath alone; empty means that none
// matched.
std::u16string CPrivateFolderRoot::FindStorageFolder()
{
    const std::u16string data = GetDataFolder();
    AM_PlugIn* plugIn = ZipPlugIn();
    std::string password = PasswordCopy();
    std::u16string found;
    std::error_code ec;
    if (!data.empty() && plugIn != nullptr && !password.empty()) {
        // With the error code passed in, a data folder that cannot be opened gives an empty loop
        // instead of an exception.
        for (const fs::directory_entry& item : fs::directory_iterator(fs::path(Native(data)), ec)) {
            const fs::path restore = item.path() / kRestoreArchive;
            if (!fs::is_regular_file(restore, ec))
                continue;
            // A damaged "Restore.zip" of one storage folder does not hide the others.
            ZipHandle zip(plugIn, &password);
            std::string bytes;
            // CreateStorageFolder stores "Restore.txt" with no content, so the test is whether the
            // member can be read, not what it says.
            if (zip.Open(restore.string()) && zip.Read(kRestoreMember, bytes)) {
                found = Text(item.path().string());
                break;
            }
        }
    }
    WipeSecret(password);
    return found;
}

std::u16string CPrivateFolderRoot::CreateStorageFolder()
{
    const std::u16string data = GetDataFolder();
    std::uint32_t zipFormat = 0;
    AM_PlugIn* plugIn = ZipWriterPlugIn(zipFormat);
    if (data.empty() || plugIn == nullptr)
        return {};
    std::string folder;
    // Takes the lowest free number: with "1" and "2" present, "3" is made. mkdir both tests and
    // claims the name, so two callers cannot get the same folder. An error other than "already
    // exists" would recur for each number and ends the search.
    for (int n = 1; n < 100000; ++n) {
        const std::string candidate = Native(data) + "/" + std::to_string(n);
        if (::mkdir(candidate.c_str(), 0700) == 0) {
            folder = candidate;
            break;
        }
        if (errno != EEXIST)
            return {};
    }
    if (folder.empty())
        return {};
    std::string password = PasswordCopy();
    bool made = false;
    {
        ZipHandle zip(plugIn, &password, zipFormat);
        // AddFiles takes its input from disk, so an empty marker file is written, added and then
        // removed whether or not the add worked.
        const std::string marker = folder + "/" + kRestoreMember;
        made = !password.empty() && zip.Create(folder + "/" + kRestoreArchive) && WriteWholeFile(marker, {}) &&
               zip.Add(marker, kRestoreMember);
        // Close stands first so that it runs even after a failed step, and its own failure counts
        // as well.
        made = zip.Close() && made;
        std::error_code ec;
        fs::remove(marker, ec);
    }
    WipeSecret(password);
    if (!made) {
        // A storage folder without its proof could never be opened: files moved there would be lost.
        std::error_code ec;
        fs::remove_all(folder, ec);
        return {};
    }
    return Text(folder);
}

// Makes an empty container in the open storage folder and, given an origin, notes where its
// contents came from. Returns 0 and sets path on success. Otherwise path is left as it was:
// kFolderNotSupported without a writer, storage folder or password, -10 when the file cannot be
// made.
int CPrivateFolderRoot::CreateContainer(const std::u16string& origin, std::u16string& path)
{
    std::uint32_t zipFormat = 0;
    AM_PlugIn* plugIn = ZipWriterPlugIn(zipFormat);
    const std::u16string storage = GetStoragePath();
    std::string password = PasswordCopy();
    if (plugIn == nullptr || storage.empty() || password.empty()) {
        WipeSecret(password);
        return kFolderNotSupported;
    }
    std::string file;
    // Numbers start at 0 and gaps are filled: with "0.zip" and "2.zip" present, "1.zip" is
    // claimed. A number can therefore come back after its container was deleted.
    for (int n = 0; n < 100000 && file.empty(); ++n) {
        const std::string candidate = Native(storage) + "/" + std::to_string(n) + ".zip";
        // Claims the name at once, so two callers never share a container.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::close(fd);
            file = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    bool made = false;
    if (!file.empty()) {
        ZipHandle zip(plugIn, &password, zipFormat);
        // The name given to the plug-in is that of the empty file just claimed, so creating has to
        // accept a file that is already there.
        made = zip.Create(file);
        made = zip.Close() && made;
    }
    WipeSecret(password);
    if (!made) {
        std::error_code ec;
        if (!file.empty())
            fs::remove(file, ec);
        return -10;
    }
    path = Text(file);
    // The container counts as made even if this note cannot be written; its origin then reads as
    // empty.
    if (!origin.empty())
        RecordContainerOrigin(Text(fs::path(file).filename().string()), origin);
    return 0;
}

// The origin of "0.zip" becomes the member "0.zip.txt" of "Restore.zip". It is first written as a
// file in the storage folder, because Add reads from disk, and that file is removed on success and
// failure alike.
bool CPrivateFolderRoot::RecordContainerOrigin(const std::u16string& containerName, const std::u16string& origin)
{
    std::uint32_t zipFormat = 0;
    AM_PlugIn* plugIn = ZipWriterPlugIn(zipFormat);
    const std::u16string storage = GetStoragePath();
    if (plugIn == nullptr || storage.empty())
        return false;
    const std::string name = Native(containerName) + ".txt";
    const std::string note = Native(storage) + "/" + name;
    std::string password = PasswordCopy();
    bool ok = false;
    if (WriteWholeFile(note, Native(origin))) {
        ZipHandle zip(plugIn, &password, zipFormat);
        std::vector<AMP_FileInfo> members;
        // The plug-in replaces a member of that name in the same step as the add.
        ok = zip.Open(Native(storage) + "/" + kRestoreArchive) && zip.Members(members) && zip.Add(note, name);
        // Closing first keeps the order needed here: the archive is finished before the note it
        // was fed from is deleted.
        ok = zip.Close() && ok;
    }
    WipeSecret(password);
    std::error_code ec;
    fs::remove(note, ec);
    return ok;
}

std::u16string CPrivateFolderRoot::ReadContainerOrigin(const std::u16string& containerName)
{
    AM_PlugIn* plugIn = ZipPlugIn();
    const std::u16string storage = GetStoragePath();
    if (plugIn == nullptr || storage.empty())
        return {};
    std::string password = PasswordCopy();
    std::string bytes;
    {
        ZipHandle zip(plugIn, &password);
        if (!zip.Open(Native(storage) + "/" + kRestoreArchive) || !zip.Read(Native(containerName) + ".txt", bytes))
            bytes.clear();
    }
    WipeSecret(password);
    return Text(bytes);
}

// Joins the container's recorded origin with the path inside it. With the storage path "/d/1" and
// the origin "/home/u" for "0.zip", the path "/d/1/0.zip/pics/a.jpg" gives "/home/u/pics/a.jpg",
// and "/d/1/0.zip" alone gives "/home/u". Empty when the path lies outside the storage folder or
// no origin is known.
std::u16string CPrivateFolderRoot::GetOriginalPathOf(const std::u16string& path)
{
    const std::u16string storage = GetStoragePath();
    if (storage.empty() || path.size() <= storage.size() + 1 || path.compare(0, storage.size(), storage) != 0 ||
        path[storage.size()] != u'/')
        return {};
    const std::u16string rest = path.substr(storage.size() + 1);
    const std::size_t cut = rest.find(u'/');
    const std::u16string container = rest.substr(0, cut);
    const std::u16string inside = cut == std::u16string::npos ? u"" : rest.substr(cut + 1);
    std::u16string origin = ReadContainerOrigin(container);
    if (!origin.empty() && !inside.empty())
        origin += (origin.back() == u'/' ? u"" : u"/") + inside;
    return origin;
}

std::u16string CPrivateFolderRoot::GetOriginalPath(const DirEntryRefCountPtr& entry)
{
    return entry.IsNull() ? std::u16string() : GetOriginalPathOf(entry->GetPath(false));
}

std::vector<std::u16string> CPrivateFolderRoot::ContainerPaths()
{
    std::vector<std::u16string> paths;
    const std::u16string storage = GetStoragePath();
    if (storage.empty())
        return paths;
    std::error_code ec;
    for (const fs::directory_entry& item : fs::directory_iterator(fs::path(Native(storage)), ec)) {
        const std::u16string name = Text(item.path().filename().string());
        // "Restore.zip" is the storage folder's own record, not a container; listing it would mix
        // its notes with the user's files.
        if (orquil::text::EqualsNoCase(name, Text(kRestoreArchive)) || !item.is_regular_file(ec) ||
            !IsArchiveName(name))
            continue;
        paths.push_back(Text(item.path().string()));
    }
    // Directory order is unspecified, so sorting makes searches that stop at the first match
    // repeatable. The order is that of text: "10.zip" comes before "2.zip".
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Returns the one shared folder object for a container and makes it on first use. The password is
// copied into it at that moment, which is why Close has to drop these objects.
std::shared_ptr<CPrivateArchiveFolder> CPrivateFolderRoot::ContainerFolder(const std::u16string& containerPath)
{
    const std::u16string data = GetDataFolder();
    if (data.empty() || containerPath.size() <= data.size() + 1 || containerPath.compare(0, data.size(), data) != 0)
        return nullptr;
    std::lock_guard guard(m_lock);
    // Looked up and filled under one lock, so two threads asking for the same container get the
    // same object. m_password and m_storagePath are read directly below because the lock is
    // already held.
    auto& folder = m_containers[containerPath];
    if (!folder) {
        DirEntryRefCountPtr storage = m_dataManager != nullptr
                                          ? m_dataManager->GetDirEntryFromPathString(m_storagePath, {})
                                          : DirEntryRefCountPtr();
        // The archive is named relative to the data folder: with "/d" as data folder, "/d/1/0.zip"
        // becomes "1/0.zip".
        auto inner =
            std::make_shared<CArchiveFolder>(m_dataManager, data, containerPath.substr(data.size() + 1), storage);
        inner->SetPassword(orquil::text::Utf8ToUtf16(m_password));
        // What the private folder holds never reaches the catalogue.
        inner->KeepOutOfCatalog();
        // The folder gets this object as its state, and its PathExists calls back into
        // GetStoragePath, which takes m_lock. Do not call it with m_lock held. Once the storage
        // path is cleared, a folder someone still holds finds nothing.
        folder = std::make_shared<CPrivateArchiveFolder>(m_dataManager, this);
        folder->SetInnerFolder(std::move(inner));
    }
    return folder;
}

// Lists the contents of all containers into one table, so the user sees a single folder and no
// containers. A closed private folder is an empty listing, not an error; false is returned only
// for a cancelled job.
bool CPrivateFolderRoot::ListContents(const DirEntryRefCountPtr&, CDirRefTable& table, const ListOptions& options,
                                      BrowseJob* job)
{
    if (!IsOpen() || m_dataManager == nullptr)
        return true;
    for (const std::u16string& path : ContainerPaths()) {
        if (job != nullptr && job->IsCancelled())
            return false;
        DirEntryRefCountPtr entry = m_dataManager->GetDirEntryFromPathString(path, {});
        auto folder = ContainerFolder(path);
        if (entry.IsNull() || !folder)
            continue;
        // The result is not looked at, so a container that cannot be listed does not keep the
        // others from showing.
        folder->ListContents(entry, table, options, job);
    }
    return job == nullptr || !job->IsCancelled();
}

bool CPrivateFolderRoot::PathExists(const std::u16string& path)
{
    const std::u16string storage = GetStoragePath();
    // A quick test that spares reading the storage folder; the slash that must follow the prefix
    // is checked by each container's own PathExists.
    if (storage.empty() || path.compare(0, storage.size(), storage) != 0)
        return false;
    for (const std::u16string& container : ContainerPaths()) {
        auto folder = ContainerFolder(container);
        if (folder && folder->PathExists(path))
            return true;
    }
    return false;
}

bool CPrivateFolderRoot::HasSubfolders(const DirEntryRefCountPtr& entry, bool countFiles, bool includeHidden,
                                       bool useCatalog)
{
    if (!IsOpen())
        return false;
    for (const std::u16string& container : ContainerPaths()) {
        auto folder = ContainerFolder(container);
        if (folder && folder->HasSubfolders(entry, countFiles, includeHidden, useCatalog))
            return true;
    }
    return false;
}

// Copies a file or a whole folder into a container and then, unless keepOriginal is set, removes
// the originals. An item whose name is already held goes into that container; otherwise a new one
// is made. Returns 0 on success, -18 for an unusable name, kFolderNotSupported while closed, or
// the code of the step that failed.
int CPrivateFolderRoot::MoveItemIn(const std::u16string& path, bool keepOriginal)
{
    if (path.empty() || path == u"/")
        return 0;
    const std::u16string name = path.substr(path.find_last_of(u'/') + 1);
    // Besides the forbidden characters, the path must survive the trip to UTF-8 and back
    // unchanged, since the disk and the zip both get the UTF-8 form.
    if (name.find_first_of(u"*?\"<>|") != std::u16string::npos || orquil::text::Utf8ToUtf16(Native(path)) != path)
        return -18;
    if (!IsOpen())
        return kFolderNotSupported;
    std::u16string target = ContainerHolding(name);
    bool created = false;
    if (target.empty()) {
        // "/home/u/a.txt" gives "/home/u". For "/a.txt" the last slash is at 0, and the minimum
        // length of 1 keeps "/" instead of an empty origin.
        const std::u16string origin = path.substr(0, std::max<std::size_t>(path.find_last_of(u'/'), 1));
        if (const int result = CreateContainer(origin, target); result != 0)
            return result;
        created = true;
    }
    auto folder = ContainerFolder(target);
    if (!folder)
        return -1;
    std::error_code ec;
    const fs::path source(Native(path));
    std::vector<std::pair<fs::path, std::u16string>> files;
    if (fs::is_directory(fs::symlink_status(source, ec))) {
        // Members keep their place below the moved folder: "a/b.jpg" in "/home/u/pics" is stored
        // as "pics/a/b.jpg".
        for (const fs::directory_entry& item : fs::recursive_directory_iterator(source, ec))
            if (item.is_regular_file(ec) && !item.is_symlink(ec))
                files.emplace_back(item.path(), name + u"/" + Text(fs::relative(item.path(), source, ec).string()));
    } else {
        files.emplace_back(source, name);
    }
    for (const auto& [file, member] : files) {
        const int result = folder->CopyFileIn(Text(file.string()), target + u"/" + member);
        if (result != 0) {
            // Only a container made by this call is taken away again; one that was there before
            // may hold other things and stays.
            if (created) {
                folder->Invalidate();
                fs::remove(fs::path(Native(target)), ec);
            }
            return result;
        }
    }
    // Moved: the originals go only once every file is in the container, and only what was stored:
    // links, special files and folders that stay non-empty are left where they are.
    if (!keepOriginal) {
        for (const auto& [file, member] : files)
            fs::remove(file, ec);
        if (fs::is_directory(fs::symlink_status(source, ec))) {
            // The folders are collected before any is removed, so the walk does not run over a
            // tree that is changing. It meets a parent before its children, hence the reverse
            // order below.
            std::vector<fs::path> folders;
            for (const fs::directory_entry& item : fs::recursive_directory_iterator(source, ec))
                if (item.is_directory(ec) && !item.is_symlink(ec))
                    folders.push_back(item.path());
            // Deepest first; an empty folder holds nothing the container lacks.
            for (auto it = folders.rbegin(); it != folders.rend(); ++it)
                if (fs::is_empty(*it, ec))
                    fs::remove(*it, ec);
            if (fs::is_empty(source, ec))
                fs::remove(source, ec);
        }
    }
    return 0;
}

// Finds the container behind a top-level name of the merged view. If several hold the name, the
// first in sorted order wins; empty means that none does.
std::u16string CPrivateFolderRoot::ContainerHolding(const std::u16string& name)
{
    for (const std::u16string& container : ContainerPaths()) {
        auto folder = ContainerFolder(container);
        if (folder && folder->PathExists(container + u"/" + name))
            return container;
    }
    return {};
}

// Turns a path as seen in the merged view into its real one: "pics/a.jpg" becomes
// "/d/1/0.zip/pics/a.jpg" if "0.zip" holds "pics". Only the first part is looked up; the rest need
// not exist.
std::u16string CPrivateFolderRoot::ItemPathOf(const std::u16string& below)
{
    const std::u16string head = below.substr(0, below.find(u'/'));
    if (head.empty())
        return {};
    const std::u16string container = ContainerHolding(head);
    return container.empty() ? std::u16string() : container + u"/" + below;
}

// Makes a container of its own for the new folder. Returns true only when the folder was made; a
// name already in use gives false with alreadyExisted set.
bool CPrivateFolderRoot::CreateFolder(const std::u16string& path, bool& alreadyExisted)
{
    alreadyExisted = false;
    const std::size_t cut = path.find_last_of(u'/');
    if (cut == std::u16string::npos || cut + 1 >= path.size() || !IsOpen())
        return false;
    // Only directly below the private folder: the merged view has no place for a deeper one.
    const std::u16string parent = path.substr(0, cut);
    const std::u16string name = path.substr(cut + 1);
    const std::u16string rootName = orquil::lang::LoadString(kPrivateFolderName);
    // The parent may be given by the folder's displayed name or by its storage path. The test for
    // an empty name matters when the text cannot be loaded: "/x" has an empty parent, which would
    // otherwise match.
    if ((rootName.empty() || parent != rootName) && parent != GetStoragePath())
        return false;
    if (!ContainerHolding(name).empty()) {
        alreadyExisted = true;
        return false;
    }
    std::u16string container;
    // No origin is passed, since a folder made here was not moved from anywhere.
    if (CreateContainer({}, container) != 0)
        return false;
    auto folder = ContainerFolder(container);
    bool inside = false;
    if (folder && folder->CreateFolder(container + u"/" + name, inside))
        return true;
    // A container left without its folder would only hold nothing.
    {
        // The next container may get the same number, so the cached object must go together with
        // the file.
        std::lock_guard guard(m_lock);
        m_containers.erase(container);
    }
    if (folder)
        folder->Invalidate();
    std::error_code ec;
    fs::remove(fs::path(Native(container)), ec);
    return false;
}

// Judges by the text of the path alone; whether the item is really there is for PathExists to say.
bool CPrivateFolderRoot::ContainsItem(const std::u16string& path)
{
    const std::u16string storage = GetStoragePath();
    if (storage.empty() || path.size() <= storage.size() + 1 || path.compare(0, storage.size(), storage) != 0 ||
        path[storage.size()] != u'/')
        return false;
    // "<storage>/<container>/<member>": the container itself is no item.
    return path.find(u'/', storage.size() + 1) != std::u16string::npos;
}

// Extracts the item first and deletes it from the container only once it is in place, so a failure
// on the way leaves it stored. Returns 0, kFolderNotSupported, -12 if the name is taken at the
// destination, -13 if the item could not be put there, and -14 if it is out but could not be
// deleted from the container.
int CPrivateFolderRoot::MoveItemOut(const std::u16string& path, const std::u16string& destination)
{
    if (!IsOpen() || !ContainsItem(path) || destination.empty())
        return kFolderNotSupported;
    const std::u16string storage = GetStoragePath();
    const std::size_t cut = path.find(u'/', storage.size() + 1);
    // "/d/1/0.zip/pics/a.jpg" splits into the container "/d/1/0.zip" and the member "pics/a.jpg",
    // which lands as "a.jpg". ContainsItem has made sure that the second slash exists.
    const std::u16string container = path.substr(0, cut);
    const std::u16string member = path.substr(cut + 1);
    auto folder = ContainerFolder(container);
    const std::shared_ptr<CArchiveFolder> inner = folder ? folder->GetInnerFolder() : nullptr;
    if (!inner || member.empty() || !folder->PathExists(path))
        return kFolderNotSupported;
    std::error_code ec;
    const std::u16string name = member.substr(member.find_last_of(u'/') + 1);
    const fs::path target = fs::path(Native(destination)) / Native(name);
    // symlink_status looks at a link itself, so a link that leads nowhere also counts as taken;
    // the rename below would replace it.
    if (fs::exists(fs::symlink_status(target, ec)))
        return -12;
    // Extracted below a staging folder beside the target, then renamed into place: a nested
    // member lands under its own name, and a failure leaves nothing half-made in the folder.
    fs::path staging;
    for (int n = 0; n < 1000 && staging.empty(); ++n) {
        const fs::path candidate = fs::path(Native(destination)) / (".orquil-restore-" + std::to_string(n));
        // For a folder that already exists the result is false, so one left by an earlier run is
        // passed over and the next number is tried.
        if (fs::create_directory(candidate, ec))
            staging = candidate;
    }
    if (staging.empty())
        return -13;
    std::u16string extracted;
    std::int32_t status = 0;
    bool present = false;
    const bool out = inner->ExtractMember(member, Text(staging.string()), extracted, status, present);
    bool placed = false;
    if (out && !extracted.empty() && fs::exists(fs::symlink_status(fs::path(Native(extracted)), ec))) {
        // The staging folder lies inside the destination, which normally keeps the rename within
        // one file system, where no data has to be copied.
        fs::rename(fs::path(Native(extracted)), target, ec);
        placed = !ec;
    }
    fs::remove_all(staging, ec);
    if (!placed)
        return -13;
    std::vector<std::u16string> deleted;
    // A result of 0 is not enough: the list must also show that something was deleted.
    if (folder->DeleteItems({path}, deleted) != 0 || deleted.empty())
        return -14;
    DropContainerIfEmpty(container);
    return 0;
}

int CPrivateFolderRoot::DeleteItem(const std::u16string& path)
{
    if (!IsOpen() || !ContainsItem(path))
        return kFolderNotSupported;
    const std::u16string storage = GetStoragePath();
    const std::u16string container = path.substr(0, path.find(u'/', storage.size() + 1));
    auto folder = ContainerFolder(container);
    if (!folder || !folder->PathExists(path))
        return kFolderNotSupported;
    std::vector<std::u16string> deleted;
    // Asks the container again after the deletion, so success is reported only when the item can
    // no longer be found.
    if (folder->DeleteItems({path}, deleted) != 0 || deleted.empty() || folder->PathExists(path))
        return -1;
    DropContainerIfEmpty(container);
    return 0;
}

// Called after an item was moved out or deleted. It reads the archive itself and does not go by
// the cached folder's listing.
void CPrivateFolderRoot::DropContainerIfEmpty(const std::u16string& containerPath)
{
    AM_PlugIn* plugIn = ZipPlugIn();
    if (plugIn == nullptr || !IsOpen())
        return;
    std::string password = PasswordCopy();
    bool empty = false;
    {
        ZipHandle zip(plugIn, &password);
        std::vector<AMP_FileInfo> members;
        // A container that cannot be read is kept: it may still hold what the user put there.
        empty = zip.Open(Native(containerPath)) && zip.Members(members) && members.empty();
    }
    WipeSecret(password);
    if (!empty)
        return;
    std::shared_ptr<CPrivateArchiveFolder> folder;
    {
        std::lock_guard guard(m_lock);
        // The object leaves the map under the lock, but Invalidate runs after the lock is
        // released. Were it left in the map, a later container with the same number would get it.
        if (auto it = m_containers.find(containerPath); it != m_containers.end()) {
            folder = std::move(it->second);
            m_containers.erase(it);
        }
    }
    if (folder)
        folder->Invalidate();
    std::error_code ec;
    fs::remove(fs::path(Native(containerPath)), ec);
}

// Asks for a new password until one is free, then makes its storage folder. False means that there
// are no prompts or the user gave up. True means only that creation was tried: if the storage
// folder could not be made, the path is empty and the password wiped, so callers have to look at
// GetStoragePath.
bool CPrivateFolderRoot::RunCreation()
{
    IPrivateFolderPrompts* prompts = GetPrivateFolderPrompts();
    if (prompts == nullptr)
        return false;
    for (;;) {
        std::string password;
        if (!prompts->AskNewPassword(password) || password.empty()) {
            WipeSecret(password);
            std::lock_guard guard(m_lock);
            WipeSecret(m_password);
            m_storagePath.clear();
            return false;
        }
        {
            // The candidate goes into m_password before the search because FindStorageFolder and
            // CreateStorageFolder read it from there.
            std::lock_guard guard(m_lock);
            WipeSecret(m_password);
            m_password = password;
            m_storagePath.clear();
        }
        WipeSecret(password);
        // Open stops at the first storage folder a password fits, so a second one with the same
        // password could stay out of reach. The user is asked for another instead.
        if (!FindStorageFolder().empty()) {
            Ask(kPasswordInUseText, kPasswordInUseCaption, MB_OK | MB_ICONWARNING);
            continue;
        }
        const std::u16string storage = CreateStorageFolder();
        std::lock_guard guard(m_lock);
        m_storagePath = storage;
        if (storage.empty())
            WipeSecret(m_password);
        return true;
    }
}

// Asks for a password until one opens a storage folder, the user gives up or a new folder has been
// created. Does nothing without a data folder or when already open.
void CPrivateFolderRoot::Open()
{
    if (GetDataFolder().empty() || IsOpen())
        return;
    IPrivateFolderPrompts* prompts = GetPrivateFolderPrompts();
    if (prompts == nullptr)
        return;
    while (GetStoragePath().empty()) {
        std::string password;
        bool createNew = false;
        const bool answered = prompts->AskOpenPassword(password, createNew);
        // Checked before the answer itself, so the wish for a new folder counts whatever the
        // prompt returned.
        if (createNew) {
            WipeSecret(password);
            // Only a creation that was tried and left no storage path comes back to the question.
            if (!RunCreation() || !GetStoragePath().empty())
                return;
            continue;
        }
        if (!answered || password.empty()) {
            WipeSecret(password);
            return;
        }
        {
            std::lock_guard guard(m_lock);
            WipeSecret(m_password);
            m_password = password;
        }
        WipeSecret(password);
        // Runs between the two locked blocks, since the search takes m_lock itself and reads
        // archives.
        const std::u16string storage = FindStorageFolder();
        {
            std::lock_guard guard(m_lock);
            if (!storage.empty()) {
                m_storagePath = storage;
                return;
            }
            // Wiped before the message appears, so IsOpen does not answer true while the user
            // reads it.
            WipeSecret(m_password);
        }
        if (Ask(kWrongPasswordText, kWrongPasswordCaption, MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }
}

void CPrivateFolderRoot::CreateNew()
{
    if (!GetDataFolder().empty())
        RunCreation();
}

void CPrivateFolderRoot::Close()
{
    std::map<std::u16string, std::shared_ptr<CPrivateArchiveFolder>> containers;
    {
        std::lock_guard guard(m_lock);
        WipeSecret(m_password);
        m_storagePath.clear();
        // Emptied together with the password and the path, so from here on ContainerFolder cannot
        // hand out an object that carries the old password. The objects are invalidated after the
        // lock is released.
        containers.swap(m_containers);
    }
    // No container keeps its listing or its password once the folder is closed.
    for (auto& [path, folder] : containers) {
        folder->Invalidate();
        if (const auto& inner = folder->GetInnerFolder())
            CArchiveFolder::CPasswordCache::ClearPassword(
                CArchiveFolder::CPasswordCache::FindOrAdd(inner->GetArchiveKey(), m_dataManager, {}));
    }
}

// Removes the open storage folder with its containers and its "Restore.zip"; storage folders of
// other passwords stay. While the private folder is closed there is no path, and nothing happens.
void CPrivateFolderRoot::DeleteAll()
{
    const std::u16string storage = GetStoragePath();
    if (storage.empty())
        return;
    std::map<std::u16string, std::shared_ptr<CPrivateArchiveFolder>> containers;
    {
        std::lock_guard guard(m_lock);
        // The cached folders are taken out and invalidated before the files they stand for
        // disappear.
        containers.swap(m_containers);
    }
    for (auto& [path, folder] : containers)
        folder->Invalidate();
    std::error_code ec;
    fs::remove_all(fs::path(Native(storage)), ec);
}
