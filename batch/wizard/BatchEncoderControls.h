#pragma once
// The encoder part of an output's settings as the batch pages and the export dialog show it: the
// pixel formats the format's encoder takes, and the encoder's own settings dialog over a block.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <vector>

class QComboBox;
class QWidget;

namespace batchwizard {

/// Whether the format's encoder offers a settings dialog.
bool EncoderHasOptionsDialog(std::uint32_t format);

/// Whether the format's encoder stores metadata of the kind; false without an encoder.
bool EncoderStoresMetadataKind(std::uint32_t format, const GUID& kind);

/// Fills the box with "keep" (-1) and the pixel formats the encoder takes with the block, and
/// selects the entry of `selected`, else the first. A format without an encoder leaves the box
/// empty; false then.
bool FillEncoderPixelFormats(QComboBox* box, std::uint32_t format, const std::vector<std::uint8_t>& block,
                             int selected);

/// The format's saved settings block under the value name, else the encoder's defaults; empty
/// when there are neither.
std::vector<std::uint8_t> LoadEncoderBlock(const char16_t* key, const char16_t* valueName, std::uint32_t format);

/// Shows the encoder's dialog over a copy of the block (the defaults when the block is empty) and
/// keeps the copy on OK. With a key and value name the block is stored as the format's saved
/// settings when the encoder asks so (bit 0 of its second word). False when nothing changed.
bool EditEncoderBlock(QWidget* parent, std::uint32_t format, std::vector<std::uint8_t>& block,
                      const char16_t* key = nullptr, const char16_t* valueName = nullptr);

/// A block read by its own length word; empty when the bytes are shorter than it says.
std::vector<std::uint8_t> BlockFromBytes(const std::uint8_t* bytes);

} // namespace batchwizard
