/*
 * Builds and runs the wizard that turns and mirrors a batch of pictures, with one operation for
 * all files or one chosen file by file. MainPage writes each choice into the CBatchRotate object
 * shared by all pages, the options dialog edits the same object, and the run page then calls
 * ProcessFile with an index. The preview is decoded on a worker thread that posts its result back
 * to the page, where the chosen operation is applied to the decoded picture. RunRotateWizard loads
 * the settings before the pages are built and saves them only after the wizard was finished.
 */
#include "batch/wizards/CRotateWizard.h"

#include "batch/tools/BatchHistory.h"
#include "batch/wizards/BatchToolPages.h"
#include "batch/wizard/BatchPreview.h"
#include "core/ui/DibView.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/SurfaceDIB.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QFrame>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace orquil::ui;

namespace {

constexpr int kMainPage = 4611;
constexpr int kProgressPage = 4614;
constexpr int kFinishPage = 4612;

constexpr unsigned IDS_ROTATE_CAPTION = 4181;
constexpr unsigned IDS_MAIN_TITLE = 4191;
constexpr unsigned IDS_MAIN_SUBTITLE = 4202;
constexpr unsigned IDS_PROGRESS_TITLE = 4198;
constexpr unsigned IDS_PROGRESS_SUBTITLE = 4199;
constexpr unsigned IDS_FINISH_TITLE = 4185;
constexpr unsigned IDS_FINISH_SUBTITLE = 4186;
constexpr unsigned IDS_FIRST_OPERATION = 46720; ///< the operations 0 to 8 follow in order
constexpr unsigned IDS_OUTPUT_REPLACE = 46730; ///< beside the source and into a folder follow in order
constexpr unsigned IDS_KEEP_MODIFIED = 46733;
constexpr unsigned IDS_AUTO_CLOSE = 46702;
constexpr unsigned IDS_KEEP_CATALOGUE = 46706;
constexpr unsigned IDS_KEEP_METADATA = 46707;
constexpr unsigned IDS_ALL_PAGES = 46713;
constexpr unsigned IDS_FORCE_LOSSLESS = 46859;
constexpr unsigned IDS_USE_PREVIOUS = 46860;
constexpr unsigned IDS_APPLY_TO_ALL = 46861;
constexpr unsigned IDS_CHOOSE_OPERATION = 4197;
constexpr unsigned IDS_REMEMBER = 46703;
constexpr unsigned IDS_WHEN_EXISTS = 46711;
constexpr unsigned IDS_FAILED_FILES = 46739;
constexpr unsigned IDS_OVERWRITE_ASK = 4097;
constexpr unsigned IDS_OVERWRITE_SKIP = 4131;
constexpr unsigned IDS_OVERWRITE_REPLACE = 4126;
constexpr unsigned IDS_OVERWRITE_NUMBERED = 4124;
constexpr unsigned IDS_START = 4200;
constexpr unsigned IDS_NEXT_FILE = 4092;
constexpr unsigned IDS_PREVIOUS_FILE = 4093;
constexpr unsigned IDS_FILE = 4184;
constexpr unsigned IDS_PICTURE = 4194;
constexpr unsigned IDS_OPTIONS = 46853;
constexpr unsigned IDS_NO_PREVIEW = 46951;
constexpr unsigned IDS_BROWSE = 46710;
constexpr int kMainHelp = 5500;
constexpr int kOptionsHelp = 5550;
constexpr char16_t kHistoryValue[] = u"BatchRotateHistDstFolders";
constexpr int kPreviewSide = 200;

/// The picture as the operation leaves it (automatic and none show it as it is).
QImage Turned(const QImage& image, int operation)
{
    // A positive angle turns clockwise, as y grows downwards. The mirroring comes after the turn,
    // and the order matters: with TURN_RIGHT_MIRROR the top left corner goes to the top right and
    // is mirrored back to the top left. Mirrored first, it would end at the bottom right.
    QTransform turn;
    switch (operation) {
    case CBatchRotate::TURN_LEFT:
    case CBatchRotate::TURN_LEFT_MIRROR: turn.rotate(-90); break;
    case CBatchRotate::TURN_180: turn.rotate(180); break;
    case CBatchRotate::TURN_RIGHT:
    case CBatchRotate::TURN_RIGHT_MIRROR: turn.rotate(90); break;
    default: break;
    }
    QImage result = image.transformed(turn);
    if (operation == CBatchRotate::MIRROR || operation == CBatchRotate::TURN_RIGHT_MIRROR ||
        operation == CBatchRotate::TURN_LEFT_MIRROR)
        result = result.mirrored(true, false);
    else if (operation == CBatchRotate::FLIP)
        result = result.mirrored(false, true);
    return result;
}

QString Text(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

/// The output and file options of the run, edited in the tool when the dialog ends with OK.
class CBatchRotateOptionsDialog : public QDialog {
public:
    CBatchRotateOptionsDialog(CBatchRotate& tool, const std::u16string& keyPath, QWidget* owner)
        : QDialog(owner), m_tool(tool), m_keyPath(keyPath)
    {
        setObjectName(QStringLiteral("rotateOptions"));
        setWindowTitle(Text(IDS_OPTIONS));
        auto* layout = new QVBoxLayout(this);
        m_forceLossless = AddBox(layout, IDS_FORCE_LOSSLESS, "forceLossless", tool.forceLossless);
        layout->addSpacing(6);
        m_outputs = new QButtonGroup(this);
        for (int mode = 0; mode < 3; ++mode) {
            auto* button = new QRadioButton(Text(IDS_OUTPUT_REPLACE + static_cast<unsigned>(mode)));
            button->setObjectName(QStringLiteral("output%1").arg(mode));
            m_outputs->addButton(button, mode);
            layout->addWidget(button);
        }
        auto* folderRow = new QHBoxLayout;
        m_folder = new QComboBox;
        m_folder->setObjectName(QStringLiteral("outputFolder"));
        m_folder->setEditable(true);
        m_folder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_browse = new QPushButton(Text(IDS_BROWSE));
        folderRow->addWidget(m_folder, 1);
        folderRow->addWidget(m_browse);
        layout->addLayout(folderRow);
        auto* existsRow = new QHBoxLayout;
        existsRow->addWidget(new QLabel(Text(IDS_WHEN_EXISTS)));
        m_overwrite = new QComboBox;
        m_overwrite->setObjectName(QStringLiteral("overwrite"));
        // These ids are not consecutive, so they are listed. Their order gives the stored number:
        // ask is 0, skip 1, overwrite 2 and numbered 3.
        for (unsigned id : {IDS_OVERWRITE_ASK, IDS_OVERWRITE_SKIP, IDS_OVERWRITE_REPLACE, IDS_OVERWRITE_NUMBERED})
            m_overwrite->addItem(Text(id));
        existsRow->addWidget(m_overwrite, 1);
        layout->addLayout(existsRow);
        layout->addSpacing(6);
        m_keepModified = AddBox(layout, IDS_KEEP_MODIFIED, "keepModified", tool.keepLastModified);
        m_usePrevious = AddBox(layout, IDS_USE_PREVIOUS, "usePrevious", tool.usePreviousOperation);
        m_autoClose = AddBox(layout, IDS_AUTO_CLOSE, "autoClose", tool.autoClose);
        m_remember = AddBox(layout, IDS_REMEMBER, "remember", tool.rememberSettings);
        m_keepCatalogue = AddBox(layout, IDS_KEEP_CATALOGUE, "keepCatalogue", tool.keepCatalogueInfo);
        m_keepMetadata = AddBox(layout, IDS_KEEP_METADATA, "keepMetadata", tool.keepMetadata);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
        layout->addWidget(buttons);

        for (const std::u16string& folder : ReadHistory(m_keyPath, kHistoryValue))
            m_folder->addItem(QString::fromStdU16String(folder));
        if (m_folder->count() == 0 && !tool.outputFolder.empty())
            m_folder->addItem(QString::fromStdU16String(tool.outputFolder));
        m_folder->setCurrentIndex(0);
        // A stored number outside the choices is pulled into range: an overwrite of 7 selects 3,
        // an output mode of -1 selects 0. That way an output button is checked before
        // EnableForOutput asks for it.
        m_overwrite->setCurrentIndex(std::clamp(tool.overwrite, 0, 3));
        if (QAbstractButton* button = m_outputs->button(std::clamp(tool.outputMode, 0, 2)))
            button->setChecked(true);
        EnableForOutput(false);

        // idClicked reports only clicks, not the setChecked above. Filling the dialog therefore
        // does not count as choosing the folder output, which would select the first history
        // entry.
        connect(m_outputs, &QButtonGroup::idClicked, this, [this](int) { EnableForOutput(true); });
        connect(m_browse, &QPushButton::clicked, this, [this] { BrowseOutputFolder(this, *m_folder); });
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowBatchToolHelp(this, kOptionsHelp); });
    }

private:
    // The tool keeps its flags as int: any value but 0 checks the box, and OnOK writes back 0 or
    // 1.
    QCheckBox* AddBox(QVBoxLayout* layout, unsigned textId, const char* name, int value)
    {
        auto* box = new QCheckBox(Text(textId));
        box->setObjectName(QLatin1String(name));
        box->setChecked(value != 0);
        layout->addWidget(box);
        return box;
    }

