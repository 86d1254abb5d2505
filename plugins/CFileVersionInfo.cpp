#include "plugins/CFileVersionInfo.h"

#include "platform/base/Text.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>

namespace {

// Notes larger than this are not version notes of ours.
constexpr std::uint64_t kMaxNoteSection = 1 << 20;
constexpr std::uint16_t kLangNeutral = 0;

std::uint32_t Align4(std::uint32_t value)
{
    return (value + 3u) & ~3u;
}

bool ReadAt(std::ifstream& file, std::uint64_t offset, void* target, std::size_t size)
{
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(target), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(file.gcount()) == size;
}

/// Splits UTF-16LE zero-terminated name/value pairs ended by an empty name.
bool ParseStrings(const std::uint8_t* bytes, std::size_t size, CFileVersionInfo::Translation& translation)
{
    if (size < 4)
        return false;
    std::memcpy(&translation.language, bytes, 2);
    std::memcpy(&translation.codePage, bytes + 2, 2);
    std::size_t position = 4;
    const auto readText = [&](std::u16string& text) {
        text.clear();
        while (position + 2 <= size) {
            char16_t unit;
            std::memcpy(&unit, bytes + position, 2);
            position += 2;
            if (unit == 0)
                return true;
            text.push_back(unit);
        }
        return false;
    };
    std::u16string name;
    std::u16string value;
    while (readText(name)) {
        if (name.empty())
            return true;
        if (!readText(value))
            return false;
        translation.strings.emplace_back(name, value);
    }
    return false;
}

} // namespace

std::uint16_t GetUserDefaultLangID()
{
    // From the POSIX locale: the primary language and region of LC_MESSAGES/LANG.
    const char* locale = std::getenv("LC_ALL");
    if (locale == nullptr || *locale == 0)
        locale = std::getenv("LC_MESSAGES");
    if (locale == nullptr || *locale == 0)
        locale = std::getenv("LANG");
    const std::string name = locale != nullptr ? locale : "";
    struct Known {
        const char* prefix;
        std::uint16_t id;
    };
    static constexpr Known kKnown[] = {{"de_DE", 0x0407}, {"en_GB", 0x0809}, {"en", 0x0409},    {"fr_FR", 0x040C},
                                       {"es_ES", 0x0C0A}, {"it_IT", 0x0410}, {"nl_NL", 0x0413}, {"ja_JP", 0x0411},
                                       {"de", 0x0407},    {"fr", 0x040C},    {"es", 0x0C0A},    {"it", 0x0410}};
    for (const Known& known : kKnown) {
        if (name.rfind(known.prefix, 0) == 0)
            return known.id;
    }
    return 0x0409;
}

CFileVersionInfo::CFileVersionInfo(const std::u16string& path)
{
    ReadFrom(path);
}

CFileVersionInfo CFileVersionInfo::ForModule(const void* addressInModule)
{
    CFileVersionInfo info;
    Dl_info module{};
    if (dladdr(addressInModule, &module) == 0 || module.dli_fname == nullptr) {
        info.m_status = kNoModuleName;
        return info;
    }
    info.ReadFrom(orquil::text::Utf8ToUtf16(module.dli_fname));
    return info;
}

