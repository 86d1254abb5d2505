#pragma once
// A program file that carries a file version the way the program's own files carry one: an ELF
// file with the version note and nothing else, so version readers can be tried on given versions.

#include "platform/qxm/FileVersionNote.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace orquil::test {

inline std::string ProgramWithVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build)
{
    const QxmFixedVersionNote note = {7,
                                      52,
                                      kVersionNoteFixed,
                                      {'O', 'r', 'q', 'u', 'i', 'l', 0, 0},
                                      {kFixedFileInfoSignature, 0x00010000, (major << 16) | minor, build << 16,
                                       (major << 16) | minor, build << 16, 0x3F, 0, 0x40004, 1, 0, 0, 0}};
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 2;
    header.e_shoff = sizeof header + sizeof note;
    Elf64_Shdr sections[2]{};
    sections[1].sh_type = SHT_NOTE;
    sections[1].sh_offset = sizeof header;
    sections[1].sh_size = sizeof note;
    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file.append(reinterpret_cast<const char*>(&note), sizeof note);
    file.append(reinterpret_cast<const char*>(sections), sizeof sections);
    return file;
}

} // namespace orquil::test
