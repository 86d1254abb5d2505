// The scan session against a source that answers from the input: image information, capability
// containers and memory-transfer chunks of any size and claim; the folder histories' reader; and
// the phone wizard's record of copied files, written from the input and read back; a memory
// card's rules block and what a finished transfer would delete and remember by them.

#include "import/acquire/AcquireSync.h"
#include "import/acquire/CAcquireWizard.h"
#include "import/acquire/CTwainSession.h"
#include "import/acquire/MobilePhoneSync.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// A read cursor over bytes it does not own. Take moves it by no more than what is left, so at
// stays within size.
struct Input {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    // Never fails: missing bytes read as zero. With the single byte 5 left, a 32-bit Take gives 5
    // on a little-endian machine, and later calls give 0. Loops must therefore test at against
    // size themselves to stop.
    template <class T> T Take()
    {
        T value{};
        const std::size_t n = std::min(sizeof(T), size - at);
        // An empty input may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (n > 0)
            std::memcpy(&value, data + at, n);
        at += n;
        return value;
    }
};

// Global because the entry point's signature has no room for a context pointer; the harness sets
// it anew for each input.
Input g_input;
int g_events = 0;

// Plays the scanner source, answering by data group, data type and message. The order of the tests
// matters: those above the spent-input check are answered even when no bytes remain, while the
// image requests below it then fail.
TW_UINT16 Entry(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    Input& in = g_input;
    if (dg == DG_CONTROL && dat == DAT_PARENT)
        return TWRC_SUCCESS;
    // Lists exactly one source, with Id 1: the first request fills it in and the next one ends the
    // list. Other identity messages, such as open and close, succeed.
    if (dg == DG_CONTROL && dat == DAT_IDENTITY) {
        if (msg == MSG_GETFIRST) {
            std::memset(data, 0, sizeof(TW_IDENTITY));
            static_cast<TW_IDENTITY*>(data)->Id = 1;
            return TWRC_SUCCESS;
        }
        return msg == MSG_GETNEXT ? TWRC_ENDOFLIST : TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_CAPABILITY) {
        auto* cap = static_cast<TW_CAPABILITY*>(data);
        // Any capability message but a get returns 0, 1 or 2: success, failure or check status.
        if (msg != MSG_GET)
            return in.Take<std::uint8_t>() % 3;
        // Covers the four container types: a byte of 6 gives 6 % 4 = 2, two past TWON_ARRAY, which
        // is TWON_ONEVALUE.
        cap->ConType = static_cast<TW_UINT16>(TWON_ARRAY + in.Take<std::uint8_t>() % 4);
        // The size, 0 to 255 bytes, is drawn independently of the type, so a container can be
        // shorter than its type's own header, and the counts inside it are arbitrary.
        const std::size_t size = in.Take<std::uint8_t>();
        cap->hContainer = TwainAlloc(size);
        for (std::size_t i = 0; i < size; ++i)
            static_cast<std::uint8_t*>(TwainLock(cap->hContainer))[i] = in.Take<std::uint8_t>();
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_USERINTERFACE)
        return TWRC_SUCCESS;
    if (dg == DG_CONTROL && dat == DAT_EVENT) {
        // The first event announces a ready picture and later ones ask to close, matching the two
        // ProcessEvent calls at the end of the harness.
        static_cast<TW_EVENT*>(data)->TWMessage = g_events++ == 0 ? MSG_XFERREADY : MSG_CLOSEDSREQ;
        return TWRC_DSEVENT;
    }
    if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS) {
        // Between 0 and 2 further pictures, and 0 once the input is spent, so a loop over pending
        // pictures comes to an end.
        static_cast<TW_PENDINGXFERS*>(data)->Count = in.at < in.size ? in.Take<std::uint8_t>() % 3 : 0;
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_SETUPMEMXFER) {
        auto* setup = static_cast<TW_SETUPMEMXFER*>(data);
        // The two sizes are independent, so the minimum may exceed the preferred one.
        setup->MinBufSize = in.Take<std::uint16_t>();
        setup->Preferred = in.Take<std::uint16_t>();
        return in.Take<std::uint8_t>() % 2;
    }
    // Without this, a session asking for chunk after chunk could go on after the bytes run out.
    if (in.at >= in.size)
        return TWRC_FAILURE;
    if (dg == DG_IMAGE && dat == DAT_IMAGEINFO) {
        auto* info = static_cast<TW_IMAGEINFO*>(data);
        std::memset(info, 0, sizeof *info);
        info->ImageWidth = in.Take<std::int16_t>();
        // The remainder keeps the sign, so negative lengths still occur: -1500 gives -476.
        info->ImageLength = in.Take<std::int16_t>() % 1024; // keeps the run within the fuzzer's memory
        // Each field below is limited by itself but not matched to the others, so three samples of
        // 8 bits can come with 1 bit per pixel.
        info->SamplesPerPixel = static_cast<TW_INT16>(in.Take<std::uint8_t>() % 5);
        info->BitsPerSample[0] = static_cast<TW_INT16>(in.Take<std::uint8_t>() % 17);
        info->BitsPerPixel = static_cast<TW_INT16>(in.Take<std::uint8_t>() % 65);
        info->PixelType = static_cast<TW_INT16>(in.Take<std::uint8_t>() % 6);
        info->Planar = in.Take<std::uint8_t>() % 2;
        return TWRC_SUCCESS;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER) {
        const std::size_t size = in.Take<std::uint16_t>() % 4096;
        TW_HANDLE h = TwainAlloc(size);
        for (std::size_t i = 0; i < size && in.at < in.size; ++i)
            static_cast<std::uint8_t*>(TwainLock(h))[i] = in.Take<std::uint8_t>();
        *static_cast<TW_HANDLE*>(data) = h;
        // The handle has been stored by now even if failure is returned. A block that uses up the
        // input leaves 0 here, which means failure.
        return in.Take<std::uint8_t>() % 2 ? TWRC_XFERDONE : TWRC_FAILURE;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGEMEMXFER) {
        auto* x = static_cast<TW_IMAGEMEMXFER*>(data);
        // Limited by the caller's buffer length, so this source never writes past the buffer,
        // whatever the input claims.
        const std::size_t fill = std::min<std::size_t>(x->Memory.Length, in.Take<std::uint16_t>());
        for (std::size_t i = 0; i < fill && in.at < in.size; ++i)
            static_cast<std::uint8_t*>(x->Memory.TheMem)[i] = in.Take<std::uint8_t>();
        // Unrelated to the bytes filled above, so it can exceed the whole buffer.
        x->BytesWritten = in.Take<std::uint32_t>(); // any claim
        // Codes 0 to 7 include success, cancel and transfer done. Spent input gives 0, success;
        // the next request then meets the spent-input check and fails.
        const std::uint8_t rc = in.Take<std::uint8_t>() % 8;
        return rc;
    }
    return TWRC_FAILURE;
}

} // namespace

