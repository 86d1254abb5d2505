/*
 * Drives a TWAIN source through its numbered states and turns the pages it hands over into named
 * files. OpenSourceManager, OpenSource and EnableSource raise m_state in that order, and the
 * closing methods lower it again; most methods test it first, so a call out of turn does nothing
 * or reports failure. ProcessEvent is where scanning starts: a ready message runs TransferImages,
 * which stays in its loop until the run ends. Each page is fetched as a packed DIB by NativeImage
 * or MemoryImage, then encoded, named and moved into place by SaveImage. Every request to the
 * manager or the source passes through Call.
 */
#include "import/acquire/CTwainSession.h"

#include "core/FileSystem.h"
#include "imaging/filters/adjust/RowConverters.h"
#include "platform/gdi/WinGdi.h"
#include "platform/scan/SaneSourceManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace orquil::acquire {
namespace {

namespace fs = std::filesystem;

/// Larger images fail before anything is allocated.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 31;

// Fills a fixed identity field with Latin-1 text. At most 33 bytes are copied over the zeroed 34,
// so a longer text is cut and the terminating zero stays.
void CopyText(char (&target)[34], const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    std::memset(target, 0, sizeof target);
    std::memcpy(target, bytes.constData(), std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), 33));
}

std::uint32_t ReadLE32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void PutLE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLE32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Bytes per item of a container, by TWAIN item type. Zero marks a type that SetCapability can't
// read; it then treats the list as empty.
std::size_t ItemSize(TW_UINT16 type)
{
    switch (type) {
    case 0: // INT8
    case 3: // UINT8
        return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case 6: // BOOL
        return 2;
    case 2: // INT32
    case 5: // UINT32
    case 7: // FIX32
        return 4;
    default:
        return 0;
    }
}

// Assembles a little-endian item of one to four bytes without extending its sign: an INT16 of -1
// reads as 65535.
std::uint32_t ReadItem(const std::uint8_t* p, std::size_t size)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i)
        v |= std::uint32_t{p[i]} << (8 * i);
    return v;
}

/// The image's header and colours for a packed DIB of these rows.
PackedDib MakeDibHeader(std::int32_t width, std::int32_t height, int bitsPerPixel, int pixelType,
                        std::uint32_t imageBytes)
{
    // Only two-colour and 256-colour images carry a table; other depths and pixel types go without
    // one. An 8-bit grey page therefore has its pixels at 40 + 256 * 4 = 1064, a 24-bit page at
    // 40.
    const int colours = bitsPerPixel == 1 && pixelType == TWPT_BW ? 2
                        : bitsPerPixel == 8 && (pixelType == TWPT_GRAY || pixelType == TWPT_PALETTE) ? 256
                                                                                                        : 0;
    // Zeroed, so the fourth byte of each colour entry stays 0 as the format wants it. The caller
    // appends the pixels straight after.
    PackedDib dib(40 + static_cast<std::size_t>(colours) * 4, 0);
    std::uint8_t* b = dib.data();
    PutLE32(b, 40);
    PutLE32(b + 4, static_cast<std::uint32_t>(width));
    // A positive height declares bottom-up rows, so the pixels appended later must already be in
    // that order.
    PutLE32(b + 8, static_cast<std::uint32_t>(height));
    PutLE16(b + 12, 1);
    PutLE16(b + 14, static_cast<std::uint16_t>(bitsPerPixel));
    // Sixteen bits come only as one grey sample (the memory road): marked as such, or the pixel
    // buffer would read the samples as 5-5-5 colour.
    PutLE32(b + 16, bitsPerPixel == 16 ? BI_GREY16 : 0);
    PutLE32(b + 20, imageBytes);
    PutLE32(b + 24, 72);
    PutLE32(b + 28, 72);
    PutLE32(b + 32, static_cast<std::uint32_t>(colours));
    for (int i = 0; i < colours; ++i) {
        // With two colours, index 0 is white and index 1 black. With 256, each index is its own
        // grey level.
        const std::uint8_t v = colours == 2 ? static_cast<std::uint8_t>(i == 0 ? 255 : 0) : static_cast<std::uint8_t>(i);
        b[40 + i * 4] = b[41 + i * 4] = b[42 + i * 4] = v;
    }
    return dib;
}

} // namespace

