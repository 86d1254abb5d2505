/*
 * Serves the Win32 registry calls, and a few whole-key writes, from hive files on disk. A call
 * checks its arguments, splits the sub-key path into folded components, turns the HKEY into a
 * KeyObject through the process-wide handle table, checks the access rights stored there and then
 * works on the hive, mostly inside a session given to Run. Mutations record their changes in that
 * same session, which is what RegNotifyChangeKeyValue waits on through the notifier. The table and
 * the two cached hives sit in ProcessState behind one mutex, which is released before keys and
 * values are read or written.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/KeyValueWrites.h"

#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/kernel/Synch.h"
#include "platform/registry/ChangeNotifier.h"
#include "platform/registry/Hive.h"
#include "platform/registry/HiveJournals.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::registry;

// Utf16LeBytes and FromUtf16LeBytes copy char16_t memory as it lies, so a big-endian build would
// store swapped bytes.
static_assert(std::endian::native == std::endian::little, "stored strings are UTF-16LE");

namespace {

// Name limits are counted in UTF-16 units, before conversion to WTF-8. The depth limit applies to
// the path given in one call, not to the full depth below the root: SplitPath accepts 512
// components and refuses the 513th.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
constexpr std::size_t kMaxKeyDepth = 512;

// Rights that can't be granted on a hive this process may not write. None of these bits is part of
// KEY_READ, so a read-only open passes the test against this mask.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE |
                                0x00040000 /*WRITE_DAC*/ | 0x00080000 /*WRITE_OWNER*/;
// The generic bits are placeholders in a request; MapGenericRights replaces them by concrete key
// rights before the access is stored in a KeyObject.
constexpr REGSAM kGenericRead = 0x80000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kMaximumAllowed = 0x02000000;

constexpr char kHiveFile[] = "registry.db";
constexpr char kMachineStandInFile[] = "machine-registry.db";

/// What a handle stands for: a key of a hive, seen from this process.
struct KeyObject {
    // Shared ownership: an open handle keeps its hive alive even after the cache in ProcessState
    // has moved on to a hive at another place.
    std::shared_ptr<Hive> hive;
    KeyId id = kRootKey;
    // For an opened key this is the generation its hive had at the time of opening. It is handed
    // back to the hive with later operations on the handle.
    std::uint64_t generation = 0; // 0 for a predefined root (any generation of its hive)
    REGSAM access = KEY_ALL_ACCESS;
    // Keys are found by id; the path serves to name the key in change records and watches. It is
    // folded so that two spellings of one key that differ in letter case give the same path.
    std::string path; // folded, components joined by '\'; "" for the root
};

// A hive together with the place it was opened for. When the folders in force no longer give the
// same text in where, the cached hive is replaced at the next use.
struct CachedHive {
    std::string where;
    std::shared_ptr<Hive> hive;
};

// The mutex guards the handle table, nextHandle and both cached hives. The notifier is used
// without holding it.
struct ProcessState {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KeyObject>> handles;
    std::uintptr_t nextHandle = 0x1000;
    CachedHive user;
    CachedHive machine;
    ChangeNotifier notifier;
};

// Points at the state in force. It differs from the static in State() once a fork has happened, so
// readers must come through here. It is atomic because it is replaced at run time.
std::atomic<ProcessState*> g_state{nullptr};

// A forked child must not touch its parent's SQLite connections or watcher thread: it starts
// with a fresh state and leaves the inherited one alone (never closed, so the parent's files
// and locks are not disturbed).
void ResetAfterFork()
{
    // A new state also brings a new, unlocked mutex: the inherited one may have been held by a
    // parent thread that does not exist in the child. Handles opened before the fork are not in
    // the child's table.
    g_state.store(new ProcessState);
}

// Gives the state of the current process, made on first use.
ProcessState& State()
{
    // The static's initialiser runs once even when several threads arrive together, so one state
    // is made and the fork handler is registered a single time.
    static ProcessState* const first = [] {
        auto* state = new ProcessState;
        g_state.store(state);
        ::pthread_atfork(nullptr, nullptr, ResetAfterFork);
        return state;
    }();
    (void)first;
    // Reads the pointer rather than the static above, since in a forked child the static still
    // names the parent's state.
    return *g_state.load();
}

// Gives the user hive, opening it on first use or after the configuration folder has changed. The
// caller holds state.mutex, so two threads can't both open it. An open that gives null is not
// taken from the cache, so the next call tries again.
std::shared_ptr<Hive> UserHiveLocked(ProcessState& state)
{
    const fs::path folder = orquil::store::ConfigFolder();
    const std::string file = (folder / kHiveFile).string();
    if (state.user.hive && state.user.where == file)
        return state.user.hive;
    // The folder has to be there before a hive file can be made in it.
    orquil::store::EnsureFolder(folder);
    state.user = CachedHive{file, Hive::Open(file)};
    return state.user.hive;
}

// The machine folder is made readable by everybody; only its owner (the administrator) writes it.
bool EnsureMachineFolder(const fs::path& folder)
{
    std::error_code ec;
    // An existing folder is accepted with the permissions it has; the mode is set just on one
    // created here.
    if (fs::is_directory(folder, ec))
        return true;
    if (!orquil::store::EnsureFolder(folder.parent_path()))
        return false;
    // mkdir's mode is cut down by the umask: with umask 077, 0755 would become 0700 and other
    // users could not read the folder. The chmod puts the full mode back.
    if (::mkdir(folder.c_str(), 0755) == 0)
        ::chmod(folder.c_str(), 0755);
    // Looks again instead of trusting mkdir's result, because mkdir also fails when another
    // process made the folder in the meantime, and that is a success here.
    return fs::is_directory(folder, ec);
}

// Gives the machine hive, cached like the user hive. The caller holds state.mutex.
std::shared_ptr<Hive> MachineHiveLocked(ProcessState& state)
{
    const fs::path folder = orquil::store::MachineFolder();
    const std::string where = folder.string() + '\n' + orquil::store::ConfigFolder().string();
    if (state.machine.hive && state.machine.where == where)
        return state.machine.hive;
    fs::path file = folder / kHiveFile;
    if (!EnsureMachineFolder(folder)) {
        // No machine folder and no right to make one: a per-user stand-in serves.
        orquil::store::EnsureFolder(orquil::store::ConfigFolder());
        file = orquil::store::ConfigFolder() / kMachineStandInFile;
    }
    state.machine = CachedHive{where, Hive::Open(file)};
    return state.machine.hive;
}