/// Writes a damaged record from the input and reads it as the phone wizard does.
void PhoneRecord(const std::uint8_t* data, std::size_t size)
{
    // The registry's hives in a private home, removed at exit.
    static char folder[] = "/tmp/acquire-fuzz-XXXXXX";
    // Runs once, before the first registry call. mkdtemp rewrites the template in place, so the
    // array must be writable, and being static lets the exit handler use it without a capture.
    static const bool home = [] {
        if (mkdtemp(folder)) {
            setenv("ORQUIL_HOME", folder, 1);
            std::atexit([] {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            });
        }
        return true;
    }();
    (void)home;
    const std::u16string keyPath = u"Software\\ZEL Systems\\AcquireFuzz\\MobilePhoneSync";
    // Drops what the previous input left, so each record starts empty.
    RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(keyPath.c_str()));
    HKEY root = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(keyPath.c_str()), 0, nullptr, 0, 0xF003F, nullptr,
                        &root, nullptr) != ERROR_SUCCESS)
        return;
    // For 41 bytes, the first 20 become the database string and the other 21 feed the file values.
    const std::size_t half = size / 2;
    // Stored as text without any check, so the value can have an odd length or lack a terminator.
    RegSetValueExW(root, reinterpret_cast<LPCWSTR>(u"MobilePhoneDatabase"), 0, REG_SZ, data, static_cast<DWORD>(half));
    // A scan named either way, with a file key whose values take the rest of the input.
    for (const char16_t* scan : {u"MobilePhoneLastScan1\\a\\b.jpg", u"MobilePhoneLastScan2\\b.jpg"}) {
        HKEY file = nullptr;
        if (RegCreateKeyExW(root, reinterpret_cast<LPCWSTR>(scan), 0, nullptr, 0, 0xF003F, nullptr, &file, nullptr) !=
            ERROR_SUCCESS)
            continue;
        const std::size_t rest = size - half;
        // The three values overlap in the input and follow its length, so they can be empty or
        // shorter than a full field, and the file size can also be far longer.
        RegSetValueExW(file, reinterpret_cast<LPCWSTR>(u"MobilePhoneLastModifiedTime"), 0, REG_BINARY, data + half,
                       static_cast<DWORD>(std::min<std::size_t>(rest, 16)));
        RegSetValueExW(file, reinterpret_cast<LPCWSTR>(u"MobilePhoneFileSize"), 0, REG_BINARY, data + half,
                       static_cast<DWORD>(rest));
        RegSetValueExW(file, reinterpret_cast<LPCWSTR>(u"MobilePhoneIsFile"), 0, REG_BINARY, data,
                       static_cast<DWORD>(std::min<std::size_t>(size, 4)));
        RegCloseKey(file);
    }
    RegCloseKey(root);
    // Opened by path once the handles above are closed. The two paths asked about mirror the scan
    // keys: a\b.jpg and b.jpg under /phone.
    orquil::acquire::CMobilePhoneDatabase database(keyPath);
    database.Open(u"/phone");
    (void)database.IsKnown({u"/phone/a/b.jpg", 0, 0});
    (void)database.IsKnown({u"/phone/b.jpg", 1, 1});
    database.Commit();
}

