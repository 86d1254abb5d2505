/*
 * Turns a filled print request into a running print dialog. The entry operations differ in where
 * the pictures come from: catalogue entries, paths or images in memory. They all build a dialog on
 * the stack, pass it the request's settings through Configure, add one print image per usable
 * picture and end in Run, which shows the dialog and then drops the pictures. For files, the list
 * of entries behind the captions is built in step with the images, because captions are looked up
 * by image index.
 */
#include "output/print/PrintRequest.h"

#include "output/print/CPrintDlg.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/EntryServices.h"
#include "filemodel/MetadataTemplate.h"
#include "imageio/DevelopedDocument.h"
#include "imageio/CDevelopedController.h"
#include "imageio/Image.h"
#include "imageio/OwnFieldsHandler.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace orquil::print {

namespace {

// A function-local static is built on first use, so it can be set whatever the start-up order. One
// runner serves every request in the process.
std::function<int(CPrintDlg&)>& Runner()
{
    static std::function<int(CPrintDlg&)> runner;
    return runner;
}

// The error_code overload reports a failed lookup as false where the plain one would throw. A
// folder gives false too.
bool FileExists(const std::u16string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

std::unique_ptr<Image> OpenIfPicture(const std::u16string& path)
{
    if (path.empty() || !FileExists(path))
        return nullptr;
    std::unique_ptr<Image> image = OpenDevelopedDocument(path);
    if (!image->CanOpen())
        return nullptr;
    return image;
}

/// The file an entry stands for: a shortcut's target; none when that cannot be found.
DirEntryRefCountPtr Resolve(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return entry;
    if (entry->IsShortcut())
        return entry->GetShortcutTarget();
    return entry;
}

/// Captions from the template over each picture's entry, by the index of its print image.
std::function<std::u16string(int, const std::u16string&)> CaptionsFor(std::vector<DirEntryRefCountPtr> entries,
                                                                     const MetadataTemplateOptions& options)
{
    // std::function copies its captures, so the list sits behind a shared pointer: copies of the
    // expander share one list, which also keeps the entries referenced as long as an expander
    // exists.
    auto shared = std::make_shared<const std::vector<DirEntryRefCountPtr>>(std::move(entries));
    return [shared, options](int index, const std::u16string& templ) {
        // Without an entry for the index the caption shows the template text unexpanded.
        if (index < 0 || index >= static_cast<int>(shared->size()))
            return templ;
        const DirEntryRefCountPtr& entry = (*shared)[static_cast<std::size_t>(index)];
        if (entry.IsNull())
            return templ;
        // Files named outside any catalogue (the command line) still have their own fields.
        IEntryDataManager* manager = entry->GetDataManager();
        CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
        std::u16string out;
        FormatMetadataTemplate(handler ? *handler : OwnFieldsMetadataHandler(), templ, out, entry, options);
        return out;
    };
}

} // namespace

PrintRequest::PrintRequest() = default;

MetadataTemplateOptions PrintRequest::CaptionOptions() const
{
    MetadataTemplateOptions options;
    options.customFormats = captionCustomFormats;
    options.datePicture = captionDatePicture;
    options.timePicture = captionTimePicture;
    return options;
}

// A developed file that is missing or cannot be opened falls back to the original; null comes back
// only when neither opens. The comparison with path avoids trying the same file twice.
std::unique_ptr<Image> OpenPrintDocument(const std::u16string& path)
{
    std::u16string developed;
    GetDevelopedPathForFile(path, developed);
    if (!developed.empty() && developed != path)
        if (auto image = OpenIfPicture(developed))
            return image;
    return OpenIfPicture(path);
}

// Setting an empty function brings the modal loop back.
void PrintRequest::SetDialogRunner(std::function<int(CPrintDlg& dialog)> runner) { Runner() = std::move(runner); }

// Overwrites the dialog's in-memory flag from the request, so the operations on memory images set
// it to true after this call, not before.
void PrintRequest::Configure(CPrintDlg& dialog) const
{
    dialog.SetApplicationTitle(applicationTitle);
    dialog.SetSettingsKey(settingsKey);
    dialog.SetZoom(zoom);
    dialog.SetSourceRect(sourceRect);
    dialog.SetInMemoryImages(inMemoryImages != 0);
    dialog.SetVisibleRun(visible != 0);
    dialog.SetColorOptions(colorOptions);
    dialog.SetProofChangedNotice(proofChanged);
}

// Expects the images to have been added already. The true it returns means the dialog was run, not
// that something was printed.
bool PrintRequest::Run(CPrintDlg& dialog) const
{
    dialog.Initialise();
    if (Runner())
        Runner()(dialog);
    else
        dialog.exec();
    // The pictures and the documents they own go before the dialog does.
    dialog.ClearImages();
    if (parentFrame) {
        parentFrame->raise();
        parentFrame->activateWindow();
    }
    return true;
}

// A null manager or table returns false before a dialog exists. Entries that resolve to nothing or
// open as no picture are left out and the rest go on.
bool PrintRequest::RunEntries(int mode, bool copyGuide, CDataManager* data, const CDirRefTable* entries)
{
    if (data == nullptr || entries == nullptr)
        return false;
    CPrintDlg dialog(parentFrame);
    dialog.SetMode(mode);
    if (copyGuide)
        dialog.SetGuideFileName(guideFileName);
    Configure(dialog);
    dialog.SetMetadataHandler(data->GetMetadataHandler());
    std::vector<DirEntryRefCountPtr> used;
    for (int i = 0; i < entries->GetCount(); ++i) {
        const DirEntryRefCountPtr entry = Resolve(entries->GetAt(i));
        if (entry.IsNull())
            continue;
        const std::u16string path = entry->GetPath();
        if (auto document = OpenPrintDocument(path)) {
            // The print image takes over the released document, which goes with the true passed
            // here; the in-memory operations pass false because their caller keeps the images.
            dialog.AddImage(std::make_unique<CPrintImage>(path, document.release(), true));
            // Recorded only together with an added image, so used[i] stays the entry of print
            // image i even after skipped files.
            used.push_back(entry);
        }
    }
    dialog.SetCaptionExpander(CaptionsFor(std::move(used), CaptionOptions()));
    return Run(dialog);
}

// The mode numbers are 0 here, then 1 for full pages, 2 for contact sheets, 3 for a contact sheet
// file and 4 for layouts. Modes 1, 2 and 4 also hand over the guide file name, a rule PrintPaths
// repeats.
bool PrintRequest::ShowPrintDialog(CDataManager* data, const CDirRefTable* entries)
{
    return RunEntries(0, false, data, entries);
}
bool PrintRequest::PrintFullPage(CDataManager* data, const CDirRefTable* entries)
{
    return RunEntries(1, true, data, entries);
}
bool PrintRequest::PrintContactSheet(CDataManager* data, const CDirRefTable* entries)
{
    return RunEntries(2, true, data, entries);
}
bool PrintRequest::CreateContactSheetFile(CDataManager* data, const CDirRefTable* entries)
{
    return RunEntries(3, false, data, entries);
}
bool PrintRequest::PrintLayout(CDataManager* data, const CDirRefTable* entries)
{
    return RunEntries(4, true, data, entries);
}

bool PrintRequest::PrintMemoryImages(const std::vector<Image*>& images)
{
    if (images.empty())
        return false;
    CPrintDlg dialog(parentFrame);
    dialog.SetGuideFileName(guideFileName);
    Configure(dialog);
    dialog.SetInMemoryImages(true);
    // Null pointers are passed over; the remaining images share one name, since they have no path
    // of their own.
    for (Image* image : images)
        if (image)
            dialog.AddImage(std::make_unique<CPrintImage>(inMemoryImageName, image, false));
    return Run(dialog);
}

// The entries supply the paths and the images the pixels. With 3 images and 2 entries the third
// image has no partner and is left out.
bool PrintRequest::PrintMemoryImagesAndEntries(CDataManager* data, const CDirRefTable* entries,
                                               const std::vector<Image*>& images)
{
    if (data == nullptr || images.empty())
        return false;
    CPrintDlg dialog(parentFrame);
    dialog.SetGuideFileName(guideFileName);
    Configure(dialog);
    dialog.SetInMemoryImages(true);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const DirEntryRefCountPtr entry =
            entries && static_cast<int>(i) < entries->GetCount() ? Resolve(entries->GetAt(static_cast<int>(i)))
                                                                 : DirEntryRefCountPtr();
        // Skipping does not shift the pairing, because both lists are read with the same i.
        if (entry.IsNull() || !images[i])
            continue;
        dialog.AddImage(std::make_unique<CPrintImage>(entry->GetPath(), images[i], false));
    }
    return Run(dialog);
}

