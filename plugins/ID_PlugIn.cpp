/*
 * Opens, reads and closes images through a decoder plug-in's entries. QueryInfo and ReadInfoChunks
 * build a complete format copy before they publish it. OpenImage checks quarantine, enabling and
 * loading, then picks the wide or the ANSI entry; the handle it yields goes through the page and
 * decode calls and ends in CloseImage. A handle can also be parked under an owner, in one map that
 * the decoder plug-ins share under one lock. Plug-ins are called outside that lock, and Unload
 * closes the handles parked for its plug-in before the base unloads it.
 */
#include "plugins/ID_PlugIn.h"

#include "core/ReplaceFileSafely.h"

#include "plugins/PlugInColumns.h"
#include "plugins/PlugInManager.h"
#include "plugins/PlugInQuarantine.h"

#include "platform/base/Text.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Each name must stand at the position of its enumerator. The assert below sees a missing name but
// not two that changed places.
const char* const kEntryNames[] = {"IDP_Init",
                                   "IDP_Free",
                                   "IDP_GetPlugInInfo",
                                   "IDP_ShowPlugInDialog",
                                   "IDP_GetError",
                                   "IDP_OpenImage",
                                   "IDP_OpenImageW",
                                   "IDP_CloseImage",
                                   "IDP_GetImageInfo",
                                   "IDP_GetPageInfo",
                                   "IDP_IsAutoRotated",
                                   "IDP_GetRAWRotateInfo",
                                   "IDP_PageDecode",
                                   "IDP_PageDecodeStart",
                                   "IDP_PageDecodeStep",
                                   "IDP_PageDecodeStop",
                                   "IDP_GetMetadata",
                                   "IDP_FreeMetadata",
                                   "IDP_GetEmbeddeddata",
                                   "IDP_FreeEmbeddeddata",
                                   "IDP_GetAudio",
                                   "IDP_GetColorProfile",
                                   "IDP_GetColorProfileW",
                                   "IDP_GetMetadataList",
                                   "IDP_Help",
                                   "IDP_CreateView",
                                   "IDP_PreTranslateMessage",
                                   "IDP_ErrorHandler",
                                   "IDP_GetSupportedMetadata"};
static_assert(std::size(kEntryNames) == ID_PlugIn::EntryCount);

/// A wide text in the ANSI code page for an entry without W; null for null or absurd lengths.
struct AnsiCopy {
    explicit AnsiCopy(const char16_t* text)
    {
        if (text == nullptr)
            return;
        const std::size_t length = orquil::text::Length(text);
        if (length >= 0x3FFFFFFF)
            return;
        // UTF-8 serves as the ANSI code page, so the byte count can exceed the character count:
        // "é" is one UTF-16 unit but two bytes, C3 A9.
        bytes = orquil::text::Utf16ToUtf8(std::u16string_view(text, length));
        valid = true;
    }
    // The flag tells an empty text, which gives a pointer to "", from a null or overlong one,
    // which gives null. The pointer lives no longer than this object.
    const char* get() const { return valid ? bytes.c_str() : nullptr; }

    std::string bytes;
    bool valid = false;
};

std::u16string PathOfRecord(const ImageOpenRecord& record)
{
    // A string must not be built from a null pointer, so a record without a name gets the empty
    // path.
    return record.name != nullptr ? std::u16string(record.name) : std::u16string();
}

// The handles set aside, by owner. Held apart from the plug-ins so that an owner that outlives its
// plug-in finds nothing rather than a plug-in that is gone.
struct ParkedImage {
    // Not owned. Unload takes a plug-in's entries out of the map, so this pointer does not outlast
    // the plug-in there.
    ID_PlugIn* plugIn = nullptr;
    PlugInHandle handle = nullptr;
};
std::mutex& ParkedLock()
{
    static std::mutex lock;
    return lock;
}
std::unordered_map<const void*, ParkedImage>& Parked()
{
    // Never deleted, so the map is still there for a plug-in that is destroyed during static
    // destruction at exit.
    static auto* parked = new std::unordered_map<const void*, ParkedImage>();
    return *parked;
}

} // namespace

const PlugInKindDescription ID_PlugIn::kKind = {
    PLUGIN_KIND_DECODER, "IDP", kEntryNames,  EntryCount, -14, -4, -14, 200, Init, Free, GetPlugInInfo,
    ShowPlugInDialog,    Help,  ErrorHandler, GetError};

ID_PlugIn::~ID_PlugIn()
{
    Unload();
}

