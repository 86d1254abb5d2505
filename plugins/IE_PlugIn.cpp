/*
 * Calls an encoder plug-in through a table of named entries and hands back one result code.
 * Entries with a single form go straight through CallEntry. Where a wide and a narrow form may
 * exist, GuardedChoice first has Ready check and load the plug-in, then runs a lambda that prefers
 * the wide entry and otherwise converts the texts for the narrow one. The format information takes
 * its own path: QueryInfo copies it from the plug-in or ReadInfoChunks restores it from stored
 * chunks, both into m_info, which GetColumnText then reads.
 */
#include "plugins/IE_PlugIn.h"

#include "plugins/PlugInColumns.h"

#include "platform/base/Text.h"

namespace {

// The position is the index: ImageEncodeW has the value 9 in IE_PlugIn::Entry and so stands for
// the string at index 9, "IEP_ImageEncodeW". Change both lists together and keep their order
// equal.
const char* const kEntryNames[] = {"IEP_Init",
                                   "IEP_Free",
                                   "IEP_GetPlugInInfo",
                                   "IEP_ShowPlugInDialog",
                                   "IEP_GetError",
                                   "IEP_GetDefaultEncodeParams",
                                   "IEP_ShowEncodeParamsDialog",
                                   "IEP_GetValidPixelFormats",
                                   "IEP_ImageEncode",
                                   "IEP_ImageEncodeW",
                                   "IEP_ImageEncodeStart",
                                   "IEP_ImageEncodeStartW",
                                   "IEP_ImageEncodePage",
                                   "IEP_ImageEncodePageW",
                                   "IEP_ImageEncodeFinish",
                                   "IEP_SetAudio",
                                   "IEP_SetMetadata",
                                   "IEP_Help",
                                   "IEP_ErrorHandler",
                                   "IEP_SetColorProfile",
                                   "IEP_SetMetadataList",
                                   "IEP_SetMetadataListW",
                                   "IEP_GetSupportedMetadata",
                                   "IEP_GetNativelySupportedMetadata",
                                   "IEP_SetEncodingInfo",
                                   "IEP_SetMetadataListOpened"};
// Catches a name added or dropped on one side only. Two swapped names still compile and would lead
// to a call through the wrong function type.
static_assert(std::size(kEntryNames) == IE_PlugIn::EntryCount);

/// ANSI copies of wide texts for the entries without W; a null or absurdly long text is null.
class AnsiTexts {
public:
    const char* Add(const char16_t* text)
    {
        if (text == nullptr)
            return nullptr;
        const std::size_t length = orquil::text::Length(text);
        if (length >= 0x3FFFFFFF)
            return nullptr;
        // The returned pointer leads into the stored string, so it is good only while this object
        // lives. The array never moves its strings, so a later Add leaves earlier pointers valid.
        // A null text returns before this and takes up no slot.
        m_texts[m_count] = orquil::text::Utf16ToUtf8(std::u16string_view(text, length));
        return m_texts[m_count++].c_str();
    }

private:
    // Three slots match the largest use, ImageEncode: the file name from AnsiStart plus text64 and
    // text80 from AnsiImage. A record with a further text needs a larger array.
    std::string m_texts[3];
    int m_count = 0;
};

// The record borrows its file name from texts, which must outlive the call that receives the
// record.
EncodeStartRecordA AnsiStart(const EncodeStartRecord& start, AnsiTexts& texts)
{
    EncodeStartRecordA copy{};
    copy.formatId = start.formatId;
    copy.fileName = texts.Add(start.fileName);
    return copy;
}

// Only text64 and text80 change their form; the other fields are assigned as they are, so pointers
// among them still lead to the caller's data. The two texts are borrowed as in AnsiStart.
EncodeImageRecordA AnsiImage(const EncodeImageRecord& image, AnsiTexts& texts)
{
    EncodeImageRecordA copy{};
    copy.flags = image.flags;
    copy.header = image.header;
    copy.bits = image.bits;
    copy.pixelFormat = image.pixelFormat;
    copy.zero32 = image.zero32;
    copy.zero40 = image.zero40;
    copy.zero48 = image.zero48;
    copy.value52 = image.value52;
    copy.zero56 = image.zero56;
    copy.text64 = texts.Add(image.text64);
    copy.value72 = image.value72;
    copy.text80 = texts.Add(image.text80);
    copy.metadata = image.metadata;
    return copy;
}

} // namespace

// Filled by position, so the order must follow PlugInKindDescription. The last seven values are
// indices into kEntryNames and tell where this kind keeps the entries that the base class knows by
// role.
const PlugInKindDescription IE_PlugIn::kKind = {
    PLUGIN_KIND_ENCODER, "IEP", kEntryNames,  EntryCount, -12, -4, -12, 100, Init, Free, GetPlugInInfo,
    ShowPlugInDialog,    Help,  ErrorHandler, GetError};