bool PrintRequest::PrintPaths(const std::vector<std::u16string>& paths, int mode, CDataManager* data)
{
    // With a manager the paths become its entries and take the same route as the entry operations;
    // a path it has no entry for is dropped.
    if (data != nullptr) {
        CDirRefTable entries;
        for (const std::u16string& path : paths)
            if (const DirEntryRefCountPtr entry = data->GetDirEntryFromPathString(path, {}); !entry.IsNull())
                entries.Add(entry);
        return RunEntries(mode, mode == 1 || mode == 2 || mode == 4, data, &entries);
    }
    CPrintDlg dialog(parentFrame);
    dialog.SetMode(mode);
    if (mode == 1 || mode == 2 || mode == 4)
        dialog.SetGuideFileName(guideFileName);
    Configure(dialog);
    std::vector<DirEntryRefCountPtr> used;
    for (const std::u16string& path : paths)
        if (auto document = OpenPrintDocument(path)) {
            dialog.AddImage(std::make_unique<CPrintImage>(path, document.release(), true));
            // A bare entry is made around the path, with no parent and no manager, so that
            // CaptionsFor has something to read the file's own fields from.
            used.push_back(MakeDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                                                 nullptr, false, false),
                                        DirEntryRefCountPtr(), nullptr));
        }
    dialog.SetCaptionExpander(CaptionsFor(std::move(used), CaptionOptions()));
    return Run(dialog);
}

