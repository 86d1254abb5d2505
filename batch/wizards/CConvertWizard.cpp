/*
 * Builds and runs the modal convert wizard over a CBatchConvert and supplies the prompts and
 * lookups that the tool asks of its host. Settings are loaded into the tool before the pages are
 * made; each page copies them into its controls when it becomes active and writes them back as the
 * user moves on, so the tool is the one state the pages share. The progress page then converts the
 * entries on the interface thread and pumps events between files. A run without errors ends on
 * that page, while a run with errors goes on to the list of failed files. Settings are saved only
 * after the sheet has finished, and only if the user asked for that.
 */
#include "batch/wizards/CConvertWizard.h"

#include "batch/tools/BatchHistory.h"
#include "batch/tools/CImageOperationHelper.h"
#include "batch/wizard/BatchEncoderControls.h"
#include "batch/wizards/BatchToolPages.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "ui/CPropertySheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

using namespace orquil::ui;

namespace {

constexpr int kHelpContext = 300;

// These are the ids under which the pages are added to the sheet, and OnWizardNext may return one
// as a jump target, so both uses must keep the same number.
constexpr int kFormatPage = 4584;
constexpr int kOptionsPage = 4586;
constexpr int kPagesPage = 4588;
constexpr int kProgressPage = 4589;
constexpr int kFinishPage = 4583;

constexpr unsigned IDS_CAPTION = 4005;
constexpr unsigned IDS_FORMAT_TAB = 4091;
constexpr unsigned IDS_OPTIONS_TAB = 4135;
constexpr unsigned IDS_FORMAT_COLUMN = 4110;
constexpr unsigned IDS_DESCRIPTION_COLUMN = 4111;
constexpr unsigned IDS_OVERWRITE_ASK = 4097;
constexpr unsigned IDS_OVERWRITE_SKIP = 4131;
constexpr unsigned IDS_OVERWRITE_REPLACE = 4126;
constexpr unsigned IDS_OVERWRITE_RENAME = 4124;
constexpr unsigned IDS_FILE_COUNT = 4098;
constexpr unsigned IDS_READ_ONLY_QUESTION = 4123;
constexpr unsigned IDS_READ_ONLY_CAPTION = 4136;
constexpr unsigned IDS_SKIP_OPTIONS = 46701;
constexpr unsigned IDS_FORMAT_OPTIONS = 46853;
constexpr unsigned IDS_START = 4237;
// Names the value under the tool's key where the encoder settings dialog is told to keep its
// block.
constexpr char16_t kEncoderParamsValue[] = u"BatchConvertEncoderParams";
constexpr unsigned IDS_AUTO_CLOSE = 46702;
constexpr unsigned IDS_REMEMBER = 46703;
constexpr unsigned IDS_KEEP_TIME = 46704;
constexpr unsigned IDS_REPLACE_ORIGINALS = 46705;
constexpr unsigned IDS_KEEP_CATALOGUE = 46706;
constexpr unsigned IDS_KEEP_METADATA = 46707;
constexpr unsigned IDS_BESIDE_SOURCE = 46708;
constexpr unsigned IDS_INTO_FOLDER = 46709;
constexpr unsigned IDS_BROWSE = 46710;
constexpr unsigned IDS_WHEN_EXISTS = 46711;
constexpr unsigned IDS_FIRST_PAGE = 46712;
constexpr unsigned IDS_ALL_PAGES = 46713;
constexpr unsigned IDS_MODE_PER_SOURCE = 46714;
constexpr unsigned IDS_MODE_PER_PAGE = 46715;
constexpr unsigned IDS_MODE_ALL = 46716;
constexpr unsigned IDS_FAILED_FILES = 46717;
constexpr unsigned IDS_TOOL_CAPTION = 4120;
// Reading the folder list and adding to it both go through this one name; if they differed,
// accepted folders would not come back.
constexpr char16_t kHistoryValue[] = u"ConvertHistDstFolders";

QString Text(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

// Puts a and b in place of the first two %d of the text. With 3 and 10, a text such as "%d of %d"
// becomes "3 of 10". A text with a single %d takes only a, and one with none is returned
// unchanged, so a translation that drops a number does no harm.
QString Formatted(unsigned id, int a, int b)
{
    QString text = Text(id);
    const int first = text.indexOf(QLatin1String("%d"));
    if (first < 0)
        return text;
    text.replace(first, 2, QString::number(a));
    // Searching from the start again is enough, because the digits just put in cannot form another
    // %d.
    const int second = text.indexOf(QLatin1String("%d"));
    if (second >= 0)
        text.replace(second, 2, QString::number(b));
    return text;
}

} // namespace

// The pages keep references to the operation, so it has to outlive the sheet.
CConvertWizardSheet::CConvertWizardSheet(CBatchConvert& operation, QWidget* owner)
    : CBatchToolSheet(Text(IDS_CAPTION), owner, kHelpContext), tool(operation)
{
}

namespace {

/// The page's own layout (every page has one), with the room a wizard page wants.
QVBoxLayout* PageLayout(CPropertyPage* page, unsigned titleId = 0, unsigned subtitleId = 0)
{
    if (titleId != 0)
        return BatchPageLayout(page, titleId, subtitleId);
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    layout->setContentsMargins(16, 12, 16, 12);
    return layout;
}

// The cast is unchecked: call it only for a page that has already been added to a
// CConvertWizardSheet.
CConvertWizardSheet* SheetOf(CPropertyPage* page) { return static_cast<CConvertWizardSheet*>(page->Sheet()); }

// The first page: chooses the output format and the options of the wizard itself. Its list is
// filled once, in the constructor, so the tool's stored format must be loaded before the page is
// made.
class FormatPage : public CBatchToolPage {
public:
    FormatPage(CBatchConvert& tool, std::u16string keyPath) : m_tool(tool), m_keyPath(std::move(keyPath))
    {
        auto* layout = PageLayout(this, 4010, 4011);
        auto* tabs = new QTabWidget(this);
        layout->addWidget(tabs);
        auto* formats = new QWidget;
        auto* formatsLayout = new QVBoxLayout(formats);
        m_list = new QTreeWidget;
        m_list->setObjectName(QStringLiteral("formatList"));
        m_list->setRootIsDecorated(false);
        m_list->setHeaderLabels({Text(IDS_FORMAT_COLUMN), Text(IDS_DESCRIPTION_COLUMN)});
        m_list->header()->resizeSection(0, 70);
        formatsLayout->addWidget(m_list);
        // The encoder's own settings of the format chosen, kept per format under the tool's key.
        m_formatOptions = new QPushButton(Text(IDS_FORMAT_OPTIONS));
        m_formatOptions->setObjectName(QStringLiteral("formatOptions"));
        formatsLayout->addWidget(m_formatOptions, 0, Qt::AlignLeft);
        tabs->addTab(formats, Text(IDS_FORMAT_TAB));
        auto* options = new QWidget;
        auto* optionsLayout = new QVBoxLayout(options);
        m_skip = new QCheckBox(Text(IDS_SKIP_OPTIONS));
        m_skip->setObjectName(QStringLiteral("skipOptions"));
        m_autoClose = new QCheckBox(Text(IDS_AUTO_CLOSE));
        m_remember = new QCheckBox(Text(IDS_REMEMBER));
        optionsLayout->addWidget(m_skip);
        optionsLayout->addWidget(m_autoClose);
        optionsLayout->addWidget(m_remember);
        optionsLayout->addStretch();
        tabs->addTab(options, Text(IDS_OPTIONS_TAB));
        // Two encoders may offer the same format id. The set keeps the first one met, so each id
        // has one row and the id alone identifies the choice.
        std::set<std::uint32_t> listed;
        for (IE_PlugIn* encoder : ThePlugInManager().GetEncoderPlugIns(false)) {
            // An encoder is loaded on demand to read its formats; one that fails to load is left
            // out and the others are still listed.
            if (!encoder->IsLoaded() && encoder->Load() != PLUGIN_LOAD_OK)
                continue;
            const auto* info = encoder->GetInfo();
            if (info == nullptr)
                continue;
            for (std::size_t i = 0; i < info->Count(); ++i) {
                const IEP_FormatInfo& format = info->At(i);
                if (!listed.insert(format.formatId).second)
                    continue;
                auto* row = new QTreeWidgetItem(m_list);
                // The length is capped at 8 characters here and at 40 for the description, so a
                // text without a terminator still ends there.
                row->setText(0, QString::fromLatin1(format.shortName, static_cast<int>(strnlen(format.shortName, 8))));
                row->setText(1, QString::fromLatin1(format.description,
                                                    static_cast<int>(strnlen(format.description, 40))));
                // The row carries the format id itself, which is what Next and the options button
                // read back; the visible texts are for display only.
                row->setData(0, Qt::UserRole, static_cast<qulonglong>(format.formatId));
                if (format.formatId == m_tool.formatCode)
                    m_list->setCurrentItem(row);
            }
        }
        // The stored format may not be among those offered, in which case the first row is chosen.
        // With no rows at all there is still no current item, and Next stays on this page.
        if (m_list->currentItem() == nullptr && m_list->topLevelItemCount() > 0)
            m_list->setCurrentItem(m_list->topLevelItem(0));
        connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
            // The press is put off until the list has finished handling the double click, so the
            // page is not changed from inside the list's own event. The timer is bound to the page
            // and does not fire once the page is gone.
            QTimer::singleShot(0, this, [this] { Sheet()->PressButton(PSBTN_NEXT); });
        });
        connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { UpdateFormatOptions(); });
        connect(m_skip, &QCheckBox::toggled, this, [this](bool on) { ApplyStartLook(on); });
        connect(m_formatOptions, &QPushButton::clicked, this, [this] { EditFormatOptions(); });
        // The current row was set before the signal was connected, so the button's first state has
        // to be worked out by hand.
        UpdateFormatOptions();
    }

    bool OnSetActive() override
    {
        {
            // Blocked so that setting the box does not run ApplyStartLook through toggled. The
            // call further down covers both cases, including the one where the box already had
            // this value and no signal would come.
            const QSignalBlocker quiet(m_skip);
            m_skip->setChecked(m_tool.skipOptions != 0);
        }
        m_autoClose->setChecked(m_tool.autoClose != 0);
        m_remember->setChecked(m_tool.rememberSettings != 0);
        Sheet()->SetWizardButtons(PSWIZB_NEXT);
        ApplyStartLook(m_skip->isChecked());
        return true;
    }

    int OnWizardNext() override
    {
        // These three are stored before the row is checked, so they reach the tool even when the
        // page stays for want of a format.
        m_tool.skipOptions = m_skip->isChecked() ? 1 : 0;
        m_tool.autoClose = m_autoClose->isChecked() ? 1 : 0;
        m_tool.rememberSettings = m_remember->isChecked() ? 1 : 0;
        QTreeWidgetItem* row = m_list->currentItem();
        if (row == nullptr)
            return kWizardStay;
        m_tool.SetFormatCode(static_cast<std::uint32_t>(row->data(0, Qt::UserRole).toULongLong()));
        if (m_tool.skipOptions) {
            // The stored output settings, all pages, each file's pages together.
            m_tool.pageChoice = CBatchConvert::ALL_PAGES;
            m_tool.multiPage = CBatchConvert::PAGES_PER_SOURCE;
            // The options and pages pages are jumped over, so nothing on them is read and the tool
            // converts with the output settings it already holds.
            return kProgressPage;
        }
        return kWizardDefaultPage;
    }

