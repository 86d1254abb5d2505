/*
 * Builds and runs the wizard that resizes a batch of pictures: a page with the settings, one that
 * runs the batch and one that ends it. RunResizeWizard loads the settings into the CBatchResize
 * object, MakeResizeWizard adds the pages, and the modal result decides about saving. That object
 * is the state the pages share: SizePage copies it into its controls in OnSetActive and writes
 * them back in OnWizardNext, before the run page calls ProcessFile with an index. The settings
 * must be loaded before the pages are built, because the SizePage constructor already reads the
 * output folder.
 */
#include "batch/wizards/CResizeWizard.h"

#include "batch/tools/BatchHistory.h"
#include "platform/lang/LanguageBundle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace orquil::ui;

namespace {

constexpr int kHelpContext = 3500;

constexpr int kSizePage = 4600;
constexpr int kProgressPage = 4601;
constexpr int kFinishPage = 4602;

constexpr unsigned IDS_CAPTION = 46740;
constexpr unsigned IDS_SIZE_TITLE = 46741;
constexpr unsigned IDS_SIZE_SUBTITLE = 46742;
constexpr unsigned IDS_MODE_FIRST = 46743;   ///< percentage, pixels, print size follow in order
constexpr unsigned IDS_APPLY_FIRST = 46746;  ///< width only, height only, both
constexpr unsigned IDS_KEEP_ASPECT = 46749;
constexpr unsigned IDS_FIT_FIRST = 46750;    ///< width, height, inside the box, fill the box
constexpr unsigned IDS_RULE_FIRST = 46754;   ///< only enlarge, only reduce, both
constexpr unsigned IDS_UNIT_FIRST = 46757;   ///< inches, centimetres, millimetres
constexpr unsigned IDS_OUTPUT_FIRST = 46760; ///< replace, beside, into the folder
constexpr unsigned IDS_PROGRESS_TITLE = 46763;
constexpr unsigned IDS_PROGRESS_SUBTITLE = 46764;
constexpr unsigned IDS_FINISH_TITLE = 46765;
constexpr unsigned IDS_FINISH_SUBTITLE = 46766;
constexpr unsigned IDS_FAILED_FILES = 46767;
constexpr unsigned IDS_DPI = 46768;
constexpr unsigned IDS_KEEP_TIME = 46704;      ///< the convert wizard's "Keep the time stamp"
constexpr unsigned IDS_AUTO_CLOSE = 46702;
constexpr unsigned IDS_WHEN_EXISTS = 46711;
constexpr unsigned IDS_OVERWRITE_FIRST = 46735; ///< ask, skip, overwrite, numbered
constexpr unsigned IDS_KEEP_CATALOGUE = 46706;
constexpr unsigned IDS_KEEP_METADATA = 46707;
constexpr unsigned IDS_BROWSE = 46710;
constexpr unsigned IDS_SAVE_SETTINGS = 46947;
constexpr unsigned IDS_START = 4169;
// The rotate wizard uses the same value name, so with the same key path both wizards offer one
// list of folders.
constexpr char16_t kHistoryValue[] = u"BatchRotateHistDstFolders";

QString Text(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

// Fills a box with count strings whose ids follow first without a gap. The index of an entry is
// the number SizePage stores in the tool, so reordering the strings changes what a stored number
// means. Choices(IDS_RULE_FIRST, 3) loads 46754, 46755 and 46756 as the values 0, 1 and 2.
QComboBox* Choices(unsigned first, int count)
{
    auto* box = new QComboBox;
    for (int i = 0; i < count; ++i)
        box->addItem(Text(first + static_cast<unsigned>(i)));
    return box;
}

// The controls hold the user's edits until Next; before that the page leaves the tool alone. A new
// setting needs its line in the constructor, in OnSetActive and in OnWizardNext. Without the
// second, Next would overwrite the loaded value with the control's own default.
class SizePage : public CBatchToolPage {
public:
    SizePage(CBatchResize& tool, std::u16string keyPath) : m_tool(tool), m_keyPath(std::move(keyPath))
    {
        QVBoxLayout* layout = BatchPageLayout(this, IDS_SIZE_TITLE, IDS_SIZE_SUBTITLE);
        auto* grid = new QGridLayout;
        // Radio buttons with one parent exclude each other unless button groups keep them apart.
        // Modes and outputs each have their group, so that picking an output does not clear the
        // mode. The ids are the numbers stored in the tool.
        m_modes = new QButtonGroup(this);
        for (int mode = 0; mode < 3; ++mode) {
            auto* button = new QRadioButton(Text(IDS_MODE_FIRST + static_cast<unsigned>(mode)));
            m_modes->addButton(button, mode);
            // Pixels and print size take two grid rows each, so the row is not simply the mode:
            // percentage is in row 0, pixels in 1 with its rules in 2, print size in 3 with its
            // rules in 4.
            grid->addWidget(button, mode == CBatchResize::PRINT ? 3 : mode, 0);
        }
        m_percent = new QSpinBox;
        // A loaded value outside the range is clamped when it is shown, and Next stores the
        // clamped one: a percentage of 0 becomes 1, one of 9000 becomes 5000.
        m_percent->setRange(1, 5000);
        m_percent->setSuffix(QStringLiteral(" %"));
        m_applyTo = Choices(IDS_APPLY_FIRST, 3);
        auto* percentRow = new QHBoxLayout;
        percentRow->addWidget(m_percent);
        percentRow->addWidget(m_applyTo);
        grid->addLayout(percentRow, 0, 1);
        m_pixelWidth = new QSpinBox;
        m_pixelHeight = new QSpinBox;
        for (QSpinBox* box : {m_pixelWidth, m_pixelHeight})
            box->setRange(1, 20000);
        m_keepAspect = new QCheckBox(Text(IDS_KEEP_ASPECT));
        m_fit = Choices(IDS_FIT_FIRST, 4);
        m_rule = Choices(IDS_RULE_FIRST, 3);
        auto* pixelRow = new QHBoxLayout;
        pixelRow->addWidget(m_pixelWidth);
        pixelRow->addWidget(new QLabel(QStringLiteral("x")));
        pixelRow->addWidget(m_pixelHeight);
        pixelRow->addWidget(m_keepAspect);
        grid->addLayout(pixelRow, 1, 1);
        auto* pixelRules = new QHBoxLayout;
        pixelRules->addWidget(m_fit);
        pixelRules->addWidget(m_rule);
        grid->addLayout(pixelRules, 2, 1);
        m_printWidth = new QDoubleSpinBox;
        m_printHeight = new QDoubleSpinBox;
        for (QDoubleSpinBox* box : {m_printWidth, m_printHeight}) {
            box->setRange(0.01, 20000.0);
            box->setDecimals(2);
        }
        m_unit = Choices(IDS_UNIT_FIRST, 3);
        m_unit->setObjectName(QStringLiteral("printUnit"));
        m_pixelWidth->setObjectName(QStringLiteral("pixelWidth"));
        m_pixelHeight->setObjectName(QStringLiteral("pixelHeight"));
        m_keepAspect->setObjectName(QStringLiteral("keepAspect"));
        m_fit->setObjectName(QStringLiteral("fit"));
        m_printWidth->setObjectName(QStringLiteral("printWidth"));
        m_printHeight->setObjectName(QStringLiteral("printHeight"));
        m_resolution = new QComboBox;
        // The box lists kResolutions in its own order, and resolutionIndex keeps the place in that
        // table, not the dpi number.
        for (int dpi : CBatchResize::kResolutions)
            m_resolution->addItem(Text(IDS_DPI).arg(dpi));
        auto* printRow = new QHBoxLayout;
        printRow->addWidget(m_printWidth);
        printRow->addWidget(new QLabel(QStringLiteral("x")));
        printRow->addWidget(m_printHeight);
        printRow->addWidget(m_unit);
        printRow->addWidget(m_resolution);
        grid->addLayout(printRow, 3, 1);
        m_keepAspectPrint = new QCheckBox(Text(IDS_KEEP_ASPECT));
        m_keepAspectPrint->setObjectName(QStringLiteral("keepAspectPrint"));
        m_fitPrint = Choices(IDS_FIT_FIRST, 4);
        m_fitPrint->setObjectName(QStringLiteral("fitPrint"));
        auto* printRules = new QHBoxLayout;
        printRules->addWidget(m_keepAspectPrint);
        printRules->addWidget(m_fitPrint, 1);
        grid->addLayout(printRules, 4, 1);
        layout->addLayout(grid);
        layout->addSpacing(8);
        m_outputs = new QButtonGroup(this);
        for (int output = 0; output < 3; ++output) {
            auto* button = new QRadioButton(Text(IDS_OUTPUT_FIRST + static_cast<unsigned>(output)));
            button->setObjectName(QStringLiteral("output%1").arg(output));
            m_outputs->addButton(button, output);
            layout->addWidget(button);
        }
        m_folder = new QComboBox;
        m_folder->setObjectName(QStringLiteral("folder"));
        m_folder->setEditable(true);
        m_browse = new QPushButton(Text(IDS_BROWSE));
        m_browse->setObjectName(QStringLiteral("browse"));
        auto* folderRow = new QHBoxLayout;
        folderRow->addWidget(m_folder, 1);
        folderRow->addWidget(m_browse);
        layout->addLayout(folderRow);
        connect(m_browse, &QPushButton::clicked, this, [this] { BrowseOutputFolder(this, *m_folder); });
        auto* existsRow = new QHBoxLayout;
        existsRow->addWidget(new QLabel(Text(IDS_WHEN_EXISTS)));
        m_overwrite = Choices(IDS_OVERWRITE_FIRST, 4);
        m_overwrite->setObjectName(QStringLiteral("overwrite"));
        existsRow->addWidget(m_overwrite, 1);
        layout->addLayout(existsRow);
        m_keepTime = new QCheckBox(Text(IDS_KEEP_TIME));
        m_autoClose = new QCheckBox(Text(IDS_AUTO_CLOSE));
        m_keepCatalogue = new QCheckBox(Text(IDS_KEEP_CATALOGUE));
        m_keepCatalogue->setObjectName(QStringLiteral("keepCatalogue"));
        m_keepMetadata = new QCheckBox(Text(IDS_KEEP_METADATA));
        m_keepMetadata->setObjectName(QStringLiteral("keepMetadata"));
        m_saveSettings = new QCheckBox(Text(IDS_SAVE_SETTINGS));
        m_saveSettings->setObjectName(QStringLiteral("saveSettings"));
        for (QCheckBox* box : {m_keepTime, m_keepCatalogue, m_keepMetadata, m_autoClose, m_saveSettings})
            layout->addWidget(box);
        layout->addStretch();
        // The tool's own folder is offered only when the history is empty. The first entry added
        // to an empty box becomes the current one, so no index is set here.
        for (const std::u16string& folder : ReadHistory(m_keyPath, kHistoryValue))
            m_folder->addItem(QString::fromStdU16String(folder));
        if (m_folder->count() == 0 && !m_tool.outputFolder.empty())
            m_folder->addItem(QString::fromStdU16String(m_tool.outputFolder));
        // The handlers are connected last because UpdateEnabled uses controls from the whole page;
        // a signal sent while the boxes are being filled would reach pointers that are not set
        // yet.
        connect(m_modes, &QButtonGroup::idToggled, this, [this](int, bool) { UpdateEnabled(); });
        // A change of unit keeps the print size: the numbers are converted into the new unit.
        connect(m_unit, &QComboBox::currentIndexChanged, this, [this](int unit) {
            if (m_shownUnit >= 0 && unit >= 0 && unit != m_shownUnit) {
                // Old unit over new unit: from inches to centimetres the factor is 1 / (1 / 2.54)
                // = 2.54, so 4.00 becomes 10.16. The box rounds the product to two decimals and
                // clamps it to its range.
                const double factor = CBatchResize::InchesPerUnit(m_shownUnit) / CBatchResize::InchesPerUnit(unit);
                for (QDoubleSpinBox* box : {m_printWidth, m_printHeight})
                    box->setValue(box->value() * factor);
            }
            m_shownUnit = unit;
        });
        connect(m_outputs, &QButtonGroup::idToggled, this, [this](int, bool) { UpdateEnabled(); });
        for (QCheckBox* keep : {m_keepAspect, m_keepAspectPrint})
            connect(keep, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
        for (QComboBox* fit : {m_fit, m_fitPrint})
            connect(fit, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    }

    // The setters fire the handlers connected in the constructor, so UpdateEnabled can run on
    // half-filled controls. That does no harm, as it changes no values, and the call at the end
    // settles the states even when no setter changed anything.
    bool OnSetActive() override
    {
        if (QAbstractButton* button = m_modes->button(m_tool.mode))
            button->setChecked(true);
        m_percent->setValue(m_tool.percent);
        m_applyTo->setCurrentIndex(m_tool.applyTo);
        m_pixelWidth->setValue(m_tool.pixelWidth);
        m_pixelHeight->setValue(m_tool.pixelHeight);
        m_keepAspect->setChecked(m_tool.keepAspect != 0);
        m_fit->setCurrentIndex(m_tool.fit);
        m_rule->setCurrentIndex(m_tool.rule);
        {
            // The stored sizes are in the stored unit already.
            const QSignalBlocker quiet(m_unit);
            m_unit->setCurrentIndex(m_tool.unit);
            // The blocked signal also keeps the handler from recording the unit, so it is set by
            // hand. Left at -1, the user's first change of unit would only relabel the numbers
            // without converting them.
            m_shownUnit = m_unit->currentIndex();
        }
        m_printWidth->setValue(m_tool.printWidth);
        m_printHeight->setValue(m_tool.printHeight);
        m_resolution->setCurrentIndex(m_tool.resolutionIndex);
        m_keepAspectPrint->setChecked(m_tool.keepAspectPrint != 0);
        m_fitPrint->setCurrentIndex(m_tool.fitPrint);
        if (QAbstractButton* button = m_outputs->button(m_tool.output))
            button->setChecked(true);
        m_overwrite->setCurrentIndex(m_tool.overwrite);
        m_keepTime->setChecked(m_tool.keepLastModified != 0);
        m_autoClose->setChecked(m_tool.autoClose != 0);
        m_keepCatalogue->setChecked(m_tool.keepCatalogueInfo != 0);
        m_keepMetadata->setChecked(m_tool.keepMetadata != 0);
        m_saveSettings->setChecked(m_tool.rememberSettings != 0);
        UpdateEnabled();
        // The page starts the run: no way back, Next says what it does.
        ShowStartLook(*Sheet(), IDS_START);
        return true;
    }

    // Writes back the disabled controls too, so the sizes of the modes not chosen are kept as
    // well. The folder is checked last: when it is refused the wizard stays on this page with the
    // other values already in the tool, and the following Next writes them again.
    int OnWizardNext() override
    {
        // checkedId() is -1 while no button is checked, which is stored as the first mode, 0.
        m_tool.mode = std::max(m_modes->checkedId(), 0);
        m_tool.percent = m_percent->value();
        m_tool.applyTo = m_applyTo->currentIndex();
        m_tool.pixelWidth = m_pixelWidth->value();
        m_tool.pixelHeight = m_pixelHeight->value();
        m_tool.keepAspect = m_keepAspect->isChecked() ? 1 : 0;
        m_tool.fit = m_fit->currentIndex();
        m_tool.rule = m_rule->currentIndex();
        m_tool.printWidth = m_printWidth->value();
        m_tool.printHeight = m_printHeight->value();
        m_tool.unit = m_unit->currentIndex();
        m_tool.resolutionIndex = m_resolution->currentIndex();
        m_tool.keepAspectPrint = m_keepAspectPrint->isChecked() ? 1 : 0;
        m_tool.fitPrint = m_fitPrint->currentIndex();
        m_tool.output = std::max(m_outputs->checkedId(), 0);
        m_tool.overwrite = m_overwrite->currentIndex();
        m_tool.keepLastModified = m_keepTime->isChecked() ? 1 : 0;
        m_tool.autoClose = m_autoClose->isChecked() ? 1 : 0;
        m_tool.keepCatalogueInfo = m_keepCatalogue->isChecked() ? 1 : 0;
        m_tool.keepMetadata = m_keepMetadata->isChecked() ? 1 : 0;
        m_tool.rememberSettings = m_saveSettings->isChecked() ? 1 : 0;
        if (m_tool.output == CBatchResize::OUTPUT_FOLDER) {
            if (!AcceptOutputFolder(m_tool, *m_folder, m_keyPath, kHistoryValue, m_tool.outputFolder))
                return kWizardStay;
        }
        return kWizardDefaultPage;
    }

private:
    /// With the aspect kept, the side the fit follows is the only one typed; without, there is
    /// nothing to fit.
    static void EnableSizes(bool active, QCheckBox* keep, QComboBox* fit, QWidget* width, QWidget* height)
    {
        keep->setEnabled(active);
        // With the mode active, aspect kept and fit to width, the width is enabled and the height
        // is not; fit to height is the reverse, and the two box fits enable both. Without the
        // aspect both sides are enabled and the fit is not. With the mode inactive all four are
        // disabled, but their contents stay.
        const bool kept = keep->isChecked();
        fit->setEnabled(active && kept);
        width->setEnabled(active && !(kept && fit->currentIndex() == CBatchResize::FIT_HEIGHT));
        height->setEnabled(active && !(kept && fit->currentIndex() == CBatchResize::FIT_WIDTH));
    }

    // Works out the enabled states afresh from what is checked and selected now, so it may be
    // called at any time and from several handlers for one click.
    void UpdateEnabled()
    {
        const int mode = m_modes->checkedId();
        for (QWidget* widget : {static_cast<QWidget*>(m_percent), static_cast<QWidget*>(m_applyTo)})
            widget->setEnabled(mode == CBatchResize::PERCENT);
        const bool pixels = mode == CBatchResize::PIXELS;
        m_rule->setEnabled(pixels);
        EnableSizes(pixels, m_keepAspect, m_fit, m_pixelWidth, m_pixelHeight);
        const bool print = mode == CBatchResize::PRINT;
        for (QWidget* widget : {static_cast<QWidget*>(m_unit), static_cast<QWidget*>(m_resolution)})
            widget->setEnabled(print);
        EnableSizes(print, m_keepAspectPrint, m_fitPrint, m_printWidth, m_printHeight);
        const int output = m_outputs->checkedId();
        m_folder->setEnabled(output == CBatchResize::OUTPUT_FOLDER);
        m_browse->setEnabled(output == CBatchResize::OUTPUT_FOLDER);
        // Replacing the source leaves no existing output to ask about.
        m_overwrite->setEnabled(output != CBatchResize::REPLACE_SOURCE);
    }

    CBatchResize& m_tool;
    std::u16string m_keyPath;
    QButtonGroup* m_modes;
    QSpinBox* m_percent;
    QComboBox* m_applyTo;
    QSpinBox* m_pixelWidth;
    QSpinBox* m_pixelHeight;
    QCheckBox* m_keepAspect;
    QComboBox* m_fit;
    QComboBox* m_rule;
    QDoubleSpinBox* m_printWidth;
    QDoubleSpinBox* m_printHeight;
    QComboBox* m_unit;
    // The unit the two print sizes are expressed in now, -1 until OnSetActive has filled the page.
    // The change signal brings only the new unit, so the old one has to be remembered.
    int m_shownUnit = -1;
    QComboBox* m_resolution;
    QButtonGroup* m_outputs;
    QComboBox* m_folder;
    QComboBox* m_overwrite;
    QCheckBox* m_keepTime;
    QCheckBox* m_autoClose;
    QCheckBox* m_keepAspectPrint;
    QComboBox* m_fitPrint;
    QCheckBox* m_keepCatalogue;
    QCheckBox* m_keepMetadata;
    QCheckBox* m_saveSettings;
    QPushButton* m_browse;
};

} // namespace

CResizeWizardSheet::CResizeWizardSheet(CBatchResize& operation, QWidget* owner)
    : CBatchToolSheet(Text(IDS_CAPTION), owner, kHelpContext), tool(operation)
{
}

std::unique_ptr<CResizeWizardSheet> MakeResizeWizard(CBatchResize& tool, QWidget* owner, const std::u16string& keyPath)
{
    auto sheet = std::make_unique<CResizeWizardSheet>(tool, owner);
    sheet->AddPage(new SizePage(tool, keyPath), Text(IDS_SIZE_TITLE), kSizePage);
    // autoClose is passed as a function because SizePage sets its final value in Next, long after
    // this page was built. Both lambdas hold the tool by reference, so it must live as long as the
    // sheet.
    sheet->AddPage(new CBatchRunPage(
                       tool, [&tool](int index) { tool.ProcessFile(index); }, [&tool] { return tool.autoClose != 0; },
                       IDS_PROGRESS_TITLE, IDS_PROGRESS_SUBTITLE),
                   Text(IDS_PROGRESS_TITLE), kProgressPage);
    sheet->AddPage(new CBatchFinishPage(tool, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDS_FAILED_FILES),
                   Text(IDS_FINISH_TITLE), kFinishPage);
    sheet->resize(560, 520);
    return sheet;
}

// Returns whether the wizard was finished. The tool keeps what Next wrote into it even when the
// result is false; only the saving depends on finishing.
bool RunResizeWizard(CBatchResize& tool, QWidget* owner, const std::u16string& keyPath,
                     const std::u16string& defaultFolder, CDirRefTable* entries)
{
    tool.LoadSettings(keyPath, defaultFolder, entries);
    auto sheet = MakeResizeWizard(tool, owner, keyPath);
    const bool finished = sheet->DoModal() == 1;
    // rememberSettings is read after the dialog has closed, because the user can change it on the
    // first page; the value loaded above may be outdated by now.
    if (finished && tool.rememberSettings)
        tool.SaveSettings();
    return finished;
}