// Tells a predefined root from a handle made by AddHandle. Predefined roots are 32-bit values with
// the top bit set, sign-extended to 64 bits: 0x80000001 becomes 0xFFFFFFFF80000001 and matches the
// mask, while the handle 0x1000 does not.
bool IsPredefined(HKEY key)
{
    const auto value = reinterpret_cast<std::uintptr_t>(key);
    return (value & 0xFFFFFFFF80000000ull) == 0xFFFFFFFF80000000ull;
}

// Turns a handle into its KeyObject. The lock is held while a root's hive is looked up or opened,
// then released before the caller does its work.
LONG Resolve(HKEY key, std::shared_ptr<KeyObject>& out)
{
    ProcessState& state = State();
    std::lock_guard lock(state.mutex);
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
        auto hive = key == HKEY_CURRENT_USER ? UserHiveLocked(state) : MachineHiveLocked(state);
        if (!hive)
            return ERROR_NOT_ENOUGH_MEMORY;
        // The defaults of KeyObject describe a root: root id, generation 0, full access and an
        // empty path. Thus the access checks in the calls pass for a predefined key, even when its
        // hive can't be written; such cases are left to Writable() or to the hive.
        out = std::make_shared<KeyObject>();
        out->hive = std::move(hive);
        return ERROR_SUCCESS;
    }
    // Roots other than the current user and the local machine, such as HKEY_CLASSES_ROOT, have no
    // hive here.
    if (IsPredefined(key))
        return ERROR_INVALID_HANDLE;
    auto it = state.handles.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == state.handles.end())
        return ERROR_INVALID_HANDLE;
    // The caller gets its own reference, so a RegCloseKey on another thread can't destroy the
    // object during the call.
    out = it->second;
    return ERROR_SUCCESS;
}

// Publishes a finished KeyObject under a new handle number. Numbers go up by 4 from 0x1000
// (0x1000, 0x1004, 0x1008) and are not given out again, so a closed handle does not come to mean
// another key in the same process state. The object must be complete before this call.
HKEY AddHandle(std::shared_ptr<KeyObject> object)
{
    ProcessState& state = State();
    std::lock_guard lock(state.mutex);
    const std::uintptr_t id = state.nextHandle;
    state.nextHandle += 4;
    state.handles.emplace(id, std::move(object));
    return reinterpret_cast<HKEY>(id);
}

// Turns a requested access mask into concrete key rights. MAXIMUM_ALLOWED depends on the hive:
// full access where it can be written, KEY_READ where it can't, so such a request does not fail on
// a read-only hive, while an explicit KEY_ALL_ACCESS does.
REGSAM MapGenericRights(REGSAM desired, bool writable)
{
    if (desired & kMaximumAllowed)
        desired |= writable ? KEY_ALL_ACCESS : KEY_READ;
    if (desired & kGenericRead)
        desired |= KEY_READ;
    if (desired & kGenericWrite)
        desired |= KEY_WRITE;
    if (desired & kGenericAll)
        desired |= KEY_ALL_ACCESS;
    // Drops the top byte, where the generic and MAXIMUM_ALLOWED bits are. A request of 0x80000000
    // has gained KEY_READ (0x20019) above and leaves as 0x20019.
    return desired & 0x00FFFFFF & ~kMaximumAllowed;
}

using Component = PathPart;

/// Splits a key path on '\' only. A single trailing '\' is allowed; other empty components are not.
LONG SplitPath(LPCWSTR subKey, std::vector<Component>& out)
{
    out.clear();
    // A null or empty path is no error: it gives no components, which callers take as the key
    // itself.
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::u16string_view rest(subKey, orquil::text::Length(subKey));
    // Takes off one backslash: "A\B\" gives A and B. "A\\B" has an empty part in the middle and is
    // refused, and so is a lone "\", which is empty once its backslash is gone.
    if (rest.back() == u'\\')
        rest.remove_suffix(1);
    while (true) {
        const std::size_t cut = rest.find(u'\\');
        const std::u16string_view part = rest.substr(0, cut);
        if (part.empty() || part.size() > kMaxKeyNameLength || out.size() >= kMaxKeyDepth)
            return ERROR_INVALID_PARAMETER;
        // Keeps two forms of the component: the name as written, stored when a key is created, and
        // the folded one, used for lookup and for change paths. On a later error the parts found
        // so far stay in out, so out is valid just on success.
        out.push_back(Component{ToWtf8(part), FoldedName(part)});
        if (cut == std::u16string_view::npos)
            return ERROR_SUCCESS;
        rest.remove_prefix(cut + 1);
    }
}

// Builds the folded path of the key reached after the first count parts. With base "software" and
// parts Foo and Bar, a count of 1 gives "software\foo" and a count of 0 gives the base. No
// separator is put after an empty base, so paths don't start with a backslash.
std::string JoinPath(const std::string& base, const std::vector<Component>& parts, std::size_t count)
{
    std::string path = base;
    for (std::size_t i = 0; i < count; ++i) {
        if (!path.empty())
            path += '\\';
        path += parts[i].fold;
    }
    return path;
}

