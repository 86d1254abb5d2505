/*
 * Buffers are handed out by pixel address: a map leads from the start of live pixel memory to the
 * buffers showing it, and a request over known memory gets the existing buffer, a view of it, or a
 * null handle. New buffers enter that map in GetDIB, GetDIBFromHeaderAndBits or RegisterDIB and
 * leave it through ReleaseBuffer. The global factory pointer is atomic, so an operation can hold
 * its own reference across shut-down. The registry is touched under one recursive lock, because
 * dropping a handle or writing the report can re-enter the factory while the lock is held.
 */
#include "imaging/CDIBFactory.h"

#include "core/DebugPrint.h"
#include "imaging/ImagingMath.h"
#include "imaging/SwapFile.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

// Never destroyed: a buffer held at namespace scope in another file may be released after this
// file's statics are gone, and its release still asks for the factory.
std::atomic<std::shared_ptr<CDIBFactory>>& Factory()
{
    static auto* factory = new std::atomic<std::shared_ptr<CDIBFactory>>();
    return *factory;
}

// Integers have a defined order as map keys, which unrelated pointers compared with < do not.
// ReportDIBs also relies on this ascending order.
std::uintptr_t Key(const BYTE* address)
{
    return reinterpret_cast<std::uintptr_t>(address);
}

// The sign of the height is dropped because a DIB header marks top-down rows with a negative
// height: 50 and -50 ask for the same number of bytes.
std::size_t RequestedSize(int width, int height, int bitsPerPixel)
{
    return DibStride(width, bitsPerPixel) * static_cast<std::size_t>(std::llabs(height));
}

} // namespace

void CDIBFactory::CreateInstance()
{
    if (Factory().load())
        return;
    std::shared_ptr<CDIBFactory> expected;
    // If two threads get here together, the exchange succeeds for one; the other's factory is
    // deleted with its temporary pointer, and the first one stays.
    Factory().compare_exchange_strong(expected, std::shared_ptr<CDIBFactory>(new CDIBFactory));
}

CDIBFactoryRef CDIBFactory::Acquire()
{
    return Factory().load();
}

// Operations that already hold a reference from Acquire can finish; the destructor runs when the
// last of them lets go. Later calls to Acquire return an empty reference.
void CDIBFactory::DestroyInstance()
{
    Factory().store(nullptr);
}

CDIBFactory::~CDIBFactory()
{
    // Handles dropped here find no factory any more: they count down and destroy on their own.
    auto registry = std::move(m_registry);
    registry.clear();
}

// The colour table, grey flag and buffer flags take no part, so a caller given an existing buffer
// may find a different palette from the one it passed.
bool CDIBFactory::SameGeometry(const CDIB& dib, int width, int height, int bitsPerPixel, std::size_t size)
{
    // Byte size alone would let a 300 x 100 request find a 100 x 300 buffer.
    return dib.GetImageSize() == size && dib.GetWidth() == std::abs(width) && dib.GetHeight() == std::abs(height) &&
           dib.GetBitCount() == bitsPerPixel;
}

