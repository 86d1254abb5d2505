/*
 * Fills the service structures the acquire wizard and its transfers call back into, binding them
 * to the encoder and camera plug-ins, the stored encoder parameters and the import host. Little
 * work is done while they are built: most members are closures that look up the plug-in or read
 * the stored block at the moment of the call, so a changed setting counts from the next call.
 * Settings flow from the options dialog into the store and from there into saving and page
 * assembly. The closures hold plain pointers to the handler, data manager and host, which must
 * outlive the services. The last two functions run the wizard with such a set and gather its
 * outcome.
 */
#include "import/acquire/AcquireProgram.h"

#include "filemodel/MetadataTemplate.h"
#include "filemodel/data/CDataManager.h"
#include "import/CImportFileList.h"
#include "import/IImportHost.h"
#include "imageio/EncodeParams.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIBFactory.h"
#include "platform/registry/Registry.h"
#include "plugins/DC_PlugIn.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PlugInInfoCopy.h"
#include "plugins/PlugInManager.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"
#include "platform/qxm/GlobalMemory.h"
#include "platform/widgets/CWnd.h"
#include "ui/dialogs/HelpPages.h"

#include <QDir>
#include <QStandardPaths>

#include <cstring>
#include <filesystem>
#include <memory>

namespace orquil::acquire {
namespace {

// Reading and writing encoder parameters must use this same name, or settings accepted in the
// options dialog would not be found when a page is saved.
constexpr char16_t kParamsUse[] = u"TwainEncodeParams";
constexpr int kScanDateGroup = 1;
constexpr int kScanDateField = 11;
constexpr int kPictureDateGroup = 8;
constexpr int kPictureDateField = 83;

// The length is bounded by the field's size, so a description that fills its array without a NUL
// is still read correctly; a shorter one ends at its NUL.
std::u16string Latin1(const char* text, std::size_t size)
{
    return QString::fromLatin1(text, static_cast<qsizetype>(strnlen(text, size))).toStdU16String();
}

} // namespace

AcquireWizardServices MakeProgramAcquireServices(std::u16string keyPath, CMetadataHandler* handler)
{
    AcquireWizardServices services;
    // Copied rather than moved, because the encoder parameter closures further down capture
    // keyPath again.
    services.keyPath = keyPath;
    if (handler != nullptr) {
        // The scan's file date and the picture's date taken, each with a counter.
        services.defaultTemplate = FormatMetadataToken(*handler, kScanDateGroup, kScanDateField) + u"_####";
        services.deviceTemplate = FormatMetadataToken(*handler, kPictureDateGroup, kPictureDateField) + u"_####";
    }
    // Without a handler the member stays an empty function, which must be tested before it is
    // called.
    if (handler != nullptr)
        services.pickFields = [handler](QWidget* owner) {
            CMultiplePropertyPickerDialog picker(handler, owner, 0, 0, false);
            // A cancelled picker gives an empty text, so the caller can insert the result without
            // asking how the dialog ended.
            if (picker.DoModal() != IDOK)
                return std::u16string();
            const std::vector<int> tags(picker.GetTags().begin(), picker.GetTags().end());
            return JoinMetadataDisplayPairs(*handler, picker.GetGroups(), tags);
        };
    // Answers a function instead of showing the dialog, so a caller can learn whether the source
    // has settings at all: the result is empty when no camera plug-in serves it. The plug-in found
    // is kept by pointer and must still be loaded when the function runs.
    services.cameraSettings = [](const std::u16string& source) -> std::function<void(QWidget*)> {
        DC_PlugIn* camera = ThePlugInManager().FindCameraPlugIn(source);
        if (camera == nullptr)
            return {};
        return [camera](QWidget* owner) { camera->ShowSettingsDialog(orquil::widgets::HandleFromWidget(owner)); };
    };
    services.picturesFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdU16String();
    // The wizard's Help button: the page of the context, among the program's help pages.
    services.help = [](int context) {
        // The context number is the page's name: context 120 opens "120.html".
        orquil::dialogs::ShowHelpTopic(nullptr, QString::number(context).toStdU16String() + u".html");
    };
    services.formats = [] {
        std::vector<ScanFormat> formats;
        for (IE_PlugIn* plugIn : ThePlugInManager().GetEncoderPlugIns(false)) {
            const auto* info = plugIn ? plugIn->GetInfo() : nullptr;
            // A plug-in that gives no format table is passed over and the others are still listed.
            if (!info)
                continue;
            for (std::size_t i = 0; i < info->Count(); ++i) {
                const IEP_FormatInfo& f = info->At(i);
                // The standard TIFF encoder writes pages without saying so in its flags.
                const bool multiPage = (f.flags & 2) != 0 || f.formatId == kFormatTiff;
                formats.push_back({f.formatId, Latin1(f.description, sizeof f.description),
                                   Latin1(f.extension, sizeof f.extension), multiPage, (f.flags & 1) != 0});
            }
        }
        return formats;
    };
    services.session.askDuplicate = [] { return AskDuplicateName(nullptr); };
    // The plug-in may offer several formats, so the lookup also reports which entry matched. index
    // starts at -1 and is checked against the table; an unknown format or a bad index falls back
    // to "jpg". An extension stored as "TIF" is answered as "tif".
    services.session.extension = [](std::uint32_t format) {
        int index = -1;
        IE_PlugIn* plugIn = ThePlugInManager().FindEncoderByFormatId(format, &index);
        const auto* info = plugIn ? plugIn->GetInfo() : nullptr;
        if (!info || index < 0 || static_cast<std::size_t>(index) >= info->Count())
            return std::u16string(u"jpg");
        const IEP_FormatInfo& f = info->At(static_cast<std::size_t>(index));
        return QString::fromStdU16String(Latin1(f.extension, sizeof f.extension)).toLower().toStdU16String();
    };
    services.session.save = [](const PackedDib& dib, std::uint32_t format, const std::vector<std::uint8_t>& params,
                               const std::u16string& path) {
        // The factory takes a global memory handle, so the packed picture is copied into a block
        // of its own. A movable block has an address only while it is locked, hence the lock
        // around the copy.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
        if (!block)
            return false;
        std::memcpy(GlobalLock(block), dib.data(), dib.size());
        GlobalUnlock(block);
        CDIBFactoryRef factory = CDIBFactory::Acquire();
        if (!factory) {
            GlobalFree(block);
            return false;
        }
        const CDIBPtr image = factory->GetDIBFromPackedDIB(block);
        if (!image)
            return false;
        // No parameters are passed as a null pointer, since data() of an empty vector need not be
        // null. The encoder reports success as 0, which becomes true here.
        return EncodeDIBToFile(image, format, params.empty() ? nullptr : params.data(), path.c_str(), nullptr,
                               nullptr) == 0;
    };
    // Gives the stored block as a vector, its length read from the block itself. An empty vector
    // means nothing could be loaded; save and assemble turn that into a null pointer.
    services.encodeParams = [keyPath](std::uint32_t format) {
        std::unique_ptr<std::uint8_t[]> block(LoadEncodeParams(keyPath.c_str(), kParamsUse, format, HKEY_CURRENT_USER));
        if (!block)
            return std::vector<std::uint8_t>{};
        const std::uint32_t size = EncodeParamsSize(block.get());
        return std::vector<std::uint8_t>(block.get(), block.get() + size);
    };
    // The dialog works on a loaded copy of the block, which is stored again only when the dialog
    // answers 0. Any other answer drops the copy and leaves the stored settings as they were.
    // Without a plug-in or a block no dialog appears.
    services.formatOptions = [keyPath](QWidget*, std::uint32_t format) {
        IE_PlugIn* plugIn = ThePlugInManager().FindEncoderByFormatId(format);
        if (!plugIn)
            return;
        std::unique_ptr<std::uint8_t[]> block(LoadEncodeParams(keyPath.c_str(), kParamsUse, format, HKEY_CURRENT_USER));
        if (block && plugIn->ShowEncodeParamsDialog(format, nullptr, block.get()) == 0)
            WriteEncoderParamsValue(keyPath.c_str(), kParamsUse, format, block.get(), HKEY_CURRENT_USER);
    };
    services.assemble = [](const std::vector<std::u16string>& pages, std::uint32_t format,
                           const std::vector<std::uint8_t>& params, const std::u16string& target) {
        ImageEncoder encoder;
        // Replace makes a target that already exists start afresh instead of receiving further
        // pages.
        if (encoder.Start(format, target.c_str(), ImageEncoder::ExistingPages::Replace) != 0)
            return false;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // The page image lives for one pass of the loop, so a long scan does not keep all its
            // pages open together. Pages are numbered from 0 in the order of the list.
            Image page(pages[i].c_str(), 0);
            if (encoder.EncodePageFromImage(static_cast<int>(i), 1, &page, params.empty() ? nullptr : params.data(),
                                            nullptr, nullptr) != 0)
                return false; // the encoder drops its unfinished file
        }
        // The file counts as written only when Finish succeeds too; encoding the last page is not
        // enough.
        return encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr) == 0;
    };
    return services;
}