    /// Only an output folder takes the folder box; replacing the original asks nothing about an
    /// existing output. Choosing the folder takes the newest one of its history.
    void EnableForOutput(bool chosen)
    {
        const int mode = m_outputs->checkedId();
        m_folder->setEnabled(mode == CBatchRotate::OUTPUT_FOLDER);
        m_browse->setEnabled(mode == CBatchRotate::OUTPUT_FOLDER);
        m_overwrite->setEnabled(mode != CBatchRotate::REPLACE_ORIGINAL);
        if (chosen && mode == CBatchRotate::OUTPUT_FOLDER && m_folder->count() > 0)
            m_folder->setCurrentIndex(0);
    }

    // The folder is checked before the options are written: when it is refused the dialog stays
    // open and the assignments below do not happen, so a later Cancel leaves the earlier options
    // in force. For the other outputs the text of the folder box is stored as it stands, without a
    // check.
    void OnOK()
    {
        const int mode = std::max(m_outputs->checkedId(), 0);
        std::u16string folder = m_folder->currentText().toStdU16String();
        if (mode == CBatchRotate::OUTPUT_FOLDER && !AcceptOutputFolder(m_tool, *m_folder, m_keyPath, kHistoryValue, folder))
            return;
        m_tool.outputMode = mode;
        m_tool.outputFolder = folder;
        m_tool.overwrite = m_overwrite->currentIndex();
        m_tool.forceLossless = m_forceLossless->isChecked() ? 1 : 0;
        m_tool.keepLastModified = m_keepModified->isChecked() ? 1 : 0;
        m_tool.usePreviousOperation = m_usePrevious->isChecked() ? 1 : 0;
        m_tool.autoClose = m_autoClose->isChecked() ? 1 : 0;
        m_tool.rememberSettings = m_remember->isChecked() ? 1 : 0;
        m_tool.keepCatalogueInfo = m_keepCatalogue->isChecked() ? 1 : 0;
        m_tool.keepMetadata = m_keepMetadata->isChecked() ? 1 : 0;
        accept();
    }

