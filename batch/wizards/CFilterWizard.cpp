/*
 * Lets the user set an exposure filter for a list of files and then runs it over them. One adapter
 * object makes the Edit-mode sheet serve both as the tool's filter and as the source of change
 * notices for the first page. That page walks through the files without leaving itself: a step
 * stores the sheet's text in the tool, loads the neighbouring file and decodes its preview on a
 * worker thread, whose result is queued back to the page's thread and rendered through the same
 * sheet. Settings are loaded into the tool before the pages exist and saved after they are
 * destroyed.
 */
#include "batch/wizards/CFilterWizard.h"

#include "batch/tools/BatchHistory.h"
#include "batch/wizard/BatchEncoderControls.h"
#include "batch/wizard/BatchPreview.h"
#include "edit/IFilterCB.h"
#include "edit/pages/ToolSheets.h"
#include "filemodel/CDirEntry.h"
#include "imageio/EncodeParams.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace orquil::ui;

namespace {

constexpr int kHelpContext = 1000;
constexpr int kOptionsHelpContext = 1050;

constexpr int kMainPage = 4596;
constexpr int kProgressPage = 4599;
constexpr int kFinishPage = 4597;
constexpr int kPreviewSide = 240;
// Short enough to feel immediate, yet it lets a burst of changes end in one render. Changes at 0,
// 4 and 8 ms restart the timer twice and render once, at about 18 ms.
constexpr int kPreviewDelayMs = 10;
// The ICC profile wizard uses the same value name, so under the same key both wizards offer one
// shared folder history.
constexpr char16_t kHistoryValue[] = u"BatchRotateHistDstFolders";

constexpr unsigned IDS_CAPTION = 4082;
constexpr unsigned IDS_MAIN_TITLE = 4078;
constexpr unsigned IDS_MAIN_SUBTITLE = 4081;
constexpr unsigned IDS_PROGRESS_TITLE = 4079;
constexpr unsigned IDS_PROGRESS_SUBTITLE = 4080;
constexpr unsigned IDS_FINISH_TITLE = 4084;
constexpr unsigned IDS_FINISH_SUBTITLE = 4085;
constexpr unsigned IDS_START = 4083;
constexpr unsigned IDS_NEXT_FILE = 4092;
constexpr unsigned IDS_PREVIOUS_FILE = 4093;
constexpr unsigned IDS_FILE = 4184;
constexpr unsigned IDS_PICTURE = 4194;
constexpr unsigned IDS_SAME_FOR_ALL = 46851;
constexpr unsigned IDS_SKIP_FILE = 46852;
constexpr unsigned IDS_OPTIONS = 46853;
constexpr unsigned IDS_FAILED_FILES = 46854;
constexpr unsigned IDS_OUTPUT_REPLACE = 46730;
constexpr unsigned IDS_OUTPUT_BESIDE = 46855;
constexpr unsigned IDS_OUTPUT_FOLDER = 46709;
constexpr unsigned IDS_BROWSE = 46710;
constexpr unsigned IDS_EXISTS = 46711;
constexpr unsigned IDS_OVERWRITE_FIRST = 46735; ///< ask, skip, overwrite, numbered
constexpr unsigned IDS_KEEP_TIME = 46704;
constexpr unsigned IDS_AUTO_CLOSE = 46702;
constexpr unsigned IDS_REMEMBER = 46703;
constexpr unsigned IDS_KEEP_CATALOGUE = 46706;
constexpr unsigned IDS_KEEP_METADATA = 46707;
constexpr unsigned IDS_JPEG_SETTINGS = 46858;
// The letters sit in the low three bytes, first letter lowest: 0x4A, 0x50 and 0x47 give
// 0x0047504A.
constexpr std::uint32_t kJpegFormat = 'J' | ('P' << 8) | ('G' << 16);

QString Text(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

} // namespace

/// The Edit-mode exposure sheet as the tool's filter, and the page's host for it.
class CExposureFilterSheet : public IBatchFilterSheet, public IFilterCB {
public:
    CExposureFilterSheet() : m_sheet(std::make_unique<CExposureDlg>(PF_RGB24, -1))
    {
        m_sheet->SetSchemeColors(0);
        m_sheet->SetExtendedControls(1);
        m_sheet->SetHost(this);
    }
    // The sheet is a member and dies after this body has run, so it must lose its pointer to this
    // host first. Otherwise a callback from its teardown would reach an object already being
    // destroyed.
    ~CExposureFilterSheet() override { m_sheet->SetHost(nullptr); }