CTwainSession::CTwainSession(TwainSessionServices services) : m_services(std::move(services))
{
    // "3.2.1" gives 3 and 2. A part that is absent or not a number becomes 0, because value()
    // returns an empty string beyond the end.
    const QStringList version = QCoreApplication::applicationVersion().split(u'.');
    m_app.Version.MajorNum = static_cast<TW_UINT16>(version.value(0).toUInt());
    m_app.Version.MinorNum = static_cast<TW_UINT16>(version.value(1).toUInt());
    m_app.Version.Language = TWLG_USA;
    m_app.Version.Country = 2;
    CopyText(m_app.Version.Info, QCoreApplication::applicationVersion());
    m_app.ProtocolMajor = 1;
    m_app.ProtocolMinor = 8;
    m_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(m_app.Manufacturer, QCoreApplication::organizationName());
    CopyText(m_app.ProductFamily, QCoreApplication::applicationName());
    CopyText(m_app.ProductName, QCoreApplication::applicationName());
}

CTwainSession::~CTwainSession()
{
    // Needs m_entry for its closing calls, so the entry is cleared only afterwards.
    CloseSourceManager();
    m_entry = nullptr;
    m_state = 1;
}

// The single way to the entry point. With toSource false the destination is null, which addresses
// the source manager itself; otherwise it is the identity of the current source. With no entry or
// no valid source the result is TWRC_FAILURE, which callers handle like a refusal.
TW_UINT16 CTwainSession::Call(bool toSource, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data)
{
    if (!m_entry)
        return TWRC_FAILURE;
    if (toSource && !ValidSource())
        return TWRC_FAILURE;
    return m_entry(&m_app, toSource ? &m_sources[static_cast<std::size_t>(m_currentSource)] : nullptr, dg, dat, msg,
                   data);
}

