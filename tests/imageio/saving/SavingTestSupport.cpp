/*
 * Prepares the encoder, makes small pictures and reads written files back for the saving tests.
 * StartStandardPlugIns comes first, because WriteJpeg saves through RunSaveAsDialog and needs the
 * JPEG encoder. The results can then be examined as raw scan bytes or through exiftool, a program
 * separate from the code under test. The remaining helpers redirect the data folder for a while
 * and probe the file system.
 */
#include "tests/imageio/saving/SavingTestSupport.h"

#include "imageio/EncodeParams.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataList.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace orquil::test {

namespace {

// What the program printed, without the line end.
std::string ProgramLine(const std::vector<std::string>& argv)
{
    std::string out = RunProgram(argv);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace

bool StartStandardPlugIns()
{
    // The plug-ins are registered once per process and the result is kept, so a failed start stays
    // false for all later calls.
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(ORQUIL_BIN_DIR);
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(4 | 8);
        ready = ThePlugInManager().FindEncoderByFormatId(kJpegFormatCode) != nullptr;
        CDIBFactory::CreateInstance();
    });
    return ready;
}

std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

CDIBPtr MakePicture(int width, int height)
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Blue runs from 0 at the left to 255 at the right and green likewise from the first
            // row to the last; at width 12, x = 1 gives 23 and x = 11 gives 255. The lower limit
            // of 1 avoids a division by zero for a picture one pixel wide or high.
            row[3 * x] = static_cast<BYTE>(x * 255 / std::max(width - 1, 1));
            row[3 * x + 1] = static_cast<BYTE>(y * 255 / std::max(height - 1, 1));
            // Red is the sum of the coordinates and starts again at 0 after 255.
            row[3 * x + 2] = static_cast<BYTE>((x + y) & 0xFF);
        }
    }
    return dib;
}

bool WriteJpeg(const std::filesystem::path& path, const CDIBPtr& picture, const ExifMetadataItem* exif)
{
    SaveAsRequest request;
    request.sourceDIB = picture;
    request.targetPath = U16(path);
    request.formatCode = kJpegFormatCode;
    request.showProgress = 0;
    request.reportFailure = 0;
    CMetadataList* list = CMetadataList::Create();
    if (exif != nullptr) {
        // The item receives a copy, so the caller keeps its chain. With a null chain the save gets
        // an empty list.
        CExifMetadataItem* item = CExifMetadataItem::Create(CopyExifChain(exif));
        list->AddItem(item);
        item->Release();
    }
    request.metadataList = list;
    const bool written = RunSaveAsDialog(request);
    // The request holds a plain pointer to the list, so this reference is given up only after the
    // save.
    list->Release();
    return written;
}

std::string JpegScanData(const std::filesystem::path& path)
{
    const std::string bytes = ReadFile(path);
    // Markers before the scan carry their lengths; the scan starts at the first SOS (FF DA).
    std::size_t at = 2;
    // The walk starts at 2, behind the start-of-image marker, and needs four bytes in place: two
    // for the marker and two for the length.
    while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xDA)
            return bytes.substr(at);
        const std::size_t length =
            (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
        // The length counts its own two bytes but not the marker, hence the extra 2: a segment at
        // offset 2 with length 16 is followed by the next one at offset 20.
        at += 2 + length;
    }
    // Reached when the bytes end, or are no longer a marker, before a scan was found.
    return {};
}

bool HaveExifTool()
{
    return ::access("/usr/bin/exiftool", X_OK) == 0;
}

// The -s3 option prints the bare value and -n turns off the conversion to words. A tag the file
// lacks gives the same empty text as a missing exiftool, so a caller has to check HaveExifTool
// first to tell them apart.
std::string ExifToolValue(const std::filesystem::path& path, const std::string& tag, bool numeric)
{
    if (!HaveExifTool())
        return {};
    std::vector<std::string> args{"/usr/bin/exiftool", "-s3"};
    if (numeric)
        args.push_back("-n");
    args.push_back("-" + tag);
    args.push_back(path.string());
    return ProgramLine(args);
}

ScopedDataHome::ScopedDataHome(const std::filesystem::path& folder)
{
    // The old value is copied before setenv, which may invalidate the pointer from getenv. m_had
    // tells a variable that was set but empty from one that was not set.
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        m_had = true;
        m_old = old;
    }
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
}

ScopedDataHome::~ScopedDataHome()
{
    if (m_had)
        ::setenv("XDG_DATA_HOME", m_old.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

bool KeepsExtendedAttributes(const std::filesystem::path& folder)
{
    const std::filesystem::path probe = folder / ".xattr-probe";
    WriteFile(probe, "x");
    // Support is found by trying: a one-byte attribute is set on a probe file, which is removed
    // whatever the result. The folder must be writable.
    const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return kept;
}

} // namespace orquil::test
