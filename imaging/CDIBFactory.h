#pragma once
// The process-wide maker of pixel buffers. It keeps a registry of live pixel memory, so that a
// request over memory already in use returns the buffer that shows it, owns the one re-entrant lock
// under which every CDIBPtr count changes, and turns allocation failures into null handles and a
// low-memory flag.

#include "imaging/CDIB.h"
#include "imaging/CDIBPtr.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CDIBFactory;
using CDIBFactoryRef = std::shared_ptr<CDIBFactory>;

class CDIBFactory {
public:
    /// One registered buffer of a pixel address.
    struct BufferUser {
        CDIBPtr dib;
        std::size_t size = 0;
    };
    using BufferUsers = std::vector<BufferUser>;

    /// Makes the factory once (start-up); further calls change nothing.
    static void CreateInstance();
    /// A counted reference for the duration of an operation; empty when there is no factory.
    static CDIBFactoryRef Acquire();
    /// Drops the global reference (shut-down); the factory goes with its last reference.
    static void DestroyInstance();

    ~CDIBFactory();

    std::recursive_mutex& Lock() { return m_lock; }

    CDIBPtr GetDIB(int width, int height, int bitsPerPixel, int numColors = 0, const RGBQUAD* palette = nullptr,
                   BYTE* bits = nullptr, bool grey = false, DWORD flags = 0);
    CDIBPtr GetGreyDIB(int width, int height, BYTE* bits = nullptr);
    CDIBPtr GetDIBView(int width, int height, int bitsPerPixel, int numColors, const RGBQUAD* palette, bool grey,
                       const CDIBPtr& parent, std::uint32_t offset);
    CDIBPtr GetDIBFromBitmap(HBITMAP section);
    /// Adopts a header block (header and colour table, from new[]) and a bits block, from new[] or
    /// freed by the release given; both are freed when no buffer can be made of them.
    CDIBPtr GetDIBFromHeaderAndBits(BYTE* headerBlock, BYTE* bits, PixelRelease release = {});
    /// A registered buffer over a packed DIB's pixels (bottom-up, whatever the block's row order):
    /// the buffer takes the block over and frees it with its pixels. Null, with the block freed,
    /// when the header, its colour table or the pixels do not fit in the block, or the depth is
    /// not one the program reads.
    CDIBPtr GetDIBFromPackedDIB(HGLOBAL block);
    CDIBPtr CopyDIB(const CDIBPtr& source);
    /// A buffer read back from a swap file (GetDIBFromDisk in SwapFile.h).
    CDIBPtr GetDIBFromDisk(LPCWSTR path, int forceRowBlocks);
    CDIBPtr RegisterDIB(const CDIBPtr& dib);
    /// Removes the registry entry of that buffer (called when only the registry still holds it).
    void ReleaseBuffer(const BYTE* address, std::size_t size, const CDIB* dib);

    bool IsLowMemory() const { return m_lowMemory.load() != 0; }
    void ClearLowMemory() { m_lowMemory = 0; }
    void SetLowMemory() { m_lowMemory = 1; }
    int GetRowBlocksAllowed() const { return m_rowBlocksAllowed.load(); }
    void SetRowBlocksAllowed(int allowed) { m_rowBlocksAllowed = allowed; }

    /// Makes the n-th new buffer from now on fail as an allocation failure would (0: none), so that
    /// tests can show every caller's failure path.
    void FailAllocationForTest(int n) { m_failCountdown = n > 0 ? n : 0; }

    /// Writes the list of live buffers to the debugger output.
    void ReportDIBs();

    /// Number of registered buffers (diagnostics and tests).
    std::size_t GetRegisteredCount();
    /// True when the registry holds this very buffer.
    bool IsRegistered(const CDIB* dib);

private:
    CDIBFactory() = default;
    static bool SameGeometry(const CDIB& dib, int width, int height, int bitsPerPixel, std::size_t size);

    std::recursive_mutex m_lock;
    std::atomic<int> m_lowMemory{0};
    std::map<std::uintptr_t, std::unique_ptr<BufferUsers>> m_registry;
    std::atomic<int> m_rowBlocksAllowed{0};
    std::atomic<int> m_failCountdown{0};
};

/// The source itself when its pixels are contiguous, else a contiguous copy (null on failure).
CDIBPtr CopyDIBForProcessing(const CDIBPtr& source);