// Without bits this makes a new buffer. With bits the registry decides: the same geometry returns
// the registered buffer, a smaller request becomes a view of it, a larger one gives null, and an
// unknown address is adopted. CopyDIB deletes its block when null comes back, so a failure here
// must leave the bits with the caller.
CDIBPtr CDIBFactory::GetDIB(int width, int height, int bitsPerPixel, int numColors, const RGBQUAD* palette, BYTE* bits,
                            bool grey, DWORD flags)
{
    // A new buffer of its own is made and cleared outside the lock: strips taking their outputs at
    // once would otherwise clear them one after another. Its address cannot be in the registry,
    // which drops an entry before its memory is freed. Adopted bits stay under the lock throughout.
    std::unique_lock lock(m_lock, std::defer_lock);
    if (bits) {
        lock.lock();
        const auto node = m_registry.find(Key(bits));
        if (node != m_registry.end()) {
            if (node->second && !node->second->empty()) {
                const std::size_t size = RequestedSize(width, height, bitsPerPixel);
                for (const BufferUser& user : *node->second)
                    if (user.size == size && SameGeometry(*user.dib, width, height, bitsPerPixel, size))
                        return user.dib;
                // The front entry is the oldest at this address and becomes the view's parent. If
                // it is 100 x 100 at 8 bits (10000 bytes), a request for 100 x 50 needs 5000 and
                // gets a view, while 100 x 200 needs 20000 and gets null.
                const CDIBPtr first = node->second->front().dib;
                // A view larger than the memory it shows would read and write past its end.
                if (!first->GetBits() || size > first->GetImageSize())
                    return {};
                try {
                    CDIBPtr view(new CDIB(width, height, bitsPerPixel, numColors, palette, grey, first, 0));
                    node->second->push_back(BufferUser{view, view->GetImageSize()});
                    return view;
                } catch (const std::exception&) {
                    SetLowMemory();
                    return {};
                }
            }
            // An entry without users describes no live buffer, so it is dropped and the bits are
            // adopted below as new.
            m_registry.erase(node);
        }
    }
    // The row-block setting is read under the lock: a copy for processing switches it off for a
    // moment while it holds the lock.
    if (!lock.owns_lock())
        lock.lock();
    const int rowBlocks = m_rowBlocksAllowed.load();
    // A countdown of 3 goes to 2, 1 and 0 over three calls, and the third one fails; at 0 the
    // first test keeps it from going negative. Requests answered from the registry above return
    // earlier and are not counted.
    const bool fail = m_failCountdown.load() > 0 && --m_failCountdown == 0;
    if (!bits)
        lock.unlock();
    CDIB* dib = nullptr;
    try {
        // Thrown inside the try so that a test failure takes the same path as a real one,
        // including the flag and the report.
        if (fail)
            throw std::bad_alloc();
        dib = new CDIB(width, height, bitsPerPixel, numColors, palette, bits, grey, rowBlocks, flags);
    } catch (const std::bad_alloc&) {
        SetLowMemory();
        // Dividing bits by 8192 (8 x 1024) gives KB: 1000 x 1000 at 24 bits is 24000 * 1000 /
        // 8192, reported as 2930. MulDiv forms the product in 64 bits and rounds to the nearest
        // integer.
        DebugPrintf(u"CDIBFactory::GetDIB: DIB allocation failed (%d x %d x %d BPP - %d KB)\n", width, height,
                    bitsPerPixel, MulDiv(width * bitsPerPixel, height, 8192));
        ReportDIBs();
        return {};
    } catch (const std::exception&) {
        // An impossible geometry is not a shortage of memory, so the low-memory flag stays as it
        // was.
        return {};
    }
    if (!lock.owns_lock())
        lock.lock();
    // The first counted handle is made after the lock is taken again, because handle counts change
    // under it.
    CDIBPtr result(dib);
    // For row-block storage this is the first block's address, so such buffers are registered too
    // although GetBits is null.
    if (BYTE* address = dib->GetBufferAddress()) {
        auto& users = m_registry[Key(address)];
        if (!users)
            users = std::make_unique<BufferUsers>();
        users->push_back(BufferUser{result, dib->GetImageSize()});
    }
    return result;
}

CDIBPtr CDIBFactory::GetGreyDIB(int width, int height, BYTE* bits)
{
    // Entry i is the grey (i, i, i), so a pixel's value is its brightness. The table itself makes
    // the buffer grey, hence the false for the grey argument.
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    return GetDIB(width, height, 8, 256, palette, bits, false, 0);
}

CDIBPtr CDIBFactory::GetDIBView(int width, int height, int bitsPerPixel, int numColors, const RGBQUAD* palette,
                                bool grey, const CDIBPtr& parent, std::uint32_t offset)
{
    if (!parent.IsValid() || !parent->GetBits())
        return {};
    const std::size_t size = RequestedSize(width, height, bitsPerPixel);
    // The view must end within the parent. In a parent of 10000 bytes, a 100 x 20 view at 8 bits
    // fits at offset 8000 (8000 + 2000) but not at 8004. The size follows from the view's own
    // width, not from the parent's stride.
    if (static_cast<std::size_t>(offset) + size > parent->GetImageSize())
        return {};
    try {
        return RegisterDIB(CDIBPtr(new CDIB(width, height, bitsPerPixel, numColors, palette, grey, parent, offset)));
    } catch (const std::exception&) {
        SetLowMemory();
        return {};
    }
}

CDIBPtr CDIBFactory::GetDIBFromBitmap(HBITMAP section)
{
    try {
        CDIBPtr dib(new CDIB(section));
        // A buffer without header or pixels is how an unusable section shows itself here; it is
        // dropped before it can reach the registry.
        if (!dib->GetHeader() || !dib->GetBits()) {
            SetLowMemory();
            return {};
        }
        return RegisterDIB(dib);
    } catch (const std::exception&) {
        SetLowMemory();
        return {};
    }
}