    CBatchRotate& m_tool;
    std::u16string m_keyPath;
    QCheckBox* m_forceLossless;
    QButtonGroup* m_outputs;
    QComboBox* m_folder;
    QPushButton* m_browse;
    QComboBox* m_overwrite;
    QCheckBox* m_keepModified;
    QCheckBox* m_usePrevious;
    QCheckBox* m_autoClose;
    QCheckBox* m_remember;
    QCheckBox* m_keepCatalogue;
    QCheckBox* m_keepMetadata;
};

/// What the preview worker found in a file.
struct PreviewPicture {
    // Filled on the worker and then copied into the call queued to the page, so the two threads do
    // not work on one object. If the document callback does not run, orientation and pages stay 0.
    CDIBPtr fitted;
    int orientation = 0;
    int pages = 0;
};

// m_current is the file whose choice is on screen. A step to another file has to call
// StoreCurrentChoice before it changes m_current and ShowCurrentFile after it, or the choice would
// be lost or land in the wrong record.
class MainPage : public CBatchToolPage {
public:
    MainPage(CBatchRotate& tool, std::u16string keyPath) : m_tool(tool), m_keyPath(std::move(keyPath))
    {
        auto* layout = BatchPageLayout(this, IDS_MAIN_TITLE, IDS_MAIN_SUBTITLE);
        // More than one file: one operation for all, or one per file chosen file by file.
        m_applyToAll = new QCheckBox(Text(IDS_APPLY_TO_ALL));
        m_applyToAll->setObjectName(QStringLiteral("applyToAll"));
        layout->addWidget(m_applyToAll);
        auto* row = new QHBoxLayout;
        auto* grid = new QGridLayout;
        // Check buttons of which at most one is on: a click on the one that is on turns it off.
        m_operations = new QButtonGroup(this);
        m_operations->setExclusive(false);
        for (int op = 1; op <= 8; ++op) {
            // The operation number is the text offset, the button id and, less one, the place in a
            // grid of two columns: operation 5 uses text 46725 in row 2, column 0.
            auto* button = new QCheckBox(Text(IDS_FIRST_OPERATION + static_cast<unsigned>(op)));
            button->setObjectName(QStringLiteral("operation%1").arg(op));
            m_operations->addButton(button, op);
            grid->addWidget(button, (op - 1) / 2, (op - 1) % 2);
        }
        // Turns the later pages of a multi-page file too; kept with the operation it goes with.
        m_allPages = new QCheckBox(Text(IDS_ALL_PAGES));
        m_allPages->setObjectName(QStringLiteral("allPages"));
        grid->addWidget(m_allPages, 4, 0, 1, 2);
        m_options = new QPushButton(Text(IDS_OPTIONS));
        m_options->setObjectName(QStringLiteral("options"));
        grid->addWidget(m_options, 5, 0, Qt::AlignLeft);
        grid->setRowStretch(6, 1);
        row->addLayout(grid, 1);
        auto* previewColumn = new QVBoxLayout;
        // The preview box: the preview window fits itself to the picture inside it.
        RegisterDibViewClass(orquil::lang::GetResourceHandle());
        m_previewBox = new QFrame;
        m_previewBox->setObjectName(QStringLiteral("previewBox"));
        m_previewBox->setFixedSize(kPreviewSide, kPreviewSide);
        m_previewBox->setFrameShape(QFrame::StyledPanel);
        // The view is a child of the box but not part of its layout, which holds only the
        // placeholder. ShowInRect places it, and a layout would interfere with that.
        m_preview = new DibView(m_previewBox);
        m_preview->SetClientEdge(true);
        m_preview->setObjectName(QStringLiteral("preview"));
        m_preview->hide();
        // Holds the preview's place until a picture is shown, and stays when none can be had.
        m_placeholder = new QLabel(Text(IDS_NO_PREVIEW));
        m_placeholder->setObjectName(QStringLiteral("previewPlaceholder"));
        m_placeholder->setAlignment(Qt::AlignCenter);
        m_placeholder->setWordWrap(true);
        auto* inside = new QVBoxLayout(m_previewBox);
        inside->addWidget(m_placeholder);
        previewColumn->addWidget(m_previewBox);
        m_fileText = new QLabel;
        m_fileText->setObjectName(QStringLiteral("fileText"));
        m_position = new QLabel;
        m_position->setObjectName(QStringLiteral("position"));
        previewColumn->addWidget(m_fileText);
        previewColumn->addWidget(m_position);
        previewColumn->addStretch();
        row->addLayout(previewColumn);
        layout->addLayout(row);
        layout->addStretch();

        // Only a button going on clears the others. One going off just refreshes the preview, so
        // clicking the checked button leaves none checked, which CheckedOperation reports as NONE.
        connect(m_operations, &QButtonGroup::idToggled, this, [this](int id, bool on) {
            if (on) {
                for (QAbstractButton* other : m_operations->buttons()) {
                    if (other != m_operations->button(id)) {
                        const QSignalBlocker quiet(other);
                        other->setChecked(false);
                    }
                }
            }
            PreviewOperation();
        });
        // isChecked() already gives the new state here. Turning the box on stores the operation
        // shown as the one for all; turning it off stores it for the file at m_current. Either way
        // the refresh shows the same choice again.
        connect(m_applyToAll, &QCheckBox::toggled, this, [this](bool) {
            // The choice shown goes with the mode it was made in.
            StoreCurrentChoice(!m_applyToAll->isChecked());
            ShowCurrentFile();
        });
        // In per-file mode nothing is written here: the mark goes into the file's record together
        // with the operation, in StoreCurrentChoice.
        connect(m_allPages, &QCheckBox::toggled, this, [this](bool on) {
            if (!PerFile())
                m_tool.allPages = on ? 1 : 0;
        });
        connect(m_options, &QPushButton::clicked, this, [this] {
            CBatchRotateOptionsDialog dialog(m_tool, m_keyPath, this);
            dialog.exec();
        });
    }

