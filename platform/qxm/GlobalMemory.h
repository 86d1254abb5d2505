#pragma once
// Global memory blocks: the memory that crosses the plug-in boundary with its ownership (packed
// DIBs, metadata kind lists). Host and plug-ins reach these functions in one shared library, so a
// block allocated on one side is freed by the same allocator on the other.
//
// A handle is never the memory itself (even without GMEM_MOVEABLE): GlobalLock gives the bytes.

#include <cstddef>
#include <cstdint>

#if defined(QXM_COMMON_BUILD)
#define QXM_COMMON_API __attribute__((visibility("default")))
#else
#define QXM_COMMON_API
#endif

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

inline constexpr std::uint32_t GMEM_FIXED = 0x0000;
inline constexpr std::uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr std::uint32_t GMEM_ZEROINIT = 0x0040;
inline constexpr std::uint32_t GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr std::uint32_t GPTR = GMEM_FIXED | GMEM_ZEROINIT;

extern "C" {

/// A new block of size bytes (zeroed with GMEM_ZEROINIT); null when memory runs out.
QXM_COMMON_API HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t size);
/// Frees a block; answers null on success and the handle itself when it is no block of ours.
QXM_COMMON_API HGLOBAL GlobalFree(HGLOBAL block);
/// The block's bytes (null for a null or foreign handle); each lock is matched by GlobalUnlock.
QXM_COMMON_API void* GlobalLock(HGLOBAL block);
/// Nonzero while locks remain.
QXM_COMMON_API int GlobalUnlock(HGLOBAL block);
/// The block's size in bytes, 0 for a null or foreign handle.
QXM_COMMON_API std::size_t GlobalSize(HGLOBAL block);
/// Asks the kernel to back a large block's whole 2 MB spans with huge pages, before its first
/// touch: whoever fills it then takes one page fault per 2 MB in place of 512, which threads would
/// otherwise queue on the kernel's page locks for. Only advice: the memory works without it.
QXM_COMMON_API void AdviseLargePages(void* memory, std::size_t size);
/// Resizes a block (new bytes zeroed with GMEM_ZEROINIT); the new handle, or null with the old
/// block untouched when memory runs out.
QXM_COMMON_API HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t size, std::uint32_t flags);
}