private:
    /// Skipping the options makes Next start the run: it says so, and Back has nowhere to go.
    void ApplyStartLook(bool on)
    {
        // Without a sheet there are no buttons to change.
        CPropertySheet* sheet = Sheet();
        if (sheet == nullptr)
            return;
        if (on) {
            // A null caption means that none has been saved. The test keeps a second call with on
            // from saving the start text as if it were the normal caption.
            if (m_nextCaption.isNull())
                m_nextCaption = sheet->NextButton()->text();
            sheet->NextButton()->setText(Text(IDS_START));
            sheet->BackButton()->hide();
        } else {
            if (!m_nextCaption.isNull())
                sheet->NextButton()->setText(m_nextCaption);
            // Back to null, so that the next switch to the start look saves the caption afresh.
            m_nextCaption = QString();
            sheet->BackButton()->show();
        }
    }

    // Returns 0 when no row is current, which the callers treat as no format.
    std::uint32_t FocusedFormat() const
    {
        const QTreeWidgetItem* row = m_list->currentItem();
        return row != nullptr ? static_cast<std::uint32_t>(row->data(0, Qt::UserRole).toULongLong()) : 0;
    }

    void UpdateFormatOptions()
    {
        const std::uint32_t format = FocusedFormat();
        m_formatOptions->setEnabled(format != 0 && batchwizard::EncoderHasOptionsDialog(format));
    }

    /// The block belongs to the format: choosing another one drops the block held before.
    void EditFormatOptions()
    {
        const std::uint32_t format = FocusedFormat();
        if (format == 0 || !batchwizard::EncoderHasOptionsDialog(format))
            return;
        // The format is set first because the block loaded next is the one for the tool's current
        // format.
        m_tool.SetFormatCode(format);
        m_tool.LoadEncoderParams();
        // The dialog edits a copy; the tool receives it only when the dialog reports success, so
        // otherwise the tool's block stays as it was loaded.
        std::vector<std::uint8_t> block = m_tool.GetEncoderParams();
        if (batchwizard::EditEncoderBlock(this, format, block, m_keyPath.empty() ? nullptr : m_keyPath.c_str(),
                                          kEncoderParamsValue))
            m_tool.SetEncoderParams(std::move(block));
    }

    CBatchConvert& m_tool;
    std::u16string m_keyPath;
    QTreeWidget* m_list;
    QPushButton* m_formatOptions;
    QString m_nextCaption;
    QCheckBox* m_skip;
    QCheckBox* m_autoClose;
    QCheckBox* m_remember;
};