    // Preview requests the sheet makes while its controls are being built are swallowed by the
    // quiet scope, so they do not count as edits.
    QWidget* CreateWindow(QWidget* parent)
    {
        const Quiet quiet(*this);
        return m_sheet->CreateSheetWindow(parent);
    }

    bool SetParameterText(const std::u16string& text) override
    {
        if (text.empty())
            return true; // a file nobody set keeps the sheet as it is
        // Loading the text moves the sheet's controls, and the requests that follow must not start
        // a render. LoadFile relies on this: the picture is rendered when its decode arrives.
        const Quiet quiet(*this);
        m_sheet->SetXMLParameterString(PresetEntry{text, u""}, 0);
        return true;
    }
    std::u16string GetParameterText() const override { return m_sheet->GetParameterText(); }

    // Renders the whole image at 1:1, so the working size, the source size and both rectangles are
    // all the image's own. An invalid image gives an empty result without calling the sheet.
    // Preview and run both come through here, which keeps the preview true to the written file's
    // settings.
    CDIBPtr Filter(const CDIBPtr& image, const std::function<bool()>& progress) override
    {
        if (!image.IsValid())
            return {};
        // The sheet can ask its host for the picture through GetDisplayImage while it renders. The
        // reference is dropped after the call, so a large image is not held between files.
        m_source = image;
        const int width = image->GetWidth();
        const int height = image->GetHeight();
        SheetRenderRequest request;
        request.preview = 0;
        request.quality = 2;
        request.workingSize = SIZE{width, height};
        request.sourceSize = SIZE{width, height};
        request.rect = RECT{0, 0, width, height};
        request.mapped = request.rect;
        const RECT whole{0, 0, width, height};
        // The sheet's callback wants a number: 0 when progress returns false, otherwise 1. An
        // empty progress function, as Render passes, gives 1 every time.
        CDIBPtr result = m_sheet->RenderFilteredImage(
            image, CDIBPtr(), whole, 1, 1, [&progress](int, int) { return progress && !progress() ? 0 : 1; }, request);
        m_source = CDIBPtr();
        return result;
    }

    // IFilterCB.
    int RequestPreview(int, int, int, int) override
    {
        // The one gate between the sheet and the page. A request gets through only outside every
        // quiet scope and while a handler is set; the sheet gets 1 in either case.
        if (m_quiet == 0 && onChange)
            onChange();
        return 1;
    }
    CDIBPtr* GetDisplayImage(CDIBPtr* out, int) override
    {
        *out = m_source;
        return out;
    }
    void SetSheetCapabilities(const std::uint32_t[2], int, int) override {}

    void SetPreviewSource(const CDIBPtr& source) { m_source = source; }
    std::function<void()> onChange;

private:
    /// Settings the page hands the sheet itself are no change of the user's.
    struct Quiet {
        // A counter rather than a flag, so scopes can nest: two open scopes make 2, closing the
        // inner one leaves 1, and the sheet is still quiet.
        explicit Quiet(CExposureFilterSheet& owner) : m_owner(owner) { ++m_owner.m_quiet; }
        ~Quiet() { --m_owner.m_quiet; }
        CExposureFilterSheet& m_owner;
    };

