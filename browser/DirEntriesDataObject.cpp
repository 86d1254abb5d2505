#include "browser/DirEntriesDataObject.h"

#include "browser/FileListDropData.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "platform/dataxfer/ClipboardFormats.h"

#include <QDropEvent>
#include <QUrl>

#include <unistd.h>

Qt::DropAction DropEffectToAction(DROPEFFECT effect)
{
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

bool DirEntriesDataObject::SetDirEntries(const CDirRefTable& entries)
{
    QList<QUrl> urls;
    QByteArray ids = QByteArray::number(static_cast<qlonglong>(::getpid())) + "\n";
    bool movable = true;
    std::u16string common;
    bool first = true;
    for (int i = 0; i < entries.GetCount(); ++i) {
        DirEntryRefCountPtr entry = entries.GetAt(i);
        if (!entry)
            continue;
        const std::u16string path = entry->GetPath();
        if (path.empty() || path.front() != u'/')
            continue;
        urls << QUrl::fromLocalFile(QString::fromStdU16String(path));
        ids += QByteArray::number(entry->GetUniqueID()) + "\n";
        const std::size_t slash = path.find_last_of(u'/');
        const std::u16string folder = slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
        if (first)
            common = folder;
        else if (common != folder)
            common.clear();
        first = false;
        if (::access(orquil::text::Utf16ToUtf8(folder).c_str(), W_OK) != 0)
            movable = false;
    }
    if (urls.isEmpty())
        return false;
    m_entries = entries;
    m_commonFolder = common;
    m_allowedEffects = DROPEFFECT_COPY | DROPEFFECT_LINK | (movable ? DROPEFFECT_MOVE : 0);
    setUrls(urls);
    std::vector<std::u16string> paths;
    for (const QUrl& url : urls)
        paths.push_back(url.toLocalFile().toStdU16String());
    DelayRenderData(RegisterClipboardFormat(dataxfer::kFormatHDrop),
                    [paths] { return dataxfer::BuildDropFilesBlock(paths); });
    setData(QString::fromLatin1(kFileListEntriesMimeType), ids);
    return true;
}