// Chooses what is kept from the source, where the output goes and what happens when a file already
// exists.
class OptionsPage : public CBatchToolPage {
public:
    OptionsPage(CBatchConvert& tool, std::u16string keyPath) : m_tool(tool), m_keyPath(std::move(keyPath))
    {
        auto* layout = PageLayout(this, 4012, 4013);
        m_keepTime = new QCheckBox(Text(IDS_KEEP_TIME));
        m_replace = new QCheckBox(Text(IDS_REPLACE_ORIGINALS));
        m_catalogue = new QCheckBox(Text(IDS_KEEP_CATALOGUE));
        m_metadata = new QCheckBox(Text(IDS_KEEP_METADATA));
        for (QCheckBox* box : {m_keepTime, m_replace, m_catalogue, m_metadata})
            layout->addWidget(box);
        // The two buttons need no group: they share the page as parent, and Qt makes sibling radio
        // buttons exclusive.
        m_beside = new QRadioButton(Text(IDS_BESIDE_SOURCE));
        m_into = new QRadioButton(Text(IDS_INTO_FOLDER));
        layout->addWidget(m_beside);
        layout->addWidget(m_into);
        auto* row = new QHBoxLayout;
        m_folder = new QComboBox;
        m_folder->setEditable(true);
        m_folder->setObjectName(QStringLiteral("outputFolder"));
        m_browse = new QPushButton(Text(IDS_BROWSE));
        row->addWidget(m_folder, 1);
        row->addWidget(m_browse);
        layout->addLayout(row);
        layout->addWidget(new QLabel(Text(IDS_WHEN_EXISTS)));
        m_overwrite = new QComboBox;
        // The order of the items is the tool's numbering: index 0 asks, 1 skips, 2 replaces and 3
        // renames. OnWizardNext stores the index as it is, so reordering the items would change
        // the meaning of stored settings.
        for (unsigned id : {IDS_OVERWRITE_ASK, IDS_OVERWRITE_SKIP, IDS_OVERWRITE_REPLACE, IDS_OVERWRITE_RENAME})
            m_overwrite->addItem(Text(id));
        layout->addWidget(m_overwrite);
        layout->addStretch();
        connect(m_into, &QRadioButton::toggled, this, [this](bool on) {
            m_folder->setEnabled(on);
            m_browse->setEnabled(on);
        });
        connect(m_browse, &QPushButton::clicked, this, [this] { BrowseOutputFolder(this, *m_folder); });
        // The box opens on the first folder of the history. The tool's own output folder is
        // offered only when the history is empty.
        for (const std::u16string& folder : ReadHistory(m_keyPath, kHistoryValue))
            m_folder->addItem(QString::fromStdU16String(folder));
        if (m_folder->count() == 0 && !m_tool.outputFolder.empty())
            m_folder->addItem(QString::fromStdU16String(m_tool.outputFolder));
        m_folder->setCurrentIndex(0);
    }