    std::unique_ptr<CExposureDlg> m_sheet;
    CDIBPtr m_source;
    int m_quiet = 0;
};

// ---- The sheet ----

CFilterWizardSheet::CFilterWizardSheet(CBatchFilter& operation, QWidget* owner)
    : CBatchToolSheet(Text(IDS_CAPTION), owner, kHelpContext), tool(operation)
{
}

// ---- The first page ----

CFilterMainPage::CFilterMainPage(CBatchFilter& tool, std::u16string keyPath)
    : m_tool(tool), m_ownFilter(std::make_unique<CExposureFilterSheet>()), m_filter(*m_ownFilter),
      m_keyPath(std::move(keyPath))
{
    // The tool gets a plain pointer to a filter this page owns. The destructor takes it back, so
    // the tool must not filter once the page is gone.
    m_tool.SetSheet(&m_filter);
    QVBoxLayout* layout = BatchPageLayout(this, IDS_MAIN_TITLE, IDS_MAIN_SUBTITLE);
    auto* body = new QHBoxLayout;
    m_sheetWindow = m_filter.CreateWindow(this);
    // The sheet may give no window; the page then shows the previews and options alone.
    if (m_sheetWindow != nullptr)
        body->addWidget(m_sheetWindow, 1);
    auto* views = new QVBoxLayout;
    m_fileLine = new QLabel;
    m_fileLine->setObjectName(QStringLiteral("fileLine"));
    m_counter = new QLabel;
    m_counter->setObjectName(QStringLiteral("counter"));
    m_beforeLabel = new QLabel;
    m_afterLabel = new QLabel;
    for (QLabel* view : {m_beforeLabel, m_afterLabel}) {
        view->setMinimumSize(kPreviewSide, kPreviewSide);
        view->setAlignment(Qt::AlignCenter);
        view->setFrameShape(QFrame::StyledPanel);
    }
    views->addWidget(m_fileLine);
    views->addWidget(m_counter);
    views->addWidget(m_beforeLabel);
    views->addWidget(m_afterLabel);
    body->addLayout(views);
    layout->addLayout(body, 1);
    auto* row = new QHBoxLayout;
    m_sameForAll = new QCheckBox(Text(IDS_SAME_FOR_ALL));
    m_skip = new QCheckBox(Text(IDS_SKIP_FILE));
    auto* options = new QPushButton(Text(IDS_OPTIONS));
    options->setObjectName(QStringLiteral("options"));
    row->addWidget(m_sameForAll);
    row->addWidget(m_skip);
    row->addStretch();
    row->addWidget(options);
    layout->addLayout(row);

    m_renderTimer = new QTimer(this);
    m_renderTimer->setSingleShot(true);
    connect(m_renderTimer, &QTimer::timeout, this, [this] { Render(); });
    // Set only after the sheet's window exists. From here on a change by the user leads to
    // OnSheetChanged and from there to the timer.
    m_filter.onChange = [this] { OnSheetChanged(); };
    // The choice goes into the tool at once, not on Next. Skipping belongs to a single file, so
    // its box is disabled while one set serves all, and the buttons change because there is no
    // longer a file to step to.
    connect(m_sameForAll, &QCheckBox::toggled, this, [this](bool on) {
        m_tool.sameForAll = on ? 1 : 0;
        m_skip->setEnabled(!on);
        UpdateButtons();
    });
    connect(options, &QPushButton::clicked, this, [this] { ShowOptions(); });
}

// Undoes the links in order: no more change notices, then no more worker, then no more filter in
// the tool. The worker's lambda uses this page's members, so it has to end before they are
// destroyed. A result already queued is dropped by Qt together with its receiver.
CFilterMainPage::~CFilterMainPage()
{
    m_filter.onChange = nullptr;
    StopDecode();
    // The sheet goes with this page's members; its window, a child of the page, after it (the
    // sheet lets its window outlive it).
    m_tool.SetSheet(nullptr);
}

// Waits on the calling thread until the worker has returned, so it takes as long as the decoder
// needs to notice m_quit. It may be called with no worker running. The decoding flag is cleared
// here because a stopped worker leaves without posting the call that would clear it.
void CFilterMainPage::StopDecode()
{
    m_quit = true;
    if (m_worker.joinable())
        m_worker.join();
    m_decoding = false;
}

void CFilterMainPage::StartDecode(const std::u16string& path, int file)
{
    // One decode at a time: the one before stops and ends first.
    StopDecode();
    // Lowered only after the join. Lowered earlier, the old worker could miss the stop request and
    // go on decoding.
    m_quit = false;
    m_decoding = true;
    m_worker = std::thread([this, path, file] {
        // Fits the picture into 240 - 4 = 236 pixels, a little inside the view's minimum side. The
        // path and the file number are captured by value, since the page may move on while the
        // worker runs.
        const CDIBPtr fitted = DecodePreviewFitted(path, kPreviewSide - 4, m_quit);
        if (m_quit)
            return;
        // Widgets may be touched only on the GUI thread, so the worker hands its result over as a
        // queued call and does nothing after it.
        QMetaObject::invokeMethod(
            this,
            [this, fitted, file] {
                m_decoding = false;
                // The user may have stepped on between the posting and the delivery. A result for
                // file 2 that arrives while file 3 is shown is dropped.
                if (file != m_current)
                    return;
                ++m_decoded;
                // A file that cannot be decoded leaves both views empty.
                m_source = fitted;
                m_before = PreviewImageOf(fitted);
                m_beforeLabel->setPixmap(QPixmap::fromImage(m_before));
                Render();
            },
            Qt::QueuedConnection);
    });
}

// Runs the sheet over the small decoded picture, not the full file, directly on the calling
// thread. Without a valid source the after view is emptied, and m_rendered stays as it was.
void CFilterMainPage::Render()
{
    if (!m_source.IsValid()) {
        m_after = QImage();
        m_afterLabel->clear();
        return;
    }
    m_filter.SetPreviewSource(m_source);
    const CDIBPtr result = m_filter.Filter(m_source, {});
    ++m_rendered;
    m_after = PreviewImageOf(result);
    m_afterLabel->setPixmap(QPixmap::fromImage(m_after));
}

void CFilterMainPage::OnSheetChanged()
{
    // Set when the run starts, because from then on the sheet's settings are no longer edited for
    // the preview.
    if (m_ignoreChanges)
        return;
    // Starting a running timer restarts it, which folds quick changes into one render.
    m_renderTimer->start(kPreviewDelayMs);
}

// With three files set one by one, the first shows only a Next button reading "next file", the
// second has Back as well, and the third reads "start". With one set for all, Next reads "start"
// on any file and Back is hidden.
void CFilterMainPage::UpdateButtons()
{
    const int count = m_tool.GetEntryCount();
    const bool all = m_sameForAll->isChecked();
    Sheet()->BackButton()->setText(Text(IDS_PREVIOUS_FILE));
    Sheet()->NextButton()->setText(all || m_current + 1 >= count ? Text(IDS_START) : Text(IDS_NEXT_FILE));
    Sheet()->SetWizardButtons(all || m_current == 0 ? PSWIZB_NEXT : (PSWIZB_BACK | PSWIZB_NEXT));
    Sheet()->BackButton()->setVisible(!all);
}

void CFilterMainPage::LoadFile()
{
    const int count = m_tool.GetEntryCount();
    if (count == 0)
        return;
    // Keeps the position valid if the list is shorter than before: position 7 in a list of five
    // becomes 4. The empty list has returned already, as clamp needs an upper bound not below 0.
    m_current = std::clamp(m_current, 0, count - 1);
    UpdateButtons();
    if (m_current < static_cast<int>(m_tool.perFile.size())) {
        const CBatchFilter::FileSettings& own = m_tool.perFile[static_cast<std::size_t>(m_current)];
        // A file without stored text leaves the sheet alone, so it starts from the settings of the
        // file shown before it.
        if (!own.text.empty()) {
            m_filter.SetParameterText(own.text);
            m_skip->setChecked(own.skip);
        }
    }
    const DirEntryRefCountPtr entry = m_tool.GetEntry(m_current);
    const std::u16string path = entry ? entry->GetPath() : std::u16string();
    m_fileLine->setText(Text(IDS_FILE) + QLatin1Char(' ') + QString::fromStdU16String(FileNameOfPath(path)));
    m_counter->setText(Text(IDS_PICTURE) + QStringLiteral(" %1/%2").arg(m_current + 1).arg(count));
    StartDecode(path, m_current);
}

// Writes the sheet's text into the slot of the current file and does nothing when the tool has no
// slot for it. With withSkip false the slot keeps the skip mark it had.
void CFilterMainPage::StoreFile(bool withSkip)
{
    if (m_current < 0 || m_current >= static_cast<int>(m_tool.perFile.size()))
        return;
    CBatchFilter::FileSettings& own = m_tool.perFile[static_cast<std::size_t>(m_current)];
    own.text = m_filter.GetParameterText();
    if (withSkip)
        own.skip = m_skip->isChecked();
}

bool CFilterMainPage::OnSetActive()
{
    // Coming back to the page makes the sheet's changes count again after OnWizardNext switched
    // them off.
    m_ignoreChanges = false;
    {
        // The value comes from the tool, so the toggled handler is held back and need not write it
        // there again. The skip box is therefore enabled or disabled by hand.
        const QSignalBlocker quiet(m_sameForAll);
        m_sameForAll->setChecked(m_tool.sameForAll != 0);
        m_skip->setEnabled(m_tool.sameForAll == 0);
    }
    LoadFile();
    return true;
}

// Leaves the page only from the last file or with one set for all. With three files the first two
// presses store, step and stay; the third stores and goes on to the run. With one set for all the
// first press copies the sheet's text to commonSettings and goes on.
int CFilterMainPage::OnWizardNext()
{
    StoreFile(true);
    if (m_sameForAll->isChecked()) {
        m_tool.commonSettings = m_filter.GetParameterText();
    } else if (m_current + 1 < m_tool.GetEntryCount()) {
        ++m_current;
        LoadFile();
        return kWizardStay;
    }
    // The run filters with the sheet's settings from now on.
    m_ignoreChanges = true;
    // Joins the preview worker so that no decode goes on beside the run.
    StopDecode();
    return kWizardDefaultPage;
}

bool CFilterMainPage::OnBackspace()
{
    // Backspace steps back a file as Back does (nothing to step with one set for all).
    if (!m_sameForAll->isChecked())
        OnWizardBack();
    return true;
}

// Moves between files, never between pages, so every path returns kWizardStay. On the first file
// nothing is stored.
int CFilterMainPage::OnWizardBack()
{
    if (m_current == 0)
        return kWizardStay;
    StoreFile(false);
    --m_current;
    LoadFile();
    return kWizardStay;
}

// Fills a modal dialog from the tool and writes the choices back only on OK, so Cancel leaves them
// as they were. The JPEG settings are the exception: their own dialog stores them at once, and
// Cancel here does not take that back.
void CFilterMainPage::ShowOptions()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("filterOptions"));
    dialog.setWindowTitle(Text(IDS_OPTIONS));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QButtonGroup(&dialog);
    const unsigned outputs[] = {IDS_OUTPUT_REPLACE, IDS_OUTPUT_BESIDE, IDS_OUTPUT_FOLDER};
    // The index becomes the button's id, and the id is what goes into m_tool.output. The captions
    // must therefore stay in the order of the tool's output values.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(Text(outputs[i]));
        button->setObjectName(QStringLiteral("output%1").arg(i));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    auto* folder = new QComboBox;
    folder->setObjectName(QStringLiteral("outputFolder"));
    folder->setEditable(true);
    auto* browse = new QPushButton(Text(IDS_BROWSE));
    browse->setObjectName(QStringLiteral("browse"));
    connect(browse, &QPushButton::clicked, &dialog, [&dialog, folder] { BrowseOutputFolder(&dialog, *folder); });
    std::vector<std::u16string> history = ReadHistory(m_keyPath, kHistoryValue);
    // With no history yet, the tool's own folder is the one entry offered.
    if (history.empty() && !m_tool.outputFolder.empty())
        history.push_back(m_tool.outputFolder);
    for (const std::u16string& entry : history)
        folder->addItem(QString::fromStdU16String(entry));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(browse);
    layout->addLayout(folderRow);
    layout->addWidget(new QLabel(Text(IDS_EXISTS)));
    auto* overwrite = new QComboBox;
    overwrite->setObjectName(QStringLiteral("overwrite"));
    // Reads four consecutive string ids, 46735 to 46738. The position in the list is the tool's
    // overwrite value, so the order matters.
    for (unsigned i = 0; i < 4; ++i)
        overwrite->addItem(Text(IDS_OVERWRITE_FIRST + i));
    overwrite->setCurrentIndex(m_tool.overwrite);
    layout->addWidget(overwrite);
    auto box = [layout](unsigned id, int value) {
        auto* check = new QCheckBox(Text(id));
        check->setChecked(value != 0);
        layout->addWidget(check);
        return check;
    };
    QCheckBox* keepTime = box(IDS_KEEP_TIME, m_tool.keepLastModified);
    QCheckBox* autoClose = box(IDS_AUTO_CLOSE, m_tool.autoClose);
    QCheckBox* remember = box(IDS_REMEMBER, m_tool.rememberSettings);
    QCheckBox* keepCatalogue = box(IDS_KEEP_CATALOGUE, m_tool.keepCatalogueInfo);
    QCheckBox* keepMetadata = box(IDS_KEEP_METADATA, m_tool.keepMetadata);
    auto* jpeg = new QPushButton(Text(IDS_JPEG_SETTINGS));
    jpeg->setObjectName(QStringLiteral("jpegSettingsButton"));
    jpeg->setEnabled(batchwizard::EncoderHasOptionsDialog(kJpegFormat));
    layout->addWidget(jpeg, 0, Qt::AlignLeft);
    connect(jpeg, &QPushButton::clicked, &dialog, [this, &dialog] { EditJpegSettings(&dialog); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::helpRequested, &dialog, [&dialog] { ShowBatchToolHelp(&dialog, kOptionsHelpContext); });
    // Replacing the source needs neither a folder nor a rule for existing files, and a folder is
    // needed only for output into one.
    auto update = [group, folder, browse, overwrite] {
        folder->setEnabled(group->checkedId() == CBatchFilter::OUTPUT_FOLDER);
        browse->setEnabled(group->checkedId() == CBatchFilter::OUTPUT_FOLDER);
        overwrite->setEnabled(group->checkedId() != CBatchFilter::REPLACE_SOURCE);
    };
    // Needs an output value from 0 to 2, the ids given above. Checking a button in code does not
    // emit idClicked, so the controls are updated by hand and the folder shown is not reset on
    // opening.
    group->button(m_tool.output)->setChecked(true);
    update();
    connect(group, &QButtonGroup::idClicked, &dialog, [update, folder](int id) {
        update();
        // Choosing the output folder offers the newest folder of the history.
        if (id == CBatchFilter::OUTPUT_FOLDER && folder->count() > 0)
            folder->setCurrentIndex(0);
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Capturing the locals by reference works because exec() returns before they go out of scope.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // The folder is checked first. If it is refused, the handler returns before the
        // assignments below and the dialog stays open for another try.
        if (group->checkedId() == CBatchFilter::OUTPUT_FOLDER &&
            !AcceptOutputFolder(m_tool, *folder, m_keyPath, kHistoryValue, m_tool.outputFolder))
            return;
        m_tool.output = group->checkedId();
        m_tool.overwrite = overwrite->currentIndex();
        m_tool.keepLastModified = keepTime->isChecked() ? 1 : 0;
        m_tool.autoClose = autoClose->isChecked() ? 1 : 0;
        m_tool.rememberSettings = remember->isChecked() ? 1 : 0;
        m_tool.keepCatalogueInfo = keepCatalogue->isChecked() ? 1 : 0;
        m_tool.keepMetadata = keepMetadata->isChecked() ? 1 : 0;
        dialog.accept();
    });
    dialog.exec();
}

