/*
 * Turns online items into a byte block for drag data and back, and answers what a drag asks on its
 * way: which format to take, whether to scroll, what may be uploaded and where an online item may
 * land. The format ChooseDropFormat picks tells DecodeDragItems whether to read the block or the
 * local file URLs. For uploads each entry is reduced to a LocalDropItem, and the verdict rests on
 * those facts alone. The functions share no state.
 */
#include "online/model/OnlineDragFormat.h"

#include "filemodel/CDirEntry.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::size_t kTagLength = sizeof(kOnlineFolderTag) / sizeof(char16_t) - 1;

// Writes the low byte first by masking and shifting, so the block is UTF-16LE whatever the byte
// order of the machine. The position counts units, not bytes.
void PutUnit(std::string& out, std::size_t at, char16_t unit)
{
    out[2 * at] = static_cast<char>(unit & 0xFF);
    out[2 * at + 1] = static_cast<char>(unit >> 8);
}

} // namespace

std::string EncodeOnlineItems(const std::vector<OnlineClipboardFileItem>& items)
{
    // Starts at 1 for the final NUL. A folder "/a" takes 2 + 20 + 1 units, so with that NUL its
    // block is 24 units or 48 bytes.
    std::size_t units = 1;
    for (const OnlineClipboardFileItem& item : items)
        units += item.Path.size() + 1 + (item.IsFolder ? kTagLength : 0);
    std::string block(units * 2, '\0');
    std::size_t at = 0;
    for (const OnlineClipboardFileItem& item : items) {
        // An empty file path would leave a lone NUL, which DecodeOnlineItems takes for the end of
        // the list, losing the items after it.
        if (item.Path.empty())
            continue;
        for (char16_t unit : item.Path)
            PutUnit(block, at++, unit);
        if (item.IsFolder) {
            for (std::size_t i = 0; i < kTagLength; ++i)
                PutUnit(block, at++, kOnlineFolderTag[i]);
        }
        PutUnit(block, at++, u'\0');
    }
    PutUnit(block, at, u'\0');
    return block;
}

std::vector<OnlineClipboardFileItem> DecodeOnlineItems(const std::string& block)
{
    std::vector<OnlineClipboardFileItem> items;
    const std::size_t units = block.size() / 2;
    auto unitAt = [&](std::size_t i) {
        // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended over the
        // other half of the unit where char is signed.
        return static_cast<char16_t>(static_cast<unsigned char>(block[2 * i]) | (static_cast<unsigned char>(block[2 * i + 1]) << 8));
    };
    std::size_t at = 0;
    while (true) {
        if (at >= units)
            return {}; // no final NUL inside the block
        if (unitAt(at) == u'\0')
            return items;
        std::u16string path;
        while (at < units && unitAt(at) != u'\0')
            path.push_back(unitAt(at++));
        if (at >= units)
            return {}; // the entry runs past the block
        ++at;
        OnlineClipboardFileItem item;
        // The length is tested first because the subtraction would wrap for a path shorter than
        // the tag.
        if (path.size() >= kTagLength && path.compare(path.size() - kTagLength, kTagLength, kOnlineFolderTag) == 0) {
            path.resize(path.size() - kTagLength);
            item.IsFolder = true;
        }
        item.Path = std::move(path);
        items.push_back(std::move(item));
    }
}

void SetOnlineItems(QMimeData& data, const std::vector<OnlineClipboardFileItem>& items)
{
    const std::string block = EncodeOnlineItems(items);
    // The length is passed along because the block holds NUL bytes throughout: "/a" already has
    // one as its second byte.
    data.setData(QString::fromLatin1(kOnlineFilesMimeType), QByteArray(block.data(), static_cast<qsizetype>(block.size())));
}

// True says only that the format was present: a malformed block gives true with an empty list. On
// false the caller's list is untouched.
bool GetOnlineItems(const QMimeData& data, std::vector<OnlineClipboardFileItem>& items)
{
    const QString type = QString::fromLatin1(kOnlineFilesMimeType);
    if (!data.hasFormat(type))
        return false;
    const QByteArray bytes = data.data(type);
    items = DecodeOnlineItems(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return true;
}

OnlineDropFormat ChooseDropFormat(const QMimeData& data)
{
    if (data.hasFormat(QString::fromLatin1(kOnlineFilesMimeType)))
        return OnlineDropFormat::OnlineItems;
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile())
                return OnlineDropFormat::LocalFiles;
        }
    }
    return OnlineDropFormat::None;
}