    bool OnSetActive() override
    {
        m_keepTime->setChecked(m_tool.keepTimeStamp != 0);
        m_replace->setChecked(m_tool.replaceOriginals != 0);
        m_catalogue->setChecked(m_tool.keepCatalogueInfo != 0);
        m_metadata->setChecked(m_tool.keepMetadata != 0);
        (m_tool.useOutputFolder ? m_into : m_beside)->setChecked(true);
        // Set directly as well, because toggled comes only on a change: when the first choice is
        // beside the source, m_into was never checked, sends no signal, and the folder box would
        // stay enabled.
        m_folder->setEnabled(m_tool.useOutputFolder != 0);
        m_browse->setEnabled(m_tool.useOutputFolder != 0);
        // A stored value outside the list is brought to its nearest end, for example 7 to 3 and -1
        // to 0.
        m_overwrite->setCurrentIndex(std::clamp(m_tool.overwrite, 0, 3));
        Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        return true;
    }

    int OnWizardNext() override
    {
        m_tool.keepTimeStamp = m_keepTime->isChecked() ? 1 : 0;
        m_tool.replaceOriginals = m_replace->isChecked() ? 1 : 0;
        m_tool.keepCatalogueInfo = m_catalogue->isChecked() ? 1 : 0;
        m_tool.keepMetadata = m_metadata->isChecked() ? 1 : 0;
        m_tool.useOutputFolder = m_into->isChecked() ? 1 : 0;
        m_tool.overwrite = m_overwrite->currentIndex();
        // The folder is checked only when it will be used. If it is refused the user stays here,
        // though the settings above are already in the tool.
        if (m_tool.useOutputFolder) {
            if (!AcceptOutputFolder(m_tool, *m_folder, m_keyPath, kHistoryValue, m_tool.outputFolder))
                return kWizardStay;
        }
        return kWizardDefaultPage;
    }

private:
    CBatchConvert& m_tool;
    std::u16string m_keyPath;
    QCheckBox* m_keepTime;
    QCheckBox* m_replace;
    QCheckBox* m_catalogue;
    QCheckBox* m_metadata;
    QRadioButton* m_beside;
    QRadioButton* m_into;
    QComboBox* m_folder;
    QPushButton* m_browse;
    QComboBox* m_overwrite;
};