bool CFilterMainPage::EditJpegSettings(QWidget* parent)
{
    // The settings of the JPEG files the filter writes, stored at once when the dialog gives them.
    const std::u16string value = m_tool.FilterName() + u"BatchFilterEncoderParams";
    std::vector<std::uint8_t> block = batchwizard::LoadEncoderBlock(m_keyPath.c_str(), value.c_str(), kJpegFormat);
    if (!batchwizard::EditEncoderBlock(parent, kJpegFormat, block))
        return false;
    return WriteEncoderParamsValue(m_keyPath.c_str(), value.c_str(), kJpegFormat, block.data(), HKEY_CURRENT_USER) == 1;
}

// ---- Building and running ----

std::unique_ptr<CFilterWizardSheet> MakeFilterWizard(CBatchFilter& tool, QWidget* owner, const std::u16string& keyPath)
{
    auto sheet = std::make_unique<CFilterWizardSheet>(tool, owner);
    sheet->AddPage(new CFilterMainPage(tool, keyPath), Text(IDS_MAIN_TITLE), kMainPage);
    CFilterWizardSheet* raw = sheet.get();
    // The callbacks hold the tool by reference and the sheet by plain pointer. The tool must
    // outlive the sheet, and the sheet owns the page that holds them.
    sheet->AddPage(new CBatchRunPage(
                       tool,
                       [&tool, raw](int index) {
                           // Handling events during the work lets the window repaint and a press
                           // of Cancel arrive. The next call then returns false, which tells the
                           // filter to stop within the current file.
                           tool.ProcessFile(index, [raw] {
                               QApplication::processEvents();
                               return !raw->cancelled;
                           });
                       },
                       [&tool] { return tool.autoClose != 0; }, IDS_PROGRESS_TITLE, IDS_PROGRESS_SUBTITLE),
                   Text(IDS_PROGRESS_TITLE), kProgressPage);
    sheet->AddPage(new CBatchFinishPage(tool, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDS_FAILED_FILES),
                   Text(IDS_FINISH_TITLE), kFinishPage);
    sheet->resize(860, 640);
    return sheet;
}

bool RunFilterWizard(CBatchFilter& tool, QWidget* owner, const std::u16string& keyPath,
                     const std::u16string& defaultFolder, CDirRefTable* entries)
{
    // Comes first because the pages take their starting values from the tool.
    tool.LoadSettings(keyPath, defaultFolder, entries);
    bool finished = false;
    {
        // The inner scope destroys the sheet, and with it the page that lent the tool its filter,
        // before the settings are saved.
        auto sheet = MakeFilterWizard(tool, owner, keyPath);
        finished = sheet->DoModal() == 1;
    }
    if (finished)
        tool.SaveSettings();
    return finished;
}
