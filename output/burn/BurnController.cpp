/*
 * Runs the burn basket: a tree of folders and files held by m_model that stands for the disc to be
 * written, kept in step with the view, the size gauge and the dirty flag. Disk files come in
 * through AddEntries, which walks real folders recursively and builds basket nodes, while the
 * On... callbacks learn of nodes that come and go. Usage is counted in two stages: an added file
 * is only queued, and CommitPendingUsage later merges the queue into per-asset records and
 * m_usedBytes, so a batch of additions has to end with it. Saves run on a worker thread, and new
 * saves, the close question and the destructor wait for it first.
 */
#include "output/burn/BurnController.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "output/burn/BurnDirEntries.h"
#include "platform/base/Text.h"
#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <filesystem>
#include <string>
#include <string_view>

using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

namespace {

// These three limits count UTF-16 units and are tested with ">", so a label of 16, a name of 64
// and a path of 256 units still pass. The label limit is for the root's name; the path limit is
// checked when burning, not while the basket is edited.
constexpr std::size_t kMaxLabel = 16;
constexpr std::size_t kMaxName = 64;
constexpr std::size_t kMaxPath = 256;
// Bytes charged per copy for a file that belongs to the catalogue but has no positive asset id, so
// no thumbnail size can be asked for.
constexpr double kUncataloguedShare = 17'000;
// Added to every thumbnail size fetched, so a share is above zero even for a size of 0. The usage
// code relies on that: "catalogShare > 0" is its test for a share that was counted.
constexpr double kThumbnailOverhead = 4'000;

// String ids of the basket's texts.
constexpr UINT kTextNewFolder = 85;
constexpr UINT kTextNameTaken = 89;
constexpr UINT kTextExtensionQuestion = 92;
constexpr UINT kCaptionExtension = 93;
constexpr UINT kTextCannotRead = 94;
constexpr UINT kTextNotBasket = 95;
constexpr UINT kTextWrongVersion = 96;
constexpr UINT kTextSaveFailed = 97;
constexpr UINT kTextRootName = 111;
constexpr UINT kTextCopySuffix = 112;
constexpr UINT kTextCopyNumbered = 113;
constexpr UINT kTextAskSave = 114;
constexpr UINT kTextCatalogReserved = 115;
constexpr UINT kTextLabelTooLong = 116;
constexpr UINT kTextNameTooLong = 117;
constexpr UINT kTextPathTooLong = 139;
constexpr UINT kTextWizardOpen = 1510;
constexpr UINT kTextMissingQuestion = 10550;
constexpr UINT kTextNothingLeft = 10551;
constexpr UINT kCaptionConfirm = 2;
constexpr UINT kTextNameConflict = 10572;
constexpr UINT kTextConflictForAll = 10573;

// The event is named so that its existence can be seen system-wide: while one basket holds it,
// creating it again reports ERROR_ALREADY_EXISTS.
const char16_t kWizardEvent[] = u"OrquilBurnBasketWizard";

/// Replaces "%s" (and "%1"/"%2" style inserts) with the arguments in order.
std::u16string Format(std::u16string text, const std::vector<std::u16string>& args)
{
    // Counts "%s" and "%d" alone; numbered inserts pick their argument themselves and do not
    // advance it.
    std::size_t next = 0;
    for (std::size_t at = 0; at + 1 < text.size();) {
        if (text[at] == u'%' && (text[at + 1] == u's' || text[at + 1] == u'd' || (text[at + 1] >= u'1' && text[at + 1] <= u'9'))) {
            std::size_t index = next;
            std::size_t length = 2;
            if (text[at + 1] >= u'1' && text[at + 1] <= u'9') {
                index = static_cast<std::size_t>(text[at + 1] - u'1');
                if (at + 2 < text.size() && text[at + 2] == u'!') {
                    // An insert may carry a format between exclamation marks, which is swallowed
                    // with it: in "%1!d!" the closing mark is at offset 4, so five characters are
                    // replaced. Without a closing mark just "%1" goes.
                    const std::size_t close = text.find(u'!', at + 3);
                    length = close == std::u16string::npos ? 2 : close - at + 1;
                }
            } else {
                ++next;
            }
            // A placeholder with no argument behind it becomes empty text instead of staying
            // visible.
            const std::u16string value = index < args.size() ? args[index] : std::u16string();
            text.replace(at, length, value);
            // Continues behind the inserted value, so a file name such as "50%s.jpg" is not itself
            // taken for a placeholder.
            at += value.size();
        } else {
            ++at;
        }
    }
    return text;
}

/// The extension as the shell finds it: from the last "." of the last component on.
std::size_t ExtensionStart(const std::u16string& name)
{
    // Without an extension the result is the name's length, so substr from there is empty and
    // resize to it changes nothing. "a.tar.gz" splits before ".gz"; "photo" and ".profile" have no
    // extension.
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? name.size() : dot;
}

// Lowers A to Z and the Latin-1 capitals by code value, without a locale: 0xC9 becomes 0xE9. 0xD7,
// the multiplication sign, lies inside that range but is no letter and stays. Characters outside
// both ranges are left as they are, so they match exactly or not at all.
std::u16string FoldName(std::u16string name)
{
    for (char16_t& ch : name) {
        if (ch >= u'A' && ch <= u'Z')
            ch = static_cast<char16_t>(ch - u'A' + u'a');
        else if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7)
            ch = static_cast<char16_t>(ch + 0x20);
    }
    return name;
}

/// Status calls for the files of one folder after another: the folder is opened once and each
/// file is looked up in it, instead of walking its whole path again for every file.
class BasketAddStatusCalls {
public:
    BasketAddStatusCalls() = default;
    // The object owns a descriptor that its destructor closes; a copy would close the same one
    // twice.
    BasketAddStatusCalls(const BasketAddStatusCalls&) = delete;
    BasketAddStatusCalls& operator=(const BasketAddStatusCalls&) = delete;
    ~BasketAddStatusCalls()
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }

    // Tells whether the path leads to a folder; a path that cannot be looked up counts as none.
    // The last folder stays open between calls, so the gain comes from asking for the files of one
    // folder in a row.
    bool IsFolder(const std::string& path)
    {
        struct stat status {};
        const std::size_t slash = path.rfind('/');
        // Paths with no slash, directly under "/" or ending in a slash do not split into a folder
        // and a non-empty name, so they get an ordinary status call.
        if (slash == std::string::npos || slash == 0 || slash + 1 == path.size())
            return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        const std::string_view folder(path.data(), slash);
        if (folder != m_path) {
            if (m_folder >= 0)
                ::close(m_folder);
            m_path.assign(folder);
            // O_PATH gives a handle for lookups without needing read permission on the folder.
            // When opening fails, m_path is already set and m_folder stays negative, so files of
            // the same folder use the full path without another attempt to open it.
            m_folder = ::open(m_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (m_folder < 0)
            return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        // Flags of 0 follow symbolic links just as stat does, so a link to a folder counts as a
        // folder on either way.
        return ::fstatat(m_folder, path.c_str() + slash + 1, &status, 0) == 0 && S_ISDIR(status.st_mode);
    }

private:
    std::string m_path;
    int m_folder = -1;
};

/// The folded names of one folder while files are added to it: open addressing over one block of
/// characters (each name ends with a NUL, which no file name holds), so a large addition neither
/// allocates per name nor chases a node per lookup, and the slots stay small enough to be cached.
class FoldedNameSet {
public:
    // The slot count is a power of two, so masking can replace a division, and at least twice the
    // expected names: 100 names give 256 slots. More names than expected are allowed, as Insert
    // grows the table.
    explicit FoldedNameSet(std::size_t expected)
    {
        std::size_t slots = 64;
        while (slots < 2 * expected)
            slots *= 2;
        m_slots.resize(slots);
        m_names.reserve(expected * 16);
    }

    // Takes a name that has already been through FoldName. The search walks on from the hash's
    // slot until it meets a free one, which must exist because Insert keeps at least half of the
    // slots free.
    bool Contains(std::u16string_view folded) const
    {
        const std::uint32_t hash = Hash(folded);
        for (std::size_t at = hash & (m_slots.size() - 1);; at = (at + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[at];
            if (slot.hash == 0)
                return false;
            if (slot.hash == hash && Equals(slot.offset, folded))
                return true;
        }
    }

    /// Starts fetching the slot a lookup of the name begins at, so a large set's probe does not
    /// wait on memory after the file's status call.
    void Prefetch(std::u16string_view folded) const
    {
        __builtin_prefetch(&m_slots[Hash(folded) & (m_slots.size() - 1)]);
    }

    // Does not look for the name first: inserting one twice merely uses a second slot. Growing
    // comes before placing, so Place finds a free slot.
    void Insert(std::u16string_view folded)
    {
        if (2 * (m_count + 1) > m_slots.size())
            Grow();
        // The offset is the current end of the block, so it has to be read before the name is
        // appended. Slots keep offsets, not pointers, because the block may move when it grows.
        Place(Slot{Hash(folded), static_cast<std::uint32_t>(m_names.size())});
        m_names.append(folded);
        m_names.push_back(u'\0');
        ++m_count;
    }

private:
    struct Slot {
        std::uint32_t hash = 0; // 0: free
        std::uint32_t offset = 0;
    };

    // Mixes the upper half of the hash into the lower and sets the lowest bit, so no name hashes
    // to 0, the mark of a free slot.
    static std::uint32_t Hash(std::u16string_view folded)
    {
        const std::size_t full = std::hash<std::u16string_view>{}(folded);
        return static_cast<std::uint32_t>(full ^ (static_cast<std::uint64_t>(full) >> 32)) | 1u;
    }

    // The length test keeps both the comparison and the terminator inside the block. The NUL
    // behind the match is what tells "photo" from a stored "photos", of which it is merely the
    // beginning.
    bool Equals(std::uint32_t offset, std::u16string_view folded) const
    {
        return m_names.size() - offset > folded.size() && m_names.compare(offset, folded.size(), folded) == 0 &&
               m_names[offset + folded.size()] == u'\0';
    }

    void Place(const Slot& slot)
    {
        std::size_t at = slot.hash & (m_slots.size() - 1);
        while (m_slots[at].hash != 0)
            at = (at + 1) & (m_slots.size() - 1);
        m_slots[at] = slot;
    }

    // Doubles the table and places the slots again by their stored hashes. The names are not read
    // or moved, so their offsets stay valid.
    void Grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.hash != 0)
                Place(slot);
    }

    std::vector<Slot> m_slots;
    std::u16string m_names;
    std::size_t m_count = 0;
};