/// The rules block as read from the catalogue, then the bookkeeping of a run by those rules over
/// files whose names, sizes, times and ticks come from the rest of the input.
void SyncRules(const std::uint8_t* data, std::size_t size)
{
    using namespace orquil::acquire;
    (void)SyncRulesFromBytes(data, size);
    // The call above saw the raw length; this block has the exact size, zero-padded, so short
    // inputs can reach the planning too.
    std::vector<std::uint8_t> block(kSyncRulesSize, 0);
    std::memcpy(block.data(), data, std::min(size, block.size()));
    const auto rules = SyncRulesFromBytes(block.data(), block.size());
    if (!rules)
        return;
    // Starts behind the rules block, so an input no longer than that block yields no items.
    Input in{data, size, std::min(size, block.size())};
    std::vector<SyncItem> items;
    std::vector<CDBJoinSyncDeviceAssetRec> joins;
    // The cap bounds the work and keeps the one-character source names below distinct.
    while (in.at < in.size && items.size() < 64) {
        SyncItem item;
        // Only eight names exist, so several items often share one, and one join can match more
        // than one of them.
        item.name = std::u16string(1, static_cast<char16_t>(u'a' + in.Take<std::uint8_t>() % 8));
        item.sourcePath = u"/card/" + std::u16string(1, static_cast<char16_t>(u'A' + items.size()));
        item.size = in.Take<std::uint64_t>();
        item.lastWrite = in.Take<std::uint64_t>();
        const std::uint8_t flags = in.Take<std::uint8_t>();
        item.checked = flags & 1;
        item.transferred = flags & 2;
        // Bits 4, 8 and 16 shape an earlier transfer. Flags of 29 (16+8+4+1) give a ticked item
        // with a join for device 1 and an equal time; 13 gives the same with the time one off.
        // Device 2 differs from the one passed to the calls below.
        if (flags & 4) {
            CDBJoinSyncDeviceAssetRec join;
            join.ID = static_cast<std::int64_t>(joins.size()) + 1;
            join.SYNCDEV_ID = flags & 8 ? 1 : 2;
            join.DEVFILEPTH = item.name;
            join.Time1 = CDBTimestamp(flags & 16 ? item.lastWrite : item.lastWrite + 1);
            joins.push_back(join);
        }
        items.push_back(item);
    }
    // Braces evaluate left to right, so the two numbers are taken from the input in a fixed order.
    CardSpace space{true, in.Take<std::uint64_t>(), in.Take<std::uint64_t>()};
    (void)CheckNewDeviceImages(items, joins, 1);
    (void)PlanDeletePageChoice(items, 1);
    const SyncPlan plan = PlanFinishSyncTransfer(*rules, items, joins, 1, space, in.Take<std::uint64_t>());
    // Only ticked files may go: copied in this run, or taken earlier and found again.
    for (const std::u16string& path : plan.filesToDelete) {
        // Source paths are unique, so this finds the very item the plan means; a path that belongs
        // to no item is as wrong as an unticked one.
        const auto it = std::find_if(items.begin(), items.end(), [&](const SyncItem& i) { return i.sourcePath == path; });
        if (it == items.end() || !it->checked)
            std::abort();
    }
}

// Each part reads the same input from its first byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PhoneRecord(data, size);
    SyncRules(data, size);

    // The folder history reader over the raw bytes.
    (void)orquil::acquire::ParseStringList(data, size);

    // Both globals are reset before the session exists, so the source's answers depend on this
    // input alone.
    g_input = Input{data, size, 0};
    g_events = 0;
    orquil::acquire::TwainSessionServices services;
    services.entry = &Entry;
    // Refuses each picture, so nothing is written through it and the session has to cope with a
    // failed save.
    services.save = [](const orquil::acquire::PackedDib&, std::uint32_t, const std::vector<std::uint8_t>&,
                       const std::u16string&) { return false; };
    orquil::acquire::CTwainSession session(services);
    if (!session.OpenSourceManager(nullptr))
        return 0;
    std::vector<std::u16string> names;
    session.GetSourceNames(names);
    // Index 0 is the one source that Entry lists.
    if (!session.OpenSource(0) || !session.EnableSource())
        return 0;
    int event = 0;
    session.ProcessEvent(&event, nullptr);
    session.ProcessEvent(&event, nullptr);
    return 0;
}