// Chooses which pages of each source are converted and how they are spread over the output files.
class PagesPage : public CBatchToolPage {
public:
    explicit PagesPage(CBatchConvert& tool) : m_tool(tool)
    {
        auto* layout = PageLayout(this, 4014, 4015);
        m_first = new QRadioButton(Text(IDS_FIRST_PAGE));
        m_all = new QRadioButton(Text(IDS_ALL_PAGES));
        // Both sets of radio buttons have the page as parent, so each needs its own group;
        // otherwise choosing a mode would clear the choice between first and all pages.
        auto* choice = new QButtonGroup(this);
        choice->addButton(m_first);
        choice->addButton(m_all);
        layout->addWidget(m_first);
        layout->addWidget(m_all);
        layout->addSpacing(12);
        auto* modes = new QButtonGroup(this);
        m_modes[0] = new QRadioButton(Text(IDS_MODE_PER_SOURCE));
        m_modes[1] = new QRadioButton(Text(IDS_MODE_PER_PAGE));
        m_modes[2] = new QRadioButton(Text(IDS_MODE_ALL));
        for (QRadioButton* mode : m_modes) {
            modes->addButton(mode);
            layout->addWidget(mode);
        }
        layout->addStretch();
    }

    bool OnSetActive() override
    {
        (m_tool.pageChoice == CBatchConvert::FIRST_PAGE ? m_first : m_all)->setChecked(true);
        // Asked at every activation and not in the constructor, since the user can go back and
        // choose another format. A format that cannot hold several pages leaves only one file per
        // page.
        const bool holds = m_tool.FormatHoldsPages();
        m_modes[0]->setEnabled(holds);
        m_modes[2]->setEnabled(holds);
        if (holds) {
            // The tool counts the modes from 1 and the buttons from 0: 1 gives button 0, 2 gives
            // button 1, and any other value gives button 2.
            const int mode = m_tool.multiPage == 1 ? 0 : m_tool.multiPage == 2 ? 1 : 2;
            m_modes[mode]->setChecked(true);
        } else {
            m_modes[1]->setChecked(true);
        }
        Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        return true;
    }

