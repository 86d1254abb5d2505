#include "batch/wizards/CRotateWizard.h"

#include "batch/tools/BatchHistory.h"
#include "batch/wizards/BatchToolPages.h"
#include "batch/wizard/BatchPreview.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QPixmap>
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
constexpr unsigned IDS_OVERWRITE_FIRST = 46735; ///< ask, skip, overwrite, numbered follow in order
constexpr unsigned IDS_AUTO_CLOSE = 46702;
constexpr unsigned IDS_KEEP_CATALOGUE = 46706;
constexpr unsigned IDS_KEEP_METADATA = 46707;
constexpr unsigned IDS_ALL_PAGES = 46713;
constexpr unsigned IDS_FORCE_LOSSLESS = 46859;
constexpr unsigned IDS_USE_PREVIOUS = 46860;
constexpr unsigned IDS_APPLY_TO_ALL = 46861;
constexpr unsigned IDS_FILE_OF = 4098;
constexpr unsigned IDS_CHOOSE_OPERATION = 4197;
constexpr unsigned IDS_REMEMBER = 46703;
constexpr unsigned IDS_WHEN_EXISTS = 46711;
constexpr unsigned IDS_FAILED_FILES = 46739;
constexpr char16_t kHistoryValue[] = u"BatchRotateHistDstFolders";
constexpr int kPreviewSide = 200;

