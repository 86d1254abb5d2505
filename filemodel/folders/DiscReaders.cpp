/*
 * Recognises inserted discs of three kinds, describes them in index headers and lists their images
 * as items. CreateDiscReader chooses the class; ReadDiscInfo then checks that the disc is still
 * there and writes its details through FillDiscHeader. Scan appends only what the index does not
 * hold yet, so a scan that was stopped can be taken up again with the same index. Photo CD
 * pictures come from the toolkit, while the other two kinds use the base class, which decodes the
 * item's file. The toolkit pointer is the one state shared by the whole program.
 */
#include "filemodel/folders/DiscReaders.h"

#include "core/Volumes.h"
#include "filemodel/folders/DiscFolderSelection.h"
#include "imageio/Image.h"
#include "platform/base/CString.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace orquil::discreaders {

// Not owned. A Photo CD reader keeps a reference to the toolkit it was made with, so that toolkit
// must outlive the reader even after another one is installed here.
std::atomic<IPhotoCDToolkit*> g_toolkit{nullptr};

std::string ReaderPath(const std::u16string& text)
{
    return orquil::text::Utf16ToUtf8(text);
}

// Adds a slash only where one is needed: "/media/x" and "Pictures" give "/media/x/Pictures", "/"
// gives "/Pictures", and an empty root leaves the relative path as it is.
std::u16string Below(const std::u16string& root, const char16_t* relative)
{
    return root.empty() || root.back() == u'/' ? root + relative : root + u'/' + relative;
}

// Lowest byte first whatever the machine's own order, and with no alignment needed: 0x1234 in 4
// bytes is stored as 34 12 00 00.
void PutLe(std::uint8_t* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// Fills the whole field of 2 * units bytes. The last unit is always zero, so the text stays
// terminated, and the zeros after a short text wipe what was there before. With 12 units, a text
// of 15 keeps its first 11.
void PutFixedText(std::uint8_t* at, const std::u16string& text, std::size_t units)
{
    for (std::size_t i = 0; i < units; ++i)
        PutLe(at + 2 * i, i < text.size() && i + 1 < units ? text[i] : 0, 2);
}

// A link counts as what it points to, and a failed stat for whatever reason counts as not there.
bool Exists(const std::u16string& path, bool folder)
{
    struct stat item {};
    return ::stat(ReaderPath(path).c_str(), &item) == 0 && (folder ? S_ISDIR(item.st_mode) : S_ISREG(item.st_mode));
}

std::optional<std::u16string> InfoValue(const std::u16string& root, std::u16string_view key)
{
    std::ifstream in(ReaderPath(Below(root, u"Info.cd")), std::ios::binary);
    if (!in)
        return std::nullopt;
    // The file is a few lines; anything longer is not an information file.
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early, but gcount still tells how much arrived;
    // without this cut the parser would also get the padding zeros.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return ReadInfoValue(text, key);
}

struct VolumeKeys {
    std::uint32_t serial = 0;
    std::u16string label;
};

// Reads the volume anew at each call. A volume whose serial cannot be had gives 0 instead of an
// error, so its disc can still be described.
VolumeKeys KeysOf(const std::u16string& root)
{
    VolumeKeys keys;
    DWORD serial = 0;
    if (GetDriveSerialNumber(root, serial))
        keys.serial = serial;
    GetVolumeLabel(root, keys.label);
    return keys;
}

/// The serial in hexadecimal without leading zeros, "-" after its fourth digit.
std::u16string ShortDiscID(std::uint32_t serial)
{
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string hex;
    // Runs at least once, so that a serial of 0 gives "0" and not an empty text.
    do {
        hex.insert(hex.begin(), kDigits[serial & 0xF]);
        serial >>= 4;
    } while (serial != 0);
    // The digits are counted from the left after the leading zeros are gone: 0x12345678 gives
    // "1234-5678", 0x0001ABCD gives "1ABC-D" and 0x1234 stays "1234".
    return hex.size() > 4 ? hex.substr(0, 4) + u'-' + hex.substr(4) : hex;
}

constexpr UINT kScanFolderText = 17107;

// Turns seconds since 1970 into FILETIME units of 100 ns since 1601; the two starting points are
// 11644473600 seconds apart. Time 0 gives 116444736000000000, and 250 ns more add 2.
std::uint64_t FileTimeOf(const struct timespec& time)
{
    return static_cast<std::uint64_t>(time.tv_sec + 11644473600) * 10000000u +
           static_cast<std::uint64_t>(time.tv_nsec / 100);
}

/// The leading decimal number of a text; 0 when it starts otherwise.
std::int32_t LeadingNumber(const std::u16string& text)
{
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        // Capped at every digit, so a long run of digits cannot overflow: "99999999999" gives
        // 2147483647, while "012a.jpg" gives 12.
        value = std::min<std::int64_t>(value * 10 + (c - u'0'), INT32_MAX);
    }
    return static_cast<std::int32_t>(value);
}