    bool OnKillActive() override
    {
        m_tool.pageChoice = m_first->isChecked() ? CBatchConvert::FIRST_PAGE : CBatchConvert::ALL_PAGES;
        // For a format without pages the mode shown was forced, so it is not stored and the tool
        // keeps its earlier choice for a format that can use it.
        if (m_tool.FormatHoldsPages())
            m_tool.multiPage = m_modes[0]->isChecked() ? 1 : m_modes[1]->isChecked() ? 2 : 3;
        return true;
    }

private:
    CBatchConvert& m_tool;
    QRadioButton* m_first;
    QRadioButton* m_all;
    QRadioButton* m_modes[3];
};

// Runs the conversion by itself once shown; there is no way back from it.
class ProgressPage : public CBatchToolPage {
public:
    explicit ProgressPage(CBatchConvert& tool) : m_tool(tool)
    {
        auto* layout = PageLayout(this, 4016, 4017);
        m_current = new QLabel;
        m_count = new QLabel;
        m_files = new QProgressBar;
        m_files->setObjectName(QStringLiteral("fileProgress"));
        layout->addWidget(m_current);
        layout->addWidget(m_count);
        layout->addWidget(m_files);
        layout->addStretch();
    }

    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(PSWIZB_DISABLEDFINISH);
        // The run starts once, however often the page is activated. The timer lets the activation
        // return first, so the run does not happen inside the page change.
        if (!m_started) {
            m_started = true;
            QTimer::singleShot(0, this, [this] { Run(); });
        }
        return true;
    }

    int OnWizardBack() override { return kWizardStay; }

