// The file list's drop parse over arbitrary MIME payloads: the first byte picks which formats the
// rest is offered as, the rest is split between them.
#include "browser/FileListDropData.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t formats = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const qsizetype third = rest.size() / 3;
    QMimeData mime;
    if (formats & 1)
        mime.setData(QStringLiteral("text/uri-list"), formats & 8 ? rest : rest.left(third));
    if (formats & 2)
        mime.setData(QString::fromLatin1(kFileListDropValuesMimeType), formats & 8 ? rest : rest.mid(third, third));
    if (formats & 4)
        mime.setData(QString::fromLatin1(kFileListEntriesMimeType), formats & 8 ? rest : rest.mid(2 * third));
    FileListDropData parsed;
    ParseFileListDrop(mime, parsed);
    for (const std::u16string& file : parsed.files)
        if (file.empty() || file.front() != u'/')
            __builtin_trap();
    if (parsed.rating > 5 || parsed.label > 5 || parsed.files.size() > kMaxFileListDropItems)
        __builtin_trap();
    return 0;
}
