// STAND-IN: program fields written to and read from files and sidecars (see the header).

#include "imageio/ProgramFieldsStandIn.h"

#include "core/SidecarPath.h"
#include "imageio/FileMetadataWriter.h"
#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/Image.h"
#include "imageio/ImageSource.h"
#include "metadata/CMetadataList.h"
#include "metadata/TextElement.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpWriter.h"
#include "metadata/ZelMetadata.h"
#include "platform/base/Text.h"
#include "platform/dng/dng_exceptions.h"
#include "platform/dng/dng_xmp_sdk.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::standin {
namespace {

namespace fs = std::filesystem;

// Pairs each slot with its item key and serves both lookup directions. Slots 26, 28 and 29 have no
// row, so 28 or 29 makes a whole write fail, while 26 is skipped before the lookup.
constexpr std::pair<std::int32_t, std::int32_t> kSlotKeys[] = {
    {17, ZEL_AUTHOR},  {18, ZEL_DATE_TIME},        {19, ZEL_CAPTION},  {20, ZEL_NOTES},
    {21, ZEL_RATING},  {22, ZEL_KEYWORDS},         {23, ZEL_CATEGORIES}, {24, ZEL_TAGGED},
    {25, ZEL_DEVELOP_SETTINGS}, {27, ZEL_IMAGE_EDITED}, {30, ZEL_RAW_SETTINGS_USED}, {31, ZEL_COLOUR_LABEL},
};

// Every filesystem call here goes through this UTF-8 form, while the encoder and image calls take
// the UTF-16 path as it is.
fs::path Native(const std::u16string& path)
{
    return fs::path(orquil::text::Utf16ToUtf8(path));
}

// Also false for a path that does not exist, so a caller that wants to report "read-only" has to
// test for existence separately.
bool IsWritable(const fs::path& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

/// A chain of program items for the values; null when a value has no item or cannot be set.
ZelMetadataItem* BuildChain(const std::vector<ProgramFieldValue>& values)
{
    // The result is also null when values is empty or holds only slot 26, and SetProgramMetadata
    // reports that as a failure too.
    ZelMetadataItem* head = nullptr;
    // tail points at the link to fill next, first head and then the last item's next, so items
    // keep the order of values without a special case for the first one.
    ZelMetadataItem** tail = &head;
    for (const ProgramFieldValue& value : values) {
        // The image-type slot has no program item.
        if (value.slot == 26)
            continue;
        const std::int32_t key = ProgramKeyOfSlot(value.slot);
        if (key == 0) {
            FreeIptcChain(head);
            return nullptr;
        }
        auto* item = static_cast<ZelMetadataItem*>(std::calloc(1, sizeof(ZelMetadataItem)));
        if (item == nullptr) {
            FreeIptcChain(head);
            return nullptr;
        }
        Zel::Init(*item, key);
        bool set = true;
        if (value.isList) {
            std::vector<std::string> texts;
            for (const std::u16string& text : value.list)
                texts.push_back(orquil::text::Utf16ToUtf8(text));
            set = orquil::metadata::SetTextValues(*item, texts);
        } else {
            set = orquil::metadata::SetTextValues(*item, {orquil::text::Utf16ToUtf8(value.text)});
        }
        *tail = item;
        // The item is linked before set is tested, so on failure freeing from head releases this
        // item together with the earlier ones.
        tail = &item->next;
        if (!set) {
            FreeIptcChain(head);
            return nullptr;
        }
    }
    return head;
}

// Takes over the chain: it goes into the list's item, and the caller must not free it afterwards,
// whatever the result. Non-zero means the sidecar was written.
int WriteSidecar(const std::u16string& path, ZelMetadataItem* chain, bool isRaw)
{
    CMetadataList* list = CMetadataList::Create();
    list->AddItem(CZelMetadataItem::Create(chain));
    const int written = WriteXmpSidecar(path, list, isRaw);
    list->Release();
    return written;
}

// Replaces text with the raw bytes of the file. An empty file counts as read and gives an empty
// text.
bool ReadText(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

/// The program properties of a packet text, added over what fields holds.
bool ParsePacket(const std::string& text, ProgramFields& fields)
{
    // Exceptions are not caught here, so the caller has to handle dng_exception.
    RegisterXmpNamespaces(); // throws dng_exception when the toolkit cannot start
    dng_xmp_sdk packet;
    if (!packet.Parse(text))
        return false;
    for (const XmpZelMapping& row : kXmpZelMap) {
        std::string value;
        bool found = false;
        switch (row.form) {
        case XmpForm::Alt: found = packet.GetLocalizedText(row.ns, row.path, value); break;
        case XmpForm::Bag:
        case XmpForm::Seq: {
            const std::vector<std::string> items = packet.GetArrayItems(row.ns, row.path);
            // Existence is asked separately from the items, so an array that is present but empty
            // still stores an empty value instead of leaving the field untouched. Items "a" and
            // "b" become "a,b".
            found = packet.Exists(row.ns, row.path);
            for (const std::string& item : items)
                value += (value.empty() ? "" : ",") + item;
            break;
        }
        default: found = packet.GetProperty(row.ns, row.path, value); break;
        }
        // Develop settings missing under their mapped path are looked up once more under the
        // legacy path, and a value found there is stored under the same key.
        if (!found && row.key == ZEL_DEVELOP_SETTINGS)
            found = packet.GetProperty(XMP_NS_ORQUIL, kXmpLegacyDevelopPath, value);
        // Only properties that were found are assigned, so a value read earlier from the file
        // survives unless the packet has its own.
        if (found)
            fields[row.key] = value;
    }
    return true;
}

/// The file's list with the program fields merged into it (through its XMP packet where the
/// format keeps them there), written by the format's encoder; the writer's result code.
int WriteThroughEncoder(const std::u16string& path, const ZelMetadataItem* chain)
{
    Image image(path.c_str(), 0);
    // -1 stands for a file that cannot be opened as a known image format. SetProgramMetadata turns
    // it into the "no file" error, even if the path exists.
    if (image.GetFormatCode() == 0)
        return -1;
    CMetadataList* list = image.GetPageMetadataList(-1);
    const char16_t* name = image.GetSource() != nullptr ? image.GetSource()->GetName() : nullptr;
    // The source's own name is preferred, with the path as fallback. It has to be used before
    // Close below.
    const bool withoutNative = IsMetadataUnsupportedNatively(name != nullptr ? name : path.c_str(), nullptr);
    MD_MetadataList* merged = nullptr;
    BuildEncoderMetadata(withoutNative ? 1 : 0, list, nullptr, nullptr, chain, path, &merged, 0);
    int code = 0;
    if (merged != nullptr) {
        CMetadataList* current = CMetadataList::Create();
        if (list != nullptr)
            AddMissingKinds(current, list);
        // The image is closed before the writer is given the same path, so the file is not still
        // held open by this reader. The kinds needed from it were gathered into current just
        // before.
        image.Close();
        code = WriteFileMetadataMerged(path.c_str(), 0, merged, nullptr, nullptr, current);
        current->Release();
        merged->Release();
    }
    if (list != nullptr)
        list->Release();
    return code;
}

} // namespace

std::int32_t ProgramKeyOfSlot(std::int32_t slot)
{
    for (const auto& [s, key] : kSlotKeys)
        if (s == slot)
            return key;
    return 0;
}

// Reverse of ProgramKeyOfSlot. A miss gives -1 here but 0 there, so the two results need different
// tests.
std::int32_t SlotOfProgramKey(std::int32_t key)
{
    for (const auto& [slot, k] : kSlotKeys)
        if (k == key)
            return slot;
    return -1;
}

// Builds the item chain, chooses between sidecar and encoder, writes, and turns a failure into an
// error word. The chain has one owner at a time: this function up to the write, then the sidecar
// list, or still this function on the encoder road. Each early return after the chain is built
// must therefore free it.
int SetProgramMetadata(const std::u16string& path, const std::vector<ProgramFieldValue>& values, bool rawFormat,
                       bool targetIsXmpFile, int& error, bool toSidecar, bool isRawFile)
{
    error = kProgramFieldOk;
    if (targetIsXmpFile) {
        error = kProgramFieldTargetIsXmp;
        return 0;
    }
    try {
        // Done before the chain is built, so a throw leaves nothing to free.
        RegisterXmpNamespaces();
    } catch (const dng_exception&) {
        error = kProgramFieldFailed;
        return 0;
    }
    ZelMetadataItem* chain = BuildChain(values);
    if (chain == nullptr) {
        error = kProgramFieldFailed;
        return 0;
    }
    const fs::path native = Native(path);
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as missing.
    // With toSidecar set the result is not used, so a sidecar can be written for an absent
    // picture.
    const bool exists = fs::exists(native, ec);
    bool useSidecar = toSidecar;
    bool rawSidecar = false;
    if (!useSidecar) {
        if (!exists) {
            FreeIptcChain(chain);
            error = kProgramFieldNoFile;
            return 0;
        }
        // RAW files are never rewritten; their metadata lives in the sidecar.
        // Program fields travel in the file's XMP packet where the encoder takes no item of their own.
        const bool encoderTakes = CanWriteZelMetadata(path.c_str()) != 0 ||
                                  CanWriteMetadataKind(path.c_str(), MetadataKind::XmpPacket) != 0;
        // A RAW file takes this branch even if an encoder would accept it. Without rawFormat the
        // sidecar is not allowed as a substitute, and the call ends with the "no place" error.
        if (isRawFile || !encoderTakes) {
            if (!rawFormat) {
                FreeIptcChain(chain);
                error = kProgramFieldNoPlace;
                return 0;
            }
            useSidecar = true;
            // Only this fallback can choose the RAW sidecar name. An explicit toSidecar leaves
            // rawSidecar false, even for a RAW file.
            rawSidecar = isRawFile;
        }
    }
    int result = 0;
    if (useSidecar) {
        // The item (and the chain with it) belongs to the list from here on.
        result = WriteSidecar(path, chain, rawSidecar) != 0 ? 1 : 0;
        if (result == 0) {
            const fs::path sidecar = Native(GetSidecarPath(path, rawSidecar));
            // The read-only error needs a sidecar that exists but refuses writing; a sidecar that
            // could not be created gives the general failure.
            error = fs::exists(sidecar, ec) && !IsWritable(sidecar) ? kProgramFieldReadOnlySidecar
                                                                     : kProgramFieldFailed;
        }
        return result;
    }
    const int code = WriteThroughEncoder(path, chain);
    // The encoder road only borrows the chain, so it is freed here on success and failure alike.
    FreeIptcChain(chain);
    if (code == 0)
        return 1;
    if (code == -1)
        error = kProgramFieldNoFile;
    else if (!IsWritable(native))
        error = kProgramFieldReadOnlyFile;
    else
        error = kProgramFieldFailed;
    return 0;
}

bool ReadProgramFields(const std::u16string& path, bool isRaw, bool sidecarOnly, ProgramFields& fields)
{
    // Results of an earlier call are dropped first, so on false the map holds nothing from before.
    fields.clear();
    bool read = false;
    if (!sidecarOnly && !isRaw) {
        Image image(path.c_str(), 0);
        if (image.GetFormatCode() != 0) {
            if (ZelMetadata* table = image.GetPageZelMetadata(-1)) {
                read = true;
                for (int i = 0; i < table->GetCount(); ++i) {
                    const ZelMetadataItem* item = table->GetAt(i);
                    std::string value;
                    // Values are joined by commas as in ParsePacket, so the map has one text form
                    // whichever source filled it.
                    for (int v = 0; v < orquil::metadata::TextValueCount(*item); ++v)
                        value += (v == 0 ? "" : ",") + std::string(orquil::metadata::TextValueAt(*item, v));
                    fields[item->key] = value;
                }
            }
        }
    }
    // The name must match the one used for writing: sidecarOnly pairs with toSidecar and uses the
    // full name even for a RAW file.
    const fs::path sidecar = Native(GetSidecarPath(path, isRaw && !sidecarOnly));
    std::string text;
    std::error_code ec;
    if (fs::is_regular_file(sidecar, ec) && ReadText(sidecar, text)) {
        try {
            // ParsePacket stands first so that it runs even when the file already gave fields;
            // with the operands swapped, the short circuit would skip the sidecar.
            read = ParsePacket(text, fields) || read;
        } catch (const dng_exception&) {
            // An unreadable sidecar adds nothing.
        }
    }
    return read;
}

} // namespace orquil::standin
