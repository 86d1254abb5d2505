// Feeds arbitrary bytes to the paste of the viewer as another program's clipboard: the input is
// cut into the blocks the paste reads (DROPFILES lists, URI lists, the file managers' list and the
// drop effect) and every path taken is touched.

#include "browser/CCopyPaste.h"
#include "platform/dataxfer/ClipboardFormats.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString formats[] = {
        RegisterClipboardFormat(dataxfer::kFormatHDrop),
        RegisterClipboardFormat(dataxfer::kFormatFilesToCategory),
        QString::fromLatin1(dataxfer::kUriListMimeType),
        QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType),
        RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect),
    };
    QMimeData mime;
    // Each block: a format byte, a 16-bit length and that many bytes (cut short at the end).
    std::size_t at = 0;
    while (at + 3 <= size) {
        const QString& format = formats[data[at] % std::size(formats)];
        const std::size_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        mime.setData(format, QByteArray(reinterpret_cast<const char*>(data + at + 3), static_cast<qsizetype>(length)));
        at += 3 + length;
    }
    std::vector<std::u16string> paths;
    DWORD effect = 0;
    if (ReadPastePaths(mime, paths, effect)) {
        std::size_t sum = 0;
        for (const std::u16string& path : paths)
            for (char16_t c : path)
                sum += c;
        volatile std::size_t keep = sum + effect;
        (void)keep;
    }
    return 0;
}
