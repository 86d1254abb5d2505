#pragma once
// Mouse cursors of the language bundle (cursors/<id>.cur): the cursor file's directory gives the
// hot spot, its first readable image the picture. Every count and offset is checked against the
// bytes present; a file that does not read gives no cursor.

#include <QCursor>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <optional>
#include <span>

namespace orquil::widgets {

struct CursorImage {
    QImage image; ///< ARGB32, top row first
    QPoint hotSpot;
};

/// Decodes a cursor file's first image whose bytes fit (1, 4, 8, 24 or 32-bit colour with its AND
/// mask); nothing for a damaged file.
std::optional<CursorImage> ReadCursorFile(std::span<const std::uint8_t> file);

/// The bundle's cursor with the id; nothing when it is missing or does not read.
std::optional<QCursor> LoadBundleCursor(int id);

} // namespace orquil::widgets