void ID_PlugIn::Unload()
{
    // The handles are collected under the lock but closed after it, so the plug-in's code does not
    // run while other threads wait for the map. Closing comes before PlugIn::Unload because
    // CloseImage needs the plug-in's entry.
    std::vector<PlugInHandle> closing;
    {
        std::lock_guard lock(ParkedLock());
        std::erase_if(Parked(), [&](const auto& entry) {
            if (entry.second.plugIn != this)
                return false;
            closing.push_back(entry.second.handle);
            return true;
        });
    }
    for (PlugInHandle handle : closing)
        CloseImage(handle);
    PlugIn::Unload();
}

// An owner has at most one parked handle. If it parks h1 through plug-in P and then h2 through Q,
// the slot holds Q with h2, and P closes h1. A null handle changes nothing, so an earlier one
// stays parked.
void ID_PlugIn::ParkImage(const void* owner, PlugInHandle handle)
{
    if (handle == nullptr)
        return;
    ParkedImage replaced;
    {
        std::lock_guard lock(ParkedLock());
        // For a new owner this creates an empty slot, so replaced keeps a null handle and nothing
        // is closed below.
        ParkedImage& slot = Parked()[owner];
        replaced = slot;
        slot = ParkedImage{this, handle};
    }
    // Closed by the plug-in that opened the slot's former handle, which need not be this one.
    if (replaced.handle != nullptr)
        replaced.plugIn->CloseImage(replaced.handle);
}

// Hands the parked handle back to the caller, who then has to close it or park it again. The
// plug-in is compared by address and not used otherwise; when another one parked the handle, the
// result is null and the handle stays parked.
PlugInHandle ID_PlugIn::TakeParkedImage(const void* owner, const ID_PlugIn* plugIn)
{
    std::lock_guard lock(ParkedLock());
    const auto found = Parked().find(owner);
    if (found == Parked().end() || found->second.plugIn != plugIn)
        return nullptr;
    const PlugInHandle handle = found->second.handle;
    Parked().erase(found);
    return handle;
}

void ID_PlugIn::CloseParkedImage(const void* owner)
{
    ParkedImage parked;
    {
        std::lock_guard lock(ParkedLock());
        const auto found = Parked().find(owner);
        if (found == Parked().end())
            return;
        // Taken out of the map before closing, so no other thread can find the same handle and
        // close it a second time.
        parked = found->second;
        Parked().erase(found);
    }
    parked.plugIn->CloseImage(parked.handle);
}

bool ID_PlugIn::HasRequiredEntryPoints()
{
    // Either form of the open entry is enough, since OpenImage can convert the name. Entries
    // missing from this test are optional.
    return HasEntry(Init) && HasEntry(GetPlugInInfo) && (HasEntry(OpenImageA) || HasEntry(OpenImageW)) &&
           HasEntry(CloseImage_) && HasEntry(GetImageInfo_) && HasEntry(GetPageInfo_) && HasEntry(PageDecode_);
}

// Asks the plug-in for its formats, then for the metadata kinds of each format. A plug-in that
// returns a record together with an error code still gets its formats published, without kinds,
// and the caller receives that code.
int ID_PlugIn::QueryInfo()
{
    auto entry = reinterpret_cast<PlugIn_GetPlugInInfo>(EntryAt(GetPlugInInfo));
    if (entry == nullptr)
        return kKind.missingCode;
    void* record = nullptr;
    std::int32_t result = 0;
    // A false GuardCall means the entry did not return normally; result is then meaningless, and
    // the plug-in is marked faulty.
    if (!GuardCall([&] { result = entry(&record); })) {
        MarkFaulty(nullptr);
        return kKind.exceptionCode;
    }
    // Without a record the old information is retired, and the plug-in's own result is returned,
    // even when it is 0.
    if (record == nullptr) {
        RetireInfo();
        return result;
    }
    auto copy = std::make_unique<FormatInfoCopy>(true);
    // A failed copy returns before anything is published, so the information held so far stays.
    if (!copy->CopyFrom(*static_cast<const PlugInInfo*>(record)))
        return -1;
    // The kinds are filled in before the copy is published, since other threads read it unlocked.
    const auto publish = [&] { ReplaceInfo(std::move(copy)); };
    auto supported = reinterpret_cast<IDP_GetSupportedMetadataEntry>(EntryAt(GetSupportedMetadata));
    if (result != 0 || supported == nullptr) {
        publish();
        return result;
    }
    for (std::size_t i = 0; i < copy->Count(); ++i) {
        std::int32_t count = 0;
        const GUID* kinds = nullptr;
        const std::uint32_t formatId = copy->Format(i).info.formatId;
        // A failure here keeps what was gathered. With three formats and a failure on the second,
        // all three are published, and the first has its kinds.
        if (!GuardCall([&] { result = supported(formatId, &count, &kinds); })) {
            publish();
            MarkFaulty(nullptr);
            return kKind.exceptionCode;
        }
        if (result != 0) {
            publish();
            return result;
        }
        // A format for which the plug-in reports no kinds is passed over and keeps none.
        if (count > 0 && kinds != nullptr)
            copy->SetKinds(i, kinds, count);
    }
    publish();
    return 0;
}