    // The worker uses this page's m_quit, so it must have ended before the members go. Destroying
    // a std::thread that is still joinable would also terminate the program.
    ~MainPage() override { StopDecode(); }

    /// Pictures decoded for the preview so far (for tests).
    int DecodedCount() const { return m_decoded; }

    bool OnSetActive() override
    {
        {
            // Without the block, checking the box would run its handler before the operation
            // buttons are filled, and StoreCurrentChoice would replace the loaded operation with
            // NONE.
            const QSignalBlocker block(m_applyToAll);
            m_applyToAll->setEnabled(m_tool.GetEntryCount() > 1);
            m_applyToAll->setChecked(m_tool.GetEntryCount() > 1 && m_tool.applyToAll != 0);
        }
        m_current = 0;
        ShowCurrentFile();
        return true;
    }

    // Back moves between files, not pages, so the wizard stays here whether or not there was an
    // earlier file.
    int OnWizardBack() override
    {
        StepBack();
        return kWizardStay;
    }

    int OnWizardNext() override
    {
        // The choice is stored before anything is decided, so the checks below see it. With three
        // files in per-file mode, Next moves on from the files 0 and 1 and reaches the checks on
        // file 2; with one operation for all it gets there at once.
        const bool perFile = PerFile();
        StoreCurrentChoice(perFile);
        if (perFile && m_current + 1 < m_tool.GetEntryCount()) {
            ++m_current;
            ShowCurrentFile();
            return kWizardStay;
        }
        // In per-file mode one file with an operation is enough; the others may stay at NONE.
        const bool chosen = perFile ? std::any_of(m_tool.files.begin(), m_tool.files.end(),
                                                  [](const CBatchRotate::RotateFile& file) {
                                                      return file.operation != CBatchRotate::NONE;
                                                  })
                                    : m_tool.operation != CBatchRotate::NONE;
        if (!chosen) {
            const std::u16string text = orquil::lang::LoadString(IDS_CHOOSE_OPERATION);
            const std::u16string caption = orquil::lang::LoadString(IDS_ROTATE_CAPTION);
            MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
            return kWizardStay;
        }
        // A single file with its record counts as per file, so this stores 0 although the box was
        // disabled and the user had no say in it.
        m_tool.applyToAll = perFile ? 0 : 1;
        // A folder remembered from an earlier run may be gone: it is checked (and made) again.
        if (m_tool.outputMode == CBatchRotate::OUTPUT_FOLDER) {
            // The result goes into a string of its own, so a refused folder leaves the one in the
            // tool as it was.
            std::u16string resolved;
            if (!m_tool.ValidateOutputFolder(m_tool.outputFolder, std::u16string(), &resolved))
                return kWizardStay;
            m_tool.outputFolder = resolved;
        }
        return kWizardDefaultPage;
    }

protected:
    bool OnBackspace() override
    {
        StepBack();
        return true;
    }

private:
    /// One operation per file: more than one file, each with its record, and apply to all off.
    bool PerFile() const
    {
        // Apply to all is asked about only when there are several files, so one file with one
        // record gives true. Three files with two records give false, which keeps the callers from
        // indexing files with an m_current that has no record.
        const int count = m_tool.GetEntryCount();
        return count > 0 && m_tool.files.size() == static_cast<std::size_t>(count) &&
               !(count > 1 && m_applyToAll->isChecked());
    }