bool IE_PlugIn::HasRequiredEntryPoints()
{
    // One form of the encode entry is enough, because ImageEncode takes whichever exists. The job
    // and metadata entries are not required here.
    return HasEntry(Init) && HasEntry(GetPlugInInfo) && HasEntry(GetValidPixelFormats_) &&
           (HasEntry(ImageEncodeA) || HasEntry(ImageEncodeW));
}

int IE_PlugIn::QueryInfo()
{
    PlugInInfo* record = nullptr;
    // A plug-in that returns 0 but leaves the record null has failed too. The copy is built aside
    // and moved in last, so a failure leaves the earlier information in place.
    if (GetPlugInInfoWrapper(&record, true) != 0 || record == nullptr)
        return -1;
    auto copy = std::make_unique<FlatInfoCopy<IEP_FormatInfo>>();
    if (!copy->CopyFrom(*record))
        return -1;
    m_info = std::move(copy);
    return 0;
}

bool IE_PlugIn::ReadInfoChunks(CByteReader& reader)
{
    auto copy = std::make_unique<FlatInfoCopy<IEP_FormatInfo>>();
    if (!copy->ReadChunks(reader))
        return false;
    // This destroys the former copy, so a pointer obtained from GetInfo before is no longer valid.
    m_info = std::move(copy);
    return true;
}

std::u16string IE_PlugIn::GetColumnText(int column, std::size_t room)
{
    // These two columns do not depend on the format information, so they are answered before the
    // null check below.
    if (column == 0 || column == 4)
        return PlugIn::GetColumnText(column, room);
    if (!m_info)
        return {};
    if (column == 2)
        return DisplayNameColumn(m_info->Head().name, room);
    if (column != 3)
        return {};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < m_info->Count(); ++i)
        names.push_back(FieldText(m_info->At(i).shortName, sizeof m_info->At(i).shortName));
    return ShortNamesColumn(names, room);
}

std::int32_t IE_PlugIn::Ready()
{
    if (!IsEnabled())
        return kKind.disabledCode;
    // The first use loads the plug-in. A failed load gives the same code as a disabled plug-in, so
    // callers cannot tell the two apart.
    if (!IsLoaded() && Load() != PLUGIN_LOAD_OK)
        return kKind.disabledCode;
    return 0;
}

// The callable must look up its entry with EntryAt itself, not capture one found earlier: the
// plug-in may only be loaded by the Ready call in here.
template <class Call> std::int32_t IE_PlugIn::GuardedChoice(Call&& call)
{
    if (const std::int32_t refused = Ready())
        return refused;
    // In this case the call runs outside GuardCall, and nothing here marks the plug-in as faulty.
    if (!HandlesExceptions())
        return call();
    std::int32_t result = 0;
    // The plug-in's own code comes back through the captured variable, as GuardCall's return value
    // only tells whether the call was completed. If it was not, result is dropped and
    // exceptionCode returned.
    if (GuardCall([&] { result = call(); }))
        return result;
    MarkFaulty(nullptr);
    return kKind.exceptionCode;
}

std::int32_t IE_PlugIn::GetPlugInInfoWrapper(PlugInInfo** info, bool force)
{
    // The entry type takes a void** because plug-in kinds hand out different record types, hence
    // the cast.
    return CallEntry<PlugIn_GetPlugInInfo>(GetPlugInInfo, force, nullptr, reinterpret_cast<void**>(info));
}

std::int32_t IE_PlugIn::GetErrorText(std::uint32_t code, char* buffer, std::uint32_t size)
{
    return CallEntry<PlugIn_GetError>(GetError, false, nullptr, code, buffer, size);
}

std::int32_t IE_PlugIn::GetDefaultEncodeParams(std::uint32_t formatId, std::int32_t* size, void* buffer)
{
    return CallEntry<IEP_GetDefaultEncodeParamsEntry>(GetDefaultEncodeParams_, false, nullptr, formatId, size, buffer);
}

std::int32_t IE_PlugIn::ShowEncodeParamsDialog(std::uint32_t formatId, HWND parent, void* params)
{
    return CallEntry<IEP_ShowEncodeParamsDialogEntry>(ShowEncodeParamsDialog_, false, nullptr, formatId, parent,
                                                      params);
}

std::int32_t IE_PlugIn::GetValidPixelFormats(std::uint32_t formatId, const void* params, std::int32_t* count,
                                             std::uint32_t* formats)
{
    return CallEntry<IEP_GetValidPixelFormatsEntry>(GetValidPixelFormats_, false, nullptr, formatId, params, count,
                                                    formats);
}

std::int32_t IE_PlugIn::ImageEncode(const EncodeStartRecord& start, const void* params, const EncodeInformation* info,
                                    const EncodeImageRecord& image, const ProgressPair* progress)
{
    return GuardedChoice([&]() -> std::int32_t {
        if (auto wide = reinterpret_cast<IEP_ImageEncodeWEntry>(EntryAt(ImageEncodeW)))
            return wide(&start, params, info, &image, progress);
        auto ansi = reinterpret_cast<IEP_ImageEncodeEntry>(EntryAt(ImageEncodeA));
        if (ansi == nullptr)
            return kKind.missingCode;
        // Must stay in scope until the narrow entry has returned, since both records below point
        // into it.
        AnsiTexts texts;
        const EncodeStartRecordA ansiStart = AnsiStart(start, texts);
        const EncodeImageRecordA ansiImage = AnsiImage(image, texts);
        return ansi(&ansiStart, params, info, &ansiImage, progress);
    });
}

