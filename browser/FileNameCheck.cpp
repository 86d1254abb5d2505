/*
 * Refuses names that are blank, made of dots, contain separators or are too long once encoded.
 */
#include "browser/FileNameCheck.h"

#include <QString>

#include <algorithm>

namespace orquil::browser {

bool IsAcceptableFileName(std::u16string_view name)
{
    if (name.empty())
        return false;
    if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u' ' || c == u'.'; }))
        return false;
    // The explicit length of 2 keeps the NUL in the search set.
    if (name.find_first_of(std::u16string_view(u"/\0", 2)) != std::u16string_view::npos)
        return false;
    const QString text = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
    // Bytes count, not characters: 127 letters "é" take 254 bytes and pass, 128 take 256 and fail.
    return text.toUtf8().size() <= kFileNameByteLimit;
}

} // namespace orquil::browser
