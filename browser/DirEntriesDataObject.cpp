/*
 * Packs a table of entries for a drag or the clipboard and works out which drop effects and which
 * common folder apply to it. SetDirEntries keeps the table and walks it, then stores URLs and a
 * copied-files list ready made, while the three path lists are registered as callbacks. Each
 * callback goes through RenderPathBlock to GetPathTexts, which reads the kept table when the data
 * is requested. Data also flows back: OnSetData takes the drag-loop value written into the object.
 */
#include "browser/DirEntriesDataObject.h"

#include "browser/DataObjectMedia.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "platform/dataxfer/ClipboardFormats.h"

#include <QDropEvent>
#include <QUrl>

Qt::DropAction DropEffectToAction(DROPEFFECT effect)
{
    // Move is tested before copy and copy before link, so a combined mask gives one action:
    // DROPEFFECT_COPY | DROPEFFECT_MOVE becomes Qt::MoveAction.
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DWORD DropKeyState(const QDropEvent* event)
{
    return DragKeyState(event->modifiers(), event->buttons());
}

namespace {

std::u16string FolderOfPath(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return {};
    // The root keeps its slash: "/a.jpg" gives "/", while "/pics/a.jpg" gives "/pics".
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

bool IsArchiveKind(FolderKind kind) { return kind == kFolderArchive || kind == kFolderPrivateArchive; }

/// The entry's local file: the name its folder gives for a local path (an archive item is
/// extracted first), else the resolved path of a file-system entry.
bool LocalFilePath(const DirEntryRefCountPtr& entry, std::u16string& path)
{
    path.clear();
    if (entry->GetDisplayName(6, path) && !path.empty() && path.front() == u'/')
        return true;
    path = entry->GetPath(true);
    return !path.empty() && path.front() == u'/';
}

} // namespace

DirEntriesDataObject::DirEntriesDataObject()
{
    DelaySetData(QString::fromLatin1(dataobject::kInShellDragLoopMimeType));
}

int DirEntriesDataObject::SetDirEntries(const CDirRefTable& entries, bool preferShellObject)
{
    m_entries = entries;
    m_commonFolder.clear();
    m_shellObject = false;
    if (entries.GetCount() == 0)
        return 0;

    // Starts with all three effects, and the entries only take some away: one entry that cannot be
    // moved removes move for the whole drag. Link is not taken away here.
    m_allowedEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    // Linux names are case-sensitive: one folder means one exact path.
    bool common = true;
    bool first = true;
    std::u16string commonFolder;
    bool inArchive = false;
    for (int i = 0; i < entries.GetCount(); ++i) {
        DirEntryRefCountPtr entry = entries.GetAt(i);
        if (!entry)
            continue;
        std::u16string folder;
        if (DirEntryRefCountPtr parent = entry->GetParent()) {
            const bool root = entry->IsRootPath();
            if (!entry->CanMove() || root)
                m_allowedEffects &= ~DROPEFFECT_MOVE;
            if (!entry->CanCopy() || root)
                m_allowedEffects &= ~DROPEFFECT_COPY;
            folder = parent->GetPath(false);
            inArchive = inArchive || IsArchiveKind(entry->GetFolderKind());
        } else {
            folder = FolderOfPath(entry->GetPath(false));
        }
        if (first)
            commonFolder = folder;
        else if (folder != commonFolder)
            common = false;
        // Cleared only after a non-null entry, so null slots at the front do not set the folder
        // the others are compared with.
        first = false;
    }
    if (common)
        m_commonFolder = commonFolder;
    m_shellObject = preferShellObject && common && !commonFolder.empty() && !inArchive;

    // Other programs read the local files as URLs; the desktop's file managers also as their own list.
    std::vector<std::u16string> local;
    QList<QUrl> urls;
    // When one entry has no local file the call fails and the URL list stays empty, so other
    // programs do not get a partial selection.
    if (GetPathTexts(PathFormat::HDrop, local))
        for (const std::u16string& path : local)
            urls << QUrl::fromLocalFile(QString::fromStdU16String(path));
    setUrls(urls);
    QByteArray copied("copy");
    for (const QUrl& url : urls)
        copied += '\n' + url.toEncoded();
    CacheGlobalData(QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType), copied);

    // The callbacks hold this and read m_entries when they run, so the lists follow the table kept
    // at that moment.
    DelayRenderData(QString::fromLatin1(dataobject::kHDropMimeType), [this] { return RenderPathBlock(PathFormat::HDrop); });
    DelayRenderData(QString::fromLatin1(dataobject::kFilesToCategoryMimeType),
                    [this] { return RenderPathBlock(PathFormat::FilesToCategory); });
    DelayRenderData(QString::fromLatin1(dataobject::kDragDropMimeType),
                    [this] { return RenderPathBlock(PathFormat::DragDrop); });
    SetCustomSortContext(m_customSort);
    return 1;
}

int DirEntriesDataObject::SetCustomSortContext(std::uint64_t context)
{
    m_customSort = context;
    QByteArray block;
    // Lowest byte first whatever the machine's byte order: 0x0102 becomes 02 01 and six zero
    // bytes.
    for (int shift = 0; shift < 64; shift += 8)
        block.append(static_cast<char>((context >> shift) & 0xFF));
    CacheGlobalData(QString::fromLatin1(dataobject::kCustomSortMimeType), block);
    return 1;
}

bool DirEntriesDataObject::GetPathTexts(PathFormat format, std::vector<std::u16string>& texts) const
{
    texts.clear();
    if (m_entries.GetCount() == 0)
        return false;
    for (int i = 0; i < m_entries.GetCount(); ++i) {
        DirEntryRefCountPtr entry = m_entries.GetAt(i);
        if (!entry)
            continue;
        std::u16string text;
        switch (format) {
        case PathFormat::FilesToCategory:
            text = entry->GetPath(true);
            break;
        case PathFormat::DragDrop:
            if (DirEntryRefCountPtr parent = entry->GetParent();
                parent && parent->GetFolderKind() != kFolderOffline && parent->GetFolderKind() != kFolderOfflineDisc) {
                // An item directly inside an archive keeps its own path, since GetPath gets false
                // here; for other parents it gets true.
                text = entry->GetPath(!IsArchiveKind(parent->GetFolderKind()));
                break;
            }
            [[fallthrough]];
        case PathFormat::HDrop:
            // One failure fails the whole list; texts may then hold the earlier entries, so
            // callers must go by the return value.
            if (!LocalFilePath(entry, text))
                return false;
            break;
        }
        // An empty text would end the list early: it is left out.
        if (!text.empty())
            texts.push_back(std::move(text));
    }
    return true;
}

QByteArray DirEntriesDataObject::RenderPathBlock(PathFormat format) const
{
    std::vector<std::u16string> texts;
    if (!GetPathTexts(format, texts))
        return {};
    return dataxfer::BuildDropFilesBlock(texts);
}

BOOL DirEntriesDataObject::OnSetData(const QString& format, const QByteArray& data)
{
    if (format != QLatin1String(dataobject::kInShellDragLoopMimeType))
        return FALSE;
    // Parsed into a local first, so a malformed block leaves m_inShellDragLoop as it was.
    DWORD value = 0;
    if (!dataxfer::ParseEffectBlock(data, value))
        return FALSE;
    m_inShellDragLoop = value;
    return TRUE;
}