/// A new item for a file: its image values (none when no decoder reads it), time and size.
std::optional<PictItem> FileItem(const std::u16string& storedPath, const std::u16string& filePath,
                                 std::int32_t number)
{
    struct stat info {};
    // Tested before the probe, so that no decoder is started on a missing file or on something
    // that is not a regular file.
    if (::stat(ReaderPath(filePath).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const std::optional<DiscImageInfo> image = ProbeDiscImage(filePath);
    if (!image)
        return std::nullopt;
    PictItem item = PictItem::Make(storedPath, number);
    // The item's fields have 16 bits. Clamping turns a negative value into 0 and 70000 into 65535,
    // where a plain cast would wrap it to 4464.
    const auto clamp16 = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); };
    item.SetImageInfo(clamp16(image->width), clamp16(image->height), clamp16(image->bitsPerPixel),
                      clamp16(image->pages), image->infoFlags, image->formatCode);
    item.SetFileTime(FileTimeOf(info.st_mtim));
    item.SetFileSize(static_cast<std::uint64_t>(info.st_size));
    return item;
}

/// The regular files of a folder (not below it), sorted, links not followed.
std::vector<std::u16string> FilesOf(const std::u16string& folder)
{
    std::vector<std::u16string> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(ReaderPath(folder)), ec);
    // A folder that cannot be opened gives an empty list, and an error on the way ends the list
    // with the names found so far; callers cannot tell either from a folder with fewer files.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statError;
        if (!fs::is_regular_file(it->symlink_status(statError)) || statError)
            continue;
        const std::u16string name = orquil::text::Utf8ToUtf16Lossless(it->path().filename().string());
        // A name over the limit is left out whole, since a shortened one would no longer lead to
        // the file.
        if (name.size() <= kDiscFolderNameMax)
            names.push_back(name);
    }
    // Directory order is not defined, so sorting is what gives new items the same order on each
    // scan. It compares code units: "10.jpg" comes before "2.jpg".
    std::sort(names.begin(), names.end());
    return names;
}

bool EndsWithNoCase(const std::u16string& text, std::u16string_view end)
{
    // The length test has to come first, because the subtraction would wrap round for a text
    // shorter than the ending.
    return text.size() >= end.size() && orquil::text::EqualsNoCase(std::u16string_view(text).substr(text.size() - end.size()), end);
}