// Builds on the handler version and adds what needs the data manager. With null data the result
// equals that version without a handler: no field picker, no default templates and no file name
// tokens.
AcquireWizardServices MakeProgramAcquireServices(std::u16string keyPath, CDataManager* data,
                                                 const MetadataDateFormats& formats)
{
    AcquireWizardServices services =
        MakeProgramAcquireServices(std::move(keyPath), data != nullptr ? data->GetMetadataHandler() : nullptr);
    if (data != nullptr) {
        services.session.tokens = MakeFileNameTokens(*data, formats);
        services.files = data;
    }
    return services;
}

AcquireTransferServices MakeProgramTransferServices(IImportHost& host,
                                                    std::function<bool(const std::u16string& path)> queueRawPreview)
{
    AcquireTransferServices services;
    // Captured as a pointer so that the closures can be copied; the host itself is not owned.
    IImportHost* const turner = &host;
    // Only the file name is classified, so folder names in the path have no influence.
    const auto kindOf = [](const std::u16string& path) {
        return ClassifyImportFile(std::filesystem::path(path).filename().u16string());
    };
    services.readOrientation = [turner](const std::u16string& path) { return turner->ReadOrientation(path); };
    services.exifRotateOn = [turner] { return turner->IsExifAutoRotateEnabled(); };
    services.isStillImage = [kindOf](const std::u16string& path) {
        const ImportFileClass kind = kindOf(path);
        return kind == ImportFileClass::Jpeg || kind == ImportFileClass::Image;
    };
    services.rotate = [turner](const std::u16string& path, int angle) { return turner->RotateFile(path, angle); };
    services.catalogue = [turner, kindOf, queueRawPreview = std::move(queueRawPreview)](const std::u16string& path) {
        // A RAW file's thumbnail comes from its preview task, in the background.
        if (kindOf(path) == ImportFileClass::Raw && queueRawPreview && queueRawPreview(path))
            return;
        turner->CatalogueFile(path);
    };
    return services;
}

AcquireRunResult RunAcquireWizard(QWidget* owner, CAcquireOptions* options, int sourceFlag, std::u16string keyPath,
                                  CMetadataHandler* handler)
{
    // The null request selects the scanner.
    return RunAcquireWizard(owner, options, sourceFlag, MakeProgramAcquireServices(std::move(keyPath), handler),
                            nullptr);
}

AcquireRunResult RunAcquireWizard(QWidget* owner, CAcquireOptions* options, int sourceFlag,
                                  AcquireWizardServices services, const AcquireDeviceRequest* request)
{
    AcquireRunResult run;
    CAcquireWizard wizard(owner, options, std::move(services), sourceFlag, request);
    // The folder and the file list are read after the dialog has closed but while the wizard still
    // exists. They are filled in after a cancel as well, so callers must look at result before
    // relying on them.
    run.result = wizard.DoModal();
    run.folder = wizard.GetDestinationFolder();
    run.files = wizard.GetAcquiredEntries();
    return run;
}

} // namespace orquil::acquire