    void StepBack()
    {
        if (!PerFile() || m_current == 0)
            return;
        StoreCurrentChoice(true);
        --m_current;
        ShowCurrentFile();
    }

    /// The operation of the button that is on, looked for in the order of the turns first.
    int CheckedOperation() const
    {
        // Each value listed must be a button id given in the constructor, 1 to 8; for another one
        // button() would return null.
        for (int op : {CBatchRotate::TURN_RIGHT, CBatchRotate::TURN_180, CBatchRotate::TURN_LEFT,
                       CBatchRotate::AUTOMATIC, CBatchRotate::MIRROR, CBatchRotate::FLIP,
                       CBatchRotate::TURN_RIGHT_MIRROR, CBatchRotate::TURN_LEFT_MIRROR})
            if (m_operations->button(op)->isChecked())
                return op;
        return CBatchRotate::NONE;
    }

    /// Keeps the operation shown as the current file's (per file) or as the one for all.
    void StoreCurrentChoice(bool perFile)
    {
        // The caller passes the mode instead of leaving it to PerFile(), because the apply-to-all
        // handler has to name where the choice goes. An index without a record falls back to the
        // operation for all.
        const int operation = CheckedOperation();
        const int allPages = m_allPages->isChecked() ? 1 : 0;
        if (perFile && static_cast<std::size_t>(m_current) < m_tool.files.size()) {
            m_tool.files[static_cast<std::size_t>(m_current)].operation = operation;
            m_tool.files[static_cast<std::size_t>(m_current)].allPages = allPages;
        } else {
            m_tool.operation = operation;
            m_tool.allPages = allPages;
        }
    }

