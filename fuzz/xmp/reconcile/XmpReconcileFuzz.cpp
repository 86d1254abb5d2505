// Reconciles a page whose XMP packet is the input (after one byte of switches) against fixed EXIF
// and IPTC blocks, then builds the encoder list from it: packets from files must never crash
// the reading or the building, whatever properties they hold.

#include "metadata/CMetadataList.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/TextElement.h"
#include "metadata/XmpChain.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpReconcile.h"
#include "metadata/ZelMetadata.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Builds one ASCII field for the chain that MakeList links through next. strlen leaves the
// terminating null out of the length passed on.
ExifMetadataItem* Ascii(std::uint16_t tag, const char* text)
{
    ExifMetadataItem* field = orquil::metadata::NewExifField(tag, EXIF_ASCII);
    Exif::InitFromBytes(*field, tag, EXIF_ASCII, text, static_cast<std::int32_t>(std::strlen(text)));
    return field;
}

// The EXIF chain and the IPTC headline are the same on each call, so only the packet and the flag
// value vary. The caller releases the returned list.
CMetadataList* MakeList(const std::string& packet, std::int32_t precedence)
{
    CMetadataList* list = CMetadataList::Create();
    ExifMetadataItem* date = Ascii(0x9003, "2014:03:05 07:08:09");
    date->next = Ascii(0x010E, "caption");
    date->next->next = Ascii(0xB001, "N");
    IptcMetadataItem* headline = orquil::metadata::NewTextElement((105 << 16) | 2);
    orquil::metadata::SetTextValues(*headline, {"headline"});
    MD_MetadataItem* items[] = {CExifMetadataItem::Create(date), CIptcMetadataItem::Create(headline),
                                CStringMetadataItem::Create(MetadataKind::XmpPacket, packet.c_str()),
                                CDWORDMetadataItem::Create(MetadataKind::Flag32, precedence)};
    for (MD_MetadataItem* item : items) {
        list->AddItem(item);
        // Gives up the reference from Create once the list holds the item, so releasing the list
        // is all the caller has to do.
        item->Release();
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = [] {
        RegisterXmpNamespaces();
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    const std::uint8_t switches = data[0];
    const std::string packet(reinterpret_cast<const char*>(data + 1), size - 1);
    // The low two bits give a precedence from -1 to 2. A switch byte of 22 (binary 10110) gives 2
    // - 1 = 1 here, turns on the tests for 4 and 16, and leaves those for 8, 32, 64 and 128 off.
    CMetadataList* list = MakeList(packet, static_cast<std::int32_t>(switches & 3) - 1);
    ExifMetadata* exif = nullptr;
    IptcMetadata* iptc = nullptr;
    ZelMetadata* zel = nullptr;
    GetReconciledTables(list, (switches & 4) != 0, exif, iptc, zel, (switches & 8) != 0);
    ExifMetadataItem* edited = exif != nullptr ? exif->ToChain() : nullptr;
    const ReconcileTargets targets{(switches & 16) != 0, (switches & 32) != 0, true};
    // The test for 4 is passed here as it was to GetReconciledTables, so both steps run under the
    // same setting.
    MD_MetadataList* built = BuildReconciledMetadataList(list, (switches & 4) != 0, edited, nullptr, nullptr, targets,
                                                         (switches & 64) != 0, (switches & 128) != 0);
    if (built != nullptr)
        built->Release();
    // Works on the same list after the build and uses the low three bits a second time, so 22
    // gives 6.
    MD_MetadataList* stripped = StripMetadataKinds(list, switches & 7);
    if (stripped != nullptr)
        stripped->Release();
    // The edited chain is freed apart from the table it came from, and only after the build that
    // was given it.
    FreeExifChain(edited);
    delete exif;
    delete iptc;
    delete zel;
    list->Release();
    return 0;
}