CDIBPtr CDIBFactory::GetDIBFromHeaderAndBits(BYTE* headerBlock, BYTE* bits, PixelRelease release)
{
    if (!headerBlock || !bits) {
        delete[] headerBlock;
        if (bits && release.release)
            release.release(release.context);
        return {};
    }
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(headerBlock);
    // Held from the lookup to the insertion, so two threads handing over the same bits cannot both
    // adopt them.
    std::lock_guard lock(m_lock);
    const auto node = m_registry.find(Key(bits));
    if (node != m_registry.end()) {
        if (node->second && !node->second->empty()) {
            const std::size_t size = RequestedSize(header->biWidth, header->biHeight, header->biBitCount);
            for (const BufferUser& user : *node->second) {
                if (user.size == size &&
                    SameGeometry(*user.dib, header->biWidth, header->biHeight, header->biBitCount, size)) {
                    // The bits already belong to the registered buffer, so just the new header
                    // block is surplus.
                    delete[] headerBlock;
                    return user.dib;
                }
            }
            const CDIBPtr first = node->second->front().dib;
            if (!first->GetBits() || size > first->GetImageSize()) {
                delete[] headerBlock;
                return {};
            }
            try {
                CDIBPtr dib(new CDIB(headerBlock, first));
                node->second->push_back(BufferUser{dib, dib->GetImageSize()});
                return dib;
            } catch (const std::exception&) {
                delete[] headerBlock;
                SetLowMemory();
                return {};
            }
        }
        m_registry.erase(node);
    }
    try {
        CDIBPtr dib(new CDIB(headerBlock, bits, release));
        auto users = std::make_unique<BufferUsers>();
        users->push_back(BufferUser{dib, dib->GetImageSize()});
        m_registry[Key(bits)] = std::move(users);
        return dib;
    } catch (const std::exception&) {
        SetLowMemory();
        return {};
    }
}

CDIBPtr CDIBFactory::CopyDIB(const CDIBPtr& source)
{
    if (!source.IsValid())
        return {};
    const CDIB& src = *source.Get();
    // Grey images of 8 bits or fewer carry their greyness in the copied colour table; 16-bit ones
    // have no table and need the flag.
    const bool grey = src.IsGreyscale() && src.Is16BitPerChannel();
    CDIBPtr copy;
    if (src.IsContiguous()) {
        BYTE* bits = new (std::nothrow) BYTE[src.GetImageSize()];
        if (bits) {
            std::memcpy(bits, src.GetBits(), src.GetImageSize());
            copy = GetDIB(src.GetWidth(), src.GetHeight(), src.GetBitCount(), src.GetNumColors(), src.GetPalette(),
                          bits, grey, 0);
            // A failed GetDIB has not taken the block over, so it is freed here.
            if (!copy)
                delete[] bits;
        }
    } else {
        copy = GetDIB(src.GetWidth(), src.GetHeight(), src.GetBitCount(), src.GetNumColors(), src.GetPalette(), nullptr,
                      grey, 0);
        if (copy) {
            // The two strides can differ by their padding: a 48-bit row of 3 pixels has 18 bytes,
            // padded to 20 when contiguous and to 32 in row blocks. The smaller stride still
            // covers the pixels and stays inside both rows.
            const std::size_t length = copy->GetStride() < src.GetStride() ? copy->GetStride() : src.GetStride();
            for (int row = 0; row < src.GetHeight(); ++row)
                std::memcpy(copy->GetScanLine(row), src.GetScanLine(row), length);
        }
    }
    // Sets the flag also when the pixel block could not be had and GetDIB was not reached.
    if (!copy) {
        SetLowMemory();
        return {};
    }
    copy->AddFlags(src.GetFlags());
    return copy;
}

// Callers must use the returned handle, which may be an older buffer of the same geometry at that
// address. Pass a buffer that is not registered yet: it would match its own entry and give up its
// pixels. Row-block buffers have no bits and yield null.
CDIBPtr CDIBFactory::RegisterDIB(const CDIBPtr& dib)
{
    if (!dib.IsValid() || !dib->GetBits())
        return {};
    std::lock_guard lock(m_lock);
    const std::size_t size = dib->GetImageSize();
    auto& users = m_registry[Key(dib->GetBits())];
    if (users) {
        for (const BufferUser& user : *users) {
            if (SameGeometry(*user.dib, dib->GetWidth(), dib->GetHeight(), dib->GetBitCount(), size)) {
                // The pixels belong to the buffer already registered; without this the duplicate
                // would free them when its handle goes.
                dib->ReleaseOwnership();
                return user.dib;
            }
        }
    } else {
        users = std::make_unique<BufferUsers>();
    }
    users->push_back(BufferUser{dib, size});
    return dib;
}