    void ShowCurrentFile()
    {
        // With one operation for all, a temporary record stands in for the file's own and the
        // first file serves as the example, shown as 1/5 for five files. m_current is kept, so
        // leaving that mode returns to the same file.
        const bool perFile = PerFile();
        const int count = m_tool.GetEntryCount();
        const CBatchRotate::RotateFile shown = perFile ? m_tool.files[static_cast<std::size_t>(m_current)]
                                                       : CBatchRotate::RotateFile{m_tool.operation, m_tool.allPages};
        {
            const QSignalBlocker quiet(m_allPages);
            m_allPages->setChecked(shown.allPages != 0);
        }
        for (QAbstractButton* button : m_operations->buttons()) {
            const QSignalBlocker quiet(button);
            button->setChecked(m_operations->id(button) == shown.operation);
        }
        const int file = perFile ? m_current : 0;
        const DirEntryRefCountPtr entry = m_tool.GetEntry(file);
        m_fileText->setText(Text(IDS_FILE) + QLatin1Char(' ') +
                            (entry ? QString::fromStdU16String(FileNameOfPath(entry->GetPath())) : QString()));
        m_position->setText(Text(IDS_PICTURE) + QStringLiteral(" %1/%2").arg(file + 1).arg(count));
        StartDecode(file);
        UpdateWizardButtons();
    }

