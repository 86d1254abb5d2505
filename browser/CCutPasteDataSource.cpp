/*
 * Offers a set of entries to the clipboard in several formats at once and ends a cut when its
 * paste is reported. PutEntriesOnClipboard collects the paths, has a new CCutPasteDataSource fill
 * itself and hands it to the clipboard. When the performed effect is later set on that object,
 * OnSetData tells the owner window and empties the clipboard, which also ends the object.
 */
#include "browser/CCutPasteDataSource.h"

#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "platform/dataxfer/ClipboardFormats.h"
#include "platform/dataxfer/OleClipboard.h"
#include "platform/window/WindowFunctions.h"

#include <QUrl>

QString CutPasteFileUrl(const std::u16string& path)
{
    // A name that is not UTF-8, or holds a quote or a '<', stays one intact attribute value.
    const QByteArray native = QByteArray::fromStdString(orquil::text::Utf16ToUtf8(path));
    return QStringLiteral("file://") + QString::fromLatin1(native.toPercentEncoding(QByteArrayLiteral("/")));
}

bool PutEntriesOnClipboard(HWND owner, const CDirRefTable& entries, bool cut, bool html)
{
    std::vector<std::u16string> localPaths;
    std::vector<std::u16string> ownPaths;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (entry.IsNull())
            continue;
        const std::u16string local = entry->GetPath(true);
        // Entries without an absolute local path are left out. Both lists grow together, so they
        // stay the same length.
        if (local.empty() || local.front() != u'/')
            continue;
        localPaths.push_back(local);
        ownPaths.push_back(entry->GetPath(false));
    }
    auto* source = new CCutPasteDataSource(owner);
    if (!source->Fill(localPaths, ownPaths, cut, html)) {
        // Not yet handed to the clipboard, so it is still ours to delete; after SetClipboard it
        // must not be.
        delete source;
        return false;
    }
    source->SetClipboard();
    return true;
}

bool CCutPasteDataSource::Fill(const std::vector<std::u16string>& localPaths,
                               const std::vector<std::u16string>& ownPaths, bool cut, bool html)
{
    if (localPaths.empty())
        return false;
    m_cut = cut;
    std::u16string text;
    QString pictures;
    QByteArray uriList;
    QByteArray copiedFiles = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (std::size_t i = 0; i < localPaths.size(); ++i) {
        if (i > 0)
            text += u"\r\n";
        text += localPaths[i];
        const QString url = CutPasteFileUrl(localPaths[i]);
        pictures += QStringLiteral("<IMG src=\"") + url + QStringLiteral("\">");
        uriList += url.toLatin1() + "\r\n";
        copiedFiles += '\n' + url.toLatin1();
    }
    CacheGlobalData(RegisterClipboardFormat(dataxfer::kFormatHDrop), dataxfer::BuildDropFilesBlock(localPaths));
    CacheGlobalData(QString::fromLatin1(dataxfer::kUriListMimeType), uriList);
    setText(QString::fromStdU16String(text));
    if (html)
        setHtml(pictures);
    // The entries' own paths can differ from the local ones; without any, the local paths stand
    // in.
    CacheGlobalData(RegisterClipboardFormat(dataxfer::kFormatFilesToCategory),
                    dataxfer::BuildDropFilesBlock(ownPaths.empty() ? localPaths : ownPaths));
    CacheGlobalData(RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect),
                    dataxfer::BuildEffectBlock(cut ? 2 : 1));
    CacheGlobalData(QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType), copiedFiles);
    // Only a cut awaits a report, which OnSetData receives.
    if (cut)
        DelaySetData(RegisterClipboardFormat(dataxfer::kFormatPerformedDropEffect));
    return true;
}

BOOL CCutPasteDataSource::OnSetData(const QString& format, const QByteArray& data)
{
    if (format != RegisterClipboardFormat(dataxfer::kFormatPerformedDropEffect))
        return COleDataSource::OnSetData(format, data);
    DWORD effect = 0;
    if (!dataxfer::ParseEffectBlock(data, effect))
        effect = 0;
    // A move (2) posts 1 and 0, a copy (1) posts 1 and 1, anything else or an unreadable block 0
    // and 0. It is posted before the clipboard is emptied, because m_ownerWindow goes with this
    // object.
    if (m_ownerWindow)
        PostMessageW(m_ownerWindow, WM_CUT_PASTE_COMPLETED, (effect == 1 || effect == 2) ? 1 : 0, effect == 1 ? 1 : 0);
    // The cut is done: nothing of it may be pasted again. This object goes with the clipboard.
    OleFlushClipboard();
    EmptyClipboard();
    return TRUE;
}
