/*
 * Runs a Qt file dialog with a preview panel at its side and filters built from the decoder
 * plug-ins, then tests the chosen files. Run sets the dialog up from the request's fields, and the
 * panel writes its check boxes back into the same request while the dialog is open. After OK, Run
 * stores the filter index and TakeChosenFiles fills the list of paths. The preview factory, the
 * script and the last folder are shared by all dialogs, so the first two must be set before Run to
 * have an effect on it.
 */
#include "imageio/ui/ImageOpenDialog.h"

#include "core/ui/DialogTemplates.h"
#include "imageio/Image.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QFileInfo>
#include <QTimer>

#include <filesystem>
#include <mutex>

namespace {

// Guards the script only. Run copies the script under the lock and calls it without, so a script
// may itself call SetImageOpenDialogScript.
std::mutex g_imageOpenScriptLock;
ImageOpenPreviewFactory g_imageOpenPreviewFactory;
std::function<void(QFileDialog&)> g_imageOpenScript;
// Where the last accepted file was, for a dialog given no start.
std::u16string g_imageOpenLastFolder;

// Counted in UTF-16 units of the decoders' own list with its semicolons; exactly 330 still fits.
constexpr std::size_t kMaxAllImagesPattern = 330;
constexpr std::size_t kMaxImageOpenPaths = 10000;
constexpr std::size_t kMaxImageOpenPathLength = 259;

QString ImageOpenText(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ImageOpenString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

QString ImageOpenStringOr(unsigned id, const char16_t* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return ImageOpenText(text.empty() ? std::u16string(fallback) : text);
}

/// "*.jpg;*.png" as the file dialog writes it: "*.jpg *.png".
QString ImageOpenPatterns(const std::u16string& list)
{
    // Skipping empty parts keeps a doubled or trailing semicolon from leaving an empty pattern.
    return ImageOpenText(list).split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

/// The (description, pattern) pairs of a zero-separated list ended by two zeros.
std::vector<std::pair<std::u16string, std::u16string>> ImageOpenPairs(const std::u16string& list)
{
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    std::size_t at = 0;
    // For "A", 0, "*.a", 0, 0 the description ends at 1 and the pattern at 5, so the next pair
    // would start at 6; the zero found there ends the list. A last pair without its closing zero
    // is dropped.
    while (at < list.size() && list[at] != 0) {
        const std::size_t descriptionEnd = list.find(u'\0', at);
        if (descriptionEnd == std::u16string::npos)
            break;
        const std::size_t patternEnd = list.find(u'\0', descriptionEnd + 1);
        if (patternEnd == std::u16string::npos)
            break;
        pairs.emplace_back(list.substr(at, descriptionEnd - at),
                           list.substr(descriptionEnd + 1, patternEnd - descriptionEnd - 1));
        at = patternEnd + 1;
    }
    return pairs;
}

bool IsSequenceFile(const std::u16string& path)
{
    const QString suffix = QFileInfo(ImageOpenText(path)).suffix();
    return suffix.compare(QStringLiteral("zid"), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace {

/// The decoders' all-images entry as the file dialog takes it; empty when its pattern is too long
/// for the dialog's filter box or no decoder has an extension.
QString ImageOpenAllImagesFilter()
{
    // Only the first pair of this list is used; BuildFilters takes the single decoders from a
    // second call with true.
    const auto allImages = ImageOpenPairs(ThePlugInManager().BuildOpenFilterList(false));
    if (allImages.empty() || allImages[0].second.empty() || allImages[0].second.size() > kMaxAllImagesPattern)
        return {};
    return ImageOpenText(allImages[0].first) + QStringLiteral(" (") + ImageOpenPatterns(allImages[0].second) +
           QStringLiteral(")");
}

} // namespace

namespace {

constexpr int kPreviewTemplate = 3222;
constexpr int kPreviewCheck = 3211;
constexpr int kExtraCheck = 3224;
constexpr int kPreviewFrame = 3215;
constexpr int kFormatText = 3220;
constexpr int kWidthText = 3213;
constexpr int kHeightText = 3217;
constexpr int kDescriptionText = 3218;

/// The side panel of template 3222 beside the file dialog: the preview of the current file and its
/// format and size. The previewed image belongs to the panel.
class ImageOpenSidePanel {
public:
    ImageOpenSidePanel(QFileDialog& dialog, ImageOpenDialog& request) : m_request(request)
    {
        // Loaded without a parent, the panel would be a window of its own; the plain widget flag
        // lets the grid take it in. If the template or the grid is missing, nothing is connected
        // and the dialog works without a preview.
        m_panel = orquil::ui::LoadDialogTemplate(nullptr, kPreviewTemplate, nullptr);
        if (!m_panel)
            return;
        m_panel->setWindowFlags(Qt::Widget);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(m_panel.get(), 0, grid->columnCount(), grid->rowCount(), 1);
        else
            return;
        m_check = qobject_cast<QCheckBox*>(orquil::ui::FindDialogControl(m_panel.get(), kPreviewCheck));
        m_extra = qobject_cast<QCheckBox*>(orquil::ui::FindDialogControl(m_panel.get(), kExtraCheck));
        m_frame = orquil::ui::FindDialogControl(m_panel.get(), kPreviewFrame);
        // The box is set before its signal is connected, so the starting state does not run the
        // handler. The panel is the context object, which ends the connection when the panel goes.
        if (m_check) {
            m_check->setChecked(request.previewOn);
            QObject::connect(m_check, &QCheckBox::toggled, m_panel.get(), [this](bool on) {
                m_request.previewOn = on;
                LayOut();
            });
        }
        if (m_extra && (request.extraFlags & 1)) {
            m_extra->setVisible(true);
            // The flags passed in are cleared here so that the field can carry the box's state
            // out; it stays 0 until the box is toggled.
            request.extraFlags = 0;
            QObject::connect(m_extra, &QCheckBox::toggled, m_panel.get(),
                             [this](bool on) { m_request.extraFlags = on ? 1 : 0; });
        }
        if (m_frame && g_imageOpenPreviewFactory)
            m_preview = g_imageOpenPreviewFactory(m_frame);
        QObject::connect(&dialog, &QFileDialog::currentChanged, m_panel.get(),
                         [this](const QString& path) { OnSelectionChange(path); });
    }
    // Members are destroyed in reverse order, so m_image would go before m_preview. The preview
    // therefore lets go of the image and is destroyed first, while its frame in m_panel still
    // exists.
    ~ImageOpenSidePanel()
    {
        if (m_preview)
            m_preview->ShowImage(nullptr, 1.0);
        m_preview.reset();
    }
    ImageOpenSidePanel(const ImageOpenSidePanel&) = delete;
    ImageOpenSidePanel& operator=(const ImageOpenSidePanel&) = delete;

private:
    void SetText(int id, const QString& text)
    {
        if (auto* label = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(m_panel.get(), id)))
            label->setText(text);
    }
    void OnSelectionChange(const QString& path)
    {
        // The same file again does not start its preview over.
        if (path == m_previewedPath)
            return;
        m_previewedPath = path;
        // The preview must drop the old image before the reset below destroys it.
        if (m_preview)
            m_preview->ShowImage(nullptr, m_request.previewGamma);
        m_image.reset();
        const QFileInfo info(path);
        // A folder or an empty path gives no image, which clears the texts and the preview.
        if (info.isFile()) {
            m_image = std::make_unique<Image>(ImageOpenString(info.absoluteFilePath()).c_str(), 0);
            if (!m_image->CanOpen())
                m_image.reset();
        }
        // An image that opens but has format code 0 gets empty texts, yet stays in m_image and is
        // still handed to the preview.
        if (m_image && m_image->GetFormatCode() != 0) {
            std::u16string name;
            m_image->GetFormatName(name);
            std::u16string depth;
            m_image->GetColorDepthText(nullptr, depth);
            SetText(kFormatText, ImageOpenText(name));
            SetText(kWidthText, QString::number(m_image->GetNativeWidth(-1)));
            SetText(kHeightText, QString::number(m_image->GetNativeHeight(-1)));
            SetText(kDescriptionText, ImageOpenText(depth));
        } else {
            for (int id : {kFormatText, kWidthText, kHeightText, kDescriptionText})
                SetText(id, {});
        }
        LayOut();
    }
    void LayOut()
    {
        if (!m_preview)
            return;
        // Without the check box the preview counts as off. Switching it off keeps m_image, so
        // switching it on again needs no new opening of the file.
        const bool on = m_check && m_check->isChecked();
        if (m_frame)
            m_frame->setVisible(on);
        m_preview->ShowImage(on ? m_image.get() : nullptr, m_request.previewGamma);
    }

    ImageOpenDialog& m_request;
    std::unique_ptr<QDialog> m_panel;
    QCheckBox* m_check = nullptr;
    QCheckBox* m_extra = nullptr;
    QWidget* m_frame = nullptr;
    std::unique_ptr<IImageOpenPreview> m_preview;
    std::unique_ptr<Image> m_image;
    QString m_previewedPath;
};

} // namespace

void SetImageOpenPreviewFactory(ImageOpenPreviewFactory factory)
{
    g_imageOpenPreviewFactory = std::move(factory);
}

QStringList ImageOpenDialog::BuildFilters() const
{
    // The order is relied on by Run: all files at 0, then all images if there are any, then
    // sequences if allowed, then the decoders.
    QStringList filters;
    filters << ImageOpenStringOr(3206, u"All files") + QStringLiteral(" (*)");
    if (const QString allImages = ImageOpenAllImagesFilter(); !allImages.isEmpty())
        filters << allImages;
    if (allowSequences)
        filters << ImageOpenStringOr(3207, u"Image sequences") + QStringLiteral(" (*.zid *.ZID)");
    for (const auto& [description, patterns] : ImageOpenPairs(ThePlugInManager().BuildOpenFilterList(true))) {
        // The description already names its patterns with ";": keep its words, give Qt spaces.
        QString text = ImageOpenText(description);
        // Cutting at the last bracket keeps earlier ones: "Raw (16-bit) (*.raw;*.rw)" becomes "Raw
        // (16-bit) (*.raw *.rw)". Text with no bracket, or with its only one at the start, stays
        // whole.
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        if (open > 0)
            text.truncate(open);
        filters << text.trimmed() + QStringLiteral(" (") + ImageOpenPatterns(patterns) + QStringLiteral(")");
    }
    return filters;
}

bool ImageOpenDialog::Run()
{
    // Clears the results of an earlier run, since TakeChosenFiles only appends.
    paths.clear();
    rejected = false;

    // The first folder that is not empty wins: that of startPath, then initialFolder, then the
    // last one used. A startPath that is a bare file name has no folder and falls through.
    std::u16string folder;
    if (!startPath.empty())
        folder = std::filesystem::path(startPath).parent_path().u16string();
    if (folder.empty())
        folder = initialFolder;
    if (folder.empty())
        folder = g_imageOpenLastFolder;

    QFileDialog dialog(owner, title.empty() ? ImageOpenStringOr(3205, u"Open") : ImageOpenText(title));
    // The panel needs the Qt dialog's own grid layout, which a native dialog does not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!folder.empty())
        dialog.setDirectory(ImageOpenText(folder));
    const QStringList filters = BuildFilters();
    dialog.setNameFilters(filters);
    // The all-images entry (or the sequences after it) as the last use left it, else all files.
    const bool hasAllImages = !ImageOpenAllImagesFilter().isEmpty();
    int initial = filterNumber == 0 ? 1 : filterNumber == 1 ? 2 : 0;
    if (initial == 1 && !hasAllImages)
        initial = 0;
    if (initial == 2 && !allowSequences)
        initial = 0;
    // Without the all-images entry the sequences move up from index 2 to 1. This must follow the
    // test for 1 above, which would otherwise turn it back into 0.
    if (initial == 2 && !hasAllImages)
        initial = 1;
    if (initial < filters.size())
        dialog.selectNameFilter(filters[initial]);
    if (!startPath.empty())
        dialog.selectFile(QFileInfo(ImageOpenText(startPath)).fileName());

    // Declared after the dialog so that it is destroyed first: the grid made the panel a child of
    // the dialog, and the panel's own pointer must delete it before the dialog would.
    ImageOpenSidePanel side(dialog, *this);

    std::function<void(QFileDialog&)> script;
    {
        const std::lock_guard lock(g_imageOpenScriptLock);
        script = g_imageOpenScript;
    }
    // The timer fires inside exec's event loop, when the dialog is already running.
    if (script)
        QTimer::singleShot(0, &dialog, [&dialog, script] { script(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return false;

    // Reached only after OK; a cancelled dialog keeps the old filter number, though the check
    // boxes have already written their changes to the request.
    filterNumber = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    if (filterNumber < 0)
        filterNumber = 0;
    return TakeChosenFiles(dialog.selectedFiles());
}

bool ImageOpenDialog::TakeChosenFiles(const QStringList& chosenFiles)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& chosen : chosenFiles) {
        // A refused file only sets the flag and is skipped, so the others in the same choice can
        // still be returned.
        const std::u16string path = ImageOpenString(QFileInfo(chosen).absoluteFilePath());
        // Paths the rest of the program keeps in 260 characters with their terminator.
        if (path.size() > kMaxImageOpenPathLength) {
            rejected = true;
            continue;
        }
        // Where sequences are allowed, only a sequence file is checked: it must open in a decoder.
        bool accepted = allowSequences && !IsSequenceFile(path);
        // Without allowSequences every file that passes the length test is opened here; with it,
        // "a.jpg" is taken unopened and "a.zid" is not.
        if (!accepted) {
            Image image(path.c_str(), 0);
            accepted = image.CanOpen();
        }
        if (!accepted) {
            rejected = true;
            continue;
        }
        if (paths.size() < kMaxImageOpenPaths)
            paths.push_back(path);
    }
    // Override cursors stack, so this must match the one set above; the loop leaves files with
    // continue, never with return.
    QApplication::restoreOverrideCursor();
    // A choice in which no file was accepted leaves the remembered folder alone.
    if (!paths.empty())
        g_imageOpenLastFolder = std::filesystem::path(paths.front()).parent_path().u16string();
    return !paths.empty();
}

void SetImageOpenDialogScript(std::function<void(QFileDialog& dialog)> script)
{
    const std::lock_guard lock(g_imageOpenScriptLock);
    g_imageOpenScript = std::move(script);
}
