/*
 * Carries a develop settings text across the system clipboard in a private MIME format. Copying
 * wraps the text with MakeDevelopSettingsBlock and pasting unwraps it with
 * ReadDevelopSettingsBlock; those two work on plain bytes and need no clipboard.
 */
#include "core/vocabulary/DevelopSettingsClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the block is UTF-16LE");

std::vector<BYTE> MakeDevelopSettingsBlock(std::u16string_view text)
{
    text = text.substr(0, text.find(u'\0'));
    // Zero filling supplies the terminator: AB gives 4 bytes of text and 2 zero bytes.
    std::vector<BYTE> block((text.size() + 1) * sizeof(char16_t), 0);
    if (!text.empty())
        std::memcpy(block.data(), text.data(), text.size() * sizeof(char16_t));
    return block;
}

std::optional<std::u16string> ReadDevelopSettingsBlock(const BYTE* data, std::size_t size)
{
    // A block too short for its terminator, or with a byte left over, is no copy of ours.
    if (!data || size < sizeof(char16_t) || size % sizeof(char16_t) != 0)
        return std::nullopt;
    // The last unit is dropped unread: 6 bytes give 2 characters, and 2 bytes give an empty text,
    // which is a valid result and differs from none.
    std::u16string text(size / sizeof(char16_t) - 1, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    if (const std::size_t end = text.find(u'\0'); end != std::u16string::npos)
        text.resize(end);
    return text;
}

bool CopyDevelopSettingsToClipboard(std::u16string_view text)
{
    if (!QGuiApplication::instance())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const std::vector<BYTE> block = MakeDevelopSettingsBlock(text);
    auto* data = new QMimeData;
    data->setData(kDevelopSettingsMimeType,
                  QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
    // The clipboard takes ownership of data, so it is not deleted here.
    clipboard->setMimeData(data);
    return true;
}

bool IsDevelopSettingsOnClipboard()
{
    if (!QGuiApplication::instance())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(kDevelopSettingsMimeType);
}

std::optional<std::u16string> PasteDevelopSettingsFromClipboard()
{
    // This check also establishes that the application and the mime data exist, which the next
    // line relies on.
    if (!IsDevelopSettingsOnClipboard())
        return std::nullopt;
    const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(kDevelopSettingsMimeType);
    return ReadDevelopSettingsBlock(reinterpret_cast<const BYTE*>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size()));
}