// Holds the ID, date and image count that the toolkit gave when the reader was made. Images are
// known by position alone: item n, counted from 0, is file n + 1 and the toolkit's image n + 1.
class PhotoCDDisc final : public DiscReader {
public:
    // A negative image count becomes 0; otherwise the unsigned comparison in Scan would take it
    // for a huge number.
    PhotoCDDisc(std::u16string root, IPhotoCDToolkit& toolkit, std::u16string id, std::int64_t created,
                std::int32_t images)
        : DiscReader(std::move(root)), m_toolkit(toolkit), m_id(std::move(id)), m_created(created),
          m_images(std::max(images, 0))
    {
    }
    std::int32_t GetDiscKind() const override { return kDiscPhotoCD; }
    bool IsSameDisc(const DiscIndexHeader& header) override
    {
        return header.DiscKind() == kDiscPhotoCD && orquil::text::EqualsNoCase(header.DiscID(), m_id);
    }
    bool IsReady() override { return Exists(Below(m_root, u"PHOTO_CD/OVERVIEW.PCD"), false); }
    bool GetDiscID(std::u16string& id) override
    {
        id = m_id;
        return true;
    }
    bool GetDiscDate(std::uint64_t& date) override
    {
        // No creation time means no date, and the caller's variable is left as it was.
        if (m_created <= 0)
            return false;
        date = static_cast<std::uint64_t>(m_created + 11644473600) * 10000000u;
        return true;
    }
    // Asks the toolkit again and compares the ID, so another Photo CD put in the same drive is not
    // taken for this one. The file tests come first and spare the toolkit call when the layout is
    // not there.
    bool IsPresent() override
    {
        std::u16string id;
        std::int64_t created = 0;
        std::int32_t images = 0;
        return Exists(Below(m_root, u"PHOTO_CD/INFO.PCD"), false) &&
               Exists(Below(m_root, u"PHOTO_CD/OVERVIEW.PCD"), false) &&
               Exists(Below(m_root, u"PHOTO_CD/IMAGES"), true) &&
               m_toolkit.ReadDiscInfo(ReaderPath(Below(m_root, u"PHOTO_CD/INFO.PCD")), id, created, images) == 0 &&
               id == m_id;
    }
    bool ReadDiscInfo(DiscIndexHeader& header, std::u16string& label) override
    {
        if (!IsPresent())
            return false;
        const VolumeKeys keys = KeysOf(m_root);
        std::uint64_t date = 0;
        const bool dated = GetDiscDate(date);
        FillDiscHeader(header, kDiscPhotoCD, keys.serial, keys.label, FormatVaultrineDiscID(keys.serial),
                       dated ? &date : nullptr, m_root);
        label = keys.label;
        return true;
    }
    int Scan(CDiscIndex& index, DiscScanCallback progress, void* object, DiscScanTextCallback) override
    {
        int added = 0;
        const std::string overview = ReaderPath(Below(m_root, u"PHOTO_CD/OVERVIEW.PCD"));
        // The number of items in the index is also the position to go on from: with 3 items the
        // next file is IMG0004.PCD. An index that already has m_images items gets nothing added.
        while (index.Items().size() < static_cast<std::size_t>(m_images)) {
            const auto n = static_cast<std::int32_t>(index.Items().size());
            CString name;
            name.Format(u"PHOTO_CD/IMAGES/IMG%04d.PCD", n + 1);
            const std::u16string relative(name.GetString());
            PictItem item = PictItem::Make(relative, n);
            std::int64_t seconds = 0;
            // The time is optional and an item without one is still added, unlike the orientation
            // below, whose failure ends the scan.
            if (m_toolkit.GetImageFileTime(ReaderPath(Below(m_root, relative.c_str())), seconds) == 0 && seconds >= 0)
                item.SetFileTime(static_cast<std::uint64_t>(seconds + 11644473600) * 10000000u);
            int orientation = 0;
            // Items added before a failure stay in the index, so the next scan tries this same
            // image first.
            if (m_toolkit.GetImageOrientation(overview, n + 1, orientation) != 0)
                return -1;
            // Orientations 4 to 7 swap the sides: 5 is recorded as 2048 x 3072, 0 as 3072 x 2048.
            const bool upright = orientation >= 4 && orientation <= 7;
            item.SetImageInfo(upright ? 2048 : 3072, upright ? 3072 : 2048, 24, 1, 0, kPhotoCDFormatCode);
            struct stat info {};
            if (::stat(ReaderPath(Below(m_root, relative.c_str())).c_str(), &info) == 0)
                item.SetFileSize(static_cast<std::uint64_t>(info.st_size));
            item.SetFlags(item.Flags() | 2u);
            index.AddItem(std::move(item));
            ++added;
            // Asked after the item was added, so a stop keeps it; the item count below is then not
            // set.
            if (progress != nullptr && progress(object, n + 1, m_images) == 0)
                return -1;
        }
        index.SetItemCount(static_cast<std::uint32_t>(m_images));
        return added;
    }
    bool LoadThumbnail(PhotoItem& item, SIZE size) override
    {
        CDIBPtr image;
        if (!Overview(item, size, image))
            return false;
        item.Thumbnail() = image;
        return true;
    }
    // The develop settings play no part here. The caller's image is replaced only once the new
    // document has been filled.
    bool OpenItemImage(PhotoItem& item, SIZE size, std::unique_ptr<Image>& image, const std::u16string&) override
    {
        CDIBPtr dib;
        if (!Overview(item, size, dib))
            return false;
        auto document = std::make_unique<Image>();
        if (!document->SetFromDIB(dib))
            return false;
        image = std::move(document);
        return true;
    }

private:
    // Gives the toolkit's picture in one of two resolutions, not scaled to size: 96 x 96 takes the
    // small one, 97 x 10 the large one. Success without a picture counts as failure, so callers
    // need not test for null.
    bool Overview(PhotoItem& item, SIZE size, CDIBPtr& image)
    {
        if (item.Item() == nullptr)
            return false;
        const bool large = size.cx > 96 || size.cy > 96;
        return m_toolkit.GetImage(ReaderPath(Below(m_root, u"PHOTO_CD/OVERVIEW.PCD")), item.Item()->ItemNumber() + 1,
                                  large, image) == 0 &&
               !image.IsNull();
    }