private:
    // Works through the entries in order, then leaves in one of four ways: closed after a cancel,
    // on to the failed files, finished at once, or waiting for the user to press Finish.
    void Run()
    {
        CConvertWizardSheet* sheet = SheetOf(this);
        sheet->running = true;
        const int count = m_tool.GetEntryCount();
        m_files->setRange(0, count);
        m_files->setValue(0);
        m_count->setText(Formatted(IDS_FILE_COUNT, 0, count));
        bool stopped = false;
        // Replacing originals needs write access, so this is checked before any file is touched.
        // One question covers the whole run: with files 3 and 7 read-only it is asked at file 3
        // and the search ends. A missing entry gives an empty path, which does not exist and is
        // passed over.
        if (m_tool.replaceOriginals) {
            for (int i = 0; i < count; ++i) {
                const DirEntryRefCountPtr entry = m_tool.GetEntry(i);
                const QFileInfo file(entry ? QString::fromStdU16String(entry->GetPath()) : QString());
                if (file.exists() && !file.isWritable()) {
                    stopped = QMessageBox::question(this, Text(IDS_READ_ONLY_CAPTION), Text(IDS_READ_ONLY_QUESTION)) !=
                              QMessageBox::Yes;
                    break;
                }
            }
        }
        for (int i = 0; i < count && !stopped; ++i) {
            // Conversion blocks the interface thread, so this is where the labels are repainted
            // and a click on Cancel is noticed. The flag is read right after it, so a cancel seen
            // here stops the run before the next file begins.
            QApplication::processEvents();
            if (sheet->cancelled)
                break;
            const DirEntryRefCountPtr entry = m_tool.GetEntry(i);
            m_current->setText(entry ? QString::fromStdU16String(entry->GetPath()) : QString());
            m_count->setText(Formatted(IDS_FILE_COUNT, i + 1, count));
            // Lets the tool end the whole run from within one file; the bar still counts that
            // file.
            bool stopRun = false;
            m_tool.ConvertFile(i, &stopRun);
            m_files->setValue(i + 1);
            if (stopRun)
                break;
        }
        // Reached on every way out of the loop, also when the read-only question was declined and
        // no file was converted.
        m_tool.EndRun();
        // Cancel is tested before the errors, so a cancelled run closes without showing the failed
        // files.
        if (sheet->cancelled) {
            sheet->EndRun(false);
            return;
        }
        if (!m_tool.GetErrorList().empty()) {
            // The run must be marked as over and Next enabled before the press, as the page has
            // offered only a disabled Finish so far.
            sheet->running = false;
            sheet->SetWizardButtons(PSWIZB_NEXT);
            sheet->PressButton(PSBTN_NEXT);
            return;
        }
        // Declining the read-only question closes the wizard as well, even without auto-close.
        if (m_tool.autoClose || stopped) {
            sheet->EndRun(true);
            return;
        }
        sheet->running = false;
        sheet->SetWizardButtons(PSWIZB_FINISH);
    }

    CBatchConvert& m_tool;
    QLabel* m_current;
    QLabel* m_count;
    QProgressBar* m_files;
    bool m_started = false;
};

// Shows the lines the run collected, and is reached only when there is at least one.
class FinishPage : public CBatchToolPage {
public:
    explicit FinishPage(CBatchConvert& tool) : m_tool(tool)
    {
        auto* layout = PageLayout(this, 4008, 4009);
        layout->addWidget(new QLabel(Text(IDS_FAILED_FILES)));
        m_lines = new QPlainTextEdit;
        m_lines->setReadOnly(true);
        m_lines->setObjectName(QStringLiteral("failedFiles"));
        layout->addWidget(m_lines);
    }

    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(PSWIZB_FINISH);
        // Filled on activation because the error list is still empty when the page is made.
        QString text;
        for (const std::u16string& line : m_tool.GetErrorList())
            text += QString::fromStdU16String(line) + QLatin1Char('\n');
        m_lines->setPlainText(text);
        return true;
    }

    int OnWizardBack() override { return kWizardStay; }

private:
    CBatchConvert& m_tool;
    QPlainTextEdit* m_lines;
};

} // namespace

// Without a lookup function the result is a null entry, the same as for an entry that is not found
// by callers who test for null.
DirEntryRefCountPtr CWizardToolHost::GetEntryFromPath(const std::u16string& path)
{
    return m_lookup ? m_lookup(path) : DirEntryRefCountPtr();
}