std::int32_t IE_PlugIn::ImageEncodeStart(const EncodeStartRecord& start, const EncodeInformation* info,
                                         PlugInHandle* job)
{
    return GuardedChoice([&]() -> std::int32_t {
        if (auto wide = reinterpret_cast<IEP_ImageEncodeStartWEntry>(EntryAt(ImageEncodeStartW)))
            return wide(1, &start, info, job);
        auto ansi = reinterpret_cast<IEP_ImageEncodeStartEntry>(EntryAt(ImageEncodeStartA));
        if (ansi == nullptr)
            return kKind.missingCode;
        AnsiTexts texts;
        const EncodeStartRecordA ansiStart = AnsiStart(start, texts);
        return ansi(1, &ansiStart, info, job);
    });
}

// The form is chosen anew for each call, so a job begun through the wide start entry goes on
// through the narrow page entry when the plug-in has only that one.
std::int32_t IE_PlugIn::ImageEncodePage(PlugInHandle job, std::int32_t page, const void* params,
                                        const EncodeImageRecord& image, const ProgressPair* progress)
{
    return GuardedChoice([&]() -> std::int32_t {
        if (auto wide = reinterpret_cast<IEP_ImageEncodePageWEntry>(EntryAt(ImageEncodePageW)))
            return wide(job, page, params, &image, progress);
        auto ansi = reinterpret_cast<IEP_ImageEncodePageEntry>(EntryAt(ImageEncodePageA));
        if (ansi == nullptr)
            return kKind.missingCode;
        AnsiTexts texts;
        const EncodeImageRecordA ansiImage = AnsiImage(image, texts);
        return ansi(job, page, params, &ansiImage, progress);
    });
}

std::int32_t IE_PlugIn::ImageEncodeFinish(PlugInHandle job, const ProgressPair* progress)
{
    return CallEntry<IEP_ImageEncodeFinishEntry>(ImageEncodeFinish_, false, nullptr, job, progress);
}

std::int32_t IE_PlugIn::SetMetadataList(const char16_t* path, std::uint32_t flags, MD_MetadataList* list,
                                        const ProgressPair* progress)
{
    return GuardedChoice([&]() -> std::int32_t {
        if (auto wide = reinterpret_cast<IEP_SetMetadataListWEntry>(EntryAt(SetMetadataListW)))
            return wide(path, flags, list, progress);
        auto ansi = reinterpret_cast<IEP_SetMetadataListEntry>(EntryAt(SetMetadataListA));
        if (ansi == nullptr)
            return kKind.missingCode;
        // The narrow entry takes one path: it writes the file itself, the host's file stays empty.
        AnsiTexts texts;
        const char* ansiPath = texts.Add(path);
        return ansi(ansiPath, flags & ~SET_METADATA_TO_HOST_FILE, list, progress);
    });
}

std::int32_t IE_PlugIn::SetMetadataListOpened(const char16_t* paths, std::uint32_t flags,
                                              const SetMetadataOpenedRecord& opened, MD_MetadataList* list,
                                              const ProgressPair* progress)
{
    // Ready comes first so that the plug-in is loaded before its entries are asked about. If it
    // refuses, the fallback is skipped and GuardedChoice calls Ready again to return the refusal
    // code.
    if (Ready() == 0 && !HasEntry(SetMetadataListOpened_))
        return SetMetadataList(paths, flags, list, progress);
    return GuardedChoice([&]() -> std::int32_t {
        // Neither paths nor flags reach this entry; it works from opened alone. They matter only
        // for the fallback above.
        if (auto direct = reinterpret_cast<IEP_SetMetadataListOpenedEntry>(EntryAt(SetMetadataListOpened_)))
            return direct(&opened, list, progress);
        return kKind.missingCode;
    });
}

std::int32_t IE_PlugIn::GetSupportedMetadata(std::uint32_t formatId, std::int32_t* count, const GUID** kinds)
{
    return CallEntry<IEP_GetSupportedMetadataEntry>(GetSupportedMetadata_, false, nullptr, formatId, count, kinds);
}

// Uses the same function type as GetSupportedMetadata; only the entry index differs.
std::int32_t IE_PlugIn::GetNativelySupportedMetadata(std::uint32_t formatId, std::int32_t* count, const GUID** kinds)
{
    return CallEntry<IEP_GetSupportedMetadataEntry>(GetNativelySupportedMetadata_, false, nullptr, formatId, count,
                                                    kinds);
}

std::int32_t IE_PlugIn::SetEncodingInfo(const CRAWRenderParams* params)
{
    return CallEntry<IEP_SetEncodingInfoEntry>(SetEncodingInfo_, false, nullptr, params);
}