    IPhotoCDToolkit& m_toolkit;
    std::u16string m_id;
    std::int64_t m_created;
    std::int32_t m_images;
};

// Reader of a Picture CD, which is told from others by the Date text of its information file as it
// was when the reader was made.
class PictureCDDisc final : public DiscReader {
public:
    PictureCDDisc(std::u16string root, std::u16string label, std::u16string date)
        : DiscReader(std::move(root)), m_label(std::move(label)), m_date(std::move(date))
    {
    }
    std::int32_t GetDiscKind() const override { return kDiscPictureCD; }
    bool IsSameDisc(const DiscIndexHeader& header) override
    {
        return header.DiscKind() == kDiscPictureCD && (header.DiscID() == m_label || header.DiscID() == m_date);
    }
    bool IsReady() override { return IsPresent(); }
    // False, with an empty text, until ReadDiscInfo has succeeded once, as only that sets m_id.
    bool GetDiscID(std::u16string& id) override
    {
        id = m_id;
        return !m_id.empty();
    }
    bool GetDiscDate(std::uint64_t& date) override
    {
        const auto parsed = ParsePictureCDDate(m_date);
        if (parsed)
            date = *parsed;
        return parsed.has_value();
    }
    bool IsPresent() override
    {
        const auto date = InfoValue(m_root, u"Date");
        // The Date has to be in the file: a disc without one is not present, even though m_date is
        // then empty too.
        return date && *date == m_date && Exists(Below(m_root, u"Pictures"), true);
    }
    bool ReadDiscInfo(DiscIndexHeader& header, std::u16string& label) override
    {
        if (!IsPresent())
            return false;
        const VolumeKeys keys = KeysOf(m_root);
        // Set before the header is filled, because the header takes its disc ID from here.
        m_id = ShortDiscID(keys.serial).substr(0, 20);
        std::uint64_t date = 0;
        const bool dated = GetDiscDate(date);
        FillDiscHeader(header, kDiscPictureCD, keys.serial, keys.label, m_id, dated ? &date : nullptr, m_root);
        label = keys.label;
        return true;
    }
    int Scan(CDiscIndex& index, DiscScanCallback progress, void* object, DiscScanTextCallback) override
    {
        const std::u16string folder = Below(m_root, u"Pictures");
        std::vector<std::u16string> files = FilesOf(folder);
        // Filtered before the loop so that the total given to the call-back counts JPEG files
        // only; the sorted order is kept.
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [](const std::u16string& name) { return !EndsWithNoCase(name, u".jpg"); }),
                    files.end());
        int added = 0;
        for (const std::u16string& name : files) {
            const std::u16string relative = u"Pictures/" + name;
            // Known files are passed over before any decoder opens them, and without a progress
            // call, which keeps a repeated scan short.
            if (index.HasItemPath(relative))
                continue;
            // The progress tells how many items there were before this file, so the first call for
            // an empty index reports 0.
            const int before = static_cast<int>(index.Items().size());
            // A file that no decoder reads is left out without ending the scan, and the call-back
            // is still asked after it.
            if (std::optional<PictItem> item = FileItem(relative, folder + u'/' + name, LeadingNumber(name))) {
                index.AddItem(std::move(*item));
                ++added;
            }
            if (progress != nullptr && progress(object, before, static_cast<int>(files.size())) == 0)
                return -1;
        }
        index.SetItemCount(static_cast<std::uint32_t>(index.Items().size()));
        return added;
    }

private:
    std::u16string m_label;
    std::u16string m_date;
    std::u16string m_id;
};

// A drive that cannot be queried or that reports a size of zero blocks counts as having no disc.
bool HasClusters(const std::u16string& root)
{
    struct statvfs st {};
    return ::statvfs(ReaderPath(root).c_str(), &st) == 0 && st.f_blocks != 0;
}