    /// Decodes the file's picture for the preview on a worker, one at a time.
    void StartDecode(int file)
    {
        // A file already decoded only needs its preview drawn again. While the picture is null,
        // because decoding failed or has not finished, the same file is decoded anew.
        if (file == m_shownFile && !m_picture.isNull()) {
            PreviewOperation();
            return;
        }
        // The old worker must be joined first: assigning to a std::thread that is still joinable
        // terminates the program, and clearing m_quit earlier could make the old worker miss its
        // stop. The page waits here until that worker ends.
        StopDecode();
        m_shownFile = file;
        m_picture = QImage();
        ClearPreview();
        m_placeholder->show();
        const DirEntryRefCountPtr entry = m_tool.GetEntry(file);
        if (!entry)
            return;
        m_quit = false;
        // The path is captured by value, so the worker does not need the entry. Of the page it
        // reads only m_quit; the other members and the widgets are touched in the queued call,
        // which runs on the page's own thread.
        m_worker = std::thread([this, path = entry->GetPath(), file] {
            PreviewPicture found;
            found.fitted = DecodePreviewFitted(path, kPreviewSide - 4, m_quit, [&found](Image& document) {
                found.pages = document.GetPageCount();
                found.orientation = CBatchRotate::ExifOrientationOf(document);
            });
            if (m_quit)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, found, file] {
                    // A result can already be queued when the user moves on. If file 0 has posted
                    // its picture and m_shownFile has become 1, the late call is dropped here
                    // instead of showing the wrong file.
                    if (file != m_shownFile)
                        return;
                    ++m_decoded;
                    // A file that cannot be decoded leaves the preview empty.
                    m_picture = PreviewImageOf(found.fitted);
                    // Has to be set before PreviewOperation, which derives the automatic operation
                    // from it.
                    m_orientation = found.orientation;
                    m_allPages->setEnabled(found.pages > 1);
                    PreviewOperation();
                },
                Qt::QueuedConnection);
        });
    }

    void StopDecode()
    {
        m_quit = true;
        if (m_worker.joinable())
            m_worker.join();
    }

    /// The preview of the checked operation; automatic shows what the run will make of this file.
    void PreviewOperation()
    {
        m_placeholder->setVisible(m_picture.isNull());
        if (m_picture.isNull()) {
            ClearPreview();
            return;
        }
        int operation = CheckedOperation();
        // Turned does nothing for AUTOMATIC, so it is first translated into a concrete operation,
        // from the file's orientation and from whether the decoder's own EXIF rotation is on.
        if (operation == CBatchRotate::AUTOMATIC)
            operation = CBatchRotate::AutomaticOperation(m_orientation, CBatchOperation::IsDecoderExifRotateOn() != 0);
        const CDIBPtr shown = SurfaceToDIB(Turned(m_picture, operation).convertToFormat(QImage::Format_RGB888), false);
        if (shown.IsNull()) {
            ClearPreview();
            return;
        }
        // The window never copies its bitmap: it is held here until the next one is shown.
        const QRect box = m_previewBox->rect();
        // QRect::right() is left + width - 1, while a RECT ends one past the last pixel. For a box
        // 200 wide the sum gives 200, where box.right() would give 199.
        m_preview->ShowInRect(shown->GetBitmapInfo(), shown->GetBits(),
                              RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()});
        // Assigned only after the window has been given the new bitmap: this releases the previous
        // one, which the window was using until then.
        m_shown = shown;
    }

    void ClearPreview()
    {
        // The window lets go of the bitmap before m_shown releases it below; the other way round
        // it would point at freed memory for a moment.
        m_preview->SetDib(nullptr, nullptr);
        m_preview->hide();
        m_shown = CDIBPtr();
    }

    /// Back and Next step through the files one by one, Next starting the run on the last.
    void UpdateWizardButtons()
    {
        CPropertySheet* sheet = Sheet();
        if (sheet == nullptr)
            return;
        const int count = m_tool.GetEntryCount();
        const bool perFile = PerFile();
        // With three files in per-file mode the first shows Next alone, the second Back and Next,
        // and the third Back and the start text. With one operation for all, the single step is
        // also the last.
        const bool last = !perFile || m_current + 1 >= count;
        sheet->SetWizardButtons(perFile && m_current > 0 ? (PSWIZB_BACK | PSWIZB_NEXT) : PSWIZB_NEXT);
        sheet->BackButton()->setText(Text(IDS_PREVIOUS_FILE));
        sheet->NextButton()->setText(last ? Text(IDS_START) : Text(IDS_NEXT_FILE));
    }

    CBatchRotate& m_tool;
    std::u16string m_keyPath;
    QCheckBox* m_applyToAll;
    QCheckBox* m_allPages;
    QPushButton* m_options;
    QLabel* m_fileText;
    QLabel* m_position;
    QFrame* m_previewBox;
    DibView* m_preview;
    QLabel* m_placeholder;
    // The decoded picture before any operation. Each preview is turned from this one, so changing
    // the operation needs no new decoding and turns do not add up.
    QImage m_picture;
    CDIBPtr m_shown;
    int m_orientation = 0;
    // The file that m_picture belongs to or is being decoded for; -1 before the first one.
    int m_shownFile = -1;
    int m_decoded = 0;
    // Written by the page's thread and read by the worker while it runs, hence atomic.
    std::atomic<bool> m_quit{false};
    std::thread m_worker;
    int m_current = 0;
    QButtonGroup* m_operations;
};

} // namespace

