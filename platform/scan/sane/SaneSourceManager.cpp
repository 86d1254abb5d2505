// The scan source manager over SANE (SaneSourceModule.h), the module a scan session opens: DSM_Entry
// answers the session's triplets with the scanners SANE lists. Pixel type, bit depth and
// resolution are SANE's "mode", "depth" and "resolution"; the source's own interface is a small
// dialog (mode, resolution, area, Scan, Close) that raises MSG_XFERREADY and MSG_CLOSEDSREQ.
// Native transfers are packed DIBs, memory transfers hand out bottom-up DIB rows top row first
// (blue, green, red order for colour, host-order 16-bit samples). A feeder's pages stay pending
// while it has paper. Everything runs on the thread that opened the manager (the user-interface
// thread).

#include "platform/scan/SaneSourceModule.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace orquil::scan {

// Declared ahead of the unnamed namespace because WakeEvent needs the event type before its
// definition near the end.
QEvent::Type SourceEventType();
QWidget* SourceDialog();

namespace {

// Kept outside Manager so that closing the manager, which resets that record, does not lose the
// texts handed in through SetTexts.
SourceTextFunction g_texts = nullptr;

// Texts of the source's own dialog.
constexpr std::uint32_t kSourceCaption = 22950;
constexpr std::uint32_t kModeLabel = 22951;
constexpr std::uint32_t kResolutionLabel = 22952;
constexpr std::uint32_t kAreaLabel = 22953;
constexpr std::uint32_t kScanButton = 22954;
constexpr std::uint32_t kCloseButton = 22955;
constexpr std::uint32_t kSourceLabel = 22956;
constexpr std::uint32_t kDepthLabel = 22960;

// Before SetTexts has been called the labels come out empty rather than failing.
QString Text(std::uint32_t id)
{
    return g_texts ? QString::fromStdU16String(g_texts(id)) : QString();
}

// Lets unique_ptr own a handle block: it must go back through TwainFree, since the handle is
// really a heap object of that layer and not plain memory.
struct FrameBlockRelease {
    void operator()(void* block) const { TwainFree(block); }
};

// One scanned page. ready and dib are separate on purpose: after a native transfer dib is null
// while ready stays true, so the page's measures can still be asked for and nobody tries to read
// the same page from SANE again.
struct Frame {
    SANE_Parameters params{};
    // The page as the packed DIB a native transfer hands out (header, palette, bottom-up aligned
    // rows), so that it is given away as it is rather than copied.
    std::unique_ptr<void, FrameBlockRelease> dib;
    std::size_t pixelsAt = 0; // where the rows start in the block
    std::uint32_t alignedRow = 0;
    int bitsPerPixel = 0;
    int pixelType = TWPT_GRAY;
    std::uint32_t rowsHandedOut = 0; // memory transfer position
    bool ready = false;
};

// The whole state of the source, in nested stages: open (manager), device (source), enabled,
// pending (a page started or waiting). A stage is entered only from the one before it, and leaving
// one clears the stages inside it.
struct Manager {
    bool open = false;
    // A QPointer because the window belongs to the session: when it is destroyed this turns null
    // and PostMessage stops posting to it.
    QPointer<QWidget> parent;
    // Full SANE names, kept in step with productNames. A source's Id is its index here plus one,
    // which is how MSG_OPENDS gets back to the name that sane_open needs.
    std::vector<std::string> deviceNames;
    std::vector<std::string> productNames;
    std::size_t nextDevice = 0;
    SANE_Handle device = nullptr;
    TW_UINT32 openId = 0;
    bool enabled = false;
    bool showUI = false;
    // Messages waiting for the session. The wake event carries none itself; MSG_PROCESSEVENT takes
    // them from here, oldest first.
    std::deque<TW_UINT16> messages;
    QPointer<QDialog> dialog;
    // 0 or 1: it tells that a page is available, not how many sheets are left.
    TW_UINT16 pending = 0;
    // Remembered to answer ICAP_XFERMECH. The transfer functions do not consult it; the argument
    // type of the session's request decides which kind takes place.
    TW_UINT16 mechanism = TWSX_NATIVE;
    Frame frame;
};

Manager& State()
{
    static Manager manager;
    return manager;
}

class WakeEvent : public QEvent {
public:
    WakeEvent() : QEvent(SourceEventType()) {}
};

// Queues the message first and then wakes the session through its own event loop, so the session
// acts on it after the current handler has returned. That is what allows the dialog's buttons to
// lead to the dialog's deletion. Without a parent window the message just stays queued.
void PostMessage(TW_UINT16 message)
{
    Manager& m = State();
    m.messages.push_back(message);
    // Qt takes over a posted event and deletes it after delivery, hence the heap object.
    if (m.parent)
        QCoreApplication::postEvent(m.parent, new WakeEvent);
}

// Looks an option up by name, since SANE numbers options differently from one backend to the next.
// Gives -1 when it is absent or the count cannot be read.
int FindOption(SANE_Handle device, const char* name)
{
    SANE_Int count = 0;
    // Option 0 of a SANE device holds the number of options, itself included. With a count of 5
    // the real ones are 1 to 4, which is why the search starts at 1.
    if (sane_control_option(device, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(device, i);
        if (d && d->name && std::strcmp(d->name, name) == 0)
            return i;
    }
    return -1;
}

// The choices of a string option, in the backend's order. Empty when the option is missing or is
// not limited to a list; callers take that as "nothing to offer". The list ends at a null pointer,
// and 64 entries are the limit.
std::vector<std::string> StringList(SANE_Handle device, const char* name)
{
    std::vector<std::string> out;
    const int index = FindOption(device, name);
    if (index < 0)
        return out;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(device, index);
    if (d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return out;
    for (const SANE_String_Const* s = d->constraint.string_list; s && *s && out.size() < 64; ++s)
        out.emplace_back(*s);
    return out;
}

// Empty stands for a missing option as well as for a failed read, so callers cannot tell the two
// apart.
std::string GetString(SANE_Handle device, const char* name)
{
    const int index = FindOption(device, name);
    if (index < 0)
        return {};
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(device, index);
    if (d->type != SANE_TYPE_STRING || d->size <= 0 || d->size > 4096)
        return {};
    std::string value(static_cast<std::size_t>(d->size), '\0');
    if (sane_control_option(device, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return {};
    // The buffer has the option's full size, so cut it at the terminator; otherwise comparisons
    // with mode names would fail on the trailing zeros.
    value.resize(std::strlen(value.c_str()));
    return value;
}

bool SetString(SANE_Handle device, const char* name, const std::string& text)
{
    const int index = FindOption(device, name);
    if (index < 0)
        return false;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(device, index);
    if (d->type != SANE_TYPE_STRING || d->size <= 0)
        return false;
    std::string value = text;
    // SANE may write the value it settled on back into this buffer, so it must be writable and as
    // large as the option says. For size 32 and "Gray" it is 32 bytes; a longer text still gets
    // its terminator.
    value.resize(std::max<std::size_t>(static_cast<std::size_t>(d->size), text.size() + 1), '\0');
    return sane_control_option(device, index, SANE_ACTION_SET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD;
}

/// A number option as a double (fixed or int); false when absent.
bool GetNumber(SANE_Handle device, const char* name, double& out)
{
    const int index = FindOption(device, name);
    if (index < 0)
        return false;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(device, index);
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size < static_cast<SANE_Int>(sizeof(SANE_Word)))
        return false;
    // SANE gives the size in bytes and may return a whole vector, so there must be room for it all
    // though only the first word is used. A 4-byte option gets 4 / 4 + 1 = 2 words; the extra one
    // covers sizes that are not a multiple of the word.
    std::vector<SANE_Word> words(static_cast<std::size_t>(d->size) / sizeof(SANE_Word) + 1);
    if (sane_control_option(device, index, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    // out is written on success only. Callers rely on this by setting a default first, such as 8
    // bits or 300 dpi, and ignoring the result.
    out = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(words[0]) : words[0];
    return true;
}

bool SetNumber(SANE_Handle device, const char* name, double value)
{
    const int index = FindOption(device, name);
    if (index < 0)
        return false;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(device, index);
    if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)
        return false;
    // Fixed options count in 1/65536, so 300 is sent as 19660800; integer options lose the
    // fraction.
    SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(value);
    return sane_control_option(device, index, SANE_ACTION_SET_VALUE, &word, nullptr) == SANE_STATUS_GOOD;
}

// The depths per sample the device lists, or nothing when it has no such list. An empty result
// hides the depth row in the dialog and makes ICAP_BITDEPTH offer 8 alone.
std::vector<int> DepthList(SANE_Handle device)
{
    std::vector<int> out;
    const int index = FindOption(device, "depth");
    if (index < 0)
        return out;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(device, index);
    if (d->type == SANE_TYPE_INT && d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        // A SANE word list starts with its own length: {2, 8, 16} means the two values 8 and 16.
        const SANE_Int n = std::min<SANE_Int>(d->constraint.word_list[0], 32);
        for (SANE_Int i = 1; i <= n; ++i)
            out.push_back(d->constraint.word_list[i]);
    }
    return out;
}

// Maps a backend's mode name to a pixel type, or to -1 for modes the protocol side does not offer.
// Names are compared exactly, case included.
int PixelTypeOfMode(const std::string& mode)
{
    if (mode == SANE_VALUE_SCAN_MODE_LINEART || mode == "Binary" || mode == "Lineart")
        return TWPT_BW;
    if (mode == SANE_VALUE_SCAN_MODE_COLOR || mode == "Color")
        return TWPT_RGB;
    if (mode == SANE_VALUE_SCAN_MODE_GRAY || mode == "Gray")
        return TWPT_GRAY;
    return -1;
}

// The reverse of PixelTypeOfMode. Several modes may share a pixel type; the first one listed wins.
// Empty when the device has none.
std::string ModeOfPixelType(SANE_Handle device, int pixelType)
{
    for (const std::string& mode : StringList(device, "mode"))
        if (PixelTypeOfMode(mode) == pixelType)
            return mode;
    return {};
}

// Returns null when memory runs out; TwainLock passes the null on, and Capability turns it into a
// failure.
TW_HANDLE MakeOneValue(TW_UINT16 type, TW_UINT32 item)
{
    TW_HANDLE h = TwainAlloc(sizeof(TW_ONEVALUE));
    if (auto* v = static_cast<TW_ONEVALUE*>(TwainLock(h))) {
        v->ItemType = type;
        v->Item = item;
    }
    return h;
}

// Builds an enumeration of 16-bit items. A current index past the end, which is what a failed
// std::find yields, falls back to the first item.
TW_HANDLE MakeEnumeration(const std::vector<TW_UINT16>& items, std::size_t current)
{
    // sizeof already counts one item byte and one of padding, so the block is slightly larger than
    // needed: two items take 16 + 4 = 20 bytes, of which the list ends at 14 + 4 = 18.
    TW_HANDLE h = TwainAlloc(sizeof(TW_ENUMERATION) + items.size() * sizeof(TW_UINT16));
    auto* e = static_cast<TW_ENUMERATION*>(TwainLock(h));
    if (!e)
        return h;
    e->ItemType = TWTY_UINT16;
    e->NumItems = static_cast<TW_UINT32>(items.size());
    e->CurrentIndex = static_cast<TW_UINT32>(current < items.size() ? current : 0);
    e->DefaultIndex = 0;
    std::memcpy(e->ItemList, items.data(), items.size() * sizeof(TW_UINT16));
    return h;
}

/// The one value a set container asks for (a one-value item or an enumeration's current one).
bool ValueOfContainer(const TW_CAPABILITY& cap, TW_UINT32& value)
{
    const std::size_t size = TwainSize(cap.hContainer);
    const void* bytes = TwainLock(cap.hContainer);
    if (!bytes)
        return false;
    // The size is checked against the claimed container type before anything is read, because the
    // block comes from the other side. The record is copied out so that the reading does not
    // depend on alignment.
    if (cap.ConType == TWON_ONEVALUE && size >= sizeof(TW_ONEVALUE)) {
        TW_ONEVALUE v;
        std::memcpy(&v, bytes, sizeof v);
        // Sign-extends a 16-bit value: 0xFFFF, which is -1 as a transfer count, becomes
        // 0xFFFFFFFF.
        value = v.ItemType == TWTY_INT16 ? static_cast<TW_UINT32>(static_cast<TW_INT16>(v.Item)) : v.Item;
        return true;
    }
    if (cap.ConType == TWON_ENUMERATION && size >= offsetof(TW_ENUMERATION, ItemList)) {
        TW_ENUMERATION e;
        std::memcpy(&e, bytes, offsetof(TW_ENUMERATION, ItemList));
        // The bytes needed up to and including the current item, worked out in 64 bits. For index
        // 1 that is 14 + 2 * 2 = 18, so a block of 16 bytes is refused.
        const std::uint64_t need = offsetof(TW_ENUMERATION, ItemList) + std::uint64_t{e.CurrentIndex + 1} * 2;
        if (e.CurrentIndex >= e.NumItems || need > size)
            return false;
        TW_UINT16 item;
        std::memcpy(&item, static_cast<const std::uint8_t*>(bytes) + offsetof(TW_ENUMERATION, ItemList) +
                               std::size_t{e.CurrentIndex} * 2,
                    2);
        value = item;
        return true;
    }
    return false;
}

// Answers a get from the device's present options and passes a set on to them, so apart from the
// transfer mechanism no setting is cached here. A get leaves a new container with the caller; a
// set reads the caller's container without freeing it.
TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY& cap)
{
    Manager& m = State();
    if (!m.device)
        return TWRC_FAILURE;
    if (msg == MSG_GET || msg == MSG_GETCURRENT) {
        switch (cap.Cap) {
        case CAP_XFERCOUNT:
            cap.ConType = TWON_ONEVALUE;
            cap.hContainer = MakeOneValue(TWTY_INT16, 0xFFFF);
            break;
        case ICAP_XFERMECH:
            cap.ConType = TWON_ENUMERATION;
            cap.hContainer = MakeEnumeration({TWSX_NATIVE, TWSX_MEMORY}, m.mechanism == TWSX_MEMORY ? 1 : 0);
            break;
        case ICAP_UNITS:
            cap.ConType = TWON_ENUMERATION;
            cap.hContainer = MakeEnumeration({TWUN_INCHES, TWUN_PIXELS}, 1);
            break;
        case ICAP_BITORDER:
            cap.ConType = TWON_ONEVALUE;
            cap.hContainer = MakeOneValue(TWTY_UINT16, TWBO_LSBFIRST);
            break;
        case ICAP_PIXELTYPE: {
            std::vector<TW_UINT16> types;
            for (const std::string& mode : StringList(m.device, "mode")) {
                const int type = PixelTypeOfMode(mode);
                // Different backend modes can map to the same pixel type, and unknown ones map to
                // -1; the session sees one entry per known type.
                if (type >= 0 && std::find(types.begin(), types.end(), type) == types.end())
                    types.push_back(static_cast<TW_UINT16>(type));
            }
            if (types.empty())
                return TWRC_FAILURE;
            const int current = PixelTypeOfMode(GetString(m.device, "mode"));
            const auto at = std::find(types.begin(), types.end(), current);
            cap.ConType = TWON_ENUMERATION;
            cap.hContainer = MakeEnumeration(types, static_cast<std::size_t>(at - types.begin()));
            break;
        }
        case ICAP_BITDEPTH: {
            std::vector<TW_UINT16> depths;
            // The filter keeps depths from 1 to 16, so the narrowing to 16 bits below loses
            // nothing.
            for (int d : DepthList(m.device))
                if (d > 0 && d <= 16)
                    depths.push_back(static_cast<TW_UINT16>(d));
            if (depths.empty())
                depths.push_back(8);
            double current = 8;
            GetNumber(m.device, "depth", current);
            const auto at = std::find(depths.begin(), depths.end(), static_cast<TW_UINT16>(current));
            cap.ConType = TWON_ENUMERATION;
            cap.hContainer = MakeEnumeration(depths, static_cast<std::size_t>(at - depths.begin()));
            break;
        }
        case ICAP_XRESOLUTION: {
            double resolution = 0;
            if (!GetNumber(m.device, "resolution", resolution))
                return TWRC_FAILURE;
            cap.ConType = TWON_ONEVALUE;
            cap.hContainer = MakeOneValue(TWTY_UINT16, static_cast<TW_UINT32>(resolution));
            break;
        }
        default:
            return TWRC_FAILURE;
        }
        return cap.hContainer ? TWRC_SUCCESS : TWRC_FAILURE;
    }
    if (msg != MSG_SET)
        return TWRC_FAILURE;
    TW_UINT32 value = 0;
    if (!ValueOfContainer(cap, value))
        return TWRC_FAILURE;
    switch (cap.Cap) {
    // Accepted without effect, so that a session which sets these as a routine step is not turned
    // away.
    case CAP_XFERCOUNT:
    case ICAP_UNITS:
    case ICAP_BITORDER:
        return TWRC_SUCCESS;
    case ICAP_XFERMECH:
        if (value != TWSX_NATIVE && value != TWSX_MEMORY)
            return TWRC_FAILURE;
        m.mechanism = static_cast<TW_UINT16>(value);
        return TWRC_SUCCESS;
    case ICAP_PIXELTYPE: {
        const std::string mode = ModeOfPixelType(m.device, static_cast<int>(value));
        return !mode.empty() && SetString(m.device, "mode", mode) ? TWRC_SUCCESS : TWRC_FAILURE;
    }
    case ICAP_BITDEPTH: {
        // A colour depth (24, 48) is SANE's per-sample depth.
        TW_UINT32 sample = value;
        // With colour mode active, 24 becomes 8 and 48 becomes 16, while 8 or 16 are taken as
        // already per sample. The mode decides this, so a session has to set the pixel type before
        // the depth.
        if (PixelTypeOfMode(GetString(m.device, "mode")) == TWPT_RGB && value >= 24)
            sample = value / 3;
        // A device without a depth option is treated as fixed at 8 bits per sample: asking for 8,
        // or for 24 in colour, succeeds and other depths fail.
        if (FindOption(m.device, "depth") < 0)
            return sample == 8 ? TWRC_SUCCESS : TWRC_FAILURE;
        return SetNumber(m.device, "depth", sample) ? TWRC_SUCCESS : TWRC_FAILURE;
    }
    case ICAP_XRESOLUTION:
        return SetNumber(m.device, "resolution", value) ? TWRC_SUCCESS : TWRC_FAILURE;
    default:
        return TWRC_FAILURE;
    }
}

// Frees the block if the page was not given away and puts rowsHandedOut back to zero, so that the
// next page is read afresh.
void DropFrame()
{
    State().frame = Frame{};
}

// DIB fields are little-endian; writing byte by byte keeps that true on any host and needs no
// alignment.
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

// Fills in the 40-byte BITMAPINFOHEADER and the palette behind it. The height is written as a
// positive number, which in a DIB means bottom-up rows. bytes must hold 40 + 4 * colours, and the
// fourth byte of a palette entry is left at the zero TwainAlloc put there.
void WriteDibHeader(std::uint8_t* bytes, const Frame& f, int colours, std::uint32_t pixelBytes)
{
    PutLE32(bytes, 40);
    PutLE32(bytes + 4, static_cast<std::uint32_t>(f.params.pixels_per_line));
    PutLE32(bytes + 8, static_cast<std::uint32_t>(f.params.lines));
    PutLE16(bytes + 12, 1);
    PutLE16(bytes + 14, static_cast<std::uint16_t>(f.bitsPerPixel));
    PutLE32(bytes + 16, 0);
    PutLE32(bytes + 20, pixelBytes);
    PutLE32(bytes + 24, 2835);
    PutLE32(bytes + 28, 2835);
    PutLE32(bytes + 32, static_cast<std::uint32_t>(colours));
    PutLE32(bytes + 36, 0);
    for (int i = 0; i < colours; ++i) {
        // Line art is 1 for black in SANE: white first, then black.
        const std::uint8_t v =
            colours == 2 ? static_cast<std::uint8_t>(i == 0 ? 255 : 0) : static_cast<std::uint8_t>(i);
        bytes[40 + i * 4] = bytes[41 + i * 4] = bytes[42 + i * 4] = v;
    }
}

/// Reads the page SANE has started into bottom-up DIB rows. False (nothing kept) when the
/// parameters are absurd, the backend fails or the page ends short.
bool ReadFrame()
{
    Manager& m = State();
    // The page is built in a local Frame and moved into the state at the very end, so an early
    // return frees a half-filled block and leaves the state untouched.
    Frame f;
    if (sane_get_parameters(m.device, &f.params) != SANE_STATUS_GOOD)
        return false;
    const SANE_Parameters& p = f.params;
    if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB)
        return false;
    // Needs a page that comes in a single frame, so colour sent as separate red, green and blue
    // passes is refused. The upper limits also keep the products below far from 64-bit overflow.
    if (!p.last_frame || p.pixels_per_line <= 0 || p.pixels_per_line > 1'000'000 || p.lines == 0 ||
        p.lines > 1'000'000 || p.bytes_per_line <= 0)
        return false;
    const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
        return false;
    if (p.depth == 1 && channels != 1)
        return false;
    const std::uint64_t width = static_cast<std::uint64_t>(p.pixels_per_line);
    // Bytes of real pixels in a line, rounded up: 10 line-art pixels take (10 + 7) / 8 = 2. The
    // backend may send longer, padded lines but not shorter ones, since the row copy reads this
    // many.
    const std::uint64_t sourceRow = (width * channels * static_cast<std::uint64_t>(p.depth) + 7) / 8;
    if (static_cast<std::uint64_t>(p.bytes_per_line) < sourceRow)
        return false;
    f.bitsPerPixel = channels * p.depth;
    f.pixelType = p.depth == 1 ? TWPT_BW : channels == 3 ? TWPT_RGB : TWPT_GRAY;
    // DIB rows end on a 4-byte boundary. 2550 pixels of 24 bits are 7650 bytes, and (61200 + 31) /
    // 32 * 4 = 7652, so two bytes of padding follow, zero because the block starts zeroed.
    const std::uint64_t aligned = (width * static_cast<std::uint64_t>(f.bitsPerPixel) + 31) / 32 * 4;
    // Lines may be unknown (-1) for hand scanners: read up to the frame limit.
    const std::uint64_t maxLines = p.lines > 0 ? static_cast<std::uint64_t>(p.lines) : kMaxFrameBytes / aligned;
    // Both row lengths are checked, as the backend's padded lines can be longer than the DIB's.
    // This comes before the allocation, so announced measures that are too large cost nothing.
    if (aligned * maxLines > kMaxFrameBytes || static_cast<std::uint64_t>(p.bytes_per_line) * maxLines > kMaxFrameBytes)
        return false;
    f.alignedRow = static_cast<std::uint32_t>(aligned);

    const int colours = f.bitsPerPixel == 1 ? 2 : f.bitsPerPixel == 8 ? 256 : 0;
    // The rows follow header and palette: offset 48 for 1 bit (two entries), 1064 for 8 bits (256
    // entries), 40 for the rest.
    f.pixelsAt = 40 + static_cast<std::size_t>(colours) * 4;

    // Rows go straight to their place in the block when the page's length is known (bottom-up);
    // else they are gathered top-down and turned over into the block at the end.
    const bool knownLength = p.lines > 0;
    std::uint8_t* rows = nullptr;
    std::vector<std::uint8_t> gathered;
    if (knownLength) {
        f.dib.reset(TwainAlloc(f.pixelsAt + static_cast<std::size_t>(aligned * maxLines)));
        if (!f.dib)
            return false;
        rows = static_cast<std::uint8_t*>(TwainLock(f.dib.get())) + f.pixelsAt;
    }
    std::uint64_t rowCount = 0;
    // Stores one complete source line as a DIB row and counts it. False means one row too many,
    // which ends the read as a failure instead of writing in front of the block's rows.
    const auto putRow = [&](const std::uint8_t* in) {
        if (rowCount >= maxLines)
            return false; // more rows than the backend announced
        std::uint8_t* out = nullptr;
        if (knownLength) {
            // Mirrors the row number: with 100 lines the first scanned row goes to slot 99 and the
            // last to slot 0.
            out = rows + aligned * (maxLines - 1 - rowCount);
        } else {
            gathered.resize(static_cast<std::size_t>(aligned * (rowCount + 1)));
            out = gathered.data() + aligned * rowCount;
        }
        // SANE delivers red, green, blue and a DIB holds blue, green, red, so the outer samples
        // change places. The 16-bit branch moves sample pairs whole and so keeps their byte order;
        // grey and line art need no change.
        if (channels == 3 && p.depth == 8) {
            for (std::uint64_t x = 0; x < width; ++x) {
                out[x * 3] = in[x * 3 + 2];
                out[x * 3 + 1] = in[x * 3 + 1];
                out[x * 3 + 2] = in[x * 3];
            }
        } else if (channels == 3 && p.depth == 16) {
            for (std::uint64_t x = 0; x < width; ++x) {
                std::memcpy(&out[x * 6], &in[x * 6 + 4], 2);
                std::memcpy(&out[x * 6 + 2], &in[x * 6 + 2], 2);
                std::memcpy(&out[x * 6 + 4], &in[x * 6], 2);
            }
        } else {
            std::memcpy(out, in, static_cast<std::size_t>(sourceRow));
        }
        ++rowCount;
        return true;
    };
    std::vector<std::uint8_t> line(static_cast<std::size_t>(p.bytes_per_line));
    std::size_t filled = 0;
    std::vector<SANE_Byte> chunk(64 * 1024);
    bool done = false;
    // SANE may return any number of bytes per read, without regard to line ends. With lines of
    // 7650 bytes a full 65536-byte chunk yields 8 lines directly and leaves 4336 bytes in line,
    // which the first 3314 of the next chunk complete.
    while (!done) {
        SANE_Int got = 0;
        const SANE_Status status = sane_read(m.device, chunk.data(), static_cast<SANE_Int>(chunk.size()), &got);
        // The regular end of a page. The row count checked after the loop decides whether it was
        // complete; a last line that is not full is dropped.
        if (status == SANE_STATUS_EOF) {
            done = true;
            break;
        }
        if (status != SANE_STATUS_GOOD || got < 0 || got > static_cast<SANE_Int>(chunk.size()))
            return false;
        for (SANE_Int i = 0; i < got;) {
            const std::size_t left = static_cast<std::size_t>(got - i);
            if (filled == 0 && left >= line.size()) {
                // A whole line within the chunk is taken from where it lies.
                if (!putRow(chunk.data() + i))
                    return false;
                i += static_cast<SANE_Int>(line.size());
                continue;
            }
            const std::size_t take = std::min(line.size() - filled, left);
            std::memcpy(line.data() + filled, chunk.data() + i, take);
            filled += take;
            i += static_cast<SANE_Int>(take);
            if (filled == line.size()) {
                if (!putRow(line.data()))
                    return false;
                filled = 0;
            }
        }
    }
    // An announced length must be met exactly, because missing rows would leave blank slots at the
    // front of the block.
    if (rowCount == 0 || (knownLength && rowCount != maxLines))
        return false;
    // From here on the real row count serves the header, ImageInfo and MemoryTransfer, also when
    // the backend had announced -1.
    f.params.lines = static_cast<SANE_Int>(rowCount);
    if (!knownLength) {
        f.dib.reset(TwainAlloc(f.pixelsAt + gathered.size()));
        if (!f.dib)
            return false;
        rows = static_cast<std::uint8_t*>(TwainLock(f.dib.get())) + f.pixelsAt;
        // Bottom-up: the last scanned row first.
        for (std::uint64_t r = 0; r < rowCount; ++r)
            std::memcpy(rows + (rowCount - 1 - r) * aligned, gathered.data() + r * aligned,
                        static_cast<std::size_t>(aligned));
    }
    WriteDibHeader(static_cast<std::uint8_t*>(TwainLock(f.dib.get())), f, colours,
                   static_cast<std::uint32_t>(aligned * rowCount));
    f.ready = true;
    m.frame = std::move(f);
    return true;
}

/// Hands the page's packed DIB over to the caller (who frees it): a page is transferred once.
TW_HANDLE PackedDibOfFrame()
{
    return State().frame.dib.release();
}

void CloseDialog()
{
    Manager& m = State();
    // Never called from the dialog's own handlers (they only queue messages), so it can go now.
    delete m.dialog.data();
    m.dialog = nullptr;
}

// Starts the device but reads no image: the data is fetched when the session first asks for the
// image or its measures. The pending check keeps a second click on Scan from starting over a page
// still waiting.
void StartScan()
{
    Manager& m = State();
    if (!m.device || !m.enabled || m.pending)
        return;
    if (sane_start(m.device) != SANE_STATUS_GOOD) {
        // With a dialog the user can simply try again. Without one nothing else would end the
        // session, so the source asks to be closed.
        if (!m.showUI)
            PostMessage(MSG_CLOSEDSREQ);
        return;
    }
    m.pending = 1;
    PostMessage(MSG_XFERREADY);
}

void ShowSourceDialog()
{
    Manager& m = State();
    // Not a child of the parent: the session disables that window while the source is enabled.
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("ScanSourceDialog"));
    dialog->setWindowTitle(Text(kSourceCaption));
    // Closing the window merely hides it; CloseDialog alone deletes it, once the session disables
    // or closes the source.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* form = new QFormLayout;
    auto* mode = new QComboBox(dialog);
    mode->setObjectName(QStringLiteral("mode"));
    for (const std::string& item : StringList(m.device, "mode"))
        mode->addItem(QString::fromStdString(item));
    mode->setCurrentText(QString::fromStdString(GetString(m.device, "mode")));
    form->addRow(Text(kModeLabel), mode);
    QComboBox* depth = nullptr;
    const std::vector<int> depths = DepthList(m.device);
    if (!depths.empty()) {
        depth = new QComboBox(dialog);
        depth->setObjectName(QStringLiteral("depth"));
        for (int d : depths)
            depth->addItem(QString::number(d));
        double current = 8;
        GetNumber(m.device, "depth", current);
        depth->setCurrentText(QString::number(static_cast<int>(current)));
        form->addRow(Text(kDepthLabel), depth);
    }
    QComboBox* source = nullptr;
    const std::vector<std::string> sources = StringList(m.device, "source");
    if (!sources.empty()) {
        source = new QComboBox(dialog);
        source->setObjectName(QStringLiteral("source"));
        for (const std::string& item : sources)
            source->addItem(QString::fromStdString(item));
        source->setCurrentText(QString::fromStdString(GetString(m.device, "source")));
        form->addRow(Text(kSourceLabel), source);
    }
    auto* resolution = new QSpinBox(dialog);
    resolution->setObjectName(QStringLiteral("resolution"));
    resolution->setRange(1, 9600);
    // The value shown when the device cannot report its own; GetNumber leaves it as it is on
    // failure.
    double dpi = 300;
    GetNumber(m.device, "resolution", dpi);
    resolution->setValue(static_cast<int>(dpi));
    form->addRow(Text(kResolutionLabel), resolution);
    auto* area = new QHBoxLayout;
    const char* corners[] = {"tl-x", "tl-y", "br-x", "br-y"};
    QDoubleSpinBox* spins[4] = {};
    for (int i = 0; i < 4; ++i) {
        spins[i] = new QDoubleSpinBox(dialog);
        spins[i]->setObjectName(QString::fromLatin1(corners[i]));
        spins[i]->setRange(0, 10000);
        spins[i]->setSuffix(QStringLiteral(" mm"));
        double v = 0;
        const bool has = GetNumber(m.device, corners[i], v);
        spins[i]->setValue(v);
        // A corner the device does not offer stays greyed out, and the Scan handler uses that same
        // flag to skip it.
        spins[i]->setEnabled(has);
        area->addWidget(spins[i]);
    }
    form->addRow(Text(kAreaLabel), area);
    auto* buttons = new QHBoxLayout;
    auto* scan = new QPushButton(Text(kScanButton), dialog);
    scan->setObjectName(QStringLiteral("scan"));
    scan->setDefault(true);
    auto* close = new QPushButton(Text(kCloseButton), dialog);
    close->setObjectName(QStringLiteral("close"));
    buttons->addStretch();
    buttons->addWidget(scan);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Captures by copy, including the array of spin boxes, since this function has returned long
    // before a click. With dialog as the context object the connection ends together with the
    // widgets it uses.
    QObject::connect(scan, &QPushButton::clicked, dialog, [=] {
        Manager& s = State();
        if (!s.device)
            return;
        // Mode and source go first: in SANE, setting one option may change others, so the finer
        // settings must come after them to last.
        SetString(s.device, "mode", mode->currentText().toStdString());
        if (source)
            SetString(s.device, "source", source->currentText().toStdString());
        if (depth)
            SetNumber(s.device, "depth", depth->currentText().toInt());
        SetNumber(s.device, "resolution", resolution->value());
        for (int i = 0; i < 4; ++i)
            if (spins[i]->isEnabled())
                SetNumber(s.device, corners[i], spins[i]->value());
        StartScan();
    });
    QObject::connect(close, &QPushButton::clicked, dialog, [] { PostMessage(MSG_CLOSEDSREQ); });
    // Covers Escape and the window's own close button, which do not pass through the Close button.
    QObject::connect(dialog, &QDialog::rejected, dialog, [] { PostMessage(MSG_CLOSEDSREQ); });
    m.dialog = dialog;
    dialog->show();
}

// Brings the state back to "manager open, no source" and may be called when no source is open, as
// MSG_CLOSEDSM does. The dialog goes first because its handlers use the device. The device list
// stays, so the same Ids can be opened again.
void CloseSource()
{
    Manager& m = State();
    CloseDialog();
    if (m.device) {
        sane_cancel(m.device);
        sane_close(m.device);
    }
    m.device = nullptr;
    m.openId = 0;
    m.enabled = false;
    m.pending = 0;
    m.messages.clear();
    DropFrame();
}

/// The transfer failed: the page is dropped and the source asks to be closed.
TW_UINT16 FailTransfer()
{
    Manager& m = State();
    if (m.device)
        sane_cancel(m.device);
    m.pending = 0;
    DropFrame();
    PostMessage(MSG_CLOSEDSREQ);
    return TWRC_FAILURE;
}

// Copies at most 33 characters, so the zeroed last byte ends the text.
void CopyName(char (&target)[34], const std::string& text)
{
    std::memset(target, 0, sizeof target);
    std::memcpy(target, text.data(), std::min<std::size_t>(text.size(), sizeof target - 1));
}

TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY* id)
{
    Manager& m = State();
    if (!id)
        return TWRC_FAILURE;
    // Listing scanners fills the tables that MSG_OPENDS looks Ids up in, so it has to come before
    // opening. If SANE fails, the tables stay empty and the caller gets TWRC_ENDOFLIST at once.
    if (msg == MSG_GETFIRST) {
        m.deviceNames.clear();
        m.productNames.clear();
        const SANE_Device** list = nullptr;
        if (sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list) {
            for (std::size_t i = 0; list[i] && i < 256; ++i) {
                // Copied because SANE's list is valid only until the next sane_get_devices or
                // sane_exit.
                m.deviceNames.emplace_back(list[i]->name ? list[i]->name : "");
                std::string product = list[i]->model ? list[i]->model : "";
                product += " (";
                product += m.deviceNames.back();
                product += ")";
                // The device name in brackets tells two scanners of one model apart. Cutting to
                // what the field holds affects this text only; opening uses the full name.
                m.productNames.push_back(product.substr(0, 33));
            }
        }
        m.nextDevice = 0;
    }
    if (msg == MSG_GETFIRST || msg == MSG_GETNEXT) {
        if (m.nextDevice >= m.deviceNames.size())
            return TWRC_ENDOFLIST;
        std::memset(id, 0, sizeof *id);
        // Ids start at 1 so that 0 can mean no source: the third scanner gets 3 and is opened as
        // deviceNames[2].
        id->Id = static_cast<TW_UINT32>(m.nextDevice + 1);
        id->ProtocolMajor = 1;
        id->ProtocolMinor = 9;
        id->SupportedGroups = DG_CONTROL | DG_IMAGE;
        CopyName(id->ProductName, m.productNames[m.nextDevice]);
        CopyName(id->ProductFamily, m.productNames[m.nextDevice]);
        CopyName(id->Manufacturer, "SANE");
        ++m.nextDevice;
        return TWRC_SUCCESS;
    }
    if (msg == MSG_OPENDS) {
        // One source at a time, and the Id is checked before it serves as an index.
        if (m.device || id->Id == 0 || id->Id > m.deviceNames.size())
            return TWRC_FAILURE;
        SANE_Handle handle = nullptr;
        if (sane_open(m.deviceNames[id->Id - 1].c_str(), &handle) != SANE_STATUS_GOOD || !handle)
            return TWRC_FAILURE;
        m.device = handle;
        m.openId = id->Id;
        m.mechanism = TWSX_NATIVE;
        return TWRC_SUCCESS;
    }
    if (msg == MSG_CLOSEDS) {
        if (!m.device || id->Id != m.openId)
            return TWRC_FAILURE;
        CloseSource();
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

// The first call for a page reads it in full, so it can take as long as the scan; in return the
// measures are those of the page received, not an estimate. A failed read also ends the transfer.
TW_UINT16 ImageInfo(TW_IMAGEINFO* info)
{
    Manager& m = State();
    if (!m.device || !m.pending || !info)
        return TWRC_FAILURE;
    if (!m.frame.ready && !ReadFrame()) {
        FailTransfer();
        return TWRC_FAILURE;
    }
    const Frame& f = m.frame;
    std::memset(info, 0, sizeof *info);
    double dpi = 72;
    GetNumber(m.device, "resolution", dpi);
    // Whole dots per inch for both axes; Frac remains zero from the memset.
    info->XResolution.Whole = info->YResolution.Whole = static_cast<TW_INT16>(dpi);
    info->ImageWidth = f.params.pixels_per_line;
    info->ImageLength = f.params.lines;
    info->SamplesPerPixel = static_cast<TW_INT16>(f.params.format == SANE_FRAME_RGB ? 3 : 1);
    for (int i = 0; i < info->SamplesPerPixel; ++i)
        info->BitsPerSample[i] = static_cast<TW_INT16>(f.params.depth);
    info->BitsPerPixel = static_cast<TW_INT16>(f.bitsPerPixel);
    info->PixelType = static_cast<TW_INT16>(f.pixelType);
    return TWRC_SUCCESS;
}

// Hands out the next strip of whole rows, continuing from rowsHandedOut, until the page is
// through. It copies and keeps the block, so the page goes away with MSG_ENDXFER.
TW_UINT16 MemoryTransfer(TW_IMAGEMEMXFER* xfer)
{
    Manager& m = State();
    Frame& f = m.frame;
    if (!m.device || !m.pending || !xfer || !xfer->Memory.TheMem)
        return TWRC_FAILURE;
    if (!f.ready && !ReadFrame())
        return FailTransfer();
    if (!f.dib)
        return TWRC_FAILURE; // already handed out by a native transfer
    const std::uint8_t* pixels = static_cast<const std::uint8_t*>(TwainLock(f.dib.get())) + f.pixelsAt;
    const std::uint32_t total = static_cast<std::uint32_t>(f.params.lines);
    // Whole rows only. A 262144-byte buffer holds 34 rows of 7652 bytes, so a page of 3300 rows
    // takes 97 full strips and one of 2. A buffer too small for one row is refused without moving
    // the position, and the caller may come back with a larger one.
    const std::uint32_t fit = xfer->Memory.Length / f.alignedRow;
    if (fit == 0)
        return TWRC_FAILURE;
    const std::uint32_t rows = std::min(fit, total - f.rowsHandedOut);
    auto* out = static_cast<std::uint8_t*>(xfer->Memory.TheMem);
    for (std::uint32_t r = 0; r < rows; ++r) {
        // Top row first: the bottom-up store read from its end.
        const std::size_t row = total - 1 - (f.rowsHandedOut + r);
        std::memcpy(out + std::size_t{r} * f.alignedRow, pixels + row * f.alignedRow, f.alignedRow);
    }
    xfer->Compression = 0;
    xfer->BytesPerRow = f.alignedRow;
    xfer->Columns = static_cast<TW_UINT32>(f.params.pixels_per_line);
    xfer->Rows = rows;
    xfer->XOffset = 0;
    xfer->YOffset = f.rowsHandedOut;
    xfer->BytesWritten = rows * f.alignedRow;
    f.rowsHandedOut += rows;
    return f.rowsHandedOut >= total ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// The session must call this after a page before it can get another. For a feeder the next sheet
// is started here, and the session learns of it from Count rather than from a new MSG_XFERREADY.
TW_UINT16 EndTransfer(TW_PENDINGXFERS* pending)
{
    Manager& m = State();
    if (!m.device || !m.pending)
        return TWRC_FAILURE;
    // Dropped before the next sane_start; a frame still marked ready would be handed out again as
    // the new page.
    DropFrame();
    m.pending = 0;
    // A feeder goes on while it has paper.
    const std::string source = GetString(m.device, "source");
    const bool feeder = source.find("ADF") != std::string::npos || source.find("Feeder") != std::string::npos ||
                        source.find("feeder") != std::string::npos;
    // A failing start is how an empty feeder shows itself. sane_cancel then ends the job, as it
    // does for a source without a feeder.
    if (feeder && sane_start(m.device) == SANE_STATUS_GOOD)
        m.pending = 1;
    else
        sane_cancel(m.device);
    if (pending) {
        pending->Count = m.pending;
        pending->EOJ = 0;
    }
    // With the dialog open the user may want another scan; without it the work is done.
    if (!m.pending && !m.showUI)
        PostMessage(MSG_CLOSEDSREQ);
    return TWRC_SUCCESS;
}

} // namespace

QEvent::Type SourceEventType()
{
    // Registered once and kept, because another call to registerEventType would give a different
    // number and the wake events would no longer be recognised.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QWidget* SourceDialog()
{
    return State().dialog;
}

} // namespace orquil::scan

using namespace orquil::scan;

namespace {

// The dispatcher. It checks the stages from the outside in: opening and closing work on the
// manager itself, listing and opening need an open manager, and the rest needs dest to carry the
// Id of the open source. The functions it calls check the finer conditions themselves.
TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    Manager& m = State();
    if (!origin)
        return TWRC_FAILURE;
    if (dg == DG_CONTROL && dat == DAT_PARENT) {
        if (msg == MSG_OPENDSM) {
            if (m.open)
                return TWRC_FAILURE;
            SANE_Int version = 0;
            if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
                return TWRC_FAILURE;
            m.open = true;
            // data points to the widget pointer, not to the widget, hence the extra step.
            m.parent = data ? *static_cast<QWidget**>(data) : nullptr;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            if (!m.open)
                return TWRC_FAILURE;
            // Order matters: SANE handles have to be closed before sane_exit, and the reset comes
            // last because CloseSource still needs the device.
            CloseSource();
            sane_exit();
            m = Manager{};
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }
    if (!m.open)
        return TWRC_FAILURE;
    if (dg == DG_CONTROL && dat == DAT_IDENTITY)
        return Identity(msg, static_cast<TW_IDENTITY*>(data));
    // Everything else is addressed to the open source.
    if (!dest || !m.device || dest->Id != m.openId)
        return TWRC_FAILURE;
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_CAPABILITY:
            return data ? Capability(msg, *static_cast<TW_CAPABILITY*>(data)) : TWRC_FAILURE;
        case DAT_USERINTERFACE: {
            auto* ui = static_cast<TW_USERINTERFACE*>(data);
            if (msg == MSG_ENABLEDS) {
                if (m.enabled || !ui)
                    return TWRC_FAILURE;
                // Set before StartScan, which refuses to work while the source is not enabled and
                // looks at showUI when the device fails to start.
                m.enabled = true;
                m.showUI = ui->ShowUI != 0;
                if (ui->hParent)
                    m.parent = static_cast<QWidget*>(ui->hParent);
                if (m.showUI)
                    ShowSourceDialog();
                else
                    StartScan();
                // Success means enabled, not scanning: if the device did not start, the session
                // hears of it through MSG_CLOSEDSREQ.
                return TWRC_SUCCESS;
            }
            if (msg == MSG_DISABLEDS) {
                if (!m.enabled)
                    return TWRC_FAILURE;
                CloseDialog();
                sane_cancel(m.device);
                m.enabled = false;
                m.pending = 0;
                // Wake events already posted may still arrive later; they find an empty queue and
                // are answered with MSG_NULL.
                m.messages.clear();
                DropFrame();
                return TWRC_SUCCESS;
            }
            return TWRC_FAILURE;
        }
        case DAT_EVENT: {
            auto* event = static_cast<TW_EVENT*>(data);
            if (msg != MSG_PROCESSEVENT || !event)
                return TWRC_FAILURE;
            event->TWMessage = MSG_NULL;
            auto* qevent = static_cast<QEvent*>(event->pEvent);
            // An event that is not this source's own goes back to the session for normal handling.
            if (!qevent || qevent->type() != SourceEventType())
                return TWRC_NOTDSEVENT;
            // One message per wake event, matching PostMessage, which posts one event per message.
            if (!m.messages.empty()) {
                event->TWMessage = m.messages.front();
                m.messages.pop_front();
            }
            return TWRC_DSEVENT;
        }
        case DAT_PENDINGXFERS: {
            auto* pending = static_cast<TW_PENDINGXFERS*>(data);
            if (msg == MSG_GET) {
                if (!pending)
                    return TWRC_FAILURE;
                pending->Count = m.pending;
                pending->EOJ = 0;
                return TWRC_SUCCESS;
            }
            if (msg == MSG_ENDXFER)
                return EndTransfer(pending);
            return TWRC_FAILURE;
        }
        case DAT_SETUPMEMXFER: {
            auto* setup = static_cast<TW_SETUPMEMXFER*>(data);
            if (msg != MSG_GET || !setup)
                return TWRC_FAILURE;
            setup->MinBufSize = 64 * 1024;
            setup->MaxBufSize = 1024 * 1024;
            setup->Preferred = 256 * 1024;
            return TWRC_SUCCESS;
        }
        default:
            return TWRC_FAILURE;
        }
    }
    if (dg == DG_IMAGE && msg == MSG_GET) {
        switch (dat) {
        case DAT_IMAGEINFO:
            return ImageInfo(static_cast<TW_IMAGEINFO*>(data));
        case DAT_IMAGENATIVEXFER: {
            if (!data || !m.pending)
                return TWRC_FAILURE;
            if (!m.frame.ready && !ReadFrame())
                return FailTransfer();
            // The caller now owns the block. A second request for the same page finds none left
            // and ends the transfer as failed.
            TW_HANDLE dib = PackedDibOfFrame();
            if (!dib)
                return FailTransfer();
            *static_cast<TW_HANDLE*>(data) = dib;
            return TWRC_XFERDONE;
        }
        case DAT_IMAGEMEMXFER:
            return MemoryTransfer(static_cast<TW_IMAGEMEMXFER*>(data));
        default:
            return TWRC_FAILURE;
        }
    }
    return TWRC_FAILURE;
}

// A thin shell over the functions above. It holds no state of its own, and the qualified names are
// needed because a plain Entry or SourceEventType here would call the method itself again.
class Module final : public ISaneSourceManager {
public:
    void SetTexts(SourceTextFunction texts) override { g_texts = texts; }
    TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data) override
    {
        return ::Entry(origin, dest, dg, dat, msg, data);
    }
    QEvent::Type SourceEventType() override { return orquil::scan::SourceEventType(); }
    QWidget* SourceDialog() override { return orquil::scan::SourceDialog(); }
};

} // namespace

// Exported under an unmangled name so that it can be looked up in the loaded module. The object is
// static: callers share it and must not delete it.
extern "C" __attribute__((visibility("default"))) ISaneSourceManager* OrquilSaneSourceManager()
{
    static Module module;
    return &module;
}