// Reader of any other optical disc. Its ID is made from the volume serial alone, and what it scans
// is set by the folders selected in the index.
class GenericCDDisc final : public DiscReader {
public:
    GenericCDDisc(std::u16string root, std::uint32_t serial)
        : DiscReader(std::move(root)), m_id(FormatVaultrineDiscID(serial)), m_serial(serial)
    {
    }
    std::int32_t GetDiscKind() const override { return kDiscGeneric; }
    bool IsSameDisc(const DiscIndexHeader& header) override
    {
        return header.DiscKind() == kDiscGeneric && orquil::text::EqualsNoCase(header.DiscID(), m_id);
    }
    bool IsReady() override { return HasClusters(m_root); }
    bool GetDiscID(std::u16string& id) override
    {
        id = m_id;
        return true;
    }
    // The newest modification time among the files directly in the root. An entry that cannot be
    // queried ends the search with what was found so far; with no file at all, date is left alone.
    bool GetDiscDate(std::uint64_t& date) override
    {
        std::error_code ec;
        bool any = false;
        std::uint64_t latest = 0;
        for (const fs::directory_entry& item : fs::directory_iterator(fs::path(ReaderPath(m_root)), ec)) {
            struct stat info {};
            if (::stat(item.path().c_str(), &info) != 0)
                break;
            // A folder's time is when the disc was written, not when its pictures were: only
            // files date the disc.
            if (S_ISDIR(info.st_mode))
                continue;
            const std::uint64_t time =
                static_cast<std::uint64_t>(info.st_mtim.tv_sec + 11644473600) * 10000000u + info.st_mtim.tv_nsec / 100;
            latest = std::max(latest, time);
            any = true;
        }
        if (any)
            date = latest;
        return any;
    }
    bool IsPresent() override { return HasClusters(m_root); }
    bool ReadDiscInfo(DiscIndexHeader& header, std::u16string& label) override
    {
        if (!IsPresent())
            return false;
        const VolumeKeys keys = KeysOf(m_root);
        std::uint64_t date = 0;
        const bool dated = GetDiscDate(date);
        // Uses the serial that m_id was made from, not the one just read, so that the header's
        // serial and ID agree; keys supplies only the label.
        FillDiscHeader(header, kDiscGeneric, m_serial, keys.label, m_id, dated ? &date : nullptr, u"");
        label = keys.label;
        return true;
    }
    // Reads the folders marked 1 and does not go down into them, so a subfolder is read only when
    // it is selected itself. Progress counts files within one folder and starts again with the
    // next, while the text line tells which folder of how many.
    int Scan(CDiscIndex& index, DiscScanCallback progress, void* object, DiscScanTextCallback text) override
    {
        const std::vector<ImageFolder>& folders = index.Folders();
        const auto selectedCount = static_cast<int>(
            std::count_if(folders.begin(), folders.end(), [](const ImageFolder& f) { return f.selected == 1; }));
        int added = 0;
        int position = 0;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            if (folders[i].selected != 1)
                continue;
            ++position;
            const ImageFolder& record = folders[i];
            // An empty parent leaves the name as the whole path, and a parent ending in a slash
            // gets no second one.
            const std::u16string path = record.parentPath.empty() ? record.name
                                        : record.parentPath.back() == u'/' ? record.parentPath + record.name
                                                                           : record.parentPath + u'/' + record.name;
            if (text != nullptr) {
                CString line;
                if (line.Format(orquil::lang::LoadString(kScanFolderText).c_str(),
                                path, position, selectedCount))
                    text(object, std::u16string(line.GetString()));
            }
            std::vector<std::u16string> kept;
            for (const std::u16string& name : FilesOf(path))
                if (IsDiscImageFileName(name))
                    kept.push_back(name);
            int inFolder = 0;
            for (const std::u16string& name : kept) {
                // Counts known files too, so the position still matches the total when some of
                // them are skipped.
                ++inFolder;
                const std::u16string file = path.back() == u'/' ? path + name : path + u'/' + name;
                if (index.HasItemPath(file))
                    continue;
                if (std::optional<PictItem> item = FileItem(file, file, LeadingNumber(file))) {
                    item->SetFlags(item->Flags() | 2u);
                    index.AddItem(std::move(*item));
                    ++added;
                }
                if (progress != nullptr && progress(object, inFolder, static_cast<int>(kept.size())) == 0)
                    return -1;
            }
        }
        index.SetItemCount(static_cast<std::uint32_t>(index.Items().size()));
        return added;
    }

