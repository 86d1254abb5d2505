/*
 * Chooses between handing over a picture file itself and writing a JPEG copy of its developed
 * pixels. Copies are numbered within one temporary folder, made when the first is needed and
 * deleted with the object, so their paths must not be used after that.
 */
#include "output/creators/DevelopedPictureFiles.h"

#include "core/FileSystem.h"
#include "core/ProgramKey.h"
#include "imageio/DevelopedDocument.h"
#include "imageio/EncodeParams.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <filesystem>
#include <memory>

namespace orquil::creators {

namespace {

constexpr char16_t kCopyEncodeSettings[] = u"ExportEncodeSettings"; // as the exports write JPEG

} // namespace

DevelopedPictureFiles::~DevelopedPictureFiles()
{
    if (m_folder.empty())
        return;
    // With an error code given, remove_all reports a failed deletion there instead of throwing out
    // of the destructor.
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(orquil::text::Utf16ToUtf8(m_folder)), error);
}

bool DevelopedPictureFiles::MakeFolder()
{
    return !m_folder.empty() || GetTempFolderInTempFolder(m_folder, u"Developed") != 0;
}

DevelopedPictureFiles::HandOver DevelopedPictureFiles::FileFor(const std::u16string& path, std::u16string& file,
                                                               int& width, int& height)
{
    file = path;
    std::unique_ptr<Image> image = OpenDevelopedDocument(path);
    const char16_t* settings = image->GetDevelopSettings();
    // Missing and empty settings both count as none. A picture that is not RAW but has settings is
    // still copied.
    if ((settings == nullptr || *settings == 0) && !image->IsRawImage())
        return HandOver::Itself;
    if (!image->Decode(WholePageRequest()))
        return HandOver::Failed;
    CDIBPtr pixels = image->GetPageBestDIB(-1);
    image.reset();
    if (!pixels.IsValid() || pixels->GetWidth() <= 0 || pixels->GetHeight() <= 0 || !MakeFolder())
        return HandOver::Failed;
    // Numbers keep pictures of the same name from different folders apart; a failed write uses up
    // its number.
    const std::u16string copy = m_folder + u"/" + orquil::text::Utf8ToUtf16(std::to_string(++m_count)) + u".jpg";
    // The size must be read now, because the encoder call below moves pixels away.
    const int w = pixels->GetWidth();
    const int h = pixels->GetHeight();
    const std::unique_ptr<std::uint8_t[]> params(
        LoadEncodeParams(kProgramRegistryKey, kCopyEncodeSettings, kJpegFormatCode, HKEY_CURRENT_USER));
    if (EncodeDIBToFile(std::move(pixels), kJpegFormatCode, params.get(), copy.c_str(), nullptr, nullptr) != 0) {
        OutputDebugStringW(u"DevelopedPictureFiles: the developed copy could not be written\n");
        return HandOver::Failed;
    }
    file = copy;
    width = w;
    height = h;
    return HandOver::Developed;
}

} // namespace orquil::creators