// Keeps a reference to the caller's object, which must outlive the sheet.
CRotateWizardSheet::CRotateWizardSheet(CBatchRotate& operation, QWidget* owner)
    : CBatchToolSheet(Text(IDS_ROTATE_CAPTION), owner, kMainHelp), tool(operation)
{
}

std::unique_ptr<CRotateWizardSheet> MakeRotateWizard(CBatchRotate& tool, QWidget* owner, const std::u16string& keyPath)
{
    auto sheet = std::make_unique<CRotateWizardSheet>(tool, owner);
    sheet->AddPage(new MainPage(tool, keyPath), Text(IDS_MAIN_TITLE), kMainPage);
    // autoClose is read through a function because the options dialog can still change it after
    // this page was built.
    sheet->AddPage(new CBatchRunPage(
                       tool, [&tool](int index) { tool.ProcessFile(index); }, [&tool] { return tool.autoClose != 0; },
                       IDS_PROGRESS_TITLE, IDS_PROGRESS_SUBTITLE),
                   Text(IDS_PROGRESS_TITLE), kProgressPage);
    sheet->AddPage(new CBatchFinishPage(tool, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDS_FAILED_FILES),
                   Text(IDS_FINISH_TITLE), kFinishPage);
    sheet->resize(520, 460);
    return sheet;
}

bool RunRotateWizard(CBatchRotate& tool, QWidget* owner, const std::u16string& keyPath,
                     const std::u16string& defaultFolder, CDirRefTable* entries)
{
    tool.LoadSettings(keyPath, defaultFolder, entries);
    auto sheet = MakeRotateWizard(tool, owner, keyPath);
    const bool finished = sheet->DoModal() == 1;
    // The options dialog may have changed rememberSettings, so it is read after the wizard has
    // closed. The argument tells a run over several files from one over a single file, where apply
    // to all could not be chosen.
    if (finished && tool.rememberSettings)
        tool.SaveSettings(tool.GetEntryCount() > 1);
    return finished;
}
