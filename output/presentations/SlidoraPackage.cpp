// The build of a stand-alone slideshow program or screensaver: a copy of the base player with
// the show appended as named entries (the settings block, the music, one picture per page with
// its texts, the pages' sounds), and the size estimate shown before a build.

#include "output/presentations/SlidoraWizard.h"

#include "output/presentations/FlashMovie.h"
#include "output/presentations/SlideshowAudioEncoder.h"

#include "output/slideshow/AppendedFiles.h"

#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "imageio/DevelopedDocument.h"
#include "imageio/EncodeParams.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "imaging/ImageScaling.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/qxm/MD_MetadataList.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace orquil::presentations {

namespace fs = std::filesystem;
using orquil::slideshow::CAppendedFiles;

namespace {

// Byte length of the settings entry. The last field SettingsBlock writes starts at 360 and takes
// four bytes, which gives 364, so a new field means changing this size as well.
constexpr int kSettingsBlockSize = 364;
constexpr char16_t kExportEncodeSettings[] = u"ExportEncodeSettings";

// Writes the value low byte first whatever the host's byte order, so 0x01020304 is stored as 04 03
// 02 01. The caller must keep at + 4 within the block, because nothing here checks it.
void PutU32(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies the font structure byte for byte. The fixed offsets in SettingsBlock leave 92 bytes for
// each font (52 to 144, 160 to 252, 268 to 360), so the structure has to keep exactly that size.
void PutFont(std::vector<std::uint8_t>& block, std::size_t at, const SlideLogFont& font)
{
    std::memcpy(block.data() + at, &font, sizeof font);
}

// The growing counterpart of PutU32, with the same low-byte-first order, for records whose length
// depends on their texts.
void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Stores UTF-16 code units low byte first and ends with a two-byte zero. An empty text therefore
// still takes two bytes, which lets a reader walk through consecutive texts without any lengths.
void AppendText(std::vector<std::uint8_t>& bytes, const std::u16string& text)
{
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
}

/// An entry name: the UTF-8 text with its terminating zero counted.
std::string EntryName(const std::u16string& text)
{
    std::string name = orquil::text::Utf16ToUtf8(text);
    // The zero becomes part of the string's size, so callers can pass name.size() as the entry
    // length and the terminator is stored with it.
    name.push_back('\0');
    return name;
}

std::u16string FileNameOf(const std::u16string& path)
{
    return fs::path(path).filename().u16string();
}

// Replaces only the first %s of the loaded string. The argument is inserted as plain text, so a
// percent sign inside a file name isn't taken for a format; a string without %s comes back
// unchanged.
std::u16string Formatted(UINT id, const std::u16string& argument)
{
    std::u16string text = orquil::lang::LoadString(id);
    const std::size_t at = text.find(u"%s");
    if (at != std::u16string::npos)
        text.replace(at, 2, argument);
    return text;
}

/// A fresh empty file in the temporary folder; removed with the object.
class TempFile {
public:
    // Creates the file at once, so the name is already taken when an encoder later writes to it by
    // path. The descriptor is closed straight away because users of the object need only the path.
    // On failure m_path stays empty and Ok() returns false.
    explicit TempFile(const char* suffix)
    {
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "slidoraXXXXXX").string() + suffix;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // The suffix length tells mkstemps to leave the extension alone and fill in the six X
        // characters before it.
        const int fd = ::mkstemps(name.data(), static_cast<int>(std::strlen(suffix)));
        if (fd >= 0) {
            ::close(fd);
            m_path = name.data();
        }
    }
    ~TempFile() { Remove(); }
    // Copying is disabled because two objects holding one path would each unlink it, and the first
    // to go would remove the file under the other.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    bool Ok() const { return !m_path.empty(); }
    std::u16string Path() const { return orquil::text::Utf8ToUtf16(m_path); }
    void Remove()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

private:
    std::string m_path;
};

/// A new file beside the target that becomes the target only when the build is complete, so a
/// failed or stopped build leaves the file that was there before; removed unless committed.
class StagedOutput {
public:
    explicit StagedOutput(const fs::path& target) : m_target(target)
    {
        // The temporary name extends the target's own path, so both lie in the same folder. The
        // rename in Commit then stays within one file system, where it replaces the target in a
        // single step.
        std::string pattern = target.string() + ".partialXXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkstemp(name.data());
        if (fd >= 0) {
            ::close(fd);
            m_path = name.data();
        }
    }
    ~StagedOutput()
    {
        if (!m_path.empty() && !m_committed)
            ::unlink(m_path.c_str());
    }
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;
    bool Ok() const { return !m_path.empty(); }
    fs::path Path() const { return fs::path(m_path); }
    std::u16string Path16() const { return orquil::text::Utf8ToUtf16(m_path); }
    // Puts the finished file in the target's place. If the rename fails, m_committed stays false
    // and the destructor removes the partial file, so the result must be checked before success is
    // reported.
    bool Commit()
    {
        m_committed = !m_path.empty() && ::rename(m_path.c_str(), m_target.c_str()) == 0;
        return m_committed;
    }

private:
    fs::path m_target;
    std::string m_path;
    bool m_committed = false;
};

/// The picture, opened with its pages read; null when no decoder takes it.
std::unique_ptr<Image> OpenPicture(const std::u16string& path)
{
    std::unique_ptr<Image> image = OpenDevelopedDocument(path);
    if (image->ReadAllPageInfo() != 0 || image->GetFormatCode() == 0)
        return nullptr;
    return image;
}

// Returns 0 only for a picture that cannot be opened; an opened one counts as at least one page
// even if its reported count is lower. Each call opens the file again, so repeated use over a long
// slide list costs time.
int PageCountOf(const std::u16string& path)
{
    const std::unique_ptr<Image> image = OpenPicture(path);
    return image ? std::max(image->GetPageCount(), 1) : 0;
}

/// (w, h) fitted into (W, H) when that is not 0 x 0 and the page is larger.
void FitInto(int w, int h, int W, int H, int& width, int& height)
{
    width = w;
    height = h;
    // Three cases keep the original size: no target (0 x 0), a height that would make the aspect
    // ratio meaningless, and a picture that already fits. Small pictures are therefore not
    // enlarged.
    if ((W == 0 && H == 0) || h <= 0 || (w <= W && h <= H))
        return;
    // Tries the full target width first, then the full height if the result is too tall. For 800 x
    // 600, a 3000 x 2000 page gives 800 x 533, while 1000 x 2000 first gives 800 x 1600 and is
    // then reduced to 300 x 600.
    const double aspect = static_cast<double>(w) / h;
    width = W;
    height = static_cast<int>(W / aspect);
    if (height > H) {
        width = static_cast<int>(H * aspect);
        height = H;
    }
    // Truncation can bring a side of a very long, thin page down to 0, which would not be a usable
    // picture size.
    width = std::max(width, 1);
    height = std::max(height, 1);
}

// Estimates encoded sound at 2.8 KB per second, rounded to the nearest byte: 10000 ms gives 10 *
// 2.8 * 1024 = 28672 bytes.
std::uint32_t AudioBytes(double milliseconds)
{
    return static_cast<std::uint32_t>(milliseconds / 1000 * 2.8 * 1024 + 0.5);
}

} // namespace

