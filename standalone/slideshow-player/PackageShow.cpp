/*
 * Turns the entries of a slideshow container into a PackageShow. ReadPackage collects the entry
 * names and the data of small entries and hands both lists to ParsePackage, which walks them once,
 * front to back. The order of the entries carries the meaning: settings, perhaps music, then page
 * after page. A page's texts and times sit in the name of its picture entry, not in its data.
 * Pictures and sounds are kept as entry indices, which ReadPackageEntry later turns into bytes.
 */
#include "standalone/slideshow-player/PackageShow.h"

#include "output/slideshow/AppendedFiles.h"

#include <cstring>

namespace orquil::player {

namespace {

/// Entries that are read whole to understand the show stay small; pictures are read on demand.
constexpr std::uint32_t kSmallEntryLimit = 4096;

// Builds the number from the low byte up, so host byte order and alignment play no part: 10 27 00
// 00 gives 0x2710, or 10000. The caller must have checked that four bytes are there.
std::uint32_t U32(const std::uint8_t* data)
{
    return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
           static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

// Takes 108 bytes: four numbers, then the font as raw memory. ParseSettingsBlock steps by that
// size (36, 144, 252), so the font must stay 92 bytes long.
void ReadStyle(const std::uint8_t* data, PackageCaptionStyle& style)
{
    style.fontColor = U32(data);
    style.useBackground = U32(data + 4);
    style.backgroundColor = U32(data + 8);
    style.align = U32(data + 12);
    std::memcpy(static_cast<void*>(&style.font), data + 16, sizeof style.font);
    // The face name comes from the package and may fill the array, so its last unit is forced to
    // zero.
    style.font.lfFaceName[31] = u'\0';
}

/// A UTF-16 text with its terminator starting at at; false when no terminator lies before end.
bool ReadText(const std::uint8_t* data, std::size_t size, std::size_t& at, std::u16string& text)
{
    text.clear();
    while (at + 2 <= size) {
        const char16_t c = static_cast<char16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        if (c == u'\0')
            return true;
        text.push_back(c);
    }
    return false;
}

bool IsName(const PackageEntryName& entry, const char* text)
{
    // Stored names carry their terminating zero, so "Audio" has to match six bytes.
    const std::size_t length = std::strlen(text) + 1;
    return entry.name.size() == length && std::memcmp(entry.name.data(), text, length) == 0;
}

bool IsSoundName(const PackageEntryName& entry)
{
    const std::size_t n = entry.name.size();
    // At least one byte must precede the ending: for a.wma and its zero, n is 6 and the comparison
    // starts at 1.
    return n > 5 && entry.name[n - 1] == 0 && std::memcmp(entry.name.data() + n - 5, ".wma", 4) == 0;
}

} // namespace

// Copies the numbers as stored, without a range check, so their users must clamp them. The four
// bytes at offset 4 are skipped. Three styles of 108 bytes from offset 36 end at 360, and the last
// number brings the block to 364.
bool ParseSettingsBlock(const std::uint8_t* data, std::size_t size, PackageSettings& s)
{
    if (!data || size != kSettingsBlockSize)
        return false;
    s.stretchImages = U32(data);
    s.autoHide = U32(data + 8);
    s.repeat = U32(data + 12);
    s.direction = U32(data + 16);
    s.bgColor = U32(data + 20);
    s.cacheSize = U32(data + 24);
    s.manualAdvance = U32(data + 28);
    s.screensaver = U32(data + 32);
    ReadStyle(data + 36, s.header);
    ReadStyle(data + 144, s.footer);
    ReadStyle(data + 252, s.caption);
    s.audioKind = U32(data + 360);
    return true;
}

bool ParsePictureRecord(const std::uint8_t* data, std::size_t size, PackageSlide& slide)
{
    // The transition (4), four empty texts (2 each) and two times (4 each) make 20, the shortest
    // record. Texts are 16-bit units, so an odd size cannot fit.
    if (!data || size < 20 || size % 2 != 0)
        return false;
    std::size_t at = 0;
    slide.transition = static_cast<int>(U32(data));
    at = 4;
    if (!ReadText(data, size, at, slide.transitionName) || at + 8 > size)
        return false;
    slide.slideDuration = static_cast<int>(U32(data + at));
    slide.transitionDuration = static_cast<int>(U32(data + at + 4));
    at += 8;
    // The texts are read in stored order, and at == size refuses a record with bytes left over. A
    // false return can leave slide partly filled.
    return ReadText(data, size, at, slide.header) && ReadText(data, size, at, slide.footer) &&
           ReadText(data, size, at, slide.caption) && at == size;
}

// small runs parallel to entries; an entry over the size limit has an empty vector there. On
// failure show may already hold the pages before the damage, so use it only after true.
bool ParsePackage(const std::vector<PackageEntryName>& entries, const std::vector<std::vector<std::uint8_t>>& small,
                  PackageShow& show, std::string& error)
{
    show = PackageShow();
    if (entries.empty() || small.size() != entries.size() || !IsName(entries[0], "Global Properties") ||
        !ParseSettingsBlock(small[0].data(), small[0].size(), show.settings)) {
        error = "the package has no settings";
        return false;
    }
    std::size_t i = 1;
    if (i < entries.size() && IsSoundName(entries[i]) && !IsName(entries[i], "Audio")) {
        // A picture record never ends in ".wma" and a zero: its last text's terminator is two zeros.
        const auto& name = entries[i].name;
        if (name.size() < 2 || name[name.size() - 2] != 0) {
            show.musicEntry = static_cast<int>(i);
            ++i;
        }
    }
    while (i < entries.size()) {
        PackageSlide slide;
        if (!ParsePictureRecord(entries[i].name.data(), entries[i].name.size(), slide)) {
            error = "a picture entry is damaged";
            return false;
        }
        slide.jpegEntry = static_cast<int>(i++);
        if (i >= entries.size() || !IsName(entries[i], "Audio") || small[i].size() != 4) {
            error = "a picture has no sound entry";
            return false;
        }
        // Without music, a picture at 1, Audio at 2 and AudioData at 3 both holding 1, and a sound
        // at 4 give soundEntry 4, and the next picture is expected at 5. A zero in Audio ends the
        // page at once, with no sound of its own and none kept.
        const std::uint32_t hasSound = U32(small[i].data());
        ++i;
        if (hasSound) {
            if (i >= entries.size() || !IsName(entries[i], "AudioData") || small[i].size() != 4) {
                error = "a sound entry is damaged";
                return false;
            }
            const std::uint32_t newSound = U32(small[i].data());
            ++i;
            if (newSound) {
                if (i >= entries.size() || !IsSoundName(entries[i])) {
                    error = "a sound is missing";
                    return false;
                }
                slide.soundEntry = static_cast<int>(i++);
            } else {
                slide.keepsSound = true;
            }
        }
        show.slides.push_back(std::move(slide));
    }
    if (show.slides.empty()) {
        error = "the package holds no pictures";
        return false;
    }
    return true;
}

bool ReadPackage(const std::u16string& path, PackageShow& show, std::string& error)
{
    orquil::slideshow::CAppendedFiles container;
    if (!container.Open(path, 0)) {
        error = "the package cannot be opened";
        return false;
    }
    const int count = container.GetCount();
    std::vector<PackageEntryName> entries(static_cast<std::size_t>(std::max(count, 0)));
    std::vector<std::vector<std::uint8_t>> small(entries.size());
    for (int index = 0; index < count; ++index) {
        PackageEntryName& entry = entries[static_cast<std::size_t>(index)];
        entry.name.resize(container.GetName(index, nullptr, 0));
        if (!entry.name.empty())
            container.GetName(index, entry.name.data(), static_cast<unsigned>(entry.name.size()));
        entry.size = container.Read(index, nullptr, 0);
        if (entry.size <= kSmallEntryLimit) {
            auto& data = small[static_cast<std::size_t>(index)];
            data.resize(entry.size);
            if (entry.size && container.Read(index, data.data(), entry.size) != entry.size) {
                error = "the package cannot be read";
                return false;
            }
        }
    }
    return ParsePackage(entries, small, show, error);
}

std::vector<std::uint8_t> ReadPackageEntry(const std::u16string& path, int index)
{
    // The container is opened anew for each call, so no state is shared between calls. An index of
    // -1, the mark for a missing entry, gives an empty result.
    orquil::slideshow::CAppendedFiles container;
    std::vector<std::uint8_t> data;
    if (!container.Open(path, 0) || index < 0 || index >= container.GetCount())
        return data;
    data.resize(container.Read(index, nullptr, 0));
    if (!data.empty() && container.Read(index, data.data(), static_cast<unsigned>(data.size())) != data.size())
        data.clear();
    return data;
}

} // namespace orquil::player