// Does nothing unless a rescan is asked for, the host has data to refresh and the entry is not
// null.
void CWizardToolHost::RefreshEntry(const DirEntryRefCountPtr& entry, bool /*dropThumbnail*/, bool rescan)
{
    // The refresh drops the cached thumbnails before it scans.
    if (rescan && m_data != nullptr && !entry.IsNull())
        CImageOperationHelper::RefreshWrittenFile(entry->GetPath(), m_data, m_options);
}

// Returns 0 for yes, 1 for yes to all, 2 for no and 3 for no to all; the numbers are what the
// caller receives, so they must not be reordered. No is the preselected button, so pressing Enter
// declines this one file only.
int CWizardToolHost::AskYesNoAll(const std::u16string& text, const std::u16string& caption)
{
    const auto answer = QMessageBox::question(
        m_owner, QString::fromStdU16String(caption), QString::fromStdU16String(text),
        QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll, QMessageBox::No);
    switch (answer) {
    case QMessageBox::Yes: return 0;
    case QMessageBox::YesToAll: return 1;
    case QMessageBox::NoToAll: return 3;
    default: return 2;
    }
}

// True only when the user answered OK; with Cancel offered, false means it was declined.
bool CWizardToolHost::ShowMessage(unsigned textId, bool withCancel)
{
    // Through the prompt service, as every message box of the program.
    const std::u16string text = orquil::lang::LoadString(textId);
    const std::u16string caption = orquil::lang::LoadString(IDS_TOOL_CAPTION);
    const UINT type = withCancel ? MB_OKCANCEL | MB_ICONQUESTION : MB_OK | MB_ICONINFORMATION;
    return MessageBoxW(m_owner != nullptr ? orquil::widgets::HandleFromWidget(m_owner) : nullptr, text.c_str(),
                       caption.c_str(), type) == IDOK;
}

// With an empty key path the encoder dialog is given no key.
std::unique_ptr<CConvertWizardSheet> MakeConvertWizard(CBatchConvert& tool, QWidget* owner)
{
    return MakeConvertWizardWithKey(tool, owner, std::u16string());
}

std::unique_ptr<CConvertWizardSheet> MakeConvertWizardWithKey(CBatchConvert& tool, QWidget* owner,
                                                              const std::u16string& keyPath)
{
    auto sheet = std::make_unique<CConvertWizardSheet>(tool, owner);
    // The order of the pages is the order in which Next walks through them; only the first page
    // can jump ahead, to the progress page by its id.
    sheet->AddPage(new FormatPage(tool, keyPath), Text(IDS_FORMAT_TAB), kFormatPage);
    sheet->AddPage(new OptionsPage(tool, keyPath), Text(IDS_OPTIONS_TAB), kOptionsPage);
    sheet->AddPage(new PagesPage(tool), Text(IDS_ALL_PAGES), kPagesPage);
    sheet->AddPage(new ProgressPage(tool), Text(IDS_CAPTION), kProgressPage);
    sheet->AddPage(new FinishPage(tool), Text(IDS_FAILED_FILES), kFinishPage);
    sheet->resize(520, 400);
    return sheet;
}

int RunConvertWizardSheet(CConvertWizardSheet& sheet) { return sheet.DoModal(); }

bool RunConvertWizard(CBatchConvert& tool, QWidget* owner, const std::u16string& keyPath,
                      const std::u16string& defaultFolder, CDirRefTable* entries)
{
    // Must come before the sheet is made: the page constructors already read the stored format and
    // output folder.
    tool.LoadSettings(keyPath, defaultFolder, entries);
    auto sheet = MakeConvertWizardWithKey(tool, owner, keyPath);
    const bool finished = sheet->DoModal() == 1;
    // The remember setting is read after the sheet has closed, because the first page may have
    // changed it. A cancelled wizard does not reach SaveSettings.
    if (finished && tool.rememberSettings)
        tool.SaveSettings();
    return finished;
}