// Goes by the entry's dynamic type; a null entry is no folder.
bool IsFolderEntry(const DirEntryRefCountPtr& entry)
{
    return entry && dynamic_cast<CBurnFolderDirEntry*>(&entry.GetEntry()) != nullptr;
}

// A size that cannot be read counts as 0, so such a file adds nothing to the gauge instead of
// stopping the count.
double ReadFileSize(CDirEntry& entry, int mode)
{
    std::uint64_t size = 0;
    return entry.GetFileSize(size, mode) ? static_cast<double>(size) : 0.0;
}

/// The size a new usage record counts for the file.
double ReadUsageSize(CDirEntry& entry)
{
    // Mode 5 is asked when mode 3 fails or reports 0, so a file that really is empty takes both
    // calls.
    const double size = ReadFileSize(entry, 3);
    return size > 0 ? size : ReadFileSize(entry, 5);
}

/// The load's progress side: counts files in the host's window and asks once about missing ones.
class LoadProgress final : public CBurnPersistenceEngine::IProgress {
public:
    LoadProgress(HWND owner, IBurnControllerHost* host) : m_owner(owner), m_steps(host) {}
    void Step(const std::u16string& path) override { m_steps.Step(path); }
    bool IsCancelled() override { return m_steps.IsCancelled(); }
    bool AskContinueWithoutMissing() override
    {
        // Negative means not asked yet. The answer is kept for the rest of the load, so a basket
        // with many missing files brings up one question; anything but Yes is kept as 0.
        if (m_answer < 0) {
            const std::u16string text = orquil::lang::LoadString(kTextMissingQuestion);
            const std::u16string caption = orquil::lang::LoadString(647);
            m_answer = MessageBoxW(m_owner, reinterpret_cast<LPCWSTR>(text.c_str()),
                                   reinterpret_cast<LPCWSTR>(caption.c_str()), MB_YESNO | MB_ICONWARNING) == IDYES
                           ? 1
                           : 0;
        }
        return m_answer == 1;
    }

private:
    HWND m_owner;
    // Lives as long as this object, so the host's window is closed when the load's progress object
    // goes out of scope.
    CBurnOperationSteps m_steps;
    int m_answer = -1;
};

} // namespace

// Ends the host's window just when Step has shown it, so each first ShowLongOperation is matched
// by one EndLongOperation, on early returns too.
CBurnOperationSteps::~CBurnOperationSteps()
{
    if (m_shown && m_host)
        m_host->EndLongOperation();
}

// The first kQuietSteps items pass without a window, so short operations show none. From then on
// the host is called for every item, but is told to refresh the path when the window first appears
// and at each multiple of kPathEvery.
void CBurnOperationSteps::Step(const std::u16string& path)
{
    ++m_steps;
    if (m_steps <= kQuietSteps || !m_host)
        return;
    const bool refresh = !m_shown || m_steps % kPathEvery == 0;
    m_shown = true;
    m_host->ShowLongOperation(path, refresh);
}

// Can be true once the window has been shown, since before that the user has nothing to cancel
// with. A short operation therefore runs to its end.
bool CBurnOperationSteps::IsCancelled() const
{
    return m_shown && m_host && m_host->LongOperationCancelled();
}


// The capacity in bytes. Kind 0 has a capacity of 0, while any kind not listed, such as 2 or 5,
// gives -1, which SetOutputMedia takes as "leave the gauge as it is".
std::int64_t BurnMediaCapacity(int kind)
{
    switch (kind) {
    case 0:
        return 0;
    case 1:
        return 737'280'000LL;
    case 3:
        return 4'700'000'000LL;
    case 4:
        return 8'500'000'000LL;
    case 6:
        return 25'025'314'816LL;
    case 7:
        return 50'050'629'632LL;
    default:
        return -1;
    }
}

CBurnController::CBurnController() : m_engine(std::make_unique<CBurnPersistenceEngine>(this)) {}

CBurnController::~CBurnController()
{
    // The save worker uses the model, the engine and the view through this object, so it has to
    // end before any of them is taken apart.
    WaitForSaves();
    // From here on the callbacks return at once, so taking the tree down neither touches the usage
    // records cleared below nor changes the dirty flag.
    m_closing = true;
    if (m_host && m_model)
        m_host->SetIncludeCatalogOption(m_model->GetIncludeCatalog() != 0);
    // The usage records let go first, so each file's entry is freed with its file, in one pass
    // over the basket instead of a second one over entries long out of the caches.
    m_usage.clear();
    m_pending.Clear();
    m_model.reset();
}

// Builds an empty basket with its root as the current folder. The include-catalogue option is
// taken from the host here and handed back by the destructor, so the choice outlives the basket.
void CBurnController::Initialize(IBurnControllerHost* host, IBurnBasketView* view)
{
    // Keeps the callbacks quiet while the tree is built: a new basket is neither dirty nor does it
    // count any usage.
    m_initialising = true;
    m_host = host;
    m_view = view;
    std::u16string label = orquil::lang::LoadString(kTextRootName);
    if (label.empty())
        label = u"Disc";
    m_model = std::make_unique<CBurnModel>(MakeBurnTree(label, this), 0,
                                           host && host->GetIncludeCatalogOption() ? 1 : 0);
    m_current = m_model->GetRoot();
    m_previous = nullptr;
    if (m_view)
        m_view->TreeReset(m_current);
    m_initialising = false;
}

// Shows a text by its id and returns the id of the button pressed. The argument goes into the
// text's first placeholder and is ignored if there is none; without a host the box has no owner
// window.
int CBurnController::Message(UINT textId, UINT type, const std::u16string& argument, UINT captionId) const
{
    const std::u16string text = Format(orquil::lang::LoadString(textId), {argument});
    const std::u16string caption = orquil::lang::LoadString(captionId);
    return MessageBoxW(m_host ? m_host->GetMainWindow() : nullptr, reinterpret_cast<LPCWSTR>(text.c_str()),
                       reinterpret_cast<LPCWSTR>(caption.c_str()), type);
}

void CBurnController::OnFolderAdded(CBurnFolder*)
{
    if (m_closing || m_initialising)
        return;
    m_dirty = true;
}

void CBurnController::OnFolderRemoved(CBurnFolder*)
{
    if (m_closing || m_initialising)
        return;
    SetDirtyAfterRemoval();
}

// Just queues the file; neither m_usedBytes nor the gauge moves until CommitPendingUsage runs.
// That lets a large add ask the catalogue once for all of its files.
void CBurnController::OnFileAdded(CBurnFile* file)
{
    if (m_closing || m_initialising)
        return;
    QueueUsage(file->GetEntry());
    m_dirty = true;
}

// Unlike an addition, a removal is taken out of the total at once, whether the file was already
// counted or still queued.
void CBurnController::OnFileRemoved(CBurnFile* file)
{
    if (m_closing || m_initialising)
        return;
    ReleaseUsage(file->GetEntry());
    SetDirtyAfterRemoval();
}

void CBurnController::SetDirtyAfterRemoval()
{
    // An empty basket is never offered for saving.
    m_dirty = !IsEmpty();
}

// An empty subfolder is content too, so a basket holding nothing else is not empty.
bool CBurnController::IsEmpty() const
{
    const CBurnFolder* root = GetRoot();
    return !root || (!root->GetFirstSubfolder() && root->GetFiles().empty());
}

// Collects the current folder's entries afresh and replaces the whole list, so callers do it once
// after a batch of changes rather than for every item.
void CBurnController::RefillList()
{
    if (!m_view || !m_current)
        return;
    CDirRefTable entries;
    m_current->GetEntries(entries);
    m_view->ListShow(m_current, entries);
}

// Makes the folder the current one and notes the one shown before it, which GoUp needs to set the
// focus. A caller that is not navigating has to clear m_previous afterwards.
void CBurnController::ShowFolder(CBurnFolder* folder)
{
    if (!folder)
        return;
    m_previous = m_current;
    m_current = folder;
    if (m_view)
        m_view->TreeSelect(folder);
    RefillList();
    if (m_host)
        m_host->UpdatePaneTotalSize();
}

