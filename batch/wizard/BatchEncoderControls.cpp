/*
 * Connects the encoder plug-ins with the wizard's widgets. Settings travel as a byte block whose
 * first 32-bit word is its whole length and whose second word holds flags. Each function looks up
 * the format's encoder anew and keeps no state, so the block passed in and out is the only thing
 * that links loading, editing and filling the pixel format box.
 */
#include "batch/wizard/BatchEncoderControls.h"

#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/SaveAsRequest.h"
#include "imageio/encoding/EncoderPixelFormats.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PlugInInfoCopy.h"
#include "plugins/PlugInManager.h"

#include <QComboBox>

#include <cstring>
#include <memory>

namespace batchwizard {

namespace {

// No settings block is larger than this; a length word beyond it is damage.
constexpr std::uint32_t kMaxBlock = 1 << 20;

} // namespace

std::vector<std::uint8_t> BlockFromBytes(const std::uint8_t* bytes)
{
    if (bytes == nullptr)
        return {};
    std::uint32_t length = 0;
    // The copy avoids reading a word from an address that may not be aligned. At least four bytes
    // must be readable. The length counts its own word: 12 stands for the word and eight bytes
    // after it.
    std::memcpy(&length, bytes, 4);
    if (length < 4 || length > kMaxBlock)
        return {};
    return {bytes, bytes + length};
}

bool EncoderHasOptionsDialog(std::uint32_t format)
{
    int index = -1;
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(format, &index);
    // The index is the format's place in the plug-in's own list, so it is checked against that
    // list before it is used.
    if (encoder == nullptr || index < 0 || encoder->GetInfo() == nullptr ||
        static_cast<std::size_t>(index) >= encoder->GetInfo()->Count())
        return false;
    return (encoder->GetInfo()->At(static_cast<std::size_t>(index)).flags & kFormatHasOptionsDialog) != 0;
}

bool EncoderStoresMetadataKind(std::uint32_t format, const GUID& kind)
{
    return EncoderSupportsMetadataKind(ThePlugInManager().FindEncoderByFormatId(format), format, kind);
}

bool FillEncoderPixelFormats(QComboBox* box, std::uint32_t format, const std::vector<std::uint8_t>& block,
                             int selected)
{
    if (box == nullptr)
        return false;
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(format);
    if (encoder == nullptr || !FillPixelFormatCombo(encoder, block.empty() ? nullptr : block.data(), format, box)) {
        box->clear();
        return false;
    }
    const int found = box->findData(selected);
    // findData gives -1 for an unknown value; the first entry is then selected, or none in an
    // empty box.
    box->setCurrentIndex(found >= 0 ? found : (box->count() > 0 ? 0 : -1));
    return true;
}

std::vector<std::uint8_t> LoadEncoderBlock(const char16_t* key, const char16_t* valueName, std::uint32_t format)
{
    // The loaders hand over a raw array. It is owned here just long enough to be copied; a null
    // result becomes an empty block.
    std::unique_ptr<std::uint8_t[]> loaded(key != nullptr && valueName != nullptr
                                               ? LoadEncodeParams(key, valueName, format, HKEY_CURRENT_USER)
                                               : LoadDefaultEncodeParams(format));
    return BlockFromBytes(loaded.get());
}

bool EditEncoderBlock(QWidget* parent, std::uint32_t format, std::vector<std::uint8_t>& block, const char16_t* key,
                      const char16_t* valueName)
{
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(format);
    if (encoder == nullptr || !EncoderHasOptionsDialog(format))
        return false;
    // The dialog works on a copy, so a cancelled or failed edit leaves the caller's block
    // untouched. A block too short for its length word counts as none.
    std::vector<std::uint8_t> edited = block.size() >= 4 ? block : LoadEncoderBlock(key, valueName, format);
    // Eight bytes are the least that holds both the length and the flags read below.
    if (edited.size() < 8)
        return false;
    if (encoder->ShowEncodeParamsDialog(format, orquil::widgets::HandleFromWidget(parent), edited.data()) != 0)
        return false;
    // The dialog may not change the block's length: a longer claim would read past it.
    if (BlockFromBytes(edited.data()).size() != edited.size())
        return false;
    block = std::move(edited);
    std::uint32_t flags = 0;
    std::memcpy(&flags, block.data() + 4, 4);
    if ((flags & 1) != 0 && key != nullptr && valueName != nullptr)
        WriteEncoderParamsValue(key, valueName, format, block.data(), HKEY_CURRENT_USER);
    return true;
}

} // namespace batchwizard