// Divides view coordinates by the zoom. A 4000 x 3000 picture at zoom 0.5 is shown as 2000 x 1500;
// an 800 x 600 view scrolled to (100, 50) gives left 200, top 100, right 1800 and bottom 1300.
RECT VisiblePartOfView(POINT scroll, SIZE view, double zoom, SIZE picture)
{
    // Written as !(zoom > 0) so that NaN is refused along with zero and negative zooms.
    if (!(zoom > 0) || picture.cx <= 0 || picture.cy <= 0 || view.cx <= 0 || view.cy <= 0)
        return RECT{0, 0, 0, 0};
    const double shownWidth = picture.cx * zoom, shownHeight = picture.cy * zoom;
    if (shownWidth <= view.cx && shownHeight <= view.cy)
        return RECT{0, 0, 0, 0};
    auto clampTo = [](double value, LONG limit) {
        return static_cast<LONG>(std::clamp(value, 0.0, static_cast<double>(limit)));
    };
    RECT part;
    // The near edges round down and the far edges up, so a pixel shown in part is included.
    part.left = clampTo(std::floor(scroll.x / zoom), picture.cx);
    part.top = clampTo(std::floor(scroll.y / zoom), picture.cy);
    // The view can be larger than the picture in one direction; the smaller of the two keeps the
    // empty border out of the part.
    part.right = clampTo(std::ceil((scroll.x + std::min<double>(view.cx, shownWidth)) / zoom), picture.cx);
    part.bottom = clampTo(std::ceil((scroll.y + std::min<double>(view.cy, shownHeight)) / zoom), picture.cy);
    if (part.right <= part.left || part.bottom <= part.top)
        return RECT{0, 0, 0, 0};
    return part;
}

} // namespace orquil::print