private:
    std::u16string m_id;
    std::uint32_t m_serial;
};

} // namespace orquil::discreaders

using namespace orquil::discreaders;

// Gives back the toolkit that was installed before, so a caller can put it back later; null
// removes the current one.
IPhotoCDToolkit* SetPhotoCDToolkit(IPhotoCDToolkit* toolkit)
{
    return g_toolkit.exchange(toolkit);
}

IPhotoCDToolkit* GetPhotoCDToolkit()
{
    return g_toolkit.load();
}

// Writes each field at its fixed offset and leaves the bytes between them as they were. The last
// field ends at 476 + 2 * 260 = 996, so the header must have at least that many bytes.
void FillDiscHeader(DiscIndexHeader& header, std::int32_t kind, std::uint32_t serial, const std::u16string& label,
                    const std::u16string& discId, const std::uint64_t* date, const std::u16string& rootPath)
{
    std::uint8_t* bytes = header.bytes.data();
    PutLe(bytes, kDiscIndexMagic, 8);
    PutLe(bytes + 8, kDiscIndexHeaderSize, 4);
    const std::uint32_t flags = header.Flags();
    // Bit 0 tells whether there is a date, which a date field of 0 could not tell by itself. The
    // other flags are kept: 6 becomes 7 with a date and stays 6 without.
    PutLe(bytes + 12, date != nullptr ? (flags | 1u) : (flags & ~1u), 4);
    PutLe(bytes + 16, static_cast<std::uint32_t>(kind), 4);
    PutLe(bytes + 20, serial, 4);
    PutFixedText(bytes + 24, label, 12);
    PutFixedText(bytes + 48, discId, 32);
    PutLe(bytes + 116, date != nullptr ? *date : 0, 8);
    PutFixedText(bytes + 476, rootPath, 260);
}

// Takes the first page, decoded without develop settings. The item keeps its former thumbnail when
// decoding fails.
bool DiscReader::LoadThumbnail(PhotoItem& item, SIZE size)
{
    std::unique_ptr<Image> image = DecodeDiscItemImage(item, size, {});
    if (!image)
        return false;
    CDIBPtr page = image->GetPageDIB(0);
    if (page.IsNull())
        return false;
    item.Thumbnail() = page;
    return true;
}

bool DiscReader::OpenItemImage(PhotoItem& item, SIZE size, std::unique_ptr<Image>& image,
                               const std::u16string& developSettings)
{
    // Decoded into a local first, so that a failure leaves the caller's image as it was.
    std::unique_ptr<Image> decoded = DecodeDiscItemImage(item, size, developSettings);
    if (!decoded)
        return false;
    image = std::move(decoded);
    return true;
}

// The order of the tests matters: the generic reader accepts any readable optical disc, so the two
// special layouts have to be tried before it. Null means that the volume has no reader.
std::unique_ptr<DiscReader> CreateDiscReader(const std::u16string& root)
{
    const auto volume = FindVolumeForPath(root);
    if (!volume || !(volume->removable || volume->optical))
        return nullptr;
    // With no toolkit installed, a Photo CD goes on to the tests below and, on an optical volume,
    // can end up with the generic reader.
    if (IPhotoCDToolkit* toolkit = GetPhotoCDToolkit()) {
        std::u16string id;
        std::int64_t created = 0;
        std::int32_t images = 0;
        if (toolkit->ReadDiscInfo(ReaderPath(Below(root, u"PHOTO_CD/INFO.PCD")), id, created, images) == 0)
            return std::make_unique<PhotoCDDisc>(root, *toolkit, id, created, images);
    }
    const auto disc = InfoValue(root, u"Disc");
    if (disc && orquil::text::EqualsNoCase(*disc, u"KODAK PICTURE CD") && Exists(Below(root, u"Pictures"), true))
        return std::make_unique<PictureCDDisc>(root, volume->label, InfoValue(root, u"Date").value_or(u""));
    // Optical only: a removable stick gets a reader by its Photo CD or Picture CD layout or not at
    // all. Discs without a serial all share the ID made from 0.
    if (volume->optical && HasClusters(root))
        return std::make_unique<GenericCDDisc>(root, volume->hasSerial ? volume->serial : 0);
    return nullptr;
}