void CFileVersionInfo::ReadFrom(const std::u16string& path)
{
    std::ifstream file(orquil::text::Utf16ToUtf8(path), std::ios::binary);
    Elf64_Ehdr header{};
    if (!file || !ReadAt(file, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) {
        m_status = kNoVersionResource;
        return;
    }
    bool found = false;
    for (std::uint16_t index = 0; index < header.e_shnum; ++index) {
        Elf64_Shdr section{};
        if (!ReadAt(file, header.e_shoff + std::uint64_t{index} * sizeof section, &section, sizeof section)) {
            m_status = kReadFailed;
            return;
        }
        if (section.sh_type != SHT_NOTE || section.sh_size > kMaxNoteSection)
            continue;
        std::vector<std::uint8_t> notes(section.sh_size);
        if (!ReadAt(file, section.sh_offset, notes.data(), notes.size())) {
            m_status = kReadFailed;
            return;
        }
        std::size_t position = 0;
        while (position + 12 <= notes.size()) {
            std::uint32_t nameSize, descSize, type;
            std::memcpy(&nameSize, &notes[position], 4);
            std::memcpy(&descSize, &notes[position + 4], 4);
            std::memcpy(&type, &notes[position + 8], 4);
            const std::size_t nameAt = position + 12;
            const std::size_t descAt = nameAt + Align4(nameSize);
            if (descAt > notes.size() || descSize > notes.size() - descAt)
                break;
            const bool ours = nameSize == sizeof kVersionNoteName &&
                              std::memcmp(&notes[nameAt], kVersionNoteName, sizeof kVersionNoteName) == 0;
            if (ours && type == kVersionNoteFixed && descSize >= sizeof(VS_FIXEDFILEINFO)) {
                std::memcpy(&m_fixed, &notes[descAt], sizeof m_fixed);
                m_hasFixed = m_fixed.dwSignature == kFixedFileInfoSignature;
                found = true;
            } else if (ours && type == kVersionNoteStrings) {
                Translation translation;
                if (ParseStrings(&notes[descAt], descSize, translation))
                    m_translations.push_back(std::move(translation));
                found = true;
            }
            position = descAt + Align4(descSize);
        }
    }
    m_hasResource = found;
    if (!found)
        m_status = kNoVersionResource;
}

const VS_FIXEDFILEINFO* CFileVersionInfo::GetFixedInfo()
{
    if (m_status != kOk)
        return nullptr;
    if (!m_hasFixed) {
        m_status = kQueryFailed;
        return nullptr;
    }
    return &m_fixed;
}

int CFileVersionInfo::GetFileVersion(DWORD& major, DWORD& minor, DWORD& build, DWORD& revision)
{
    if (m_status != kOk)
        return 1;
    const VS_FIXEDFILEINFO* fixed = GetFixedInfo();
    if (fixed == nullptr)
        return static_cast<int>(m_status);
    major = fixed->dwFileVersionMS >> 16;
    minor = fixed->dwFileVersionMS & 0xFFFF;
    build = fixed->dwFileVersionLS >> 16;
    revision = fixed->dwFileVersionLS & 0xFFFF;
    return 0;
}

int FileVersionCode(const std::u16string& path)
{
    CFileVersionInfo info(path);
    DWORD major = 0, minor = 0, build = 0, revision = 0;
    if (info.GetFileVersion(major, minor, build, revision) != 0)
        return 0;
    return static_cast<int>(major * 100 + minor * 10 + build);
}

int CFileVersionInfo::GetFixedVersion(DWORD& major, DWORD& minor, DWORD& build, DWORD& revision)
{
    if (m_status != kOk)
        return 1;
    const VS_FIXEDFILEINFO* fixed = GetFixedInfo();
    if (fixed == nullptr)
        return static_cast<int>(m_status);
    major = fixed->dwProductVersionMS >> 16;
    minor = fixed->dwProductVersionMS & 0xFFFF;
    build = fixed->dwProductVersionLS >> 16;
    revision = fixed->dwProductVersionLS & 0xFFFF;
    return 0;
}

std::size_t CFileVersionInfo::ChooseTranslation(const std::vector<Translation>& translations,
                                                std::uint16_t userLanguage, std::uint16_t ansiCodePage)
{
    std::size_t best = 0;
    int bestScore = -1;
    for (std::size_t i = 0; i < translations.size(); ++i) {
        const Translation& t = translations[i];
        int score = 0;
        if (t.language == userLanguage)
            score = 6;
        else if ((t.language & 0x3FF) == (userLanguage & 0x3FF))
            score = 4;
        else if ((t.language & 0x3FF) == kLangNeutral)
            score = 2;
        if (t.codePage == ansiCodePage)
            score += 1;
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

int CFileVersionInfo::GetStringValue(char16_t* buffer, std::uint32_t bufferSize, const char16_t* name)
{
    if (m_status != kOk)
        return 0;
    if (!m_translationChosen) {
        if (m_translations.empty()) {
            m_status = kNoTranslation;
            return 0;
        }
        m_translation = ChooseTranslation(m_translations, GetUserDefaultLangID(), kAnsiCodePage);
        m_translationChosen = true;
    }
    const std::u16string wanted = name != nullptr ? name : u"";
    for (const auto& [key, value] : m_translations[m_translation].strings) {
        if (key != wanted)
            continue;
        if (buffer == nullptr || value.empty())
            return static_cast<int>(value.size() + 1);
        const std::size_t bytes = std::min<std::size_t>((value.size() + 1) * 2, bufferSize);
        std::memcpy(buffer, value.c_str(), bytes);
        return static_cast<int>(bytes);
    }
    m_status = kQueryFailed;
    return 0;
}

int CFileVersionInfo::GetNamed(char16_t* buffer, std::uint32_t size, const char16_t* name)
{
    if (m_status != kOk)
        return 0;
    return GetStringValue(buffer, size, name);
}
