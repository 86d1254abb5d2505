#pragma once
// The version stamp of a plug-in library: an ELF note that the host reads from the file without
// loading it, so a library's code never runs just to be listed or compared.
//
// Note name "Orquil" (with its terminator), type 1: the 13 32-bit fields of the fixed version
// information (signature 0xFEEF04BD, structure version, file version high and low, product
// version high and low, flags mask, flags, OS, type, subtype, date high and low).
// Type 2, any number: one translation's strings: 16-bit language, 16-bit code page, then pairs of
// zero-terminated UTF-16LE name and value, ended by an empty name.

#include <cstdint>

inline constexpr char kVersionNoteName[] = "Orquil";
inline constexpr std::uint32_t kVersionNoteFixed = 1;
inline constexpr std::uint32_t kVersionNoteStrings = 2;
inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

struct VS_FIXEDFILEINFO {
    std::uint32_t dwSignature;
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

struct QxmFixedVersionNote {
    std::uint32_t nameSize;
    std::uint32_t descSize;
    std::uint32_t type;
    char name[8];
    VS_FIXEDFILEINFO info;
};
static_assert(sizeof(QxmFixedVersionNote) == 12 + 8 + 52);

/// Stamps the library being built with a file (and product) version a.b.c.d.
#define QXM_FILE_VERSION(a, b, c, d)                                                                                   \
    extern "C" __attribute__((section(".note.orquil.version"), used, aligned(4)))                                      \
    const QxmFixedVersionNote qxm_file_version_note = {7,                                                              \
                                                       52,                                                             \
                                                       kVersionNoteFixed,                                              \
                                                       {'O', 'r', 'q', 'u', 'i', 'l', 0, 0},                           \
                                                       {kFixedFileInfoSignature, 0x00010000, ((a) << 16) | (b),        \
                                                        ((c) << 16) | (d), ((a) << 16) | (b), ((c) << 16) | (d), 0x3F, \
                                                        0, 0x40004, 2, 0, 0, 0}};