bool ID_PlugIn::AppendInfoChunks(CByteWriter& writer) const
{
    const FormatInfoCopy* info = GetInfo();
    return info != nullptr && info->AppendChunks(writer);
}

bool ID_PlugIn::ReadInfoChunks(CByteReader& reader)
{
    auto copy = std::make_unique<FormatInfoCopy>(true);
    // Chunks that cannot be read leave the current information in place.
    if (!copy->ReadChunks(reader))
        return false;
    ReplaceInfo(std::move(copy));
    return true;
}

std::u16string ID_PlugIn::GetColumnText(int column, std::size_t room)
{
    return FormatColumnText(*this, GetInfo(), column, room);
}

std::int32_t ID_PlugIn::GetPlugInInfoWrapper(PlugInInfo** info, bool force)
{
    return CallEntry<PlugIn_GetPlugInInfo>(GetPlugInInfo, force, nullptr, reinterpret_cast<void**>(info));
}

std::int32_t ID_PlugIn::GetErrorText(std::uint32_t code, char* buffer, std::uint32_t size)
{
    return CallEntry<PlugIn_GetError>(GetError, false, nullptr, code, buffer, size);
}

// Opens the image a record describes, by name, by data or by call-back. Quarantine is asked first,
// so a quarantined path gives -7 even when the plug-in is disabled, and the plug-in is not loaded
// for it.
std::int32_t ID_PlugIn::OpenImage(const ImageOpenRecord& record, PlugInHandle* handle)
{
    PlugInManager* manager = GetManager();
    const std::u16string path = PathOfRecord(record);
    if (manager != nullptr && manager->Quarantine().IsQuarantined(path))
        return -7;
    if (!IsEnabled())
        return kKind.disabledCode;
    if (!IsLoaded() && Load() != PLUGIN_LOAD_OK)
        return kKind.disabledCode;

    // Looked up after Load, because a plug-in that was not loaded has no entries to find before.
    auto wide = reinterpret_cast<IDP_OpenImageWEntry>(EntryAt(OpenImageW));
    auto ansi = reinterpret_cast<IDP_OpenImageEntry>(EntryAt(OpenImageA));
    if (wide == nullptr && ansi == nullptr)
        return kKind.missingCode;
    // A new version this thread's batch still holds back is what the file now is.
    if (record.name != nullptr && record.name[0] != 0)
        SafeReplaceBatch::Settle(record.name);

    // Converted just for the ANSI entry; with a wide entry this stays null and the ANSI record
    // goes unused. It must live until the call is done, as ansiRecord.name points into it.
    AnsiCopy name(wide == nullptr ? record.name : nullptr);
    ImageOpenRecordA ansiRecord{};
    ansiRecord.flags = record.flags;
    ansiRecord.name = name.get();
    ansiRecord.data = record.data;
    ansiRecord.size = record.size;
    ansiRecord.callback = record.callback;
    ansiRecord.context = record.context;

    std::int32_t result = 0;
    const auto call = [&] { result = wide != nullptr ? wide(&record, handle) : ansi(&ansiRecord, handle); };
    // Without exception handling the entry is called bare, and whatever it raises passes on to the
    // caller. Otherwise the fault is noted together with the path, and -12 is returned.
    if (!HandlesExceptions()) {
        call();
    } else if (!GuardCall(call)) {
        MarkFaultyForFile(path);
        return -12;
    }
    // Noted after a successful open, when there is a handle to note; CloseImage removes the note
    // again.
    if (result == 0 && manager != nullptr && handle != nullptr)
        manager->Quarantine().RememberOpenFile(*handle, path);
    return result;
}

std::int32_t ID_PlugIn::CloseImage(PlugInHandle handle)
{
    // The first handle is for CallEntry itself, the second is the entry's argument. The calls
    // below follow the same pattern.
    const std::int32_t result = CallEntry<IDP_CloseImageEntry>(CloseImage_, false, handle, handle);
    // With missingCode the note of the open file stays. Any other result removes it, even an
    // error, so a handle whose closing failed is forgotten too.
    if (result != kKind.missingCode && GetManager() != nullptr)
        GetManager()->Quarantine().ForgetOpenFile(handle);
    return result;
}