std::vector<OnlineDragItem> DecodeDragItems(const QMimeData& data, OnlineDropFormat format)
{
    std::vector<OnlineDragItem> items;
    switch (format) {
    case OnlineDropFormat::OnlineItems: {
        std::vector<OnlineClipboardFileItem> online;
        if (GetOnlineItems(data, online)) {
            for (const OnlineClipboardFileItem& entry : online)
                items.push_back(OnlineDragItem{entry.Path, entry.IsFolder, true});
        }
        break;
    }
    case OnlineDropFormat::LocalFiles:
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile())
                items.push_back(OnlineDragItem{url.toLocalFile().toStdU16String(), false, false});
        }
        break;
    case OnlineDropFormat::None: break;
    }
    return items;
}

bool IsInDropScrollZone(int x, int y, int right, int bottom)
{
    return x < 16 || x > right - 16 || y < 16 || y > bottom - 16;
}

namespace {

// Signed depth into the 33-pixel band at either edge, 0 between the bands. With far at 400, 0
// gives -33, 32 gives -1, 33 to 367 give 0 and 368 gives 1. The far edge is tested first, so it
// wins where the bands overlap in a small area.
int EdgeDistance(int v, int far)
{
    if (v > far - 33)
        return v - (far - 33);
    if (v > 32)
        return 0;
    return v - 33;
}

} // namespace

DropScrollStep NextDropScroll(int x, int y, int right, int bottom)
{
    DropScrollStep step;
    const int dx = EdgeDistance(x, right);
    const int dy = EdgeDistance(y, bottom);
    step.Horizontal = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    step.Vertical = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    const int speed = dx != 0 ? std::abs(dx) : std::abs(dy);
    // One pixel into the band waits 147 ms, 33 pixels wait 51 ms. From a depth of 50 on the
    // formula gives 0 or less, and the lower bound of 1 keeps that from reading as the end of
    // scrolling.
    if (dx != 0 || dy != 0)
        step.NextIntervalMs = std::max(1, 150 - 3 * speed);
    return step;
}

bool CanUploadLocalItems(const std::vector<LocalDropItem>& items)
{
    bool any = false;
    for (const LocalDropItem& item : items) {
        if (!item.Resolved)
            continue;
        if (item.IsFolder && item.RefusedFolder)
            return false;
        // There is no early return once something is uploadable, since a refused folder later in
        // the list must still make the answer false.
        any = any || item.IsFolder || item.IsShortcut || item.UploadableFile;
    }
    return any;
}

bool IsUploadableEntry(const DirEntryRefCountPtr& entry)
{
    if (!entry)
        return false;
    if (!entry->IsFolder(0))
        return true;
    return !entry->IsSpecialRoot() && entry->GetKind() != kEntryOfflineMedia && !entry->IsShellLibrary();
}

LocalDropItem UploadFactsOf(const DirEntryRefCountPtr& entry,
                            const std::function<bool(const DirEntryRefCountPtr&)>& acceptsFile)
{
    LocalDropItem fact;
    fact.Resolved = !entry.IsNull();
    if (!fact.Resolved)
        return fact;
    fact.IsFolder = entry->IsFolder(0);
    fact.IsShortcut = !fact.IsFolder && entry->IsShortcut();
    fact.RefusedFolder = fact.IsFolder && !IsUploadableEntry(entry);
    // With an empty acceptsFile no plain file counts as uploadable; folders and shortcuts are
    // settled without asking it.
    fact.UploadableFile = !fact.IsFolder && !fact.IsShortcut && acceptsFile && acceptsFile(entry);
    return fact;
}

bool CanUploadEntries(const CDirRefTable& entries, const std::function<bool(const DirEntryRefCountPtr&)>& acceptsFile)
{
    std::vector<LocalDropItem> facts;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        // Caught here because CanUploadLocalItems merely skips unresolved items, while a missing
        // entry has to fail the whole set.
        if (!entry)
            return false;
        facts.push_back(UploadFactsOf(entry, acceptsFile));
    }
    return CanUploadLocalItems(facts);
}

bool GetParentOnlinePath(const std::u16string& path, std::u16string& parent)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return false;
    // For "/a//b" this gives "/a/" and then "/a". For "/a" nothing remains, so the answer is false
    // and parent is left empty.
    parent = path.substr(0, slash);
    while (!parent.empty() && parent.back() == u'/')
        parent.pop_back();
    return !parent.empty();
}

bool IsValidOnlineDropTarget(const std::u16string& itemPath, bool isFolder, const std::u16string& targetPath)
{
    if (itemPath.empty() || targetPath.empty())
        return false;
    if (!isFolder)
        return targetPath != itemPath;
    // The closing slash makes the comparison respect whole names: without it "/a/bc" would count
    // as lying inside "/a/b".
    const std::u16string target = targetPath + u"/";
    const std::u16string item = itemPath + u"/";
    // The target is the folder itself or lies inside it.
    if (target.compare(0, item.size(), item) == 0 && target.size() >= item.size())
        return false;
    std::u16string parent;
    if (!GetParentOnlinePath(itemPath, parent))
        return true;
    return parent != targetPath;
}