/// The picture as the operation leaves it (automatic shows it as it is).
QImage Turned(const QImage& image, int operation)
{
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

class MainPage : public CPropertyPage {
public:
    MainPage(CBatchRotate& tool, std::u16string keyPath) : m_tool(tool), m_keyPath(std::move(keyPath))
    {
        auto* layout = BatchPageLayout(this, IDS_MAIN_TITLE, IDS_MAIN_SUBTITLE);
        auto* grid = new QGridLayout;
        auto* operations = new QButtonGroup(this);
        for (int op = 1; op <= 8; ++op) {
            auto* button = new QRadioButton(Text(IDS_FIRST_OPERATION + static_cast<unsigned>(op)));
            operations->addButton(button, op);
            grid->addWidget(button, (op - 1) / 2, (op - 1) % 2);
        }
        m_operations = operations;
        // More than one file: one operation for all, or one per file chosen file by file.
        m_applyToAll = new QCheckBox(Text(IDS_APPLY_TO_ALL));
        m_applyToAll->setObjectName(QStringLiteral("applyToAll"));
        m_applyToAll->setVisible(m_tool.GetEntryCount() > 1);
        m_fileText = new QLabel;
        m_fileText->setObjectName(QStringLiteral("fileText"));
        // Turns the later pages of a multi-page file too; kept with the operation it goes with.
        m_allPages = new QCheckBox(Text(IDS_ALL_PAGES));
        m_allPages->setObjectName(QStringLiteral("allPages"));
        grid->addWidget(m_allPages, 4, 0, 1, 2);
        layout->addWidget(m_applyToAll);
        layout->addWidget(m_fileText);
        auto* row = new QHBoxLayout;
        row->addLayout(grid, 1);
        m_preview = new QLabel;
        m_preview->setObjectName(QStringLiteral("preview"));
        m_preview->setMinimumSize(kPreviewSide, kPreviewSide);
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setFrameShape(QFrame::StyledPanel);
        row->addWidget(m_preview);
        layout->addLayout(row);
        connect(operations, &QButtonGroup::idToggled, this, [this](int, bool on) {
            if (on)
                ShowPreview();
        });
        connect(m_applyToAll, &QCheckBox::toggled, this, [this](bool) {
            // The choice shown goes with the mode it was made in.
            StoreCurrentChoice(!m_applyToAll->isChecked());
            ShowCurrentFile();
        });
        layout->addSpacing(8);
        auto* outputs = new QButtonGroup(this);
        for (int mode = 0; mode < 3; ++mode) {
            auto* button = new QRadioButton(Text(IDS_OUTPUT_REPLACE + static_cast<unsigned>(mode)));
            outputs->addButton(button, mode);
            layout->addWidget(button);
        }
        m_outputs = outputs;
        m_folder = new QComboBox;
        m_folder->setEditable(true);
        layout->addWidget(m_folder);
        auto* existsRow = new QGridLayout;
        existsRow->addWidget(new QLabel(Text(IDS_WHEN_EXISTS)), 0, 0);
        m_overwrite = new QComboBox;
        for (unsigned i = 0; i < 4; ++i)
            m_overwrite->addItem(Text(IDS_OVERWRITE_FIRST + i));
        existsRow->addWidget(m_overwrite, 0, 1);
        layout->addLayout(existsRow);
        m_keepModified = new QCheckBox(Text(IDS_KEEP_MODIFIED));
        m_autoClose = new QCheckBox(Text(IDS_AUTO_CLOSE));
        m_forceLossless = new QCheckBox(Text(IDS_FORCE_LOSSLESS));
        m_forceLossless->setObjectName(QStringLiteral("forceLossless"));
        m_keepCatalogue = new QCheckBox(Text(IDS_KEEP_CATALOGUE));
        m_keepMetadata = new QCheckBox(Text(IDS_KEEP_METADATA));
        m_keepMetadata->setObjectName(QStringLiteral("keepMetadata"));
        m_usePrevious = new QCheckBox(Text(IDS_USE_PREVIOUS));
        m_remember = new QCheckBox(Text(IDS_REMEMBER));
        m_remember->setObjectName(QStringLiteral("remember"));
        for (QCheckBox* box :
             {m_forceLossless, m_keepModified, m_keepMetadata, m_keepCatalogue, m_usePrevious, m_autoClose, m_remember})
            layout->addWidget(box);
        layout->addStretch();
        for (const std::u16string& folder : ReadHistory(m_keyPath, kHistoryValue))
            m_folder->addItem(QString::fromStdU16String(folder));
        if (m_folder->count() == 0 && !m_tool.outputFolder.empty())
            m_folder->addItem(QString::fromStdU16String(m_tool.outputFolder));
        connect(outputs, &QButtonGroup::idToggled, this, [this](int, bool) {
            m_folder->setEnabled(m_outputs->checkedId() == CBatchRotate::OUTPUT_FOLDER);
        });
    }

    ~MainPage() override { StopDecode(); }

    /// Pictures decoded for the preview so far (for tests).
    int DecodedCount() const { return m_decoded; }

    bool OnSetActive() override
    {
        {
            const QSignalBlocker block(m_applyToAll);
            m_applyToAll->setChecked(m_tool.GetEntryCount() <= 1 || m_tool.applyToAll != 0);
        }
        m_current = 0;
        ShowCurrentFile();
        if (QAbstractButton* button = m_outputs->button(m_tool.outputMode))
            button->setChecked(true);
        m_folder->setEnabled(m_tool.outputMode == CBatchRotate::OUTPUT_FOLDER);
        m_overwrite->setCurrentIndex(m_tool.overwrite);
        m_keepModified->setChecked(m_tool.keepLastModified != 0);
        m_autoClose->setChecked(m_tool.autoClose != 0);
        m_forceLossless->setChecked(m_tool.forceLossless != 0);
        m_keepCatalogue->setChecked(m_tool.keepCatalogueInfo != 0);
        m_keepMetadata->setChecked(m_tool.keepMetadata != 0);
        m_usePrevious->setChecked(m_tool.usePreviousOperation != 0);
        m_remember->setChecked(m_tool.rememberSettings != 0);
        UpdateWizardButtons();
        return true;
    }

    int OnWizardBack() override
    {
        if (PerFile() && m_current > 0) {
            StoreCurrentChoice(true);
            --m_current;
            ShowCurrentFile();
        }
        return kWizardStay;
    }

    int OnWizardNext() override
    {
        const bool perFile = PerFile();
        StoreCurrentChoice(perFile);
        if (perFile && m_current + 1 < m_tool.GetEntryCount()) {
            ++m_current;
            ShowCurrentFile();
            return kWizardStay;
        }
        const bool chosen = perFile ? std::any_of(m_tool.files.begin(), m_tool.files.end(),
                                                  [](const CBatchRotate::RotateFile& file) {
                                                      return file.operation != CBatchRotate::NONE;
                                                  })
                                    : m_tool.operation != CBatchRotate::NONE;
        if (!chosen) {
            const std::u16string text = orquil::lang::LoadString(IDS_CHOOSE_OPERATION);
            const std::u16string caption = orquil::lang::LoadString(IDS_ROTATE_CAPTION);
            MessageBoxW(reinterpret_cast<HWND>(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
            return kWizardStay;
        }
        m_tool.applyToAll = perFile ? 0 : 1;
        m_tool.outputMode = std::max(m_outputs->checkedId(), 0);
        m_tool.overwrite = m_overwrite->currentIndex();
        m_tool.keepLastModified = m_keepModified->isChecked() ? 1 : 0;
        m_tool.autoClose = m_autoClose->isChecked() ? 1 : 0;
        m_tool.forceLossless = m_forceLossless->isChecked() ? 1 : 0;
        m_tool.keepCatalogueInfo = m_keepCatalogue->isChecked() ? 1 : 0;
        m_tool.keepMetadata = m_keepMetadata->isChecked() ? 1 : 0;
        m_tool.usePreviousOperation = m_usePrevious->isChecked() ? 1 : 0;
        m_tool.rememberSettings = m_remember->isChecked() ? 1 : 0;
        if (m_tool.outputMode == CBatchRotate::OUTPUT_FOLDER) {
            if (!AcceptOutputFolder(m_tool, *m_folder, m_keyPath, kHistoryValue, m_tool.outputFolder))
                return kWizardStay;
        }
        return kWizardDefaultPage;
    }

private:
    /// One operation per file: more than one file, each with its record, and apply to all off.
    bool PerFile() const
    {
        const int count = m_tool.GetEntryCount();
        return count > 1 && m_tool.files.size() == static_cast<std::size_t>(count) && !m_applyToAll->isChecked();
    }

    /// Keeps the operation shown as the current file's (per file) or as the one for all.
    void StoreCurrentChoice(bool perFile)
    {
        const int operation = std::max(m_operations->checkedId(), 0);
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
        const bool perFile = PerFile();
        const int operation =
            perFile ? m_tool.files[static_cast<std::size_t>(m_current)].operation : m_tool.operation;
        m_allPages->setChecked((perFile ? m_tool.files[static_cast<std::size_t>(m_current)].allPages
                                        : m_tool.allPages) != 0);
        m_operations->setExclusive(false);
        for (QAbstractButton* button : m_operations->buttons())
            button->setChecked(false);
        m_operations->setExclusive(true);
        if (QAbstractButton* button = m_operations->button(operation))
            button->setChecked(true);
        m_fileText->setVisible(perFile);
        StartDecode(perFile ? m_current : 0);
        if (perFile) {
            QString text = Text(IDS_FILE_OF);
            text.replace(text.indexOf(QLatin1String("%d")), 2, QString::number(m_current + 1));
            text.replace(text.indexOf(QLatin1String("%d")), 2, QString::number(m_tool.GetEntryCount()));
            if (const DirEntryRefCountPtr entry = m_tool.GetEntry(m_current))
                text += QStringLiteral(": ") + QString::fromStdU16String(FileNameOfPath(entry->GetPath()));
            m_fileText->setText(text);
        }
        UpdateWizardButtons();
    }

    /// Decodes the file's picture for the preview on a worker, one at a time.
    void StartDecode(int file)
    {
        if (file == m_shownFile && !m_picture.isNull()) {
            ShowPreview();
            return;
        }
        StopDecode();
        m_shownFile = file;
        m_picture = QImage();
        m_preview->clear();
        const DirEntryRefCountPtr entry = m_tool.GetEntry(file);
        if (!entry)
            return;
        m_quit = false;
        m_worker = std::thread([this, path = entry->GetPath(), file] {
            const CDIBPtr fitted = DecodePreviewFitted(path, kPreviewSide - 4, m_quit);
            if (m_quit)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, fitted, file] {
                    if (file != m_shownFile)
                        return;
                    ++m_decoded;
                    // A file that cannot be decoded leaves the preview empty.
                    m_picture = PreviewImageOf(fitted);
                    ShowPreview();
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

    void ShowPreview()
    {
        if (m_picture.isNull()) {
            m_preview->clear();
            return;
        }
        m_preview->setPixmap(QPixmap::fromImage(Turned(m_picture, std::max(m_operations->checkedId(), 0))));
    }

    void UpdateWizardButtons()
    {
        if (CPropertySheet* sheet = Sheet())
            sheet->SetWizardButtons(PerFile() && m_current > 0 ? (PSWIZB_BACK | PSWIZB_NEXT) : PSWIZB_NEXT);
    }

    CBatchRotate& m_tool;
    std::u16string m_keyPath;
    QCheckBox* m_applyToAll;
    QCheckBox* m_allPages;
    QLabel* m_fileText;
    QLabel* m_preview;
    QImage m_picture;
    int m_shownFile = -1;
    int m_decoded = 0;
    std::atomic<bool> m_quit{false};
    std::thread m_worker;
    int m_current = 0;
    QButtonGroup* m_operations;
    QButtonGroup* m_outputs;
    QComboBox* m_folder;
    QComboBox* m_overwrite;
    QCheckBox* m_keepModified;
    QCheckBox* m_autoClose;
    QCheckBox* m_forceLossless;
    QCheckBox* m_keepCatalogue;
    QCheckBox* m_keepMetadata;
    QCheckBox* m_usePrevious;
    QCheckBox* m_remember;
};

} // namespace

CRotateWizardSheet::CRotateWizardSheet(CBatchRotate& operation, QWidget* owner)
    : CBatchToolSheet(Text(IDS_ROTATE_CAPTION), owner), tool(operation)
{
}

std::unique_ptr<CRotateWizardSheet> MakeRotateWizardWithKey(CBatchRotate& tool, QWidget* owner,
                                                            const std::u16string& keyPath)
{
    auto sheet = std::make_unique<CRotateWizardSheet>(tool, owner);
    sheet->AddPage(new MainPage(tool, keyPath), Text(IDS_MAIN_TITLE), kMainPage);
    sheet->AddPage(new CBatchRunPage(
                       tool, [&tool](int index) { tool.ProcessFile(index); }, [&tool] { return tool.autoClose != 0; },
                       IDS_PROGRESS_TITLE, IDS_PROGRESS_SUBTITLE),
                   Text(IDS_PROGRESS_TITLE), kProgressPage);
    sheet->AddPage(new CBatchFinishPage(tool, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDS_FAILED_FILES),
                   Text(IDS_FINISH_TITLE), kFinishPage);
    sheet->resize(520, 460);
    return sheet;
}

std::unique_ptr<CRotateWizardSheet> MakeRotateWizard(CBatchRotate& tool, QWidget* owner)
{
    return MakeRotateWizardWithKey(tool, owner, std::u16string());
}

bool RunRotateWizard(CBatchRotate& tool, QWidget* owner, const std::u16string& keyPath,
                     const std::u16string& defaultFolder, CDirRefTable* entries)
{
    tool.LoadSettings(keyPath, defaultFolder, entries);
    auto sheet = MakeRotateWizardWithKey(tool, owner, keyPath);
    const bool finished = sheet->DoModal() == 1;
    if (finished && tool.rememberSettings)
        tool.SaveSettings(tool.GetEntryCount() > 1);
    return finished;
}