bool CTwainSession::OpenSourceManager(QWidget* window)
{
    // The two steps follow on from each other, so one call goes from state 1 to 3. If the manager
    // refuses, the state stays 2 and a later call repeats only the opening. From state 3 on
    // nothing is sent, and the window passed in is not used.
    if (m_state == 1) {
        m_entry = m_services.entry ? m_services.entry : &DSM_Entry;
        m_state = 2;
    }
    if (m_state == 2) {
        QWidget* parent = window;
        if (Call(false, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS)
            return false;
        m_window = window;
        m_state = 3;
    }
    return true;
}

void CTwainSession::CloseSourceManager()
{
    // TWAIN wants the states left in reverse order: first the source's interface, then the source,
    // then the manager.
    DisableSource();
    CloseSource();
    if (m_state > 2) {
        QWidget* parent = m_window.data();
        if (Call(false, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent) == TWRC_SUCCESS)
            m_state = 2;
    }
}

// Names come in the order of m_sources, so with an initially empty vector the position of a name
// is the index OpenSource takes.
void CTwainSession::GetSourceNames(std::vector<std::u16string>& names)
{
    // Before the manager is open nothing is listed and the flag stays clear, so a later call can
    // still read the sources.
    if (!m_sourcesRead && m_state >= 3) {
        TW_IDENTITY id{};
        // The first request starts the enumeration and the following ones continue it. Any answer
        // but success ends the list; the limit of 1000 stops a manager that never reports an end.
        for (TW_UINT16 msg = MSG_GETFIRST; m_sources.size() < 1000; msg = MSG_GETNEXT) {
            std::memset(&id, 0, sizeof id);
            if (Call(false, DG_CONTROL, DAT_IDENTITY, msg, &id) != TWRC_SUCCESS)
                break;
            m_sources.push_back(id);
        }
        // Set even when no source was found: an empty list is not asked for again in this session.
        m_sourcesRead = 1;
    }
    for (const TW_IDENTITY& id : m_sources) {
        // The length is bounded by the field, as a name may fill it without a terminating zero.
        const std::size_t length = strnlen(id.ProductName, sizeof id.ProductName);
        names.push_back(QString::fromLatin1(id.ProductName, static_cast<qsizetype>(length)).toStdU16String());
    }
}

bool CTwainSession::OpenSource(int index)
{
    // Exactly state 3, so a second source can't be opened before the first is closed.
    if (m_state != 3 || !m_sourcesRead || index < 0 || index >= SourceCount())
        return false;
    // The list element itself is passed, so whatever the manager writes into the identity is there
    // for later calls to the source.
    if (Call(false, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_sources[static_cast<std::size_t>(index)]) != TWRC_SUCCESS)
        return false;
    // Index and state are set before the negotiation, because Call refuses to address a source
    // while m_currentSource is invalid.
    m_currentSource = index;
    m_state = 4;
    NegotiateCapabilities();
    return true;
}

void CTwainSession::CloseSource()
{
    // m_currentSource keeps its value after closing; it is m_state that tells whether a source is
    // open.
    if (m_state < 4 || !ValidSource())
        return;
    if (Call(false, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_sources[static_cast<std::size_t>(m_currentSource)]) ==
        TWRC_SUCCESS)
        m_state = 3;
}

bool CTwainSession::EnableSource()
{
    if (m_state == 4) {
        // Asks for the source's own interface, not modal, with the session's window as its parent.
        TW_USERINTERFACE ui{1, 0, m_window.data()};
        if (Call(true, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) == TWRC_SUCCESS) {
            m_state = 5;
            // Blocks input to the window while the source's interface is up; DisableSource gives
            // it back. The QPointer turns null if the window has been destroyed in the meantime.
            if (m_window)
                m_window->setEnabled(false);
        }
    }
    // Also true when the source was enabled before this call.
    return m_state > 4;
}

void CTwainSession::DisableSource()
{
    if (m_state < 5)
        return;
    // The window becomes usable again whatever the source answers below. If the source refuses,
    // the state stays and the call can be repeated.
    if (m_window)
        m_window->setEnabled(true);
    TW_USERINTERFACE ui{1, 0, m_window.data()};
    if (Call(true, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS)
        m_state = 4;
}

bool CTwainSession::ProcessEvent(void* event, CTwainCallback* callback)
{
    if (m_state < 4)
        return false;
    // Starts as MSG_NULL, so an event for which the source sets no message triggers neither branch
    // below.
    TW_EVENT twEvent{event, MSG_NULL};
    const TW_UINT16 rc = Call(true, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &twEvent);
    if (twEvent.TWMessage == MSG_XFERREADY) {
        // TransferImages runs only from state 6, so this must come first. The whole run of pages
        // happens inside this call, before the event returns.
        m_state = 6;
        TransferImages();
    } else if (twEvent.TWMessage == MSG_CLOSEDSREQ) {
        // The source is disabled before the callback hears of it, so the callback finds the window
        // enabled.
        DisableSource();
        if (callback)
            callback->OnScanComplete(m_anyTransferred);
    }
    return rc == TWRC_DSEVENT;
}

int CTwainSession::GetPendingCount()
{
    // Images can only be pending from state 6 on. A refused query also counts as 0.
    if (m_state <= 5)
        return 0;
    TW_PENDINGXFERS pending{};
    if (Call(true, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending) != TWRC_SUCCESS)
        return 0;
    return pending.Count;
}

std::vector<std::u16string> CTwainSession::TakeSavedFiles()
{
    std::vector<std::u16string> files;
    // The swap leaves m_saved empty, so a path is handed out once.
    files.swap(m_saved);
    return files;
}

// Reads what the source offers, cuts an enumeration down to the acceptable values and sends that
// back. True means agreement; out may be filled on false too, as the caller's best assumption.
bool CTwainSession::SetCapability(TW_UINT16 capId, const std::vector<TW_UINT16>& acceptable, std::size_t preferred,
                                  TW_UINT16& out)
{
    // An index past the end yields 0 instead of reading outside the list.
    const TW_UINT16 preferredValue = preferred < acceptable.size() ? acceptable[preferred] : 0;
    TW_CAPABILITY cap{capId, TWON_DONTCARE16, nullptr};
    if (Call(true, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap) != TWRC_SUCCESS) {
        TwainFree(cap.hContainer);
        out = preferredValue;
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(TwainLock(cap.hContainer));
    const std::size_t size = TwainSize(cap.hContainer);
    const auto isAcceptable = [&](std::uint32_t v) {
        return std::find(acceptable.begin(), acceptable.end(), static_cast<TW_UINT16>(v & 0xFF)) != acceptable.end();
    };
    bool result = false;
    if (cap.ConType == TWON_ENUMERATION && bytes && size >= offsetof(TW_ENUMERATION, ItemList)) {
        // Copied out rather than cast, since the container's bytes need not be aligned for the
        // structure.
        TW_ENUMERATION e;
        std::memcpy(&e, bytes, offsetof(TW_ENUMERATION, ItemList));
        const std::size_t itemSize = ItemSize(e.ItemType);
        // Only the items the container really holds.
        const std::uint64_t room = itemSize ? (size - offsetof(TW_ENUMERATION, ItemList)) / itemSize : 0;
        // A header may claim more than is there: 100 two-byte items in a list of 20 bytes are read
        // as 10. An unknown item type leaves room 0.
        const std::uint64_t count = std::min<std::uint64_t>(e.NumItems, room);
        std::vector<std::uint32_t> kept;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint32_t item = ReadItem(bytes + offsetof(TW_ENUMERATION, ItemList) + i * itemSize, itemSize);
            if (isAcceptable(item))
                kept.push_back(item);
        }
        // Nothing acceptable is on offer, so nothing is sent and the result stays false.
        if (kept.empty()) {
            out = preferredValue;
        } else {
            // Stays at the first kept item if the preferred one is missing. For bit depth with 8
            // preferred, an offer of 1, 8, 12, 24 keeps 1, 8, 24 and selects 8; an offer of 1, 24
            // selects 1.
            std::size_t current = 0;
            for (std::size_t i = 0; i < kept.size(); ++i)
                if (kept[i] == preferredValue)
                    current = i;
            TW_HANDLE handle = TwainAlloc(offsetof(TW_ENUMERATION, ItemList) + kept.size() * itemSize);
            if (auto* set = static_cast<std::uint8_t*>(TwainLock(handle))) {
                TW_ENUMERATION head{};
                head.ItemType = e.ItemType;
                head.NumItems = static_cast<TW_UINT32>(kept.size());
                head.CurrentIndex = static_cast<TW_UINT32>(current);
                head.DefaultIndex = 0;
                std::memcpy(set, &head, offsetof(TW_ENUMERATION, ItemList));
                // Items go back little-endian in the size they were read with, matching the
                // ItemType in the header.
                for (std::size_t i = 0; i < kept.size(); ++i)
                    for (std::size_t b = 0; b < itemSize; ++b)
                        set[offsetof(TW_ENUMERATION, ItemList) + i * itemSize + b] =
                            static_cast<std::uint8_t>(kept[i] >> (8 * b));
                TW_CAPABILITY setCap{capId, TWON_ENUMERATION, handle};
                const TW_UINT16 rc = Call(true, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &setCap);
                out = static_cast<TW_UINT16>(kept[current]);
                // On TWRC_FAILURE or TWRC_CHECKSTATUS out keeps the selected item though the
                // result is false; other codes fall back to the preferred value.
                if (rc == TWRC_SUCCESS)
                    result = true;
                else if (rc != TWRC_FAILURE && rc != TWRC_CHECKSTATUS)
                    out = preferredValue;
            } else {
                out = preferredValue;
            }
            TwainFree(handle);
        }
    } else if (cap.ConType == TWON_ONEVALUE && bytes && size >= sizeof(TW_ONEVALUE)) {
        // A single value leaves nothing to choose, so it is only compared with the list and not
        // sent back.
        TW_ONEVALUE v;
        std::memcpy(&v, bytes, sizeof v);
        const TW_UINT16 item = static_cast<TW_UINT16>(v.Item & 0xFFFF);
        if (std::find(acceptable.begin(), acceptable.end(), item) != acceptable.end()) {
            out = item;
            result = true;
        } else {
            out = preferredValue;
        }
    } else if (cap.ConType != TWON_ARRAY && cap.ConType != TWON_RANGE) {
        out = preferredValue;
    }
    // The container of a MSG_GET belongs to the application, so it is released here for all the
    // branches above.
    TwainFree(cap.hContainer);
    return result;
}

void CTwainSession::NegotiateCapabilities()
{
    // The container received is changed in place and sent back, which keeps the source's own item
    // type.
    TW_CAPABILITY count{CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
    if (Call(true, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &count) == TWRC_SUCCESS && count.ConType == TWON_ONEVALUE &&
        TwainSize(count.hContainer) >= sizeof(TW_ONEVALUE)) {
        TW_ONEVALUE v;
        std::memcpy(&v, TwainLock(count.hContainer), sizeof v);
        v.Item = 0xFFFF; // -1: every image
        std::memcpy(TwainLock(count.hContainer), &v, sizeof v);
        Call(true, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &count);
    }
    TwainFree(count.hContainer);
    // The number after each list is an index, not a value: 3 in the bit depth list means 8 bits, 2
    // in the pixel type list means TWPT_RGB. Pixel type comes before bit depth because the depths
    // a source offers depend on it.
    if (!SetCapability(ICAP_XFERMECH, {TWSX_NATIVE, TWSX_MEMORY}, 0, m_mechanism))
        m_mechanism = TWSX_NATIVE;
    SetCapability(ICAP_UNITS, {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS}, 2, m_units);
    SetCapability(ICAP_PIXELTYPE, {TWPT_BW, TWPT_GRAY, TWPT_RGB, TWPT_CMYK, TWPT_PALETTE}, 2, m_pixelType);
    SetCapability(ICAP_BITDEPTH, {1, 2, 4, 8, 16, 24, 48}, 3, m_bitDepth);
    SetCapability(ICAP_BITORDER, {TWBO_LSBFIRST, TWBO_MSBFIRST}, 0, m_bitOrder);
}

void CTwainSession::FixupBuffer(const TW_IMAGEINFO& info, std::uint8_t* pixels, std::size_t bytes)
{
    if (info.PixelType == TWPT_CMYK) {
        // The conversion writes into the buffer it would read from, hence the copy.
        const std::vector<std::uint8_t> copy(pixels, pixels + bytes);
        CMYKTable table;
        BuildCMYKTable(&table);
        if (table)
            ConvertCMYKRowToBGR(table.get(), copy.data(), pixels, static_cast<int>(bytes / 4), 1, 0);
        return;
    }
    if (info.PixelType == TWPT_RGB && info.Planar && bytes % 3 == 0) {
        const std::vector<std::uint8_t> copy(pixels, pixels + bytes);
        // Three whole planes, one after the other, become triples: with 6 bytes, a0 a1 b0 b1 c0 c1
        // turns into a0 b0 c0 a1 b1 c1.
        const std::size_t block = bytes / 3;
        for (std::size_t i = 0; i < block; ++i) {
            pixels[i * 3] = copy[i];
            pixels[i * 3 + 1] = copy[block + i];
            pixels[i * 3 + 2] = copy[2 * block + i];
        }
    }
}

void CTwainSession::ReverseRowOrder(std::uint8_t* pixels, std::size_t bytes, std::size_t rowLength)
{
    // A buffer that isn't a whole number of rows is left untouched.
    if (rowLength == 0 || bytes % rowLength != 0)
        return;
    const std::size_t rows = bytes / rowLength;
    // Swaps from both ends inwards; of three rows the middle one stays. The test for zero rows
    // keeps rows - 1 from wrapping round.
    for (std::size_t top = 0, bottom = rows ? rows - 1 : 0; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels + top * rowLength, pixels + (top + 1) * rowLength, pixels + bottom * rowLength);
}

// Fetches the page as one memory block holding a complete DIB and checks its header against the
// block's real size before using it. On failure dib is empty; endRun tells that no block came at
// all.
bool CTwainSession::NativeImage(const TW_IMAGEINFO& info, PackedDib& dib, bool& endRun)
{
    TW_HANDLE handle = nullptr;
    const TW_UINT16 rc = Call(true, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    if (!handle) {
        endRun = true;
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(TwainLock(handle));
    const std::size_t size = TwainSize(handle);
    // Only the plain 40-byte header is accepted, since the offsets below are those of that layout.
    bool ok = rc == TWRC_XFERDONE && bytes && size >= 40 && ReadLE32(bytes) == 40;
    std::size_t pixelsAt = 0;
    std::uint64_t pixelBytes = 0;
    if (ok) {
        const auto width = static_cast<std::int32_t>(ReadLE32(bytes + 4));
        const auto height = static_cast<std::int32_t>(ReadLE32(bytes + 8));
        const int bpp = bytes[14] | bytes[15] << 8;
        const std::uint32_t colours = ReadLE32(bytes + 32);
        // A negative height marks top-down rows. It is widened before the sign is changed, as the
        // smallest 32-bit value has no positive counterpart.
        const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
        // Rows are padded to four bytes: 101 pixels of 24 bits need 303 bytes and take (2424 + 31)
        // / 32 * 4 = 304.
        pixelBytes = (static_cast<std::uint64_t>(width > 0 ? width : 0) * static_cast<std::uint64_t>(bpp) + 31) / 32 *
                     4 * rows;
        // A colour count of 0 means the full table for depths up to 8: 256 entries, or 1024 bytes,
        // at 8 bits.
        const std::uint64_t colourBytes = std::uint64_t{colours ? colours : (bpp <= 8 ? 1u << bpp : 0u)} * 4;
        pixelsAt = static_cast<std::size_t>(40 + std::min<std::uint64_t>(colourBytes, size));
        ok = width > 0 && rows > 0 && bpp > 0 && bpp <= 64 && colours <= 256 && pixelBytes > 0 &&
             40 + colourBytes + pixelBytes <= size;
    }
    if (!ok) {
        TwainFree(handle);
        dib.clear();
        return false;
    }
    // The page is taken over as it lies: a copy of a whole page costs as much as its transfer.
    dib = TwainTake(handle);
    // Cuts off anything the block holds beyond the last row. The handle was given up to TwainTake,
    // so it isn't freed on this path.
    dib.resize(pixelsAt + static_cast<std::size_t>(pixelBytes));
    FixupBuffer(info, dib.data() + pixelsAt, static_cast<std::size_t>(pixelBytes));
    return true;
}

// Fetches the page in strips through a buffer owned by this method, collects the rows and builds
// the DIB header itself. False leaves dib as it was.
bool CTwainSession::MemoryImage(const TW_IMAGEINFO& info, PackedDib& dib)
{
    TW_SETUPMEMXFER setup{};
    if (Call(true, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS)
        return false;
    const std::uint32_t bufferSize = setup.Preferred ? setup.Preferred : setup.MinBufSize;
    if (bufferSize == 0 || bufferSize > (1u << 30))
        return false;
    if (info.ImageWidth <= 0 || info.ImageLength <= 0 || info.BitsPerPixel <= 0 || info.BitsPerPixel > 64)
        return false;
    const std::uint64_t width = static_cast<std::uint64_t>(info.ImageWidth);
    const std::uint64_t length = static_cast<std::uint64_t>(info.ImageLength);
    const std::uint64_t bpp = static_cast<std::uint64_t>(info.BitsPerPixel);
    const std::uint64_t aligned = (bpp * width + 31) / 32 * 4;
    // At least one whole row must fit the buffer; otherwise Rows below would be 0 and no strip
    // could make progress.
    if (aligned * length > kMaxImageBytes || aligned > bufferSize)
        return false;
    // Zero-filled, so rows the source doesn't deliver remain zero.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(aligned * length), 0);
    std::uint64_t received = 0;
    TW_UINT16 rc = TWRC_SUCCESS;
    int emptyChunks = 0;
    std::vector<std::uint8_t> buffer;
    do {
        buffer.assign(bufferSize, 0);
        TW_IMAGEMEMXFER xfer{};
        xfer.Compression = TWON_DONTCARE16;
        xfer.BytesPerRow = static_cast<TW_UINT32>(aligned);
        // Whole rows only: a 65536-byte buffer with rows of 2552 bytes asks for 25.
        xfer.Rows = static_cast<TW_UINT32>(bufferSize / aligned);
        xfer.YOffset = static_cast<TW_UINT32>(received);
        xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, bufferSize, buffer.data()};
        rc = Call(true, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE)
            break;
        // What the source says it wrote, held to the buffer and to the rows still missing.
        const std::uint64_t written = std::min<std::uint64_t>(xfer.BytesWritten, bufferSize);
        const std::uint64_t rows = std::min<std::uint64_t>(written / aligned, length - received);
        for (std::uint64_t r = 0; r < rows; ++r)
            std::memcpy(image.data() + (received + r) * aligned, buffer.data() + r * aligned,
                        static_cast<std::size_t>(aligned));
        received += rows;
        // A source that keeps answering without rows would never end.
        emptyChunks = rows ? 0 : emptyChunks + 1;
        // The count restarts with every strip that brings rows, so it takes 17 empty answers in a
        // row to give up.
        if (emptyChunks > 16)
            return false;
    } while (rc == TWRC_SUCCESS);
    // The loop also ends on errors; only TWRC_XFERDONE says that the image is complete.
    if (rc != TWRC_XFERDONE)
        return false;
    // Memory transfers hand out DIB rows top row first: the image is made bottom-up.
    ReverseRowOrder(image.data(), image.size(), static_cast<std::size_t>(aligned));
    FixupBuffer(info, image.data(), image.size());
    if (info.BitsPerPixel == 48) {
        // Six bytes per pixel become eight. The new rows need no padding, while the old ones may
        // have it: 101 pixels take 808 bytes here, against 606 padded to 608, which is why the two
        // row lengths are used separately.
        const std::uint64_t wide = width * 8;
        std::vector<std::uint8_t> widened(static_cast<std::size_t>(wide * length), 0);
        for (std::uint64_t y = 0; y < length; ++y)
            for (std::uint64_t x = 0; x < width; ++x) {
                std::uint8_t* to = widened.data() + y * wide + x * 8;
                std::memcpy(to, image.data() + y * aligned + x * 6, 6);
                to[6] = to[7] = 0xFF; // opaque
            }
        dib = MakeDibHeader(info.ImageWidth, info.ImageLength, 64, info.PixelType,
                            static_cast<std::uint32_t>(widened.size()));
        dib.insert(dib.end(), widened.begin(), widened.end());
        return true;
    }
    // The agreed pixel type wins when it is one that can need a colour table; otherwise the type
    // reported for this image decides.
    dib = MakeDibHeader(info.ImageWidth, info.ImageLength, info.BitsPerPixel, m_pixelType == TWPT_BW ||
                                                                                     m_pixelType == TWPT_GRAY ||
                                                                                     m_pixelType == TWPT_PALETTE
                                                                                 ? m_pixelType
                                                                                 : info.PixelType,
                        static_cast<std::uint32_t>(image.size()));
    dib.insert(dib.end(), image.begin(), image.end());
    return true;
}

// Encodes the page to a temporary file, works out its name and moves it to the destination. False
// ends the run in TransferImages; a page skipped as a duplicate returns true so that the run goes
// on.
bool CTwainSession::SaveImage(const PackedDib& dib, int& duplicatePolicy, bool& stop)
{
    const std::u16string extension = m_services.extension ? m_services.extension(m_format) : u"bmp";
    // The encoder makes the page under a name of its own: a private folder (0700) holds it, so no
    // other user can read the page or plant a file or link of its name first.
    const std::u16string base =
        m_services.temporaryFolder.empty() ? QDir::tempPath().toStdU16String() : m_services.temporaryFolder;
    std::u16string folder;
    if (!GetTempFolderInFolder(folder, base, u"zel"))
        return false;
    // Removes the folder with all it still holds on every return below; errors in doing so are
    // ignored.
    struct RemoveFolder {
        std::u16string path;
        ~RemoveFolder()
        {
            std::error_code ignored;
            fs::remove_all(fs::path(path), ignored);
        }
    } removeFolder{folder};
    const std::u16string temp = folder + u"/page." + extension;
    std::error_code ec;
    if (!m_services.save || !m_services.save(dib, m_format, m_encodeParams, temp)) {
        fs::remove(fs::path(temp), ec);
        return false;
    }
    if (!fs::exists(fs::path(temp), ec))
        return true;
    std::u16string name;
    // The tokens are read from the encoded file, so the name can be expanded only after saving.
    const orquil::import::TemplateTokenFormatter tokens =
        m_services.tokens ? m_services.tokens(temp) : orquil::import::TemplateTokenFormatter{};
    ExpandNameTemplate(m_template, name, &tokens, m_counter);
    // The number is used up even if this page is then skipped or can't be moved.
    ++m_counter;
    if (name.empty() || name == u" ")
        name = DateTimeFileName();
    std::u16string target = m_destination + u"/" + name + u"." + extension;
    // symlink_status looks at the link itself, so a link whose target is gone also counts as a
    // taken name.
    if (fs::exists(fs::symlink_status(fs::path(target), ec))) {
        const DuplicateDecision decision = ResolveDuplicateName(duplicatePolicy, target, m_services.askDuplicate);
        if (decision.skip) {
            fs::remove(fs::path(temp), ec);
            return true;
        }
        if (!decision.write) {
            // Stopped: the run ends with this image.
            fs::remove(fs::path(temp), ec);
            stop = true;
            return false;
        }
    }
    if (!MoveFileOver(temp, target)) {
        fs::remove(fs::path(temp), ec);
        return false;
    }
    if (fs::exists(fs::path(target), ec))
        m_saved.push_back(target);
    return true;
}

void CTwainSession::TransferImages()
{
    if (m_state != 6)
        return;
    m_state = 7;
    // Lives as long as the run and is passed by reference to every SaveImage, so a choice stored
    // in it holds for the following pages.
    int duplicatePolicy = kDuplicateAsk;
    // Puts an upper bound on the run in case the source never reports a count of 0.
    for (int guard = 0; guard < 100000; ++guard) {
        TW_PENDINGXFERS pending{};
        TW_IMAGEINFO info{};
        if (Call(true, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
            Call(true, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
            return;
        }
        // Single-sample 16-bit and 48-bit images go through memory strips, where this code writes
        // the header itself; the others arrive as a finished DIB.
        const bool memory = (info.SamplesPerPixel == 1 && info.BitsPerSample[0] == 16) || info.BitsPerPixel == 48;
        PackedDib dib;
        bool failed = false;
        if (memory) {
            failed = !MemoryImage(info, dib);
        } else {
            bool endRun = false;
            failed = !NativeImage(info, dib, endRun);
            if (endRun || dib.empty()) {
                Call(true, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
                return;
            }
        }
        if (failed || dib.empty()) {
            // The page is given up; the source is told so it can go on or close.
            Call(true, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
            return;
        }
        bool stop = false;
        const bool saved = SaveImage(dib, duplicatePolicy, stop);
        // Cleared so that the count tested below can only come from this answer.
        pending = TW_PENDINGXFERS{};
        if (Call(true, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS)
            return;
        // Set once the source has closed the transfer, before the result of saving is looked at.
        m_anyTransferred = 1;
        // Any count other than 0 continues, including 0xFFFF, with which a source says that it
        // doesn't know how many pages follow.
        if (!saved || stop || pending.Count == 0)
            return;
    }
}

} // namespace orquil::acquire