// Turns the output size choice into pixels. Any value outside 0 to 4 gives 0 x 0, which FitInto
// takes as leaving pages at their own size.
void OutputTargetSize(int outputSize, int& width, int& height)
{
    static constexpr int sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    if (outputSize >= 0 && outputSize < 5) {
        width = sizes[outputSize][0];
        height = sizes[outputSize][1];
    } else {
        width = height = 0;
    }
}

// Looks for the player next to the running program. If the link to the executable can't be read,
// the bare file name remains and is resolved against the current folder.
std::u16string DefaultBasePlayerPath()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::path("OrquilSlideshowPlayer") : self.parent_path() / "OrquilSlideshowPlayer").u16string();
}

// A path stored in the registry takes precedence over the player beside the program. An absent
// value, one that isn't a string and an empty string all lead to the default path.
std::u16string ISlidoraBuildHost::BasePlayerPath(bool fullEngine)
{
    CRegistrySettings settings;
    settings.Open(HKEY_LOCAL_MACHINE, kProgramRegistryKey);
    const char16_t* name = fullEngine ? u"D3DBaseSlideshowPath" : u"OldBaseSlideshowPath";
    DWORD type = 0;
    DWORD size = 0;
    // The first read passes no buffer and only asks for the type, so a value of another type isn't
    // fetched as text.
    if (settings.ReadTyped(name, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        DWORD length = 0;
        if (char16_t* text = settings.ReadString(name, &length)) {
            // The length is in bytes, hence the division by 2 for UTF-16 units. The copy ends at
            // the first zero or at that length, so it does not depend on the stored text being
            // terminated.
            std::u16string path(text, std::find(text, text + length / 2, u'\0'));
            delete[] reinterpret_cast<BYTE*>(text);
            if (!path.empty())
                return path;
        }
    }
    return DefaultBasePlayerPath();
}

// Returns one encoder shared by all callers and kept for the life of the process; callers must not
// delete it. On null, m_audioMissing holds what OpenAudioCodec reported, and BuildPackage shows it
// to the user. The text is cleared before each attempt and again after a success.
ISlidoraAudio* ISlidoraBuildHost::Audio()
{
    static CSlideshowAudioEncoder encoder;
    m_audioMissing.clear();
    if (!OpenAudioCodec(m_audioMissing))
        return nullptr;
    m_audioMissing.clear();
    return &encoder;
}

CSlidoraWizard::CSlidoraWizard(std::u16string keyPath) : m_options(std::move(keyPath)) {}

// Packs everything belonging to one picture except its pixels. BuildPackage passes these bytes as
// the name of the picture's entry, with the JPEG as its content. Field order is the only
// structure: with four empty texts the record is 3 * 4 + 4 * 2 = 20 bytes.
std::vector<std::uint8_t> PictureRecord(const CSlidoraFile& slide, const std::u16string& header,
                                        const std::u16string& footer, const std::u16string& caption)
{
    std::vector<std::uint8_t> bytes;
    AppendU32(bytes, static_cast<std::uint32_t>(slide.transition));
    AppendText(bytes, slide.transitionName);
    AppendU32(bytes, static_cast<std::uint32_t>(slide.slideDuration));
    AppendU32(bytes, static_cast<std::uint32_t>(slide.transitionDuration));
    AppendText(bytes, header);
    AppendText(bytes, footer);
    AppendText(bytes, caption);
    return bytes;
}

// Gives 0 when there is no music or the show is advanced by hand, otherwise the audio mode plus
// one. The builds and estimates here read 2 as music cut to the length of the show and 3 as slide
// times fitted to the music; 1 encodes the music at full length.
int CSlidoraWizard::AudioKind() const
{
    std::vector<std::u16string> music;
    m_options.GetAudioFiles(music);
    if (m_options.GetAutoAdvance() == 0 || music.empty())
        return 0;
    return m_options.GetAudioMode() + 1;
}

std::vector<std::uint8_t> CSlidoraWizard::SettingsBlock() const
{
    const CSlidoraOptions& o = m_options;
    // The block starts zeroed, so the four bytes at offset 4, which no call below writes, are zero
    // in the output.
    std::vector<std::uint8_t> block(kSettingsBlockSize, 0);
    PutU32(block, 0, static_cast<std::uint32_t>(o.GetStretchImages()));
    PutU32(block, 8, static_cast<std::uint32_t>(o.GetAutoHide()));
    PutU32(block, 12, static_cast<std::uint32_t>(o.GetRepeat()));
    PutU32(block, 16, static_cast<std::uint32_t>(o.GetDirection()));
    PutU32(block, 20, o.GetBGColor());
    PutU32(block, 24, static_cast<std::uint32_t>(o.GetCacheSize()));
    // Stored inverted: 1 means the show does not advance by itself.
    PutU32(block, 28, o.GetAutoAdvance() == 0 ? 1u : 0u);
    PutU32(block, 32, m_kind == kKindScreensaver ? 1u : 0u);
    // One font object is filled and copied three times, so each Get call has to come directly
    // before its PutFont.
    SlideLogFont font;
    PutU32(block, 36, o.GetHeaderFontColor());
    PutU32(block, 40, static_cast<std::uint32_t>(o.GetUseHeaderBG()));
    PutU32(block, 44, o.GetHeaderBGColor());
    PutU32(block, 48, static_cast<std::uint32_t>(o.GetHeaderAlign()));
    o.GetHeaderFont(font);
    PutFont(block, 52, font);
    PutU32(block, 144, o.GetFooterFontColor());
    PutU32(block, 148, static_cast<std::uint32_t>(o.GetUseFooterBG()));
    PutU32(block, 152, o.GetFooterBGColor());
    PutU32(block, 156, static_cast<std::uint32_t>(o.GetFooterAlign()));
    o.GetFooterFont(font);
    PutFont(block, 160, font);
    PutU32(block, 252, o.GetCaptionFontColor());
    PutU32(block, 256, static_cast<std::uint32_t>(o.GetUseCaptionBG()));
    PutU32(block, 260, o.GetCaptionBGColor());
    PutU32(block, 264, static_cast<std::uint32_t>(o.GetCaptionAlign()));
    o.GetCaptionFont(font);
    PutFont(block, 268, font);
    PutU32(block, 360, static_cast<std::uint32_t>(AudioKind()));
    return block;
}

// Counts pages rather than slides: a three-page document and two single pictures give 5.
// Unreadable files add 0, so the result is 0 when nothing can be opened.
int CSlidoraWizard::CountPicturePages()
{
    int pages = 0;
    for (const auto& slide : m_slides)
        pages += PageCountOf(slide->path);
    return pages;
}

std::uint32_t CSlidoraWizard::EstimateAudioSize(ISlidoraBuildHost& host)
{
    const int kind = AudioKind();
    ISlidoraAudio* audio = host.Audio();
    double total = 0;
    if (kind != 0 && audio) {
        std::vector<std::u16string> music;
        m_options.GetAudioFiles(music);
        // A negative duration is raised to 0, so one file that can't be measured doesn't shorten
        // the total of the others.
        for (const std::u16string& file : music)
            total += std::max(audio->GetAudioDuration(file), 0);
    }
    std::uint32_t size = 0;
    const int delay = m_options.GetDelay() * 1000;
    double slideTime = delay;
    // In this kind the music is cut at the end of the show, so the smaller of the two lengths is
    // what gets estimated. Each page of a multi-page picture counts with the slide's full time.
    if (kind == 2) {
        double show = 0;
        for (const auto& slide : m_slides)
            show += static_cast<double>(PageCountOf(slide->path)) * (slide->slideDuration + slide->transitionDuration);
        total = std::min(total, show);
    }
    if (kind != 0)
        size += AudioBytes(total);
    if (kind == 3) {
        const int pages = CountPicturePages();
        // Shares the music among the pages, less 750 ms for the transition: 60000 ms over 20 pages
        // gives 3000 per page and a slide time of 2250. A share of 750 or less falls back to 1250,
        // as in BuildPackage.
        const int perPage = pages > 0 ? static_cast<int>(total / pages + 0.5) : 0;
        slideTime = perPage > 750 ? perPage - 750 : 1250;
    } else if (kind != 0 && delay <= 750) {
        slideTime = 1250;
    }
    // Without an encoder the build writes neither music nor slide sounds. The total was left at 0
    // in that case, so the size returned here is 0.
    if (!audio)
        return size;
    for (const auto& slide : m_slides) {
        const std::unique_ptr<Image> image = OpenPicture(slide->path);
        if (!image)
            continue;
        // A slide takes its sound either from a file (mode 0) or from an annotation stored in the
        // picture itself (mode 1), the same two sources BuildPackage uses.
        const bool sound = (slide->audioMode == 0 && !slide->audioFile.empty()) ||
                           (slide->audioMode == 1 && image->HasImageMetadataKind(MetadataKind::AudioAnnotation));
        if (sound)
            size += static_cast<std::uint32_t>(std::max(image->GetPageCount(), 1)) * AudioBytes(slideTime);
    }
    return size;
}

// Adds up the player, the pictures and the sounds without encoding anything. Pictures that can't
// be opened are left out, just as the package leaves them out.
std::uint32_t CSlidoraWizard::EstimateOutputSize(ISlidoraBuildHost& host)
{
    std::uint32_t size = 0;
    std::error_code error;
    const std::uintmax_t player = fs::file_size(fs::path(host.BasePlayerPath(host.TestDevice())), error);
    // A player whose size can't be read counts as 0, so the estimate still appears, and a larger
    // file is capped to what 32 bits can hold.
    if (!error)
        size = static_cast<std::uint32_t>(std::min<std::uintmax_t>(player, 0xFFFFFFFFu));
    int W = 0, H = 0;
    OutputTargetSize(m_options.GetOutputSize(), W, H);
    for (const auto& slide : m_slides) {
        const std::unique_ptr<Image> image = OpenPicture(slide->path);
        if (!image)
            continue;
        for (int page = 0; page < std::max(image->GetPageCount(), 1); ++page) {
            int width = 0, height = 0;
            FitInto(image->GetNativeWidth(page), image->GetNativeHeight(page), W, H, width, height);
            // Assumes one byte for every six pixels: a 1024 x 768 page counts as 131072 bytes. The
            // product is formed in 64 bits because large pages could overflow an int.
            size += static_cast<std::uint32_t>(static_cast<std::int64_t>(width) * height / 6);
        }
    }
    return size + EstimateAudioSize(host);
}

// Translates the builders' results into 0 for success and 1 for anything else. Both ways a package
// build can fail, stopped or with a refused entry, look the same to the caller.
int CSlidoraWizard::BuildOutput(ISlidoraBuildHost& host)
{
    if (m_kind == kKindProgram || m_kind == kKindScreensaver) {
        // The package is built beside its target and put in place whole: a failed build keeps
        // the file that was there.
        return BuildPackage(host) == kBuildWritten ? 0 : 1;
    }
    if (m_kind == kKindFlash)
        return BuildFlashMovie(host) ? 0 : 1;
    return 1;
}

int CSlidoraWizard::BuildPackage(ISlidoraBuildHost& host)
{
    // The choices are stored and saved before any check, so they are kept even when the build
    // below is refused or cancelled.
    m_options.SetProjectType(m_kind);
    m_options.SetProjectAction(m_startChoice);
    if (m_pages)
        m_pages->StorePages(m_options);
    m_options.Save();

    if (m_slides.empty() || m_outputPath.empty())
        return kBuildStopped;
    // A single slide makes a show only if its picture has more than one page. The empty list has
    // to be ruled out first, because front() is not valid on it.
    if (m_slides.size() < 2 && PageCountOf(m_slides.front()->path) <= 1)
        return kBuildStopped;

    const int slideCount = static_cast<int>(m_slides.size());
    // Position 1 is the preparation and slide number index ends up at index + 2. With five slides
    // the range is 0 to 6 and the last slide reaches 6.
    host.SetProgressRange(0, slideCount + 1);
    host.SetProgressPos(1);
    host.SetStatusText(orquil::lang::LoadString(IDS_SLIDORA_PREPARING));
    if (host.PumpAndCheckCancel())
        return kBuildStopped;

    const fs::path output(m_outputPath);
    std::error_code error;
    // The output page made or refused the folder; one gone since then is reported, not made.
    try {
        // The object is built only for the checks in its constructor, which reports a bad path by
        // throwing.
        orquil::creators::CPathAnalyzer analyzer(m_outputPath, host.FreeSpace());
    } catch (const orquil::creators::CPathAnalyzerException& failure) {
        host.ShowMessage(orquil::lang::LoadString(orquil::creators::PathErrorStringId(failure.GetCode())));
        return kBuildStopped;
    }

    // The player must be a program; a copy of anything else would not run.
    const fs::path player(host.BasePlayerPath(host.TestDevice()));
    error.clear();
    const bool playerOk = fs::is_regular_file(player, error) && ::access(player.c_str(), X_OK) == 0;
    if (!playerOk) {
        host.ShowMessage(orquil::lang::LoadString(IDS_SLIDORA_NO_PLAYER));
        return kBuildStopped;
    }
    // From here each early return lets this object delete the partial file. It is declared before
    // the container, so the container is destroyed first and isn't left working on a removed file.
    StagedOutput staged(output);
    // Overwriting must be allowed because StagedOutput has already created an empty file under
    // this name.
    if (!staged.Ok() || !fs::copy_file(player, staged.Path(), fs::copy_options::overwrite_existing, error) || error) {
        host.ShowMessage(orquil::lang::LoadString(IDS_SLIDORA_NO_PLAYER));
        return kBuildStopped;
    }
    // The copy runs as the player did (mkstemp made it private).
    fs::permissions(staged.Path(), fs::status(player, error).permissions(), error);
    // An ELF player carries no certificate to remove.

    CAppendedFiles container;
    // Entries are appended to the staged copy, not to the installed player. Each return from here
    // on closes the container first.
    if (!container.Open(staged.Path16(), 1)) {
        container.Close();
        return kBuildStopped;
    }
    const int audioKind = AudioKind();
    ISlidoraAudio* audio = host.Audio();
    std::vector<std::u16string> music;
    m_options.GetAudioFiles(music);
    // The warning appears only if the encoder is missing and the show actually wanted music or a
    // sound file. The build then goes on without sound.
    if (!audio && !host.AudioMissing().empty() &&
        (audioKind != 0 || std::any_of(m_slides.begin(), m_slides.end(), [](const auto& slide) {
             return slide->audioMode == 0 && !slide->audioFile.empty();
         })))
        host.ShowMessage(u"The show is built without its music and slide sounds: the sound encoder could not be "
                         u"started (" +
                         host.AudioMissing() + u").");

    if (audioKind == 3) {
        // The slide times follow the music; without a readable picture there is nothing to fit.
        const int pages = CountPicturePages();
        if (pages <= 0) {
            host.ShowMessage(orquil::lang::LoadString(IDS_SLIDORA_NO_PAGES));
            container.Close();
            return kBuildStopped;
        }
        double total = 0;
        if (audio)
            for (const std::u16string& file : music)
                total += std::max(audio->GetAudioDuration(file), 0);
        // The music length is divided evenly over all pages. Without an encoder the total is 0, so
        // the share is 0 and the user is asked whether to go on.
        const long long perPage = std::llround(total / pages);
        int slideTime = 1250;
        if (perPage > 750) {
            // Slide and transition together fill the share: 3000 ms per page becomes 2250 + 750.
            // If the share is too small and the user agrees, 1250 + 750 is used and the show
            // outlasts the music.
            slideTime = static_cast<int>(std::min<long long>(perPage - 750, 0x7FFFFFFF));
        } else if (!host.AskYesNo(orquil::lang::LoadString(IDS_SLIDORA_SHORT_MUSIC))) {
            container.Close();
            return kBuildStopped;
        }
        // This changes the wizard's own slides, not a copy, so the new times remain after the
        // build. It has to happen before the picture records are made, since those carry the
        // times.
        for (auto& slide : m_slides) {
            slide->slideDuration = slideTime;
            slide->transitionDuration = 750;
        }
    }

    const std::vector<std::uint8_t> block = SettingsBlock();
    const std::string globalName = EntryName(u"Global Properties");
    // The settings go in first, at index 0, and the music at index 1. The picture and sound
    // entries all pass -1, so their order of adding is what ties them together.
    if (!container.AddFromMemory(0, globalName.data(), static_cast<int>(globalName.size()), block.data(),
                                 static_cast<int>(block.size()))) {
        container.Close();
        return kBuildStopped;
    }

    if (audioKind != 0 && audio) {
        TempFile musicFile(".wma");
        // A limit of -1 without a fade encodes the music whole; only kind 2 replaces both.
        int limit = -1;
        bool fade = false;
        if (audioKind == 2) {
            // Multi-page pictures show one page after another, each for the slide's time.
            long long show = 0;
            // The sum is kept in 64 bits and capped to the int range afterwards. Ten single pages
            // of 5000 + 750 ms give a limit of 57500 ms.
            for (const auto& slide : m_slides)
                show += static_cast<long long>(std::max(PageCountOf(slide->path), 1)) *
                        (static_cast<long long>(slide->slideDuration) + slide->transitionDuration);
            limit = static_cast<int>(std::min<long long>(show, 0x7FFFFFFF));
            fade = true;
        }
        // Music that can't be encoded is left out and the build continues, whereas failing to add
        // an encoded file ends it.
        if (musicFile.Ok() && audio->EncodeAudioList(music, musicFile.Path(), limit, fade) == 0) {
            // All music files are joined into one entry named after the first of them: a list
            // starting with song.mp3 is stored as song.mp3.wma.
            const std::string name = EntryName(FileNameOf(music.front()) + u".wma");
            if (!container.AddFromFile(1, name.data(), static_cast<int>(name.size()), musicFile.Path())) {
                container.Close();
                return kBuildStopped;
            }
        }
        if (host.PumpAndCheckCancel()) {
            container.Close();
            return kBuildStopped;
        }
    }

    // One temporary JPEG serves all pages and is overwritten each time, so a page has to be in the
    // container before the next one is encoded.
    TempFile pictureFile(".jpg");
    if (!pictureFile.Ok()) {
        container.Close();
        return kBuildStopped;
    }
    std::unique_ptr<std::uint8_t[]> params(
        LoadEncodeParams(kProgramRegistryKey, kExportEncodeSettings, kJpegFormatCode, HKEY_CURRENT_USER));
    int W = 0, H = 0;
    OutputTargetSize(m_options.GetOutputSize(), W, H);

    // Outcome of the latest attempt to encode a slide sound. It lives outside both loops so that
    // later pages and slides can refer to a sound that is already stored.
    int lastSoundState = 0;
    for (int index = 0; index < slideCount; ++index) {
        CSlidoraFile& slide = *m_slides[static_cast<std::size_t>(index)];
        host.SetProgressPos(index + 2);
        if (host.PumpAndCheckCancel()) {
            container.Close();
            return kBuildStopped;
        }
        host.SetStatusText(Formatted(IDS_SLIDORA_ADDING, slide.path));
        const std::unique_ptr<Image> image = OpenPicture(slide.path);
        if (!image)
            continue; // not a picture this program decodes: left out
        const int pages = std::max(image->GetPageCount(), 1);
        for (int page = 0; page < pages; ++page) {
            // Only pages after the first are selected explicitly. The page must be current before
            // Decode, and decoded before its pixels are fetched.
            if (page > 0 && image->SetCurrentPage(page) != 0) {
                container.Close();
                return kBuildStopped;
            }
            if (!image->Decode(WholePageRequest())) {
                container.Close();
                return kBuildStopped;
            }
            CDIBPtr pixels = image->GetPageDIB(page);
            if (!pixels.IsValid() || pixels->GetWidth() <= 0 || pixels->GetHeight() <= 0) {
                container.Close();
                return kBuildStopped;
            }
            int width = 0, height = 0;
            FitInto(pixels->GetWidth(), pixels->GetHeight(), W, H, width, height);
            if (width != pixels->GetWidth() || height != pixels->GetHeight()) {
                CDIBPtr smaller = ResampleDIB(pixels, SIZE{width, height}, 5);
                // If the reduction fails, the page goes in at full size, which makes the package
                // larger but keeps the picture.
                if (smaller.IsValid())
                    pixels = smaller;
            }
            if (EncodeDIBToFile(pixels, kJpegFormatCode, params.get(), pictureFile.Path().c_str(), nullptr, nullptr) != 0) {
                container.Close();
                return kBuildStopped;
            }
            // The JPEG is on disk by now, so the page's pixels can go; otherwise a long document
            // would hold all its pages in memory.
            image->FreePage(page);
            // Empty texts skip the host. The others are expanded with the slide's path, so one
            // header or footer template can give a different text for each picture.
            auto expand = [&](const std::u16string& text) {
                return text.empty() ? text : host.ExpandTemplate(text, slide.path);
            };
            const std::u16string footer = m_options.GetUseFooter() ? expand(m_options.GetFooterText()) : std::u16string();
            const std::u16string header = m_options.GetUseHeader() ? expand(m_options.GetHeaderText()) : std::u16string();
            const std::vector<std::uint8_t> record = PictureRecord(slide, header, footer, expand(slide.caption));
            if (!container.AddFromFile(-1, record.data(), static_cast<int>(record.size()), pictureFile.Path())) {
                container.Close();
                return kBuildEntryFailed;
            }

            // Each picture is followed by its sound entries. No sound gives just Audio with 0; a
            // repeated sound gives Audio 1 and AudioData 0; a new one gives 1 and 1 plus the sound
            // itself.
            std::uint32_t hasSound = 0;
            std::uint32_t newSound = 0;
            // Declared outside the branches because the file must still exist when it is added
            // further down; it is removed at the end of each page.
            TempFile soundFile(".wma");
            std::string soundName;
            if (slide.audioMode == 0 && !slide.audioFile.empty() && audio) {
                // A sound file is encoded on the slide's first page only, and not at all if the
                // previous slide names the same file, ignoring case. Such pages refer back through
                // lastSoundState instead of storing the sound again.
                const bool sameAsBefore =
                    page > 0 || (index > 0 && orquil::text::EqualsNoCase(m_slides[static_cast<std::size_t>(index - 1)]->audioFile,
                                                                          slide.audioFile));
                if (sameAsBefore) {
                    hasSound = static_cast<std::uint32_t>(lastSoundState);
                } else {
                    lastSoundState = soundFile.Ok() &&
                                     audio->EncodeAudioList({slide.audioFile}, soundFile.Path(), -1, false) == 0;
                    if (lastSoundState) {
                        hasSound = newSound = 1;
                        char suffix[32];
                        // The zero-based slide index keeps entry names apart when several slides
                        // use files of the same name: wave.wav on index 3 becomes
                        // wave.wav_3_0.wma.
                        std::snprintf(suffix, sizeof suffix, "_%d_%d.wma", index, 0);
                        soundName = orquil::text::Utf16ToUtf8(FileNameOf(slide.audioFile)) + suffix;
                        soundName.push_back('\0');
                    }
                }
            } else if (slide.audioMode == 1 && audio && image->HasPageMetadataKind(MetadataKind::AudioAnnotation)) {
                // An annotation belongs to one page, so it is extracted and encoded page by page,
                // and the page number goes into its name. The intermediate WAV file is needed only
                // until the encoder has read it.
                TempFile annotation(".wav");
                if (annotation.Ok() && image->SaveAudioToFile(annotation.Path().c_str())) {
                    // In a self-running show the annotation is cut to the time the slide stays up;
                    // with manual advance it is encoded whole.
                    const int limit = m_options.GetAutoAdvance() ? slide.slideDuration : -1;
                    lastSoundState = soundFile.Ok() &&
                                     audio->EncodeAudioList({annotation.Path()}, soundFile.Path(), limit, false) == 0;
                    if (lastSoundState) {
                        hasSound = newSound = 1;
                        char suffix[32];
                        std::snprintf(suffix, sizeof suffix, "_%d_%d.wma", index, page);
                        soundName = orquil::text::Utf16ToUtf8(FileNameOf(slide.path)) + suffix;
                        soundName.push_back('\0');
                    }
                }
            }
            const std::string audioName = EntryName(u"Audio");
            const std::string audioDataName = EntryName(u"AudioData");
            // The order is fixed: flag, then new-or-repeated flag, then data. Each step runs only
            // if the one before succeeded, so a single test afterwards covers all three.
            bool ok = container.AddFromMemory(-1, audioName.data(), static_cast<int>(audioName.size()), &hasSound, 4);
            if (ok && hasSound)
                ok = container.AddFromMemory(-1, audioDataName.data(), static_cast<int>(audioDataName.size()), &newSound, 4);
            if (ok && hasSound && newSound)
                ok = container.AddFromFile(-1, soundName.data(), static_cast<int>(soundName.size()), soundFile.Path());
            if (!ok) {
                container.Close();
                return kBuildEntryFailed;
            }
        }
    }
    // The container is closed before the rename, so the target receives only a completed file. If
    // either step fails, the earlier target stays in place.
    if (!container.Close() || !staged.Commit())
        return kBuildEntryFailed;
    return kBuildWritten;
}

namespace {

/// One page at its own size, reduced to what the movie shows, as a temporary JPEG.
FlashImageInfo PrepareFlashImage(Image& image, int page, const FlashMovieBuilder& builder, const std::uint8_t* params,
                                 std::vector<std::unique_ptr<TempFile>>& jpegs, const std::u16string& slidePath)
{
    // Failures to read the picture are reported with the slide's path, which the user knows; later
    // failures carry the path of the temporary JPEG.
    if ((page > 0 && image.SetCurrentPage(page) != 0) || !image.Decode(WholePageRequest()))
        throw FlashBuildErrorException(slidePath);
    CDIBPtr pixels = image.GetPageDIB(page);
    if (!pixels.IsValid() || pixels->GetWidth() <= 0 || pixels->GetHeight() <= 0)
        throw FlashBuildErrorException(slidePath);
    int width = 0, height = 0;
    // A false result from GetFittedSize leaves the page at its own size, as does a failed
    // reduction.
    if (builder.GetFittedSize(pixels->GetWidth(), pixels->GetHeight(), &width, &height) &&
        (width != pixels->GetWidth() || height != pixels->GetHeight())) {
        CDIBPtr fitted = ResampleDIB(pixels, SIZE{width, height}, 5);
        if (fitted.IsValid())
            pixels = fitted;
    }
    // The caller's list owns the file because the returned info carries only its path. The list
    // must therefore outlive the call to Build.
    jpegs.push_back(std::make_unique<TempFile>(".jpg"));
    const TempFile& jpeg = *jpegs.back();
    if (!jpeg.Ok() || EncodeDIBToFile(pixels, kJpegFormatCode, params, jpeg.Path().c_str(), nullptr, nullptr) != 0)
        throw FlashBuildErrorException(jpeg.Path());
    image.FreePage(page);
    // The JPEG is opened again so that the size recorded is the one actually written, rather than
    // the one asked for.
    Image written(jpeg.Path().c_str(), 0);
    std::error_code error;
    const std::uintmax_t size = fs::file_size(fs::path(jpeg.Path()), error);
    if (error || written.ReadAllPageInfo() != 0 || size == 0)
        throw FlashBuildErrorException(jpeg.Path());
    FlashImageInfo info;
    // The movie's image fields are 16 bits wide; clamping prevents a larger value from wrapping
    // round to a small one.
    info.width = static_cast<std::uint16_t>(std::clamp(written.GetNativeWidth(0), 0, 0xFFFF));
    info.height = static_cast<std::uint16_t>(std::clamp(written.GetNativeHeight(0), 0, 0xFFFF));
    info.size = static_cast<std::uint32_t>(size);
    info.path = orquil::text::Utf16ToUtf8(jpeg.Path());
    if (!info.IsValid())
        throw FlashBuildErrorException(jpeg.Path());
    return info;
}

} // namespace

// Follows the same opening steps as BuildPackage, then collects all pages in the builder and
// writes the movie in one call at the end. Unlike the package, a picture that can't be opened ends
// the build instead of being skipped.
bool CSlidoraWizard::BuildFlashMovie(ISlidoraBuildHost& host)
{
    m_options.SetProjectType(m_kind);
    m_options.SetProjectAction(m_startChoice);
    if (m_pages)
        m_pages->StorePages(m_options);
    m_options.Save();
    if (m_slides.empty() || m_flashOutputPath.empty() ||
        (m_slides.size() < 2 && PageCountOf(m_slides.front()->path) <= 1))
        return false;
    host.SetProgressRange(0, static_cast<int>(m_slides.size()) + 1);
    host.SetProgressPos(1);
    host.SetStatusText(orquil::lang::LoadString(IDS_SLIDORA_PREPARING));
    if (host.PumpAndCheckCancel())
        return false;
    // Done only after the checks and the first chance to cancel, so a refused build leaves the
    // earlier output path alone.
    m_outputPath = m_flashOutputPath;

    const SlidoraFlashSettings& f = *m_options.GetFlashSettings();
    FlashMovieBuilder builder(f.flashHeight, f.flashWidth);
    builder.showButtons = f.showButtons == 1;
    builder.manualAdvance = f.manualAdvance == 1;
    builder.repeat = f.flashRepeat == 1;
    builder.SetBackgroundColor(f.bgColor);
    builder.SetOrder(f.flashDirection);
    builder.SetFrameRate(f.fps);
    builder.SetStretch(f.stretch != 0);
    std::unique_ptr<std::uint8_t[]> params(
        LoadEncodeParams(kProgramRegistryKey, kExportEncodeSettings, kJpegFormatCode, HKEY_CURRENT_USER));
    // Both lists hold what the builder refers to by path or raw pointer, so they must stay alive
    // until Build returns.
    std::vector<std::unique_ptr<TempFile>> jpegs;
    std::vector<std::unique_ptr<FlashImageTrans>> transitions;
    bool ok = false;
    try {
        // The Flash output page made the folder or was refused it; the build only checks it.
        orquil::creators::CPathAnalyzer analyzer(m_flashOutputPath, host.FreeSpace());
        int index = 0;
        for (const auto& slide : m_slides) {
            host.SetProgressPos(++index + 1);
            host.SetStatusText(Formatted(IDS_SLIDORA_ADDING, slide->path));
            if (host.PumpAndCheckCancel()) {
                // This return bypasses the reset at the end of the function, so the shared
                // character numbering is reset here too; otherwise the next movie would not start
                // from a fresh state.
                swf::ResetCharacterIds();
                return false;
            }
            const std::unique_ptr<Image> image = OpenPicture(slide->path);
            if (!image)
                throw FlashBuildErrorException(slide->path);
            for (int page = 0; page < std::max(image->GetPageCount(), 1); ++page) {
                const FlashImageInfo info =
                    PrepareFlashImage(*image, page, builder, params.get(), jpegs, slide->path);
                analyzer.HasFreeSpace(info.size);
                // The index has already been advanced for the progress display, so index - 1 is
                // the slide's zero-based number. All pages of one slide pass the same number and
                // transition name.
                transitions.push_back(ChooseFlashTransition(index - 1, slide->transitionName));
                transitions.back()->SetDurations(slide->transitionDuration, slide->slideDuration);
                builder.AddImage(info, transitions.back().get());
            }
        }
        ok = builder.Build(m_flashOutputPath);
    } catch (const FlashBuildErrorException& failure) {
        host.ShowMessage(u"Flash Build Error: " + failure.Name() + u" is invalid.");
    } catch (const orquil::creators::CPathAnalyzerException& failure) {
        host.ShowMessage(orquil::lang::LoadString(orquil::creators::PathErrorStringId(failure.GetCode())));
    } catch (const std::exception&) {
        host.ShowMessage(orquil::lang::LoadString(IDS_SLIDORA_FLASH_FAILED));
    }
    // Reached after success and after the errors caught above, so the numbering is reset whichever
    // way the build went.
    swf::ResetCharacterIds();
    // The movie is written beside its target and put in place whole, so a failed or stopped
    // build leaves the movie that was there.
    return ok;
}

} // namespace orquil::presentations
