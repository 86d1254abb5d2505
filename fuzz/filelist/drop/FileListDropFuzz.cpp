// Every medium a drop or a paste reads, over arbitrary payloads: the first byte picks which
// formats the rest is offered as (the file list's URI list, values and own entry list; the
// DROPFILES lists; the effect blocks; the file managers' cut mark; virtual files and the
// custom-sort context), the rest is split between them.
#include "browser/CCopyPaste.h"
#include "browser/DataObjectMedia.h"
#include "browser/FileListDropData.h"
#include "browser/categories/assign/CategoryDragFormats.h"
#include "platform/dataxfer/ClipboardFormats.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>

namespace {

void CheckPaths(const std::vector<std::u16string>& paths)
{
    for (const std::u16string& path : paths)
        if (path.empty() || path.front() != u'/')
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t formats = data[0];
    const std::uint8_t blocks = data[1];
    const QByteArray rest(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const qsizetype third = rest.size() / 3;
    auto part = [&](int which) { return formats & 8 ? rest : rest.mid(which * third, which == 2 ? -1 : third); };
    QMimeData mime;
    if (formats & 1)
        mime.setData(QStringLiteral("text/uri-list"), part(0));
    if (formats & 2) {
        // The category trees' four value formats and their drop effect, each from the same bytes.
        for (const char* format : {kCategoryDropMimeType, kKeywordDropMimeType, kRatingDropMimeType,
                                   kLabelDropMimeType, kPreferredDropEffectMimeType})
            mime.setData(QString::fromLatin1(format), part(1));
    }
    if (formats & 4)
        mime.setData(QString::fromLatin1(dataobject::kDragDropMimeType), part(2));
    if (formats & 16) {
        mime.setData(QString::fromLatin1(dataobject::kFileGroupDescriptorMimeType), part(0));
        mime.setData(QString::fromLatin1(dataobject::kFileContentsMimePrefix) + QStringLiteral("0"), part(1));
    }
    if (formats & 32)
        mime.setData(QString::fromLatin1(dataobject::kCustomSortMimeType), part(2));
    if (formats & 64)
        mime.setData(QString::fromLatin1(dataobject::kOnlineFilesMimeType), part(1));
    if (blocks & 1)
        mime.setData(RegisterClipboardFormat(dataxfer::kFormatHDrop), part(0));
    if (blocks & 2)
        mime.setData(RegisterClipboardFormat(dataxfer::kFormatFilesToCategory), part(1));
    if (blocks & 4)
        mime.setData(RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect), part(2));
    if (blocks & 8)
        mime.setData(QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType), part(2));

    FileListDropData parsed;
    ParseFileListDrop(mime, parsed);
    CheckPaths(parsed.files);
    if (parsed.rating > 5 || parsed.label > 5 || parsed.files.size() > kMaxFileListDropItems)
        __builtin_trap();
    for (std::int64_t id : parsed.categories)
        if (id <= 0)
            __builtin_trap();
    for (std::int64_t id : parsed.keywords)
        if (id <= 0)
            __builtin_trap();

    {
        // The reader itself, with virtual files listed but not written: every path stays clean
        // or inside its own temporary folder, and clearing leaves no folder behind.
        DataObjectMedia media;
        media.Attach(&mime);
        media.ExtractItems(false, (formats & 128) != 0);
        const std::u16string folder = media.GetTempFolder();
        for (const std::u16string& path : media.GetPaths())
            if (path.empty() || path.front() != u'/' ||
                ((media.GetFlags() & DataObjectMedia::MEDIA_VIRTUAL_FILES) &&
                 (folder.empty() || path.compare(0, folder.size() + 1, folder + u"/") != 0 ||
                  path.find(u'/', folder.size() + 1) != std::u16string::npos)))
                __builtin_trap();
        if (media.GetRating() > 5 || media.GetLabel() > 5 || media.GetCategoryID() < 0 || media.GetKeywordID() < 0)
            __builtin_trap();
        std::vector<std::u16string> names;
        if (dataobject::ParseFileGroupDescriptor(rest, names) && names.size() > dataobject::kMaxVirtualFiles)
            __builtin_trap();
        for (const std::u16string& name : names) {
            const std::u16string safe = dataobject::SafeVirtualFileName(name);
            if (safe == u".." || safe == u"." || safe.find(u'/') != std::u16string::npos ||
                safe.find(u'\\') != std::u16string::npos)
                __builtin_trap();
        }
    }

    std::vector<std::u16string> pasted;
    DWORD effect = 0;
    ReadPastePaths(mime, pasted, effect);
    CheckPaths(pasted);
    if (effect != 1 && effect != 2)
        __builtin_trap();

    std::vector<std::u16string> listed;
    if (dataxfer::ParseDropFilesBlock(rest, listed) && listed.size() > dataxfer::kMaxDropFilesPaths)
        __builtin_trap();
    DWORD value = 0;
    if (dataxfer::ParseEffectBlock(rest, value) != (rest.size() == 4))
        __builtin_trap();
    return 0;
}