// "a\b\c" gives "a\b"; a key directly below the root, such as "a", gives "", which is the root's
// path. The root gives itself.
std::string ParentPath(const std::string& path)
{
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

LONG CheckValueName(std::u16string_view name)
{
    return name.size() > kMaxValueNameLength ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// A null name is the same as an empty one, which means the key's default value. The view borrows
// the caller's memory.
std::u16string_view View(LPCWSTR text)
{
    return text ? std::u16string_view(text, orquil::text::Length(text)) : std::u16string_view();
}

// The types whose data is text. The A functions convert the data of these between UTF-8 and
// UTF-16LE and pass other types through as bytes.
bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

/// Walks the components from the key; found is the last existing key and depth how many matched.
LONG Walk(HiveSession& session, const KeyObject& from, const std::vector<Component>& parts, KeyId& found,
          std::size_t& depth)
{
    // The start key may have been deleted through another handle or by another process since it
    // was opened. Testing it first keeps "your key is gone" apart from "the path below it does not
    // exist".
    if (!session.KeyExists(from.id))
        return ERROR_KEY_DELETED;
    found = from.id;
    depth = 0;
    for (const Component& part : parts) {
        // Id 0 means no such child, and the walk stops at the last key that exists. If just A
        // exists of A\B\C, found is A and depth is 1, so a caller that creates the rest starts
        // with parts[1].
        const KeyId child = session.FindChild(found, part.fold);
        if (!child)
            break;
        found = child;
        ++depth;
    }
    return ERROR_SUCCESS;
}

/// Walk for a key that must exist in full: a missing component is ERROR_FILE_NOT_FOUND.
LONG FindExisting(HiveSession& session, const KeyObject& from, const std::vector<Component>& parts, KeyId& found)
{
    std::size_t depth = 0;
    if (LONG walk = Walk(session, from, parts, found, depth); walk != ERROR_SUCCESS)
        return walk;
    return depth < parts.size() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

/// The sub-key's path components and the object of the key it starts from.
LONG ResolveSubKey(HKEY key, LPCWSTR subKey, std::vector<Component>& parts, std::shared_ptr<KeyObject>& from)
{
    // The path is checked before the handle, so when both are bad the caller gets the path's
    // error, and no hive is opened for a malformed path.
    if (LONG rc = SplitPath(subKey, parts); rc != ERROR_SUCCESS)
        return rc;
    return Resolve(key, from);
}

/// Drops the key at path with all below it and tells the watchers of it and of its parent.
void RemoveKeyTree(HiveSession& session, KeyId key, const std::string& path)
{
    // Two records, because two keys are affected: the parent loses a name from its list, while the
    // key itself goes with its names, its values and what lies below it.
    session.DeleteTree(key);
    session.RecordChange(ParentPath(path), REG_NOTIFY_CHANGE_NAME, false);
    session.RecordChange(path, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, true);
}

/// The buffer protocol of RegQueryValueEx and RegEnumValue: null data is a size query.
LONG DeliverData(const std::string& bytes, BYTE* data, DWORD* dataSize)
{
    if (!dataSize)
        return ERROR_SUCCESS;
    // The room offered is read before the variable is overwritten with the true size, so the
    // caller learns the size in the failing case too. With 10 bytes stored and room for 4,
    // dataSize becomes 10, the buffer is left alone and the result is ERROR_MORE_DATA.
    const DWORD available = *dataSize;
    *dataSize = static_cast<DWORD>(bytes.size());
    if (!data)
        return ERROR_SUCCESS;
    if (bytes.size() > available)
        return ERROR_MORE_DATA;
    // Skips the copy for an empty value, which succeeds whatever room was offered.
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

// The part common to both RegQueryValueEx forms: checks, then fetches the whole value into row.
// Sizing and copying to the caller's buffer are left to DeliverData, since the A form may still
// change the bytes.
LONG QueryValue(HKEY key, std::u16string_view name, DWORD* reserved, ValueRow& row)
{
    if (reserved)
        return ERROR_INVALID_PARAMETER;
    if (LONG rc = CheckValueName(name); rc != ERROR_SUCCESS)
        return rc;
    std::shared_ptr<KeyObject> object;
    if (LONG rc = Resolve(key, object); rc != ERROR_SUCCESS)
        return rc;
    if (!(object->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string fold = FoldedName(name);
    return object->hive->ReadValue(object->generation, object->id, fold, row);
}

// The part common to both RegSetValueEx forms. The name is stored as written and matched by its
// folded form.
LONG SetValue(HKEY key, std::u16string_view name, DWORD type, const void* data, std::size_t size)
{
    if (LONG rc = CheckValueName(name); rc != ERROR_SUCCESS)
        return rc;
    // Sizes are reported back to callers as a DWORD, so data that would not fit one is refused.
    if (size > 0xFFFFFFFFu)
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<KeyObject> object;
    if (LONG rc = Resolve(key, object); rc != ERROR_SUCCESS)
        return rc;
    if (!(object->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string wtf8 = ToWtf8(name);
    const std::string fold = FoldedName(name);
    return object->hive->Run(true, object->generation, [&](HiveSession& s) {
        // Stamping the key first tells whether it still exists.
        if (!s.TouchExisting(object->id))
            return ERROR_KEY_DELETED;
        s.SetValue(object->id, wtf8, fold, type, data, size, false);
        s.RecordChange(object->path, REG_NOTIFY_CHANGE_LAST_SET, false);
        return ERROR_SUCCESS;
    });
}

/// A snapshot of a key's tree, for copying.
struct TreeNode {
    std::string name;
    std::string fold;
    std::vector<ValueRow> values;
    std::vector<TreeNode> children;
};

// Copies a key's values and, by recursion, its sub-keys into memory. The node's own name is set by
// the caller, and stays empty for the top of a tree, where it isn't needed: WriteTree writes into
// a key that is already there.
void ReadTree(HiveSession& s, KeyId key, TreeNode& node)
{
    node.values = s.Values(key);
    for (const KeyRow& row : s.Children(key)) {
        TreeNode child;
        child.name = row.name;
        child.fold = FoldedName(FromWtf8(row.name));
        ReadTree(s, row.id, child);
        node.children.push_back(std::move(child));
    }
}

// Merges a snapshot into an existing key: values of the same name are overwritten, sub-keys of the
// same folded name are reused and missing ones created. Values and sub-keys that the snapshot does
// not have are left in place.
void WriteTree(HiveSession& s, KeyId key, const TreeNode& node)
{
    for (const ValueRow& value : node.values)
        s.SetValue(key, value.name, FoldedName(FromWtf8(value.name)), value.type, value.data.data(), value.data.size());
    for (const TreeNode& child : node.children) {
        KeyId id = s.FindChild(key, child.fold);
        if (!id)
            id = s.CreateChild(key, child.name, child.fold);
        WriteTree(s, id, child);
    }
}

// Splits the 64-bit time into its two halves: 0x0000000100000002 gives low 2 and high 1. A null
// out means that the caller does not want the time.
void ToFileTime(std::int64_t value, FILETIME* out)
{
    if (!out)
        return;
    out->dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
    out->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value) >> 32);
}

std::string Utf16LeBytes(std::u16string_view text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

std::u16string FromUtf16LeBytes(const std::string& bytes)
{
    // An odd last byte is dropped: 5 stored bytes give 2 units, and 4 bytes are copied. This can
    // happen because values are stored as given, whatever their length.
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    return text;
}

} // namespace

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*keyClass*/, DWORD /*options*/,
                     REGSAM desired, const SECURITY_ATTRIBUTES* /*security*/, PHKEY result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<Component> parts;
    std::shared_ptr<KeyObject> from;
    if (LONG rc = ResolveSubKey(key, subKey, parts, from); rc != ERROR_SUCCESS)
        return rc;

    const bool writable = from->hive->Writable();
    auto opened = std::make_shared<KeyObject>();
    opened->hive = from->hive;
    opened->access = MapGenericRights(desired, writable);
    // The path is built for the full key before it is known to exist; it is the same whether the
    // key is found or created.
    opened->path = JoinPath(from->path, parts, parts.size());

    // Look first without the write lock: most calls open a key that exists.
    std::size_t depth = 0;
    // Besides the depth reached, this fills in the id and generation of the new object, which are
    // final if the whole path exists. An empty path matches at once, giving a second handle to the
    // same key with its own rights.
    LONG rc = from->hive->WalkPath(from->generation, from->id, parts, opened->id, depth, opened->generation);
    if (rc != ERROR_SUCCESS)
        return rc;
    const bool exists = depth == parts.size();

    DWORD how = REG_OPENED_EXISTING_KEY;
    if (!exists) {
        // Creating needs the right on the starting handle as well as a hive that can be written.
        // The rights asked for on the new key play no part in this test.
        if (!(from->access & KEY_CREATE_SUB_KEY) || !writable)
            return ERROR_ACCESS_DENIED;
        // The path is walked again inside the write transaction, since another thread or process
        // may have created some or all of it since the first look. If the whole path is there by
        // now, nothing is written and the result stays REG_OPENED_EXISTING_KEY.
        rc = from->hive->Run(true, from->generation, [&](HiveSession& s) {
            KeyId found = 0;
            std::size_t depth = 0;
            if (LONG walk = Walk(s, *from, parts, found, depth); walk != ERROR_SUCCESS)
                return walk;
            if (depth < parts.size()) {
                // The one existing key whose list of sub-keys changes is the last one found. It
                // gets the record and the new write time; the keys created below it are new
                // themselves.
                s.RecordChange(JoinPath(from->path, parts, depth), REG_NOTIFY_CHANGE_NAME, false);
                s.Touch(found);
                for (std::size_t i = depth; i < parts.size(); ++i)
                    found = s.CreateChild(found, parts[i].name, parts[i].fold);
                how = REG_CREATED_NEW_KEY;
            }
            // Replaces what the first look left in the object, which was the id of the last key
            // that existed then.
            opened->id = found;
            opened->generation = s.Generation();
            return ERROR_SUCCESS;
        });
        if (rc != ERROR_SUCCESS)
            return rc;
    } else if ((opened->access & kWriteRights) && !writable) {
        return ERROR_ACCESS_DENIED;
    }
    *result = AddHandle(std::move(opened));
    if (disposition)
        *disposition = how;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM desired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<Component> parts;
    std::shared_ptr<KeyObject> from;
    if (LONG rc = ResolveSubKey(key, subKey, parts, from); rc != ERROR_SUCCESS)
        return rc;

    auto opened = std::make_shared<KeyObject>();
    opened->hive = from->hive;
    const bool writable = from->hive->Writable();
    opened->access = MapGenericRights(desired, writable);
    opened->path = JoinPath(from->path, parts, parts.size());
    std::size_t depth = 0;
    LONG rc = from->hive->WalkPath(from->generation, from->id, parts, opened->id, depth, opened->generation);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The id in opened is that of the last key found, so an incomplete walk has to stop here,
    // before the object is given a handle.
    if (depth < parts.size())
        return ERROR_FILE_NOT_FOUND;
    // Comes after the existence test, so a missing key gives ERROR_FILE_NOT_FOUND even where
    // writing would be refused.
    if ((opened->access & kWriteRights) && !writable)
        return ERROR_ACCESS_DENIED;
    *result = AddHandle(std::move(opened));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    // The two served roots may be closed as often as the caller likes, without effect; they have
    // no entry in the table.
    if (IsPredefined(key))
        return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    ProcessState& state = State();
    const auto id = reinterpret_cast<std::uintptr_t>(key);
    // Takes the object out of the table so that it is destroyed at the end of the function, after
    // the lock is released. A call on another thread that has already resolved the handle keeps
    // its own reference and can finish.
    std::shared_ptr<KeyObject> closed;
    {
        std::lock_guard lock(state.mutex);
        auto it = state.handles.find(id);
        if (it == state.handles.end())
            return ERROR_INVALID_HANDLE;
        closed = std::move(it->second);
        state.handles.erase(it);
    }
    // Tells the notifier that the handle number used as owner in RegNotifyChangeKeyValue is
    // closed. It runs outside the lock and not at all for an unknown handle.
    state.notifier.OwnerClosed(id);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize)
{
    // A buffer without its size can't be filled within bounds. Both being null is allowed: the
    // call then tells whether the value exists, and its type.
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    ValueRow row;
    if (LONG rc = QueryValue(key, View(valueName), reserved, row); rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = row.type;
    return DeliverData(row.data, data, dataSize);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    ValueRow row;
    const std::u16string name = orquil::text::Utf8ToUtf16(valueName ? valueName : "");
    if (LONG rc = QueryValue(key, name, reserved, row); rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = row.type;
    // Text is converted before it is measured, so the size reported counts UTF-8 bytes. "é" with
    // its terminator is stored as 4 bytes and delivered as 3. Other types are delivered as stored.
    if (IsStringType(row.type))
        row.data = orquil::text::Utf16ToUtf8(FromUtf16LeBytes(row.data));
    return DeliverData(row.data, data, dataSize);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD dataSize)
{
    // Null data with size 0 is accepted and stores an empty value.
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    return SetValue(key, View(valueName), type, data, dataSize);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    const std::u16string name = orquil::text::Utf8ToUtf16(valueName ? valueName : "");
    if (!IsStringType(type))
        return SetValue(key, name, type, data, dataSize);
    // The caller's bytes, terminator or not, become the same text in UTF-16LE.
    const std::string converted = Utf16LeBytes(
        orquil::text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), data ? dataSize : 0)));
    // A terminator counted in dataSize is converted like any other character: "A" with its zero, 2
    // bytes, is stored as 41 00 00 00, and "A" alone as 41 00.
    return SetValue(key, name, type, converted.data(), converted.size());
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    const std::u16string_view name = View(valueName);
    if (LONG rc = CheckValueName(name); rc != ERROR_SUCCESS)
        return rc;
    std::shared_ptr<KeyObject> object;
    if (LONG rc = Resolve(key, object); rc != ERROR_SUCCESS)
        return rc;
    if (!(object->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string fold = FoldedName(name);
    return object->hive->Run(true, object->generation, [&](HiveSession& s) {
        // Testing the key first gives a deleted key its own error; otherwise it would look like a
        // missing value. The change is recorded after the deletion succeeded, so a failed call
        // wakes no watcher.
        if (!s.KeyExists(object->id))
            return ERROR_KEY_DELETED;
        if (!s.DeleteValue(object->id, fold))
            return ERROR_FILE_NOT_FOUND;
        s.RecordChange(object->path, REG_NOTIFY_CHANGE_LAST_SET, false);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    // Null is refused, but an empty string is valid and means the key of the handle itself.
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    std::vector<Component> parts;
    std::shared_ptr<KeyObject> from;
    if (LONG rc = ResolveSubKey(key, subKey, parts, from); rc != ERROR_SUCCESS)
        return rc;
    const std::string path = JoinPath(from->path, parts, parts.size());
    return from->hive->Run(true, from->generation, [&](HiveSession& s) {
        KeyId found = 0;
        if (LONG walk = FindExisting(s, *from, parts, found); walk != ERROR_SUCCESS)
            return walk;
        // The root can't be removed, and a key with sub-keys has to be emptied first or deleted
        // with RegDeleteTreeW. The test runs inside the write transaction, together with the
        // removal.
        if (found == kRootKey || s.HasChildren(found))
            return ERROR_ACCESS_DENIED;
        RemoveKeyTree(s, found, path);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey)
{
    std::vector<Component> parts;
    std::shared_ptr<KeyObject> from;
    if (LONG rc = ResolveSubKey(key, subKey, parts, from); rc != ERROR_SUCCESS)
        return rc;
    // With no sub-key named, the handle's own values are deleted too, hence the right to set
    // values.
    if (parts.empty() && !(from->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string path = JoinPath(from->path, parts, parts.size());
    return from->hive->Run(true, from->generation, [&](HiveSession& s) {
        KeyId found = 0;
        if (LONG walk = FindExisting(s, *from, parts, found); walk != ERROR_SUCCESS)
            return walk;
        // A call without a sub-key leaves the handle's key in place, so the handle stays usable; a
        // named sub-key goes together with its contents.
        if (parts.empty() || found == kRootKey) {
            // Empties the key but keeps it.
            for (const KeyRow& child : s.Children(found))
                s.DeleteTree(child.id);
            s.DeleteAllValues(found);
            s.Touch(found);
            s.RecordChange(path, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, true);
            return ERROR_SUCCESS;
        }
        RemoveKeyTree(s, found, path);
        return ERROR_SUCCESS;
    });
}

LONG RegCopyTreeW(HKEY source, LPCWSTR subKey, HKEY destination)
{
    std::vector<Component> parts;
    std::shared_ptr<KeyObject> from;
    if (LONG rc = ResolveSubKey(source, subKey, parts, from); rc != ERROR_SUCCESS)
        return rc;
    std::shared_ptr<KeyObject> to;
    if (LONG rc = Resolve(destination, to); rc != ERROR_SUCCESS)
        return rc;
    if (!(from->access & KEY_QUERY_VALUE) || !(from->access & KEY_ENUMERATE_SUB_KEYS) ||
        !(to->access & KEY_CREATE_SUB_KEY) || !(to->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;

    // One snapshot of the source first, so a destination inside the source is not copied into itself.
    TreeNode tree;
    // Reading and writing are two transactions, as source and destination may be in different
    // hives. A change to the source after the read is not in the copy.
    LONG rc = from->hive->Run(false, from->generation, [&](HiveSession& s) {
        KeyId found = 0;
        if (LONG walk = FindExisting(s, *from, parts, found); walk != ERROR_SUCCESS)
            return walk;
        ReadTree(s, found, tree);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    return to->hive->Run(true, to->generation, [&](HiveSession& s) {
        // Checked in the second transaction because the destination may have been deleted while
        // the source was read.
        if (!s.KeyExists(to->id))
            return ERROR_KEY_DELETED;
        // The contents of the source go straight into the destination key; the source key's own
        // name is not created there. What the destination already holds is kept unless a copied
        // item has the same name.
        WriteTree(s, to->id, tree);
        s.RecordChange(to->path, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, true);
        return ERROR_SUCCESS;
    });
}

LONG RegRenameKey(HKEY key, LPCWSTR subKey, LPCWSTR newName)
{
    std::vector<Component> target;
    if (!newName || !*newName)
        return ERROR_INVALID_PARAMETER;
    // The new name goes through the path splitter, so it obeys the same limits as a created key.
    // "a\b" gives two components and is refused; "a\" is taken as "a".
    if (LONG rc = SplitPath(newName, target); rc != ERROR_SUCCESS || target.size() != 1)
        return ERROR_INVALID_PARAMETER;
    std::vector<Component> parts;
    std::shared_ptr<KeyObject> from;
    if (LONG rc = ResolveSubKey(key, subKey, parts, from); rc != ERROR_SUCCESS)
        return rc;
    if (!(from->access & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    const std::string path = JoinPath(from->path, parts, parts.size());
    const Component& renamed = target.front();
    return from->hive->Run(true, from->generation, [&](HiveSession& s) {
        KeyId found = 0;
        if (LONG walk = FindExisting(s, *from, parts, found); walk != ERROR_SUCCESS)
            return walk;
        const std::optional<KeyRow> row = s.Key(found);
        // The root has no name of its own to change.
        if (!row || found == kRootKey)
            return ERROR_ACCESS_DENIED;
        const KeyId parent = row->parent;
        // A hit on the key itself is no conflict: renaming "foo" to "Foo" folds to the same name
        // and finds the very key being renamed. Another key by that name stops the rename before
        // anything is deleted.
        if (const KeyId existing = s.FindChild(parent, renamed.fold); existing && existing != found)
            return ERROR_ALREADY_EXISTS;
        // Old key out before the new one is made, so a change of letter case alone works too;
        // any failure in between rolls the whole rename back.
        TreeNode tree;
        // The snapshot has to come before the removal, which drops the values and sub-keys it
        // reads.
        ReadTree(s, found, tree);
        RemoveKeyTree(s, found, path);
        const KeyId made = s.CreateChild(parent, renamed.name, renamed.fold);
        WriteTree(s, made, tree);
        // The parent's list of names changed, so its write time moves too. RemoveKeyTree has
        // already recorded the name change for it.
        s.Touch(parent);
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD* reserved, LPWSTR keyClass,
                   DWORD* classSize, FILETIME* lastWriteTime)
{
    if (!name || !nameSize || reserved)
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<KeyObject> object;
    if (LONG rc = Resolve(key, object); rc != ERROR_SUCCESS)
        return rc;
    if (!(object->access & KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    std::optional<KeyRow> row;
    LONG rc = object->hive->Run(false, object->generation, [&](HiveSession& s) {
        if (!s.KeyExists(object->id))
            return ERROR_KEY_DELETED;
        // An index past the last sub-key gives an empty row, and ERROR_NO_MORE_ITEMS ends the
        // caller's loop.
        row = s.ChildAt(object->id, index);
        return row ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    const std::u16string text = FromWtf8(row->name);
    // On entry nameSize counts the terminator, on return it does not: "abc" needs room for 4 and
    // reports 3. If the room is too small, neither name nor nameSize is changed.
    if (text.size() + 1 > *nameSize)
        return ERROR_MORE_DATA;
    std::memcpy(name, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    *nameSize = static_cast<DWORD>(text.size());
    // Keys carry no class.
    if (keyClass && classSize && *classSize > 0)
        keyClass[0] = u'\0';
    if (classSize)
        *classSize = 0;
    ToFileTime(row->lastWrite, lastWriteTime);
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, DWORD* valueNameSize, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* dataSize)
{
    // reserved must be null, and a data buffer must come with its size.
    if (!valueName || !valueNameSize || reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<KeyObject> object;
    if (LONG rc = Resolve(key, object); rc != ERROR_SUCCESS)
        return rc;
    if (!(object->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    ValueRow row;
    if (LONG rc = object->hive->ValueAt(object->generation, object->id, index, row); rc != ERROR_SUCCESS)
        return rc;
    const std::u16string text = FromWtf8(row.name);
    // The name is delivered before the data. If the data then does not fit, the call gives
    // ERROR_MORE_DATA with the name, its length, the type and the needed data size already filled
    // in.
    if (text.size() + 1 > *valueNameSize)
        return ERROR_MORE_DATA;
    std::memcpy(valueName, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    *valueNameSize = static_cast<DWORD>(text.size());
    if (type)
        *type = row.type;
    return DeliverData(row.data, data, dataSize);
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                      DWORD* maxValueLength, DWORD* securityDescriptorSize, FILETIME* lastWriteTime)
{
    if (reserved || (keyClass && !classSize))
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<KeyObject> object;
    if (LONG rc = Resolve(key, object); rc != ERROR_SUCCESS)
        return rc;
    if (!(object->access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    // The figures are collected in one session and copied out after it, so they belong to one
    // state of the key and the caller's memory is not written on failure.
    KeyInfo info;
    LONG rc = object->hive->Run(false, object->generation, [&](HiveSession& s) {
        if (!s.KeyExists(object->id))
            return ERROR_KEY_DELETED;
        info = s.Info(object->id);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (keyClass && *classSize > 0)
        keyClass[0] = u'\0';
    if (classSize)
        *classSize = 0;
    // Output pointers are optional one by one; a null one is skipped.
    if (subKeys)
        *subKeys = info.subKeys;
    if (maxSubKeyLength)
        *maxSubKeyLength = info.maxSubKeyLength;
    if (maxClassLength)
        *maxClassLength = 0;
    if (values)
        *values = info.values;
    if (maxValueNameLength)
        *maxValueNameLength = info.maxValueNameLength;
    if (maxValueLength)
        *maxValueLength = info.maxValueLength;
    if (securityDescriptorSize)
        *securityDescriptorSize = 0;
    ToFileTime(info.lastWrite, lastWriteTime);
    return ERROR_SUCCESS;
}

LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD notifyFilter, HANDLE event, BOOL asynchronous)
{
    // The thread-agnostic flag is accepted and dropped, as it selects no kind of change. What
    // remains must hold at least one of the four kinds in the low bits and nothing else:
    // 0x10000005 becomes 5 and passes, while 0 and 0x10 are refused.
    const DWORD filter = notifyFilter & ~REG_NOTIFY_THREAD_AGNOSTIC;
    if ((filter & 0xF) == 0 || (filter & ~DWORD{0xF}) || (asynchronous && !event))
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<KeyObject> object;
    if (LONG rc = Resolve(key, object); rc != ERROR_SUCCESS)
        return rc;
    if (!(object->access & KEY_NOTIFY))
        return ERROR_ACCESS_DENIED;
    std::int64_t armedSeq = 0;
    std::uint64_t generation = 0;
    LONG rc = object->hive->Run(false, object->generation, [&](HiveSession& s) {
        if (!s.KeyExists(object->id))
            return ERROR_KEY_DELETED;
        // Generation and last change number are read in the same session that finds the key alive.
        // They give Arm the point from which changes count, so one made between this read and the
        // arming can be told from older ones.
        generation = s.Generation();
        armedSeq = s.LastChange();
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;

    // The handle number identifies the owner of the watch; RegCloseKey passes the same number to
    // OwnerClosed.
    const auto owner = reinterpret_cast<std::uintptr_t>(key);
    ChangeNotifier& notifier = State().notifier;
    if (asynchronous)
        return notifier.Arm(owner, object->hive, object->path, watchSubtree != FALSE, filter, event, armedSeq,
                            generation);

    // A synchronous call is an asynchronous one on a private event, followed by a wait without
    // time limit. The event is manual-reset and starts unsignalled. The caller's own event is not
    // used in this case.
    HANDLE wait = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!wait)
        return ERROR_NOT_ENOUGH_MEMORY;
    rc = notifier.Arm(owner, object->hive, object->path, watchSubtree != FALSE, filter, wait, armedSeq, generation);
    // Waits just if the watch was armed; after a failed Arm nothing would be there to set the
    // event. The event is closed either way.
    if (rc == ERROR_SUCCESS)
        WaitForSingleObject(wait, INFINITE);
    CloseHandle(wait);
    return rc;
}

namespace {

// The checks both whole-key writes make before they touch the hive: every name and size valid, the
// key open for setting values.
LONG ResolveForValueWrites(HKEY key, const std::vector<orquil::registry::ValueToWrite>& values,
                           std::shared_ptr<KeyObject>& object)
{
    // The whole list is checked before the handle is resolved, so a bad entry at the end is found
    // before the hive has been touched.
    for (const orquil::registry::ValueToWrite& value : values) {
        if (LONG rc = CheckValueName(value.name); rc != ERROR_SUCCESS)
            return rc;
        if (value.data.size() > 0xFFFFFFFFu)
            return ERROR_INVALID_PARAMETER;
    }
    if (LONG rc = Resolve(key, object); rc != ERROR_SUCCESS)
        return rc;
    return (object->access & KEY_SET_VALUE) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

} // namespace

// Makes the given values the key's whole set: old ones are deleted and the new ones written in one
// transaction. An empty list therefore leaves the key without values. Sub-keys are not touched,
// and one change is recorded for the lot.
LONG orquil::registry::ReplaceKeyValues(HKEY key, const std::vector<ValueToWrite>& values)
{
    std::shared_ptr<KeyObject> object;
    if (LONG rc = ResolveForValueWrites(key, values, object); rc != ERROR_SUCCESS)
        return rc;
    return object->hive->Run(true, object->generation, [&](HiveSession& s) {
        if (!s.TouchExisting(object->id))
            return ERROR_KEY_DELETED;
        s.DeleteAllValues(object->id);
        for (const ValueToWrite& value : values)
            s.SetValue(object->id, ToWtf8(value.name), FoldedName(value.name), value.type, value.data.data(),
                       value.data.size(), false);
        s.RecordChange(object->path, REG_NOTIFY_CHANGE_LAST_SET, false);
        return ERROR_SUCCESS;
    });
}

LONG orquil::registry::WriteKeyValues(HKEY key, const std::vector<ValueToWrite>& values)
{
    std::shared_ptr<KeyObject> object;
    if (LONG rc = ResolveForValueWrites(key, values, object); rc != ERROR_SUCCESS)
        return rc;
    // Comes after the checks, so a bad handle or a missing right is still reported for an empty
    // list, but no transaction is started and the key's write time stays.
    if (values.empty())
        return ERROR_SUCCESS;
    return object->hive->Run(true, object->generation, [&](HiveSession& s) {
        if (!s.TouchExisting(object->id))
            return ERROR_KEY_DELETED;
        for (const ValueToWrite& value : values) {
            s.SetValue(object->id, ToWtf8(value.name), FoldedName(value.name), value.type, value.data.data(),
                       value.data.size(), false);
            s.RecordChange(object->path, REG_NOTIFY_CHANGE_LAST_SET, false);
        }
        return ERROR_SUCCESS;
    });
}

// Makes the given list the key's whole set of sub-keys. Existing ones are removed with all below
// them, even where a new one has the same name. The key's own values stay.
LONG orquil::registry::ReplaceSubKeys(HKEY key, const std::vector<SubKeyToWrite>& subKeys)
{
    std::vector<Component> names;
    for (const SubKeyToWrite& subKey : subKeys) {
        std::vector<Component> parts;
        // Each entry must name a direct sub-key, so a path of two components is refused. An empty
        // name would mean the key itself.
        if (subKey.name.empty() ||
            SplitPath(reinterpret_cast<LPCWSTR>(subKey.name.c_str()), parts) != ERROR_SUCCESS || parts.size() != 1)
            return ERROR_INVALID_PARAMETER;
        // Compares folded names, because "Foo" and "foo" would be the same key. Catching this here
        // means the hive is not touched for a list that can't be written.
        for (const Component& earlier : names)
            if (earlier.fold == parts.front().fold)
                return ERROR_ALREADY_EXISTS;
        for (const ValueToWrite& value : subKey.values) {
            if (LONG rc = CheckValueName(value.name); rc != ERROR_SUCCESS)
                return rc;
            if (value.data.size() > 0xFFFFFFFFu)
                return ERROR_INVALID_PARAMETER;
        }
        names.push_back(parts.front());
    }
    std::shared_ptr<KeyObject> object;
    if (LONG rc = Resolve(key, object); rc != ERROR_SUCCESS)
        return rc;
    if (!(object->access & KEY_CREATE_SUB_KEY) || !(object->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return object->hive->Run(true, object->generation, [&](HiveSession& s) {
        if (!s.TouchExisting(object->id))
            return ERROR_KEY_DELETED;
        // The old keys go and the new ones come in the same transaction, so names may be swapped
        // and a failure anywhere leaves the old keys whole.
        for (const KeyRow& row : s.Children(object->id)) {
            // Stored rows give the name as written, so the folded form is worked out again to
            // build the path for the change record.
            const std::vector<Component> child{Component{row.name, FoldedName(FromWtf8(row.name))}};
            RemoveKeyTree(s, row.id, JoinPath(object->path, child, 1));
        }
        for (std::size_t i = 0; i < subKeys.size(); ++i) {
            // names and subKeys run in step: the check loop added one component for each entry or
            // returned.
            const KeyId made = s.CreateChild(object->id, names[i].name, names[i].fold);
            for (const ValueToWrite& value : subKeys[i].values)
                s.SetValue(made, ToWtf8(value.name), FoldedName(value.name), value.type, value.data.data(),
                           value.data.size());
        }
        s.RecordChange(object->path, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, false);
        return ERROR_SUCCESS;
    });
}

// Adds to what is there, unlike ReplaceSubKeys: entries may be paths of several components,
// missing keys on the way are created, and existing values and sub-keys not named stay. Two
// entries may name the same key; the later one then finds the key that the earlier one left, and
// its values win.
LONG orquil::registry::WriteSubKeys(HKEY key, const std::vector<SubKeyToWrite>& subKeys)
{
    std::vector<std::vector<Component>> paths;
    for (const SubKeyToWrite& subKey : subKeys) {
        std::vector<Component> parts;
        if (subKey.name.empty() ||
            SplitPath(reinterpret_cast<LPCWSTR>(subKey.name.c_str()), parts) != ERROR_SUCCESS || parts.empty())
            return ERROR_INVALID_PARAMETER;
        for (const ValueToWrite& value : subKey.values) {
            if (LONG rc = CheckValueName(value.name); rc != ERROR_SUCCESS)
                return rc;
            if (value.data.size() > 0xFFFFFFFFu)
                return ERROR_INVALID_PARAMETER;
        }
        paths.push_back(std::move(parts));
    }
    std::shared_ptr<KeyObject> object;
    if (LONG rc = Resolve(key, object); rc != ERROR_SUCCESS)
        return rc;
    // A predefined root carries full access whatever its hive allows, so the hive is asked as
    // well.
    if (!(object->access & KEY_CREATE_SUB_KEY) || !(object->access & KEY_SET_VALUE) || !object->hive->Writable())
        return ERROR_ACCESS_DENIED;
    if (subKeys.empty())
        return ERROR_SUCCESS;
    return object->hive->Run(true, object->generation, [&](HiveSession& s) {
        if (!s.TouchExisting(object->id))
            return ERROR_KEY_DELETED;
        for (std::size_t i = 0; i < subKeys.size(); ++i) {
            KeyId found = 0;
            std::size_t depth = 0;
            // Walks afresh for each entry, in the transaction that holds the earlier entries'
            // keys. After A\B has been created, A\C finds A with depth 1 and creates just C.
            if (LONG walk = Walk(s, *object, paths[i], found, depth); walk != ERROR_SUCCESS)
                return walk;
            if (depth < paths[i].size()) {
                // As in RegCreateKeyExW, the name change belongs to the last key that existed
                // already.
                s.RecordChange(JoinPath(object->path, paths[i], depth), REG_NOTIFY_CHANGE_NAME, false);
                s.Touch(found);
                for (std::size_t d = depth; d < paths[i].size(); ++d)
                    found = s.CreateChild(found, paths[i][d].name, paths[i][d].fold);
            }
            for (const ValueToWrite& value : subKeys[i].values)
                s.SetValue(found, ToWtf8(value.name), FoldedName(value.name), value.type, value.data.data(),
                           value.data.size());
            // Recorded for the target key of each entry, also when the entry has no values.
            s.RecordChange(JoinPath(object->path, paths[i], paths[i].size()), REG_NOTIFY_CHANGE_LAST_SET, false);
        }
        return ERROR_SUCCESS;
    });
}

void orquil::registry::FoldHiveJournals()
{
    ProcessState& state = State();
    // The hives are copied out under the lock and folded after it is released, so the file work
    // does not hold up other threads. The copies also keep the hives alive meanwhile. One that was
    // not opened is null and skipped.
    std::shared_ptr<Hive> hives[2];
    {
        std::lock_guard lock(state.mutex);
        hives[0] = state.user.hive;
        hives[1] = state.machine.hive;
    }
    for (const std::shared_ptr<Hive>& hive : hives)
        if (hive)
            hive->FoldJournal();
}

// Reads one DWORD of the user hive through a connection of its own, without the handle table or
// the cached hives, so it does not set up the process state. A missing file, key or value, or one
// of another type or size, gives nullopt.
std::optional<DWORD> orquil::registry::ReadUserDwordOnce(std::u16string_view keyPath, std::u16string_view valueName)
{
    const fs::path file = orquil::store::ConfigFolder() / kHiveFile;
    std::error_code ec;
    // Tests for the file first, so that a user without a hive gets nullopt before an open is
    // tried.
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    const std::shared_ptr<Hive> hive = Hive::OpenToRead(file);
    if (!hive)
        return std::nullopt;
    std::optional<DWORD> result;
    // The view need not end in a zero, which SplitPath relies on, so the path is copied into a
    // string that does.
    const std::u16string path(keyPath);
    std::vector<Component> parts;
    if (SplitPath(reinterpret_cast<LPCWSTR>(path.c_str()), parts) != ERROR_SUCCESS)
        return std::nullopt;
    // Generation 0 stands for any generation of the hive, as for the predefined roots. The outcome
    // is carried by result, which stays empty unless a fitting value was found.
    hive->Run(false, 0, [&](HiveSession& s) {
        KeyId key = kRootKey;
        for (const Component& part : parts) {
            key = s.FindChild(key, part.fold);
            if (key == 0)
                return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        }
        ValueRow row;
        // The size is tested besides the type, because a value can be stored as REG_DWORD with any
        // number of bytes; one of 3 bytes is ignored here instead of being read past its end.
        if (s.GetValue(key, FoldedName(valueName), row) && row.type == REG_DWORD && row.data.size() == sizeof(DWORD)) {
            DWORD value = 0;
            std::memcpy(&value, row.data.data(), sizeof value);
            result = value;
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    });
    return result;
}