void CDIBFactory::ReleaseBuffer(const BYTE* address, std::size_t size, const CDIB* dib)
{
    std::lock_guard lock(m_lock);
    // Declared after the lock, so it is destroyed before the lock is given up.
    CDIBPtr doomed;
    const auto node = m_registry.find(Key(address));
    if (node == m_registry.end() || !node->second)
        return;
    BufferUsers& users = *node->second;
    for (auto it = users.begin(); it != users.end(); ++it) {
        // Buffers of different geometry can share an address, so the entry is matched by identity
        // as well as size.
        if (it->size == size && it->dib.IsSameDIB(dib)) {
            // Keeping the handle alive past the erase stops the buffer's destructor from
            // re-entering the registry while the vector is being changed.
            doomed = std::move(it->dib);
            users.erase(it);
            break;
        }
    }
    // The address must leave the map before its memory is freed, or a new allocation at the same
    // address would meet a stale entry.
    if (users.empty())
        m_registry.erase(node);
    // doomed goes here, still under the lock; it may release further entries (a view's parent).
}

void CDIBFactory::ReportDIBs()
{
    std::lock_guard lock(m_lock);
    DebugPrintf(u"----------------------\n");
    DebugPrintf(u"CDIBFactory DIB Report\n");
    DebugPrintf(u"----------------------\n");
    struct Range {
        std::uintptr_t start;
        std::uintptr_t end;
    };
    std::vector<Range> listed;
    int count = 0;
    float total = 0;
    // Addresses ascend and users of one address come oldest first, so a parent is listed before
    // the views inside it. Views are then skipped and shared memory is counted once.
    for (const auto& [address, users] : m_registry) {
        if (!users)
            continue;
        for (const BufferUser& user : *users) {
            const CDIB& dib = *user.dib;
            const std::uintptr_t bits = Key(dib.GetBufferAddress());
            bool inside = false;
            for (const Range& r : listed)
                inside = inside || (bits >= r.start && bits <= r.end);
            if (inside)
                continue;
            // Whole megabytes, rounded down: 3000000 bytes show as 2 and add 2.0 to the total, and
            // a buffer below 1 MB adds nothing.
            const std::size_t megabytes = dib.GetImageSize() / 1048576;
            DebugPrintf(u"CDIBFactory DIB size = %4dx%4d, BPP=%2d, MB=%3d, Bits=%08x, Name=%s\n", dib.GetWidth(),
                        dib.GetHeight(), dib.GetBitCount(), static_cast<int>(megabytes),
                        static_cast<unsigned>(bits & 0xFFFFFFFFu), dib.GetName().c_str());
            ++count;
            total += static_cast<float>(megabytes);
            listed.push_back(Range{bits, bits + dib.GetImageSize()});
        }
    }
    DebugPrintf(u"Total: %d DIBs, %.1f MB\n", count, static_cast<double>(total));
    DebugPrintf(u"----------------------\n\n");
}

// Views count as well as the buffers they show, so this can exceed the number of pixel blocks.
std::size_t CDIBFactory::GetRegisteredCount()
{
    std::lock_guard lock(m_lock);
    std::size_t n = 0;
    for (const auto& [address, users] : m_registry)
        n += users ? users->size() : 0;
    return n;
}

bool CDIBFactory::IsRegistered(const CDIB* dib)
{
    std::lock_guard lock(m_lock);
    for (const auto& [address, users] : m_registry)
        if (users)
            for (const BufferUser& user : *users)
                if (user.dib.IsSameDIB(dib))
                    return true;
    return false;
}

CDIBPtr CDIBFactory::GetDIBFromDisk(LPCWSTR path, int forceRowBlocks)
{
    // The leading :: selects the free function; without it the call would find this method and
    // recurse.
    return ::GetDIBFromDisk(path, forceRowBlocks);
}

// A contiguous source comes back itself, so writing to the result then changes the source; a
// row-block source gives an independent copy.
CDIBPtr CopyDIBForProcessing(const CDIBPtr& source)
{
    if (!source.IsValid() || source->IsContiguous())
        return source;
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    CDIBPtr copy;
    {
        // Under the factory's lock: no other thread may allocate while row blocks are switched off,
        // nor switch them itself and have this thread restore a stale value.
        std::lock_guard lock(factory->Lock());
        const int saved = factory->GetRowBlocksAllowed();
        factory->SetRowBlocksAllowed(0);
        // GetDIB's own unlock gives back one level of the recursive lock; the level taken here
        // keeps other threads out until the setting is restored. No colour table is passed, since
        // row blocks serve 48- and 64-bit pixels.
        copy = factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount());
        factory->SetRowBlocksAllowed(saved);
    }
    if (copy) {
        copy->AddFlags(source->GetFlags());
        // The contiguous stride is the smaller one, rounded to 4 bytes where row blocks round to
        // 16, so no read passes the end of a source row.
        const std::size_t length = copy->GetStride();
        for (int row = 0; row < source->GetHeight(); ++row)
            std::memcpy(copy->GetScanLine(row), source->GetScanLine(row), length);
    }
    return copy;
}