// A folder is opened in the basket, a picture, sound or video in the host's viewer, and other
// files do nothing. A null entry passes both tests and opens the viewer on the list at the given
// index.
void CBurnController::ActivateItem(const DirEntryRefCountPtr& entry, const CDirRefTable& listEntries, int index)
{
    if (entry && IsFolderEntry(entry)) {
        ShowFolder(FindFolderByEntry(GetRoot(), entry));
        return;
    }
    // The viewer shows pictures, sound and video.
    if (entry && !entry->IsImage() && !entry->IsVideoOrAudio())
        return;
    if (!m_host || !m_host->ConfirmOpenInViewer())
        return;
    // The viewer works on the files themselves, with their catalogue information, not on the
    // basket's stand-ins for them.
    CDirRefTable shown;
    // Adds one entry for each list row, the disk entry where there is one and else the row's own,
    // so that index still points at the same row.
    for (const DirEntryRefCountPtr& listed : listEntries) {
        const auto* proxy = listed ? dynamic_cast<const CBurnFileDirEntry*>(&listed.GetEntry()) : nullptr;
        shown.Add(proxy && proxy->GetDiskEntry() ? proxy->GetDiskEntry() : listed);
    }
    m_host->OpenViewer(shown, index);
}

void CBurnController::GoUp()
{
    if (!m_current || !m_current->GetParentFolder())
        return;
    // ShowFolder has just stored the folder left in m_previous, which is why the focus can be set
    // from it below and why it is cleared after use.
    ShowFolder(m_current->GetParentFolder());
    // The folder just left is the one chosen in its parent's list.
    if (m_view && m_previous)
        m_view->ListFocusEntry(m_previous->GetEntry());
    m_previous = nullptr;
}

// The root stands for the disc and is not part of its folders' paths: with Trips in the root and
// Rome in Trips the result is "Trips\Rome". Asked for the root itself, it gives the root's name.
std::u16string CBurnController::GetBasketPath(const CBurnFolder* folder) const
{
    if (!folder)
        return {};
    if (!folder->GetParentFolder())
        return folder->GetName();
    std::u16string path;
    for (const CBurnFolder* at = folder; at && at->GetParentFolder(); at = at->GetParentFolder())
        path = path.empty() ? at->GetName() : at->GetName() + u"\\" + path;
    return path;
}

// Compares unique ids, not pointers, so another reference to the same entry is found as well.
// Searches the start folder first, then each subfolder in depth; null when nothing matches.
CBurnFolder* CBurnController::FindFolderByEntry(CBurnFolder* start, const DirEntryRefCountPtr& entry) const
{
    if (!start || !entry)
        return nullptr;
    if (start->GetEntry()->GetUniqueID() == entry->GetUniqueID())
        return start;
    for (CBurnFolder* child = start->GetFirstSubfolder(); child; child = child->GetNextFolder())
        if (CBurnFolder* found = FindFolderByEntry(child, entry))
            return found;
    return nullptr;
}

// Expects the basket's entry of the file, not the disk's, and returns the folder that directly
// holds it.
CBurnFolder* CBurnController::FindFolderOfFile(CBurnFolder* start, const DirEntryRefCountPtr& entry) const
{
    if (!start)
        return nullptr;
    if (start->FindFileByEntry(entry))
        return start;
    for (CBurnFolder* child = start->GetFirstSubfolder(); child; child = child->GetNextFolder())
        if (CBurnFolder* found = FindFolderOfFile(child, entry))
            return found;
    return nullptr;
}

// Looks by asset id, so it finds a basket file from its disk entry. If the same disk file is in
// the basket more than once, the first one met wins.
CBurnFile* CBurnController::FindFileByDiskEntry(CBurnFolder* start, const DirEntryRefCountPtr& diskEntry) const
{
    if (!start)
        return nullptr;
    if (CBurnFile* file = start->FindFileByAssetUniqueID(diskEntry))
        return file;
    for (CBurnFolder* child = start->GetFirstSubfolder(); child; child = child->GetNextFolder())
        if (CBurnFile* found = FindFileByDiskEntry(child, diskEntry))
            return found;
    return nullptr;
}

bool CBurnController::ContainsDiskFile(const DirEntryRefCountPtr& diskEntry) const
{
    return FindFileByDiskEntry(GetRoot(), diskEntry) != nullptr;
}

// Takes a folder out with all below it; the root is refused. It mends m_previous but not
// m_current, so the caller must first move m_current out of the folder, or it would point into a
// removed branch.
bool CBurnController::RemoveFolder(CBurnFolder* folder)
{
    if (!folder || !folder->GetParentFolder())
        return false;
    // The view is told first, while the folder is still in the tree and the pointer still means
    // something to it.
    if (m_view)
        m_view->TreeFolderDeleted(folder);
    if (m_previous == folder || folder->HasDescendant(m_previous))
        m_previous = nullptr;
    m_model->GetTree()->RemoveNode(folder);
    return true;
}

// Removes a folder on the user's command and decides what is shown then: its parent, if the
// current folder was inside the removed one or was the parent itself. If some other folder is
// shown, the view stays where it is.
void CBurnController::RemoveFolderCommand(CBurnFolder* folder)
{
    if (!folder || !folder->GetParentFolder())
        return;
    CBurnFolder* parent = folder->GetParentFolder();
    CBurnFolder* show = nullptr;
    const bool holdsCurrent = folder == m_current || folder->HasDescendant(m_current);
    if (holdsCurrent || parent == m_current)
        show = parent;
    // Must come before RemoveFolder, which does not look after m_current.
    if (holdsCurrent)
        m_current = parent;
    if (RemoveFolder(folder) && show)
        ShowFolder(show);
    if (m_host)
        m_host->UpdatePaneTotalSize();
}

// Folder entries are searched for in the whole basket, whereas files are deleted from the given
// folder alone. As in RemoveFolderCommand, m_current is moved to the parent before the branch that
// holds it goes.
void CBurnController::RemoveEntries(CBurnFolder* folder, const CDirRefTable& entries)
{
    if (!folder)
        return;
    // Read before anything is removed, because refilling the list loses it; -1 when another folder
    // is shown, and then no row is focused.
    const int focus = m_view && folder == m_current ? m_view->ListFocusedRow() : -1;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (IsFolderEntry(entry)) {
            CBurnFolder* found = FindFolderByEntry(GetRoot(), entry);
            if (found && (found == m_current || found->HasDescendant(m_current)))
                m_current = found->GetParentFolder();
            RemoveFolder(found);
        } else {
            folder->DeleteFile(entry);
        }
    }
    if (folder == m_current) {
        RefillList();
        // The next item takes the removed one's place, so Delete can go on down the list.
        if (m_view && focus >= 0)
            m_view->ListFocusRow(focus);
    }
    if (m_host)
        m_host->UpdatePaneTotalSize();
}

void CBurnController::ClearBasket()
{
    CBurnFolder* root = GetRoot();
    if (!root)
        return;
    // Set before the removals, as RemoveFolder would leave m_current pointing into a removed
    // branch.
    m_current = root;
    m_previous = nullptr;
    // Each pass removes the first subfolder, so the next one moves up and the loop ends when none
    // is left.
    while (CBurnFolder* child = root->GetFirstSubfolder())
        RemoveFolder(child);
    root->RemoveAllFiles();
    ShowFolder(root);
}

// Like ClearBasket, but the files lying directly in the root stay.
void CBurnController::RemoveAllSubfolders()
{
    CBurnFolder* root = GetRoot();
    if (!root)
        return;
    m_current = root;
    m_previous = nullptr;
    while (CBurnFolder* child = root->GetFirstSubfolder())
        RemoveFolder(child);
    ShowFolder(root);
    if (m_host)
        m_host->UpdatePaneTotalSize();
}

// Removes one basket file of the disk file, the first found, even if there are more of it.
void CBurnController::RemoveDiskFile(const DirEntryRefCountPtr& diskEntry)
{
    CBurnFile* file = FindFileByDiskEntry(GetRoot(), diskEntry);
    if (!file)
        return;
    // A reference of its own, since RemoveEntries deletes the file it was taken from.
    const DirEntryRefCountPtr entry = file->GetEntry();
    CBurnFolder* folder = FindFolderOfFile(GetRoot(), entry);
    CDirRefTable one;
    one.Add(entry);
    RemoveEntries(folder, one);
}