std::int32_t ID_PlugIn::GetImageInfo(PlugInHandle handle, ImageInfoRecord* info)
{
    return CallEntry<IDP_GetImageInfoEntry>(GetImageInfo_, false, handle, handle, info);
}

std::int32_t ID_PlugIn::GetPageInfo(PlugInHandle handle, std::uint32_t page, PageInfoRecord* info)
{
    return CallEntry<IDP_GetPageInfoEntry>(GetPageInfo_, false, handle, handle, page, info);
}

std::int32_t ID_PlugIn::IsAutoRotated(PlugInHandle handle)
{
    // Tested here so that an absent optional entry gives -1 and CallEntry is not reached.
    if (!HasEntry(IsAutoRotated_))
        return -1;
    return CallEntry<IDP_IsAutoRotatedEntry>(IsAutoRotated_, false, handle, handle);
}

std::int32_t ID_PlugIn::GetRAWRotateInfo(PlugInHandle handle, void* record, std::intptr_t value)
{
    if (!HasEntry(GetRAWRotateInfo_))
        return -1;
    return CallEntry<IDP_GetRAWRotateInfoEntry>(GetRAWRotateInfo_, false, handle, handle, record, value);
}

std::int32_t ID_PlugIn::PageDecode(PlugInHandle handle, const PageDecodeInput* input, PageDecodeOutput* output)
{
    return CallEntry<IDP_PageDecodeEntry>(PageDecode_, false, handle, handle, input, output);
}

std::int32_t ID_PlugIn::PageDecodeStart(PlugInHandle handle, const PageDecodeInput* input, StepwiseStartRecord* start)
{
    // The three stepwise entries are not among the required ones, so a plug-in may offer
    // PageDecode alone.
    return CallEntry<IDP_PageDecodeStartEntry>(PageDecodeStart_, false, handle, handle, input, start);
}

std::int32_t ID_PlugIn::PageDecodeStep(PlugInHandle handle, DecodeStepRecord* step)
{
    return CallEntry<IDP_PageDecodeStepEntry>(PageDecodeStep_, false, handle, handle, step);
}

std::int32_t ID_PlugIn::PageDecodeStop(PlugInHandle handle)
{
    return CallEntry<IDP_PageDecodeStopEntry>(PageDecodeStop_, false, handle, handle);
}

// Prefers the wide entry, which gets the caller's request itself. The ANSI entry gets a zeroed
// request in which just the converted file name is set. Both run through Invoke with -12, the code
// OpenImage returns for a fault.
std::int32_t ID_PlugIn::GetColorProfile(PlugInHandle handle, const ColorProfileRequest& request)
{
    if (!IsEnabled())
        return kKind.disabledCode;
    if (!IsLoaded() && Load() != PLUGIN_LOAD_OK)
        return kKind.disabledCode;
    auto wide = reinterpret_cast<IDP_GetColorProfileWEntry>(EntryAt(GetColorProfileW));
    auto ansi = reinterpret_cast<IDP_GetColorProfileEntry>(EntryAt(GetColorProfileA));
    if (wide != nullptr)
        return Invoke(wide, handle, -12, handle, &request);
    if (ansi == nullptr)
        return kKind.missingCode;
    // Has to outlive the call below, since the request holds a pointer into its bytes.
    AnsiCopy name(request.fileName);
    ColorProfileRequestA ansiRequest{};
    ansiRequest.fileName = name.get();
    return Invoke(ansi, handle, -12, handle, static_cast<const ColorProfileRequestA*>(&ansiRequest));
}

std::int32_t ID_PlugIn::GetMetadataList(PlugInHandle handle, std::uint32_t page, MD_MetadataList* list)
{
    // The two fixed zeros carry their types so that the entry receives a 32-bit and a 64-bit
    // argument.
    return CallEntry<IDP_GetMetadataListEntry>(GetMetadataList_, false, handle, handle, page, std::uint32_t{0},
                                               std::uint64_t{0}, list);
}

std::int32_t ID_PlugIn::CreateView(void* request)
{
    // No image handle is involved in the view calls, so CallEntry gets null in its place.
    return CallEntry<IDP_CreateViewEntry>(CreateView_, false, nullptr, request);
}

std::int32_t ID_PlugIn::PreTranslateMessage(HWND view, tagMSG* message)
{
    return CallEntry<IDP_PreTranslateMessageEntry>(PreTranslateMessage_, false, nullptr, view, message);
}