// Checks a new name and tells the user itself why it is refused, so callers just stop on false. A
// null parent means the root is being renamed, for which the label limit is the one rule apart
// from equality.
bool CBurnController::ValidateName(CBurnFolder* parent, const std::u16string& oldName, const std::u16string& newName,
                                   bool isFolder)
{
    if (!parent) {
        if (newName.size() > kMaxLabel) {
            Message(kTextLabelTooLong, MB_OK | MB_ICONWARNING);
            return false;
        }
    } else {
        // The catalogue copy is written to a "Catalog" folder in the root, so that name is barred
        // there, and just while the option is on.
        if (!parent->GetParentFolder() && m_model->GetIncludeCatalog() && SameBasketName(newName, u"Catalog")) {
            Message(kTextCatalogReserved, MB_OK | MB_ICONWARNING);
            return false;
        }
        if (newName.size() > kMaxName) {
            Message(kTextNameTooLong, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    if (!isFolder && parent) {
        const std::u16string oldExtension = oldName.substr(ExtensionStart(oldName));
        const std::u16string newExtension = newName.substr(ExtensionStart(newName));
        if (!SameBasketName(oldExtension, newExtension) &&
            Message(kTextExtensionQuestion, MB_YESNO | MB_ICONWARNING, {}, kCaptionExtension) != IDYES)
            return false;
    }
    // Has to come before the test for taken names: the item is in the folder itself, so its own
    // name would be reported as taken.
    if (SameBasketName(oldName, newName))
        return true;
    if (parent && parent->ContainsName(newName)) {
        Message(kTextNameTaken, MB_OK | MB_ICONERROR, newName);
        return false;
    }
    return true;
}

// Returns the name unchanged if it is free or there is no folder. The addition goes before the
// extension: with separator "_" and first number 1, a taken "a.jpg" becomes "a_1.jpg", then
// "a_2.jpg". The copy style uses the language's own texts and ignores separator and firstNumber.
// The length is not checked here.
std::u16string CBurnController::MakeUniqueName(const CBurnFolder* folder, const std::u16string& name,
                                               UniqueStyle style, const std::u16string& separator,
                                               int firstNumber) const
{
    if (!folder || !folder->ContainsName(name))
        return name;
    const std::size_t split = ExtensionStart(name);
    const std::u16string base = name.substr(0, split);
    const std::u16string extension = name.substr(split);
    if (style == UniqueStyle::kCopy) {
        std::u16string candidate = base + orquil::lang::LoadString(kTextCopySuffix) + extension;
        for (int n = 1; folder->ContainsName(candidate); ++n)
            candidate = Format(orquil::lang::LoadString(kTextCopyNumbered), {base, Utf8ToUtf16(std::to_string(n))}) +
                        extension;
        return candidate;
    }
    std::u16string candidate;
    for (int n = firstNumber;; ++n) {
        candidate = base + separator + Utf8ToUtf16(std::to_string(n)) + extension;
        if (!folder->ContainsName(candidate))
            return candidate;
    }
}

// Appends a new folder and tells the view of it once it is linked into the tree. The tree keeps
// the node, and the pointer returned is for use, not for deleting. It does not check whether the
// name is taken; callers settle that first. Null means no parent or a name that is too long.
CBurnFolder* CBurnController::CreateFolder(CBurnFolder* parent, const std::u16string& name)
{
    if (!parent)
        return nullptr;
    if (name.size() > kMaxName) {
        Message(kTextNameTooLong, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    auto* folder = new CBurnFolder(name, this);
    m_model->GetTree()->AppendChild(parent, folder);
    if (m_view)
        m_view->TreeFolderInserted(parent, folder);
    return folder;
}

CBurnFolder* CBurnController::NewFolder(CBurnFolder* parent)
{
    std::u16string base = orquil::lang::LoadString(kTextNewFolder);
    if (base.empty())
        base = u"New Folder";
    CBurnFolder* folder = CreateFolder(parent, MakeUniqueName(parent, base, UniqueStyle::kCounting, u" ", 1));
    if (!folder)
        return nullptr;
    // The list has to hold the new folder's row before its label can be edited.
    if (parent == m_current)
        RefillList();
    if (m_view)
        m_view->BeginLabelEdit(folder->GetEntry(), m_view->TreeHasFocus());
    if (m_host)
        m_host->UpdatePaneTotalSize();
    return folder;
}

// For the root the parent is null, which makes ValidateName apply the label rule.
bool CBurnController::RenameFolder(CBurnFolder* folder, const std::u16string& name)
{
    if (!folder || !ValidateName(folder->GetParentFolder(), folder->GetName(), name, true))
        return false;
    // An exact comparison made before the name is set, so a change of case alone still marks the
    // basket as changed, while confirming the same name does not.
    const bool changed = folder->GetName() != name;
    folder->SetName(name);
    // A rename is a change of the basket (the label too), so it is offered for saving.
    if (changed)
        m_dirty = true;
    if (m_view)
        m_view->TreeFolderRenamed(folder);
    if (folder->GetParentFolder() == m_current)
        RefillList();
    return true;
}

// A folder is looked for anywhere below the given one, a file directly in it. False means that
// nothing was renamed, be it that the item was not found or its name was refused.
bool CBurnController::RenameItem(CBurnFolder* folder, const DirEntryRefCountPtr& entry, const std::u16string& name)
{
    if (!folder || !entry)
        return false;
    if (IsFolderEntry(entry))
        return RenameFolder(FindFolderByEntry(folder, entry), name);
    CBurnFile* file = folder->FindFileByEntry(entry);
    if (!file || !ValidateName(folder, file->GetName(), name, false))
        return false;
    const bool changed = file->GetName() != name;
    folder->RenameFile(entry, name);
    if (changed)
        m_dirty = true;
    return true;
}

std::u16string CBurnController::GetItemDisplayName(const DirEntryRefCountPtr& entry) const
{
    if (!entry)
        return {};
    std::u16string name = entry->GetName();
    // Folders keep their whole name, as a dot in it starts no extension: the folder "Trip 1.5"
    // stays so, while "beach.jpg" is shown as "beach".
    if (!IsFolderEntry(entry) && m_host && m_host->GetHideExtensions())
        name.resize(ExtensionStart(name));
    return name;
}

BurnNameConflictDialog& NameConflictDialog()
{
    // Created at the first call, so a dialog can be set from any start-up code whatever the order
    // in which it runs. Until one is set it is empty, and AskNameConflict falls back to message
    // boxes.
    static BurnNameConflictDialog dialog;
    return dialog;
}

void SetBurnNameConflictDialog(BurnNameConflictDialog dialog)
{
    NameConflictDialog() = std::move(dialog);
}

// Settles what happens to a disk item whose name is taken and returns one of the kConflict values.
// storedAnswer stays negative until the user picks an answer for all; from then on it is returned
// without asking. With Rename, name may be replaced by one the user typed.
int CBurnController::AskNameConflict(CBurnFolder* folder, const DirEntryRefCountPtr& disk, std::u16string& name,
                                     int& storedAnswer)
{
    if (storedAnswer >= 0)
        return storedAnswer;
    if (const BurnNameConflictDialog& dialog = NameConflictDialog()) {
        BurnNameQuestion question;
        // The path is filled in when a file holds the name; when a folder holds it, it keeps its
        // initial value.
        if (CBurnFile* existing = folder->FindFileByName(name))
            question.existingPath = existing->GetPath();
        question.newPath = disk->GetPath();
        question.name = name;
        question.nameTaken = [folder](const std::u16string& candidate) {
            return folder->FindFileByName(candidate) || folder->FindSubfolderByName(candidate);
        };
        const int answer = dialog(m_host ? m_host->GetMainWindow() : nullptr, question);
        // Any value the callers do not know is treated as Cancel, so it cannot slip through as an
        // answer.
        if (answer != kConflictSkip && answer != kConflictRename && answer != kConflictReplace &&
            answer != kConflictRemoveBoth)
            return kConflictCancel;
        // An answer for all leaves the typed name unused, even for this item, because one name
        // cannot serve several files; AddInto numbers them instead.
        if (question.applyToAll)
            storedAnswer = answer;
        else if (answer == kConflictRename && !question.name.empty())
            name = question.name; // a name taken after all is numbered from there
        return answer;
    }
    // The plain boxes offer Rename for Yes and Skip for No. Cancel returns before the second
    // question, so it is never stored for all.
    int answer = kConflictCancel;
    switch (Message(kTextNameConflict, MB_YESNOCANCEL | MB_ICONQUESTION, name)) {
    case IDYES:
        answer = kConflictRename;
        break;
    case IDNO:
        answer = kConflictSkip;
        break;
    default:
        return kConflictCancel;
    }
    if (Message(kTextConflictForAll, MB_YESNO | MB_ICONQUESTION) == IDYES)
        storedAnswer = answer;
    return answer;
}

// Adds the disk items to one folder and calls itself for the contents of real folders. Answer for
// all, step counter, list of long names and list of added ids are shared by all levels. Returns 1
// when the add has to end, which each level passes up, and 3 when it went through; what was added
// by then stays in the basket.
int CBurnController::AddInto(CBurnFolder* folder, const CDirRefTable& diskEntries, int& storedAnswer,
                             CBurnOperationSteps& steps, std::vector<std::u16string>& tooLong,
                             std::vector<std::int32_t>& added)
{
    // The folder's names, folded once: asking the folder for every candidate would make a large
    // addition quadratic.
    FoldedNameSet taken(folder->GetFiles().size() + static_cast<std::size_t>(diskEntries.GetCount()) + 16);
    for (const CBurnFolder* child = folder->GetFirstSubfolder(); child; child = child->GetNextFolder())
        taken.Insert(FoldName(child->GetName()));
    for (const auto& file : folder->GetFiles())
        taken.Insert(FoldName(file->GetName()));
    IEntryDataManager* data = m_host ? m_host->GetDataManager() : nullptr;
    // Names whose basket item a conflict answer removed: free again, though the set keeps them.
    std::set<std::u16string> freed;
    BasketAddStatusCalls status;
    for (const DirEntryRefCountPtr& disk : diskEntries) {
        if (!disk || IsBurnProxyEntry(&disk.GetEntry()))
            continue;
        // A shortcut or an item of an offline disc has nothing of its own to write.
        if (disk->IsShortcut() || disk->IsInOfflineFolder())
            continue;
        const std::u16string diskPath = disk->GetPath();
        steps.Step(diskPath);
        // A Cancel in the window ends the add; what was added stays.
        if (steps.IsCancelled())
            return 1;
        std::u16string name = disk->GetName();
        std::u16string folded = FoldName(name);
        taken.Prefetch(folded);
        m_pending.Prefetch(disk->GetAssetUniqueID());
        // One status call, in the folder already open for the file before it.
        const std::string utf8 = Utf16ToUtf8(diskPath);
        const bool isFolder = status.IsFolder(utf8);
        CBurnFolder* into = nullptr;
        // A name is really in use when the set has it and it was not freed since, because the set
        // itself cannot forget a name.
        if (taken.Contains(folded) && !freed.count(folded)) {
            // A folder of the same name takes the new folder's contents.
            if (isFolder && (into = folder->FindSubfolderByName(name)) != nullptr) {
            } else {
                const int answer = AskNameConflict(folder, disk, name, storedAnswer);
                if (answer == kConflictCancel)
                    return 1;
                if (answer == kConflictReplace || answer == kConflictRemoveBoth) {
                    // The item of that name leaves the basket; with Replace the new one takes its place.
                    CDirRefTable existing;
                    if (CBurnFile* file = folder->FindFileByName(name))
                        existing.Add(file->GetEntry());
                    else if (CBurnFolder* sub = folder->FindSubfolderByName(name))
                        existing.Add(sub->GetEntry());
                    RemoveEntries(folder, existing);
                    freed.insert(folded);
                    if (answer == kConflictRemoveBoth)
                        continue;
                }
                if (answer == kConflictSkip)
                    continue;
                if (answer != kConflictReplace) {
                    folded = FoldName(name); // the question may give a name of its own
                    const std::size_t split = ExtensionStart(name);
                    const std::u16string base = name.substr(0, split);
                    const std::u16string extension = name.substr(split);
                    // Starts from the name as answered, so a free name typed by the user is kept
                    // unnumbered. The base is split off once before the loop, giving "a_1.jpg" and
                    // then "a_2.jpg", not "a_1_2.jpg".
                    for (int n = 1; taken.Contains(folded) && !freed.count(folded); ++n) {
                        name = base + u"_" + Utf8ToUtf16(std::to_string(n)) + extension;
                        folded = FoldName(name);
                    }
                }
            }
        }
        if (!into) {
            // One long name leaves that item out, not the rest of the add; the user hears of it
            // once the add is over.
            if (name.size() > kMaxName) {
                // Tested after the numbering, as the addition counts too: a name of 63 units that
                // gets "_1" has 65 and is left out.
                tooLong.push_back(diskPath);
                continue;
            }
            // AddEntries has looked at the disk names, but a name typed in answer to a conflict
            // can still be "Catalog".
            if (!folder->GetParentFolder() && m_model->GetIncludeCatalog() && SameBasketName(name, u"Catalog")) {
                Message(kTextCatalogReserved, MB_OK | MB_ICONWARNING);
                return 1;
            }
            // A freed name that is used again just leaves the freed list, since the set still
            // holds it; any other name is new to the set.
            if (!freed.erase(folded))
                taken.Insert(folded);
        }
        if (!isFolder) {
            auto file = std::make_unique<CBurnFile>(disk, name);
            // Read before the file is moved into the folder, after which the local pointer is
            // null. It is the id of the basket's entry, which the list selects by.
            added.push_back(file->GetEntry()->GetUniqueID());
            folder->AddFile(std::move(file));
            continue;
        }
        CBurnFolder* sub = into ? into : CreateFolder(folder, name);
        if (sub)
            added.push_back(sub->GetEntry()->GetUniqueID());
        // Without a data manager no entries can be made for the contents, so the folder is added
        // empty.
        if (!sub || !data)
            continue;
        CDirRefTable children;
        std::vector<std::filesystem::path> items;
        const std::filesystem::path path(utf8);
        std::error_code error;
        // The error_code forms do not throw: a folder that cannot be read is added empty, and an
        // error on the way ends the listing with what was found so far.
        for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            items.push_back(it->path());
        // Directory order is unspecified; sorting makes the result of an add, including which item
        // gets a number, repeatable.
        std::sort(items.begin(), items.end());
        children = CDirRefTable(static_cast<int>(items.size()));
        for (const auto& item : items)
            children.Add(data->GetDirEntryFromPathString(Utf8ToUtf16(item.string()), disk));
        if (AddInto(sub, children, storedAnswer, steps, tooLong, added) == 1)
            return 1;
    }
    return 3;
}

// The entry point for adding disk items: it checks the reserved name, lets AddInto do the work,
// reports the names left out, commits the usage and selects what is new. Returns 1 if the add was
// refused or ended early and 3 if it went through.
int CBurnController::AddEntries(CBurnFolder* folder, const CDirRefTable& diskEntries)
{
    if (!folder)
        return 1;
    // "Catalog" in the root is the catalogue copy's folder: such an add adds nothing at all.
    if (!folder->GetParentFolder() && m_model->GetIncludeCatalog()) {
        // Checked for all items before the first is added, so the refusal leaves the basket
        // untouched.
        for (const DirEntryRefCountPtr& disk : diskEntries)
            if (disk && SameBasketName(disk->GetName(), u"Catalog")) {
                Message(kTextCatalogReserved, MB_OK | MB_ICONWARNING);
                return 1;
            }
    }
    int storedAnswer = -1;
    int result = 0;
    std::vector<std::u16string> tooLong;
    std::vector<std::int32_t> added;
    m_pending.Reserve(static_cast<std::size_t>(diskEntries.GetCount()));
    {
        // The inner scope ends the host's progress window before the message box below can open.
        CBurnOperationSteps steps(m_host);
        result = AddInto(folder, diskEntries, storedAnswer, steps, tooLong, added);
    }
    if (!tooLong.empty()) {
        // The rule, then the items left out (the first few of a long list).
        constexpr std::size_t kListed = 10;
        std::u16string text = orquil::lang::LoadString(kTextNameTooLong) + u"\n";
        for (std::size_t i = 0; i < tooLong.size() && i < kListed; ++i)
            text += u"\n" + tooLong[i];
        if (tooLong.size() > kListed)
            text += u"\n\u2026";
        const std::u16string caption = orquil::lang::LoadString(647);
        MessageBoxW(m_host ? m_host->GetMainWindow() : nullptr, reinterpret_cast<LPCWSTR>(text.c_str()),
                    reinterpret_cast<LPCWSTR>(caption.c_str()), MB_OK | MB_ICONWARNING);
    }
    // What was added before a Cancel stays added and is counted.
    CommitPendingUsage();
    if (folder == m_current) {
        RefillList();
        // What was added is chosen, so it can be renamed, moved or removed at once.
        if (m_view && !added.empty())
            m_view->ListSelect(added);
    }
    return result;
}

// Makes room for more files. The mark table never shrinks, keeps a power of two of at least 64
// slots and is at most half full: 40 marks and 100 more need 280, so it gets 512 slots. If the
// size stays the same, nothing is rebuilt.
void CBurnController::PendingUsageList::Reserve(std::size_t more)
{
    files.reserve(files.size() + more);
    std::size_t slots = std::max<std::size_t>(64, readSlots.size());
    while (slots < 2 * (read + more))
        slots *= 2;
    if (slots == readSlots.size())
        return;
    std::vector<std::uint32_t> old(slots, 0);
    old.swap(readSlots);
    // MarkRead counts every mark it places again, so the count starts from zero. The new table has
    // room for all the old marks, so those calls do not lead back into Reserve.
    read = 0;
    for (const std::uint32_t stored : old)
        if (stored != 0)
            MarkRead(stored - 1);
}

// Spreads keys that follow each other over the table by taking the upper half of a 64-bit product.
// The table must not be empty, since the mask is its size less one.
std::size_t CBurnController::PendingUsageList::FirstSlot(std::uint32_t key) const
{
    const std::uint64_t mixed = (key + 1ull) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> 32) & (readSlots.size() - 1);
}

void CBurnController::PendingUsageList::Prefetch(std::uint32_t key) const
{
    if (!readSlots.empty())
        __builtin_prefetch(&readSlots[FirstSlot(key)]);
}

// True when the key is new since the last Clear, and it is then marked, so the caller reads an
// asset's size once per batch. The first call finds an empty table and creates it through Reserve.
bool CBurnController::PendingUsageList::MarkRead(std::uint32_t key)
{
    if (2 * (read + 1) > readSlots.size())
        Reserve(read + 1);
    // The one number that has no slot of its own is read every time.
    if (key == UINT32_MAX)
        return true;
    // Stored one higher, so that 0 can mean a free slot. UINT32_MAX would wrap round to 0, which
    // is why it was dealt with above.
    const std::uint32_t stored = key + 1;
    const std::size_t mask = readSlots.size() - 1;
    for (std::size_t at = FirstSlot(key);; at = (at + 1) & mask) {
        if (readSlots[at] == stored)
            return false;
        if (readSlots[at] == 0) {
            readSlots[at] = stored;
            ++read;
            return true;
        }
    }
}

void CBurnController::PendingUsageList::Clear()
{
    files.clear();
    // The swap gives the memory back, which clear would keep, so a large add does not leave a
    // large table behind.
    std::vector<std::uint32_t>().swap(readSlots);
    read = 0;
}

// Notes an added file for the next commit. The first file of an asset is read at once; further
// ones keep the fields' initial values, and the commit finds the asset's record or reads the file
// then. uniqueId names this one basket file, while key is shared by all files of the same asset.
void CBurnController::QueueUsage(const DirEntryRefCountPtr& entry)
{
    PendingUsage pending;
    pending.entry = entry;
    pending.uniqueId = entry->GetUniqueID();
    pending.key = entry->GetAssetUniqueID();
    // Read now, while the file was just looked at: by the count at the end of a large add its
    // entry and the file's status have long left the caches. Once an asset, as the count needs.
    if (m_pending.MarkRead(pending.key)) {
        CDirEntry& file = entry.GetEntry();
        pending.fileSize = ReadUsageSize(file);
        if (m_model && m_model->GetIncludeCatalog()) {
            pending.catalogRead = true;
            pending.outsideCatalog = file.IsOutsideCatalog(0, true);
            if (!pending.outsideCatalog)
                pending.assetId = file.GetAssetID(1);
        }
    }
    m_pending.files.push_back(std::move(pending));
}

// Adds a record's size to the total and works out its catalogue share. It counts for all of the
// record's copies, so it is for a record that is new or whose size was just taken out of the
// total. With the option off, or for a file outside the catalogue, the share is left alone.
void CBurnController::ShareStep(DiscUsageItem& record, std::vector<std::pair<std::int64_t, double>>& queries,
                                std::vector<DiscUsageItem*>& queried)
{
    m_usedBytes += record.count * record.fileSize;
    if (!m_model || !m_model->GetIncludeCatalog())
        return;
    CDirEntry& entry = record.entry.GetEntry();
    if (entry.IsOutsideCatalog(0, true))
        return;
    CatalogShareStep(record, entry.GetAssetID(1), queries, queried);
}

// A file without a positive asset id is charged the flat share at once; any other is put down for
// FetchStep. queries and queried grow together, entry i of one belonging to entry i of the other,
// and queried points into m_usage, so no record may be erased before FetchStep has run.
void CBurnController::CatalogShareStep(DiscUsageItem& record, std::int64_t assetId,
                                       std::vector<std::pair<std::int64_t, double>>& queries,
                                       std::vector<DiscUsageItem*>& queried)
{
    if (assetId <= 0) {
        record.catalogShare = kUncataloguedShare;
        m_usedBytes += record.count * kUncataloguedShare;
        return;
    }
    queries.emplace_back(assetId, 0.0);
    queried.push_back(&record);
}

// Asks the catalogue for all thumbnail sizes in one call and adds the shares to the total. With a
// thumbnail of 6,000 bytes the share is 10,000, and a record counting two files adds 20,000.
void CBurnController::FetchStep(std::vector<std::pair<std::int64_t, double>>& queries,
                                std::vector<DiscUsageItem*>& queried)
{
    if (queries.empty())
        return;
    IBurnCatalog* catalog = m_host ? m_host->GetCatalog() : nullptr;
    // If the catalogue is missing or the call fails, sizes it may have filled in are dropped, and
    // each file is charged the overhead alone.
    if (!catalog || !catalog->GetThumbnailSizes(queries))
        for (auto& query : queries)
            query.second = 0;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        queried[i]->catalogShare = queries[i].second + kThumbnailOverhead;
        m_usedBytes += queried[i]->count * queried[i]->catalogShare;
    }
}

// Merges the queued files into m_usage, which has one record per asset with a count, then updates
// the gauge. The total grows with every file, because a file that is in the basket twice is also
// written twice.
void CBurnController::CommitPendingUsage()
{
    std::vector<std::pair<std::int64_t, double>> queries;
    std::vector<DiscUsageItem*> queried;
    const bool withCatalog = m_model && m_model->GetIncludeCatalog();
    m_usage.reserve(m_usage.size() + m_pending.files.size());
    for (PendingUsage& pending : m_pending.files) {
        const std::uint32_t key = pending.key;
        auto found = m_usage.find(key);
        if (found != m_usage.end()) {
            DiscUsageItem& record = found->second;
            ++record.count;
            m_usedBytes += record.fileSize;
            // A record made earlier in this same run may still wait for its query and has no share
            // yet. Nothing is lost by that: FetchStep multiplies the share by the count reached at
            // the end.
            if (withCatalog && record.catalogShare > 0)
                m_usedBytes += record.catalogShare;
            continue;
        }
        DiscUsageItem record;
        record.entry = std::move(pending.entry);
        record.count = 1;
        // Not read when another file of the asset was read before it and has left the list.
        record.fileSize = pending.fileSize >= 0 ? pending.fileSize : ReadUsageSize(record.entry.GetEntry());
        DiscUsageItem& stored = m_usage.emplace(key, std::move(record)).first->second;
        if (!pending.catalogRead) {
            ShareStep(stored, queries, queried);
            continue;
        }
        // ShareStep would read the file's catalogue state again; here the values taken when the
        // file was queued are used, so the size is added separately.
        m_usedBytes += stored.count * stored.fileSize;
        if (withCatalog && !pending.outsideCatalog)
            CatalogShareStep(stored, pending.assetId, queries, queried);
    }
    FetchStep(queries, queried);
    // Also drops the marks, so the next batch reads its files afresh.
    m_pending.Clear();
    if (m_view)
        m_view->GaugeUsed(m_usedBytes);
}

// Undoes the count of one basket file. It looks in the queue first, by the file's own id, since a
// queued file has not been added to m_usedBytes and must not be subtracted from it.
void CBurnController::ReleaseUsage(const DirEntryRefCountPtr& entry)
{
    // A file removed before its usage was counted only leaves the pending list.
    std::vector<PendingUsage>& pending = m_pending.files;
    for (std::size_t i = pending.size(); i-- > 0;) {
        if (pending[i].uniqueId == entry->GetUniqueID()) {
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            if (m_view)
                m_view->GaugeUsed(m_usedBytes);
            return;
        }
    }
    const auto found = m_usage.find(entry->GetAssetUniqueID());
    if (found != m_usage.end()) {
        DiscUsageItem& record = found->second;
        --record.count;
        m_usedBytes -= record.fileSize;
        // Taken out just while the option is on: when it is switched off, ApplyIncludeCatalog
        // removes the shares from the total but leaves them in the records.
        if (m_model && m_model->GetIncludeCatalog() && record.catalogShare > 0)
            m_usedBytes -= record.catalogShare;
        // The record goes with the asset's last file, so a later add of the same file reads its
        // size anew.
        if (record.count <= 0)
            m_usage.erase(found);
    }
    if (m_view)
        m_view->GaugeUsed(m_usedBytes);
}

// Reads size and share again for the given files, where they are in the basket, and corrects the
// total. If a file counted twice goes from 1,000 to 1,500 bytes, 2,000 are taken out and ShareStep
// adds 3,000.
void CBurnController::RefreshUsage(const CDirRefTable& entries)
{
    std::vector<std::pair<std::int64_t, double>> queries;
    std::vector<DiscUsageItem*> queried;
    const bool withCatalog = m_model && m_model->GetIncludeCatalog();
    for (const DirEntryRefCountPtr& entry : entries) {
        if (!entry)
            continue;
        const auto found = m_usage.find(entry->GetAssetUniqueID());
        if (found == m_usage.end())
            continue;
        DiscUsageItem& record = found->second;
        m_usedBytes -= record.count * record.fileSize;
        if (withCatalog && record.catalogShare > 0)
            m_usedBytes -= record.count * record.catalogShare;
        // Marks the share as not counted, so that it stays out of the total if the file turns out
        // to be outside the catalogue now.
        record.catalogShare = -1;
        record.fileSize = ReadFileSize(record.entry.GetEntry(), 4);
        ShareStep(record, queries, queried);
    }
    FetchStep(queries, queried);
    if (m_view)
        m_view->GaugeUsed(m_usedBytes);
}

// Adjusts the total after the option was changed; the model already holds the new value and the
// caller passes the old one. False means the root has an item named "Catalog", and then neither
// the total nor a record was changed.
bool CBurnController::ApplyIncludeCatalog(bool previous)
{
    const bool now = m_model->GetIncludeCatalog() != 0;
    CBurnFolder* root = GetRoot();
    if (now && (root->FindSubfolderByName(u"Catalog") || root->FindFileByName(u"Catalog"))) {
        Message(kTextCatalogReserved, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (now && !previous) {
        std::vector<std::pair<std::int64_t, double>> queries;
        std::vector<DiscUsageItem*> queried;
        for (auto& [key, record] : m_usage) {
            // A share kept from an earlier time with the option on is simply added again, without
            // asking the catalogue.
            if (record.catalogShare > 0) {
                m_usedBytes += record.count * record.catalogShare;
                continue;
            }
            // The share step counts the size too; take it back out first.
            m_usedBytes -= record.count * record.fileSize;
            ShareStep(record, queries, queried);
        }
        FetchStep(queries, queried);
    } else if (!now && previous) {
        // Takes the shares out of the total but keeps them in the records, which makes switching
        // the option on again cheap.
        for (auto& [key, record] : m_usage)
            if (record.catalogShare > 0)
                m_usedBytes -= record.count * record.catalogShare;
    }
    if (m_view)
        m_view->GaugeUsed(m_usedBytes);
    return true;
}

// The kind is stored in any case, but the gauge changes just for a known capacity: kind 3 sets it
// to 4,700,000,000, kind 5 leaves the old value standing.
void CBurnController::SetOutputMedia(int kind)
{
    if (!m_model)
        return;
    m_model->SetOutputMediaKind(kind);
    const std::int64_t capacity = BurnMediaCapacity(kind);
    if (capacity >= 0 && m_view)
        m_view->GaugeCapacity(static_cast<double>(capacity));
}

// Tells the view of all folders below the given one, each parent before its children, so the view
// has a place to hang them. The folder itself is not announced; the caller does that.
void CBurnController::InsertTreeFolders(CBurnFolder* folder)
{
    for (CBurnFolder* child = folder->GetFirstSubfolder(); child; child = child->GetNextFolder()) {
        if (m_view)
            m_view->TreeFolderInserted(folder, child);
        InsertTreeFolders(child);
    }
}

// Puts a loaded model in place of the old one and carries the chosen output medium over, so
// loading a basket does not change it. m_current still points into the old tree until it is set to
// the new root, so nothing may use it in between.
void CBurnController::InstallModel(std::unique_ptr<CBurnModel> model)
{
    model->SetOutputMediaKind(m_model ? m_model->GetOutputMediaKind() : 0);
    // The old files release their usage one by one; the loaded ones were queued while read.
    PendingUsageList loadedPending;
    // With the loaded files' queue set aside, the old files released by the assignment are looked
    // up in m_usage and not among the new ones. The second swap brings the queue back for the
    // commit.
    std::swap(loadedPending, m_pending);
    m_model = std::move(model);
    std::swap(m_pending, loadedPending);
    CommitPendingUsage();
    m_current = m_model->GetRoot();
    m_previous = nullptr;
    if (m_view)
        m_view->TreeReset(m_current);
    InsertTreeFolders(m_current);
    ShowFolder(m_current);
    // ShowFolder has just noted the root as the folder shown before; a fresh basket has none.
    m_previous = nullptr;
}

int CBurnController::LoadBasket()
{
    std::u16string path;
    if (!m_host || !m_host->BrowseForBasketFile(true, path))
        return CBurnPersistenceEngine::kLoadCancelled;
    return LoadBasketFrom(path);
}

// Reads a basket file and installs it if the read succeeds; on any other result the current basket
// stays as it was. Unreadable, malformed and wrong-version files each get their own message, a
// cancelled load and a missing data manager none.
int CBurnController::LoadBasketFrom(const std::u16string& path)
{
    IEntryDataManager* data = m_host ? m_host->GetDataManager() : nullptr;
    if (!data)
        return CBurnPersistenceEngine::kLoadUnreadable;
    // The engine's read fills this queue through the callbacks, so it has to start empty. Each
    // failing result below clears it again, because its files belong to a model that is thrown
    // away.
    m_pending.Clear();
    std::unique_ptr<CBurnModel> loaded;
    bool dropped = false;
    int result = 0;
    // The read announces what it builds, and what it drops when it fails, to this controller:
    // a read that fails leaves the basket as saved or unsaved as it was.
    const bool wasDirty = m_dirty.load();
    {
        LoadProgress progress(m_host->GetMainWindow(), m_host);
        result = m_engine->Load(u"1.0", loaded, path, *data, progress, &dropped);
    }
    if (result != CBurnPersistenceEngine::kLoadDone)
        m_dirty = wasDirty;
    switch (result) {
    case CBurnPersistenceEngine::kLoadUnreadable:
        m_pending.Clear();
        Message(kTextCannotRead, MB_OK | MB_ICONERROR);
        return result;
    case CBurnPersistenceEngine::kLoadMalformed:
        m_pending.Clear();
        Message(kTextNotBasket, MB_OK | MB_ICONERROR);
        return result;
    case CBurnPersistenceEngine::kLoadWrongVersion:
        m_pending.Clear();
        Message(kTextWrongVersion, MB_OK | MB_ICONERROR);
        return result;
    case CBurnPersistenceEngine::kLoadCancelled:
        m_pending.Clear();
        return result;
    default:
        break;
    }
    InstallModel(std::move(loaded));
    // Comes after the installation, whose callbacks may set the flag. A basket just read equals
    // its file, unless missing files were dropped, which is dealt with next.
    m_dirty = false;
    if (dropped) {
        // The file keeps the missing files, so a drive that comes back brings them back; the
        // basket without them is a change to save.
        if (IsEmpty())
            Message(kTextNothingLeft, MB_OK | MB_ICONWARNING);
        else
            m_dirty = true;
    }
    return result;
}

// True means that a save was started, not that it succeeded; the outcome arrives later as
// kBurnSaveEnded, with 1 or 0.
bool CBurnController::SaveBasket()
{
    std::u16string path;
    if (!m_host || !m_host->BrowseForBasketFile(false, path))
        return false;
    // An order the user made by hand is kept by the view, so it is copied into the current folder
    // before the file is written.
    if (m_model->GetHasCustomSort() && m_view && m_current)
        if (const CDirRefTable* order = m_view->ListOrder())
            m_current->ReorderFiles(*order);
    // Posted before the worker starts, so the start cannot arrive after the end.
    if (m_view)
        m_view->PostToBar(kBurnSaveStarted, 0);
    SaveInBackground(u"1.0", path);
    return true;
}

// Waits for an earlier save first, so at most one worker uses the engine and the model.
void CBurnController::SaveInBackground(const std::u16string& version, const std::u16string& path)
{
    WaitForSaves();
    {
        // Raised here and not in the worker, so a WaitForSaves that follows at once already sees
        // the save, even if its thread has not run yet.
        std::lock_guard lock(m_saveLock);
        ++m_busy;
    }
    // Version and path are copied into the worker, as the caller's strings may be gone before it
    // reads them.
    m_saves.emplace_back([this, version, path] {
        // Of the basket's state the worker changes only the (atomic) dirty flag.
        const bool saved = m_model && m_engine->Save(version, *m_model, path);
        if (saved)
            m_dirty = false;
        if (m_view)
            m_view->PostToBar(kBurnSaveEnded, saved ? 1 : 0);
        // The last thing the worker does, after its final use of model and view, since a waiting
        // thread goes on as soon as the count is 0.
        std::lock_guard lock(m_saveLock);
        --m_busy;
        m_saveIdle.notify_all();
    });
}

// Returns when no save is running. The threads are joined before the list is cleared, because
// destroying a std::thread that is still joinable ends the program.
void CBurnController::WaitForSaves()
{
    {
        std::unique_lock lock(m_saveLock);
        m_saveIdle.wait(lock, [this] { return m_busy == 0; });
    }
    for (std::thread& thread : m_saves)
        if (thread.joinable())
            thread.join();
    m_saves.clear();
}

// Saves on the calling thread, so the result is known on return. Waiting first keeps a background
// save from using the engine or changing the dirty flag at the same time. A failure is shown to
// the user and leaves the basket dirty.
bool CBurnController::SaveNow(const std::u16string& path)
{
    WaitForSaves();
    if (m_model->GetHasCustomSort() && m_view && m_current)
        if (const CDirRefTable* order = m_view->ListOrder())
            m_current->ReorderFiles(*order);
    if (!m_engine->Save(u"1.0", *m_model, path)) {
        Message(kTextSaveFailed, MB_OK | MB_ICONERROR);
        return false;
    }
    m_dirty = false;
    return true;
}

// True means the window may close. Cancelling the question or the file dialog, or a save that
// fails, keeps it open; No closes it and drops the changes.
bool CBurnController::AskSaveOnClose()
{
    // Must come before the dirty test: a save still running may clear the flag and make the
    // question needless.
    WaitForSaves();
    if (!m_dirty)
        return true;
    switch (Message(kTextAskSave, MB_YESNOCANCEL | MB_ICONWARNING, {}, kCaptionConfirm)) {
    case IDYES: {
        // Saved here and now: the frame must not close on a save that has not ended or failed.
        std::u16string path;
        if (!m_host || !m_host->BrowseForBasketFile(false, path))
            return false;
        return SaveNow(path);
    }
    case IDNO:
        return true;
    default:
        return false;
    }
}

// Looks for the first path on the disc that is too long, files before subfolders, and hands it
// back in offending, which is untouched when all fit. The root adds nothing to a path. A folder
// path of 250 units, the backslash and a name of 6 make 257, one too many.
bool CBurnController::CheckDiscPaths(const CBurnFolder* folder, std::u16string& offending) const
{
    if (!folder)
        return true;
    const bool isRoot = !folder->GetParentFolder();
    const std::u16string path = isRoot ? std::u16string() : GetBasketPath(folder);
    if (!isRoot && path.size() > kMaxPath) {
        offending = path;
        return false;
    }
    for (const auto& file : folder->GetFiles()) {
        const std::u16string filePath = isRoot ? file->GetName() : path + u"\\" + file->GetName();
        if (filePath.size() > kMaxPath) {
            offending = filePath;
            return false;
        }
    }
    for (const CBurnFolder* child = folder->GetFirstSubfolder(); child; child = child->GetNextFolder())
        if (!CheckDiscPaths(child, offending))
            return false;
    return true;
}

// Runs the burn wizard, one at a time across processes. Returns 0 once the wizard has run,
// whatever came of it, and otherwise the id of the text shown as the reason it did not start.
int CBurnController::Burn()
{
    if (!m_model)
        return 0;
    SetLastError(0);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, reinterpret_cast<LPCWSTR>(kWizardEvent));
    // When the name exists, CreateEventW still returns a valid handle, and the last error alone
    // tells the two cases apart; it must be read before another call changes it. That handle has
    // to be closed too, or this process would keep the name in use.
    if (!event || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (event)
            CloseHandle(event);
        Message(kTextWizardOpen, MB_OK | MB_ICONERROR);
        return static_cast<int>(kTextWizardOpen);
    }
    std::u16string offending;
    if (!CheckDiscPaths(GetRoot(), offending)) {
        Message(kTextPathTooLong, MB_OK | MB_ICONERROR, offending);
        CloseHandle(event);
        return static_cast<int>(kTextPathTooLong);
    }
    std::u16string discFolder;
    const bool openDisc = m_host && m_host->RunBurnWizard(*this, discFolder);
    // Gives the name free as soon as the wizard is done, so another can start while the disc's
    // folder is shown.
    CloseHandle(event);
    if (openDisc && !discFolder.empty())
        m_host->GoToDiscFolder(discFolder);
    return 0;
}

std::u16string CBurnController::CatalogDiscPath(const CBurnFolder* folder, const CBurnFile& file) const
{
    // The catalogue's own paths use "/" after the drive placeholder.
    std::u16string path = file.GetName();
    // Built from the inside out by putting each parent in front, with the root left out: a.jpg in
    // Rome in Trips becomes "Trips/Rome/a.jpg" behind the prefix and a slash.
    for (const CBurnFolder* at = folder; at && at->GetParentFolder(); at = at->GetParentFolder())
        path = at->GetName() + u"/" + path;
    return std::u16string(kRemovableDiscPrefix) + u"/" + path;
}

// Writes a copy of the catalogue for the basket's files, with their paths changed to those on the
// disc. Having nothing to export, be it no catalogue, no root or no catalogued file, is a success.
// An asset that is in the basket twice gives two records, one for each path.
bool CBurnController::ExportCatalogToDisc(const std::u16string& tempFolder)
{
    IBurnCatalogExport* catalog = m_host ? m_host->GetCatalogExport() : nullptr;
    if (!catalog || !GetRoot())
        return true;
    std::vector<std::pair<std::int64_t, std::u16string>> records;
    std::vector<const CBurnFolder*> pending{GetRoot()};
    while (!pending.empty()) {
        const CBurnFolder* folder = pending.back();
        pending.pop_back();
        for (const auto& file : folder->GetFiles()) {
            CDirEntry& disk = file->GetDiskEntry().GetEntry();
            if (disk.IsOutsideCatalog(0, true))
                continue;
            const std::int64_t assetId = disk.GetAssetID(1);
            if (assetId > 0)
                records.emplace_back(assetId, CatalogDiscPath(folder, *file));
        }
        std::vector<const CBurnFolder*> children;
        for (const CBurnFolder* child = folder->GetFirstSubfolder(); child; child = child->GetNextFolder())
            children.push_back(child);
        // Pushed in reverse, so the first subfolder is on top of the stack and the records come in
        // the order of the tree.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    if (records.empty())
        return true;
    const std::filesystem::path target =
        std::filesystem::path(Utf16ToUtf8(tempFolder)) / "Catalog" / "70Vantor";
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (error || !catalog->BackupInit())
        return false;
    bool written = true;
    for (const auto& [assetId, path] : records)
        written = catalog->BackupAddAssetRecord(assetId, path) && written;
    written = written && catalog->BackupCatalog(Utf8ToUtf16(target.string()) + u"/");
    // Uninit comes first in the expression for the same reason: once BackupInit has succeeded it
    // has to run, even when the copy failed.
    return catalog->BackupUninit() && written;
}

// Packs the dragged items as a count followed by the ids, each four bytes with the lowest first,
// whatever the machine's own order: the one id 5 gives 01 00 00 00 05 00 00 00. DecodeBasketDrop
// reads the same layout.
std::string EncodeBasketDrop(const std::vector<std::int32_t>& uniqueIds)
{
    std::string bytes;
    auto put = [&bytes](std::int32_t value) {
        // Shifted as an unsigned value, so negative ids are split into bytes and put together
        // again unchanged.
        const auto v = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    put(static_cast<std::int32_t>(uniqueIds.size()));
    for (std::int32_t id : uniqueIds)
        put(id);
    return bytes;
}

// Gives an empty list for anything that is not exactly a count and that many ids, so a cut or
// overlong block is refused as a whole. A correct block with a count of 0 gives the same result.
std::vector<std::int32_t> DecodeBasketDrop(std::string_view bytes)
{
    // Does not check its position; the size tests below have to pass before ids are read. Going
    // through unsigned char keeps bytes above 127 from being sign-extended.
    auto get = [&bytes](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return static_cast<std::int32_t>(v);
    };
    if (bytes.size() < 4)
        return {};
    const std::int32_t count = get(0);
    // A negative count is refused before the cast, which would turn it into a huge size.
    if (count < 0 || bytes.size() != 4 + 4 * static_cast<std::size_t>(count))
        return {};
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < count; ++i)
        ids.push_back(get(4 + 4 * static_cast<std::size_t>(i)));
    return ids;
}

// Copies a folder with all below it, under a name that is free in the target. The copied files
// refer to the same disk entries but are basket files of their own. Null when the top folder could
// not be made.
CBurnFolder* CBurnController::CopyFolder(CBurnFolder* target, const CBurnFolder& source,
                                         std::vector<const CBurnFolder*>& made)
{
    CBurnFolder* copy = CreateFolder(target, MakeUniqueName(target, source.GetName(), UniqueStyle::kCopy, u"", 0));
    if (!copy)
        return nullptr;
    // Noted before the subfolders are walked, because the copy may be one of them: copying A into
    // A makes the copy a child of A, which the loop below then reaches and has to pass over.
    made.push_back(copy);
    for (const auto& file : source.GetFiles())
        copy->AddFile(std::make_unique<CBurnFile>(file->GetDiskEntry(), file->GetName()));
    for (const CBurnFolder* child = source.GetFirstSubfolder(); child; child = child->GetNextFolder()) {
        // A folder copied into its own subfolder stops at the copy it just made.
        if (std::find(made.begin(), made.end(), child) != made.end())
            continue;
        CopyFolder(copy, *child, made);
    }
    return copy;
}

// Finds a basket item by its id. For a folder, folder is set; for a file, file and the holder it
// lies in; if there is no such item all three stay null.
void CBurnController::FindItemByUniqueID(std::int32_t id, CBurnFolder*& folder, CBurnFolder*& holder,
                                         CBurnFile*& file) const
{
    folder = nullptr;
    holder = nullptr;
    file = nullptr;
    if (!GetRoot())
        return;
    // Folders first, then files, searched from the root depth first.
    std::vector<CBurnFolder*> pending{GetRoot()};
    while (!pending.empty() && !folder && !file) {
        CBurnFolder* at = pending.back();
        pending.pop_back();
        if (at->GetEntry()->GetUniqueID() == id)
            folder = at;
        else if ((file = at->FindFileByUniqueID(id)) != nullptr)
            holder = at;
        for (CBurnFolder* child = at->GetFirstSubfolder(); child; child = child->GetNextFolder())
            pending.push_back(child);
    }
}

// Refuses the whole set if one of its folders is the root, the target itself or a folder the
// target lies in, since a branch cannot hang below itself. Files and ids not found do not stand in
// the way.
bool CBurnController::CanMoveInto(const CBurnFolder* target, const std::vector<std::int32_t>& uniqueIds) const
{
    if (!target)
        return false;
    for (std::int32_t id : uniqueIds) {
        CBurnFolder* folder = nullptr;
        CBurnFolder* holder = nullptr;
        CBurnFile* file = nullptr;
        FindItemByUniqueID(id, folder, holder, file);
        if (folder && (!folder->GetParentFolder() || folder == target || folder->HasDescendant(target)))
            return false;
    }
    return true;
}

// Moves or copies basket items into a folder; effect 3 copies, any other value moves. Returns how
// many arrived, leaving out ids not found and items that were already there.
int CBurnController::TransferItems(CBurnFolder* target, const std::vector<std::int32_t>& uniqueIds, int effect)
{
    if (!target || !GetRoot())
        return 0;
    const bool copy = effect == 3;
    int arrived = 0;
    std::vector<const CBurnFolder*> made;
    for (std::int32_t id : uniqueIds) {
        CBurnFolder* folder = nullptr;
        CBurnFolder* holder = nullptr;
        CBurnFile* file = nullptr;
        FindItemByUniqueID(id, folder, holder, file);
        if (folder) {
            // The root can be neither moved nor copied. A folder dropped on itself or below itself
            // cannot be moved but can be copied, as CopyFolder does not descend into its own
            // copies.
            if (!folder->GetParentFolder() || folder == target || folder->HasDescendant(target))
                if (!copy || !folder->GetParentFolder())
                    continue;
            if (copy) {
                arrived += CopyFolder(target, *folder, made) ? 1 : 0;
                continue;
            }
            if (folder->GetParentFolder() == target)
                continue;
            // The view loses the branch at its old place and gets it again at the new one: first
            // the folder, then all its subfolders through InsertTreeFolders.
            if (m_view)
                m_view->TreeFolderDeleted(folder);
            // Made unique before the move, while the folder is not yet among the target's names
            // and so cannot clash with itself.
            folder->SetName(MakeUniqueName(target, folder->GetName(), UniqueStyle::kCounting, u"_", 1));
            m_model->GetTree()->MoveNode(target, folder);
            if (m_view)
                m_view->TreeFolderInserted(target, folder);
            InsertTreeFolders(folder);
            m_dirty = true;
            ++arrived;
        } else if (file) {
            if (copy) {
                // A copy beside its original gets the language's copy suffix; one that goes to
                // another folder is numbered with "_", and just if its name is taken there.
                const UniqueStyle style = holder == target ? UniqueStyle::kCopy : UniqueStyle::kCounting;
                target->AddFile(std::make_unique<CBurnFile>(
                    file->GetDiskEntry(), MakeUniqueName(target, file->GetName(), style, style == UniqueStyle::kCopy ? u"" : u"_", 1)));
                ++arrived;
            } else if (holder != target) {
                // The file passes from the holder to this pointer and on to the target, so it is
                // the same basket file that arrives, with a new name if the old one is taken.
                std::unique_ptr<CBurnFile> moved = holder->RemoveFile(file->GetEntry());
                moved->SetName(MakeUniqueName(target, moved->GetName(), UniqueStyle::kCounting, u"_", 1));
                target->AddFile(std::move(moved));
                ++arrived;
            }
        }
    }
    // The files that arrived are queued like any added ones, so they are counted here, once for
    // the whole transfer.
    CommitPendingUsage();
    RefillList();
    return arrived;
}
