/*
 * Builds the export dialog: a ticked list of presets on the left and a tool box of settings groups
 * on the right, all working on one preset held in memory. Controls write straight into that preset
 * through their signals, and each group compares it with its own snapshot to report the first
 * change to the dialog. Loading follows a fixed order: set the current index, read the preset,
 * fill the controls, then take the snapshots again. While a group fills its controls, m_writing
 * stops their signals from being stored as edits. OK gathers every ticked preset that can be read
 * into m_result.
 */
#include "batch/export/CExportDlg.h"

#include "batch/export/ExportStrings.h"
#include "batch/settings/CBatchOutputOption.h"
#include "batch/wizard/BatchEncoderControls.h"
#include "batch/wizard/BatchFieldPicker.h"
#include "batch/wizard/BatchWizardText.h"
#include "batch/wizard/CBatchProcessSequenceNumberOptions.h"
#include "core/ColorProfiles.h"
#include "core/ProgramKey.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString ExText(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }
QString ExQ(const std::u16string& text) { return QString::fromStdU16String(text); }

// Returns the button pressed, so the same helper serves plain warnings, whose result is ignored,
// and the replace question in OnSaveAsNew, which compares it with IDOK.
int ExWarn(QWidget* owner, unsigned id, UINT type = MB_OK | MB_ICONWARNING)
{
    const std::u16string text = orquil::lang::LoadString(id);
    const std::u16string caption = orquil::lang::LoadString(IDS_EX_CAPTION);
    return MessageBoxW(reinterpret_cast<HWND>(owner), text.c_str(), caption.c_str(), type);
}

/// The last component of a path, or nothing for a root such as "/" or "D:\".
std::u16string LastComponent(const std::u16string& path)
{
    std::u16string text = path;
    // Trailing separators go first, so "/a/b/" gives "b" and not an empty text. The size test
    // keeps one character, which leaves "/" whole for the root test below.
    while (text.size() > 1 && (text.back() == u'/' || text.back() == u'\\'))
        text.pop_back();
    // "D:\" has become "D:" by now, so two characters ending in a colon mean a bare drive. Without
    // this case its colon would make BadFolderName reject a drive root.
    if (text == u"/" || text == u"\\" || (text.size() == 2 && text[1] == u':'))
        return {};
    const std::size_t slash = text.find_last_of(u"/\\");
    return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

// Looks at the last component alone, because a full path rightly holds separators and a drive
// colon. "D:\out\a?b" is bad because of "a?b", while "D:\out" and "D:\" pass.
bool BadFolderName(const std::u16string& path)
{
    return LastComponent(path).find_first_of(u"\\/:*?\"<>|") != std::u16string::npos;
}

// Shows a text in an editable box and adds it at the top of the drop-down when it isn't listed
// yet. This fires the box's change signals, so callers that only display a preset must have
// m_writing set, while the insert and browse actions rely on those signals to store the text.
void SelectOrInsert(QComboBox* box, const QString& text)
{
    if (text.isEmpty()) {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
        return;
    }
    // MatchFixedString ignores case by itself, so the second flag is needed to keep two texts that
    // differ only in case as separate entries.
    int index = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0) {
        box->insertItem(0, text);
        index = 0;
    }
    box->setCurrentIndex(index);
}

// Selects the item that carries the value, or the first item when none does, so a value unknown to
// the box never leaves it without a selection.
void SelectData(QComboBox* box, int value)
{
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

// Compares contents rather than pointers, since TakeSnapshot gives the snapshot a block of its own
// and the pointers differ even when nothing was edited. Two missing blocks are equal, but a
// missing block and an empty one are not.
bool SameBlock(const std::shared_ptr<const std::vector<std::uint8_t>>& a,
               const std::shared_ptr<const std::vector<std::uint8_t>>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

} // namespace

// Sets the state that later edits are measured against and rearms the change report. The group
// keeps a pointer to the caller's preset, which must therefore outlive its use here; with a null
// pointer the old snapshot stays and CheckModified does nothing.
void CExportBaseGroupDlg::TakeSnapshot(ExportFormatEntry* current)
{
    m_current = current;
    if (current)
        m_snapshot = *current;
    // The snapshot keeps its own copy of the settings block.
    if (m_snapshot.OutputFormat.EncodeParams)
        m_snapshot.OutputFormat.EncodeParams =
            std::make_shared<const std::vector<std::uint8_t>>(*m_snapshot.OutputFormat.EncodeParams);
    m_unchanged = true;
}

// Called after each stored edit. It tells the dialog once, at the first difference, and then stays
// quiet until the next TakeSnapshot, so undoing an edit by hand does not take the mark away again.
void CExportBaseGroupDlg::CheckModified()
{
    if (!m_current || !m_unchanged || m_writing)
        return;
    if (Differs(*m_current, m_snapshot)) {
        m_unchanged = false;
        m_owner.OnGroupModified();
    }
}

// ---- output folder ----

CExportOutputFolderGroupDlg::CExportOutputFolderGroupDlg(CExportDlg& owner) : CExportBaseGroupDlg(owner)
{
    auto* layout = new QVBoxLayout(this);
    m_same = new QRadioButton(ExText(IDS_EX_SAME_FOLDER));
    auto* subRow = new QHBoxLayout;
    m_createSub = new QCheckBox(ExText(IDS_EX_IN_SUBFOLDER));
    m_subFolder = new QComboBox;
    m_subFolder->setEditable(true);
    subRow->addSpacing(16);
    subRow->addWidget(m_createSub);
    subRow->addWidget(m_subFolder, 1);
    m_other = new QRadioButton(ExText(IDS_EX_OTHER_FOLDER));
    auto* folderRow = new QHBoxLayout;
    m_folder = new QComboBox;
    m_folder->setEditable(true);
    m_browse = new QPushButton(ExText(IDS_EX_BROWSE));
    folderRow->addSpacing(16);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    layout->addWidget(m_same);
    layout->addLayout(subRow);
    layout->addWidget(m_other);
    layout->addLayout(folderRow);
    layout->addStretch();
    // Switching between the two buttons toggles both, so Store runs twice. That does no harm, as
    // it reads only m_same and writes the whole group each time.
    for (QRadioButton* radio : {m_same, m_other})
        connect(radio, &QRadioButton::toggled, this, [this] { Store(); });
    connect(m_createSub, &QCheckBox::toggled, this, [this] { Store(); });
    connect(m_subFolder, &QComboBox::currentTextChanged, this, [this] { Store(); });
    connect(m_folder, &QComboBox::currentTextChanged, this, [this] { Store(); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, ExText(IDS_EX_GROUP_FOLDER), m_folder->currentText());
        // A cancelled folder dialog returns an empty string, which must not wipe the folder
        // already entered. A chosen folder reaches the preset through the box's currentTextChanged
        // signal.
        if (!chosen.isEmpty())
            SelectOrInsert(m_folder, chosen);
    });
}

// Copies all controls of the group into the preset, whichever one changed, then updates which of
// them can be used. It must leave early while m_writing is set, otherwise a half-filled group
// would overwrite preset fields that have not been shown yet.
void CExportOutputFolderGroupDlg::Store()
{
    if (!m_current || m_writing)
        return;
    m_current->OutputFolder.DestinationSameAsSource = m_same->isChecked() ? 1 : 0;
    m_current->OutputFolder.CreateSubFolder = m_createSub->isChecked() ? 1 : 0;
    m_current->OutputFolder.SubFolderInSourceFolder = m_subFolder->currentText().toStdU16String();
    m_current->OutputFolder.OutputFolder = m_folder->currentText().toStdU16String();
    const bool same = m_same->isChecked();
    m_createSub->setEnabled(same);
    m_subFolder->setEnabled(same && m_createSub->isChecked());
    m_folder->setEnabled(!same);
    m_browse->setEnabled(!same);
    CheckModified();
}

// Fills the controls from the preset under m_writing. An empty output folder is shown as the
// user's pictures folder and written into the preset too, which is why RefreshGroups takes its
// snapshots again after this.
void CExportOutputFolderGroupDlg::UpdateControls()
{
    if (!m_current)
        return;
    m_writing = true;
    const auto& f = m_current->OutputFolder;
    m_same->setChecked(f.DestinationSameAsSource != 0);
    m_other->setChecked(f.DestinationSameAsSource == 0);
    m_createSub->setChecked(f.CreateSubFolder != 0);
    SelectOrInsert(m_subFolder, ExQ(f.SubFolderInSourceFolder));
    std::u16string folder = f.OutputFolder;
    if (folder.empty())
        folder = orquil::SpecialFolderPath(orquil::SpecialFolder::MyPictures).u16string();
    SelectOrInsert(m_folder, ExQ(folder));
    m_writing = false;
    // Store returned early for every signal fired above, so the enabled states have to be set here
    // as well, by the same rule: the subfolder controls belong to the source folder choice, the
    // folder box and browse button to the other one.
    const bool same = m_same->isChecked();
    m_createSub->setEnabled(same);
    m_subFolder->setEnabled(same && m_createSub->isChecked());
    m_folder->setEnabled(!same);
    m_browse->setEnabled(!same);
    // The shown default is what the preset uses.
    if (f.OutputFolder.empty() && m_current)
        m_current->OutputFolder.OutputFolder = folder;
}

// The ColorSpace field also sits in OutputFolder, but it is edited and compared by the output
// format group, so it is left out here.
bool CExportOutputFolderGroupDlg::Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const
{
    return a.OutputFolder.OutputFolder != b.OutputFolder.OutputFolder ||
           a.OutputFolder.SubFolderInSourceFolder != b.OutputFolder.SubFolderInSourceFolder ||
           a.OutputFolder.DestinationSameAsSource != b.OutputFolder.DestinationSameAsSource ||
           a.OutputFolder.CreateSubFolder != b.OutputFolder.CreateSubFolder;
}

// ---- rename ----

CExportRenameGroupDlg::CExportRenameGroupDlg(CExportDlg& owner, int fileCount, CDataManager* dataManager)
    : CExportBaseGroupDlg(owner), m_fileCount(fileCount)
{
    // Without a data manager pickFields stays empty, which disables the metadata menu entry and
    // makes InsertMetadataFields return at once.
    if (dataManager != nullptr)
        pickFields = [dataManager](QWidget* parent) { return batchwizard::PickMetadataTokens(dataManager, parent); };
    // Changes start and numbers only when the options dialog is accepted, so a cancelled dialog
    // leaves the caller's values as they were.
    askSequence = [this](int& start, int& numbers) {
        CBatchProcessSequenceNumberOptions options(this, start, numbers);
        if (options.exec() != QDialog::Accepted)
            return false;
        start = options.start;
        numbers = options.numbers;
        return true;
    };
    auto* layout = new QVBoxLayout(this);
    m_use = new QCheckBox(ExText(IDS_EX_USE_TEMPLATE));
    auto* row = new QHBoxLayout;
    m_template = new QComboBox;
    m_template->setEditable(true);
    m_menu = new QPushButton(QStringLiteral("+"));
    row->addWidget(m_template, 1);
    row->addWidget(m_menu);
    layout->addWidget(m_use);
    layout->addLayout(row);
    layout->addStretch();
    auto* menu = new QMenu(m_menu);
    // In menu text an ampersand marks a shortcut letter, so it is taken out of this shared
    // caption.
    QAction* fields = menu->addAction(batchwizard::Text(IDS_BW_INSERT_METADATA).remove(QLatin1Char('&')), this,
                                      [this] { InsertMetadataFields(); });
    fields->setObjectName(QStringLiteral("insertFields"));
    // Checked each time the menu opens rather than once, so the entry follows pickFields even if
    // that is set after construction.
    connect(menu, &QMenu::aboutToShow, this, [this, fields] { fields->setEnabled(static_cast<bool>(pickFields)); });
    menu->addAction(ExText(IDS_EX_INSERT_NAME), this, [this] { InsertSourceName(); });
    menu->addAction(batchwizard::Text(IDS_BW_SEQUENCE_TITLE), this, [this] { ChooseSequenceOptions(); });
    menu->addAction(ExText(IDS_EX_INSERT_SEQUENCE), this, [this] { InsertNumberSigns(); });
    m_menu->setMenu(menu);
    connect(m_use, &QCheckBox::toggled, this, [this] { Store(); });
    connect(m_template, &QComboBox::currentTextChanged, this, [this] { Store(); });
}

// Writes only the check box and the template. The start number and the numbering choice have no
// control in this group; ChooseSequenceOptions puts them into the preset itself.
void CExportRenameGroupDlg::Store()
{
    if (!m_current || m_writing)
        return;
    m_current->Rename.UseTemplateToRenameFiles = m_use->isChecked() ? 1 : 0;
    m_current->Rename.Template = m_template->currentText().toStdU16String();
    m_template->setEnabled(m_use->isChecked());
    m_menu->setEnabled(m_use->isChecked());
    CheckModified();
}

// Appends enough number signs for the whole run: one more than the digits of file count plus start
// number. With 12 files starting at 1 the sum is 13, log10 gives 1.11, adding 1 and rounding down
// gives 2 digits, and the last step makes it "###".
void CExportRenameGroupDlg::InsertNumberSigns()
{
    if (!m_current)
        return;
    // Added as long long so that a large start number cannot overflow int.
    const long long n = static_cast<long long>(m_fileCount) + m_current->Rename.NumberToStartRenaming;
    // The logarithm exists only for positive numbers. A negative start number can bring the sum to
    // zero or below, and then no signs are added.
    const int signs = n > 0 ? static_cast<int>(std::floor(std::log10(static_cast<double>(n)) + 1)) + 1 : 0;
    SelectOrInsert(m_template, m_template->currentText() + QString(signs, QLatin1Char('#')));
    Store();
}

void CExportRenameGroupDlg::InsertMetadataFields()
{
    if (!m_current || !pickFields)
        return;
    // An empty optional and an empty text are treated alike: the template stays as it is.
    const std::optional<std::u16string> tokens = pickFields(this);
    if (!tokens || tokens->empty())
        return;
    SelectOrInsert(m_template, m_template->currentText() + ExQ(*tokens));
    Store();
}

void CExportRenameGroupDlg::ChooseSequenceOptions()
{
    if (!m_current || !askSequence)
        return;
    // The dialog works on copies, so cancelling leaves the preset untouched.
    int start = m_current->Rename.NumberToStartRenaming;
    int numbers = m_current->Rename.UseNumbersToReplaceNumberSign;
    if (!askSequence(start, numbers))
        return;
    // These must be in the preset before Store runs, because the CheckModified call at its end is
    // what notices the change.
    m_current->Rename.NumberToStartRenaming = start;
    m_current->Rename.UseNumbersToReplaceNumberSign = numbers;
    Store();
}

// Puts the "*" in front of the template, unlike the other insert actions, which append: "_web"
// becomes "*_web".
void CExportRenameGroupDlg::InsertSourceName()
{
    if (!m_current)
        return;
    SelectOrInsert(m_template, QLatin1Char('*') + m_template->currentText());
    Store();
}

void CExportRenameGroupDlg::UpdateControls()
{
    if (!m_current)
        return;
    m_writing = true;
    m_use->setChecked(m_current->Rename.UseTemplateToRenameFiles != 0);
    SelectOrInsert(m_template, ExQ(m_current->Rename.Template));
    m_template->setEnabled(m_use->isChecked());
    m_menu->setEnabled(m_use->isChecked());
    m_writing = false;
}

bool CExportRenameGroupDlg::Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const
{
    return a.Rename.UseTemplateToRenameFiles != b.Rename.UseTemplateToRenameFiles ||
           a.Rename.UseNumbersToReplaceNumberSign != b.Rename.UseNumbersToReplaceNumberSign ||
           a.Rename.NumberToStartRenaming != b.Rename.NumberToStartRenaming || a.Rename.Template != b.Rename.Template;
}

// ---- output format ----

CExportOutputFormatGroupDlg::CExportOutputFormatGroupDlg(CExportDlg& owner) : CExportBaseGroupDlg(owner)
{
    auto* layout = new QFormLayout(this);
    m_format = new QComboBox;
    m_pixels = new QComboBox;
    m_pixels->setObjectName(QStringLiteral("pixelFormatBox"));
    m_options = new QPushButton(ExText(IDS_EX_OPTIONS));
    m_options->setObjectName(QStringLiteral("encoderOptionsButton"));
    m_convert = new QCheckBox(ExText(IDS_EX_CONVERT_COLOR));
    m_profile = new QComboBox;
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(m_format, 1);
    formatRow->addWidget(m_options);
    auto* formatLabel = new QLabel(ExText(IDS_EX_FORMAT));
    formatLabel->setBuddy(m_format);
    layout->addRow(formatLabel, formatRow);
    layout->addRow(ExText(IDS_EX_PIXEL_FORMAT), m_pixels);
    layout->addRow(m_convert);
    layout->addRow(m_profile);
    const CBatchOutputOption formats;
    // The code passes through an unsigned 32-bit type before it is widened, so a code with its top
    // bit set stays positive. UpdateControls widens the preset's format the same way, which lets
    // findData match it.
    for (const auto& [name, code] : formats.GetFormatNames())
        m_format->addItem(ExQ(name.Str()), static_cast<qlonglong>(static_cast<std::uint32_t>(code)));
    // Offers a profile only if its file is found and its description can be read. The box shows
    // the description but carries the file name, and may end up empty when none of them is
    // installed.
    for (const char16_t* name : {u"ColorMatchRGB.icc", u"ProPhoto.icm", u"AdobeRGB1998.icc", kSrgbProfileName}) {
        const CString path = FindColorProfilePath(CString(name));
        CString description;
        if (!path.IsEmpty() && GetColorProfileDescription(path, description))
            m_profile->addItem(ExQ(description.Str()), ExQ(name));
    }
    // Connected after the boxes are filled, so adding the items above does not count as a choice
    // by the user.
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_current || m_writing || m_format->currentIndex() < 0)
            return;
        m_current->OutputFormat.Format = static_cast<std::uint32_t>(m_format->currentData().toLongLong());
        // The encoder settings belong to the format just left, so they are dropped. ShowOptions
        // then loads a block for the new format when it is first opened.
        m_current->OutputFormat.EncodeParams.reset();
        // Refilling changes the selection in m_pixels; the guard keeps those passing values out of
        // the preset. The final selection is then copied by hand, before the single CheckModified
        // for the whole change.
        m_writing = true;
        RefillPixelFormats();
        m_writing = false;
        m_current->OutputFormat.PixelFormat = m_pixels->currentData().toInt();
        CheckModified();
    });
    connect(m_options, &QPushButton::clicked, this, [this] { ShowOptions(); });
    connect(m_pixels, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_current || m_writing)
            return;
        m_current->OutputFormat.PixelFormat = m_pixels->currentData().toInt();
        CheckModified();
    });
    connect(m_convert, &QCheckBox::toggled, this, [this](bool on) {
        // Stands before the guard, so the profile box also follows the check box while a preset is
        // being shown.
        m_profile->setEnabled(on);
        if (!m_current || m_writing)
            return;
        m_current->OutputFormat.ConvertColorSpace = on ? 1 : 0;
        CheckModified();
    });
    connect(m_profile, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_current || m_writing || m_profile->currentIndex() < 0)
            return;
        // The profile name is kept in the preset's OutputFolder part, although the switch for the
        // conversion is in OutputFormat.
        m_current->OutputFolder.ColorSpace = m_profile->currentData().toString().toStdU16String();
        CheckModified();
    });
}

void CExportOutputFormatGroupDlg::UpdateControls()
{
    if (!m_current)
        return;
    m_writing = true;
    const int format = m_format->findData(static_cast<qlonglong>(m_current->OutputFormat.Format));
    m_format->setCurrentIndex(format >= 0 ? format : 0);
    RefillPixelFormats();
    const int profile = m_profile->findData(ExQ(m_current->OutputFolder.ColorSpace));
    // An empty profile list must give -1, as there is no first item to fall back on.
    m_profile->setCurrentIndex(profile >= 0 ? profile : (m_profile->count() > 0 ? 0 : -1));
    m_convert->setChecked(m_current->OutputFormat.ConvertColorSpace != 0);
    m_profile->setEnabled(m_convert->isChecked());
    m_writing = false;
}

// Fills the pixel format box for the preset's current format and encoder settings. Callers must
// have checked m_current and set m_writing, because the box's own signal would otherwise store
// each passing selection.
void CExportOutputFormatGroupDlg::RefillPixelFormats()
{
    const std::uint32_t format = m_current->OutputFormat.Format;
    m_options->setEnabled(batchwizard::EncoderHasOptionsDialog(format));
    const auto& params = m_current->OutputFormat.EncodeParams;
    // A missing block is passed on as an empty one, so the helper gets a vector in either case.
    const std::vector<std::uint8_t> block = params ? *params : std::vector<std::uint8_t>();
    if (!batchwizard::FillEncoderPixelFormats(m_pixels, format, block, m_current->OutputFormat.PixelFormat)) {
        // Without an encoder the pixels can only be kept.
        m_pixels->addItem(ExText(IDS_EX_KEEP_PIXELS), -1);
        m_pixels->setCurrentIndex(0);
    }
}

// Edits the encoder settings in a local copy and puts them into the preset only if the dialog was
// accepted. The pixel formats are refilled afterwards because the list is built from the block as
// well as the format.
void CExportOutputFormatGroupDlg::ShowOptions()
{
    if (!m_current)
        return;
    const std::uint32_t format = m_current->OutputFormat.Format;
    const auto& params = m_current->OutputFormat.EncodeParams;
    // The preset's own block wins if it has at least 4 bytes; a missing or shorter one is replaced
    // by the block loaded for this format under the program's registry key.
    std::vector<std::uint8_t> block = params && params->size() >= 4
                                          ? *params
                                          : batchwizard::LoadEncoderBlock(kProgramRegistryKey, u"SaveOptions", format);
    if (!batchwizard::EditEncoderBlock(this, format, block, kProgramRegistryKey, u"SaveOptions"))
        return;
    // Blocks are shared and constant, so an edit installs a new one. Other entries that still
    // point to the old block keep their settings.
    m_current->OutputFormat.EncodeParams = std::make_shared<const std::vector<std::uint8_t>>(std::move(block));
    m_writing = true;
    RefillPixelFormats();
    m_writing = false;
    CheckModified();
}

bool CExportOutputFormatGroupDlg::Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const
{
    if (a.OutputFormat.Format != b.OutputFormat.Format || a.OutputFormat.PixelFormat != b.OutputFormat.PixelFormat ||
        !SameBlock(a.OutputFormat.EncodeParams, b.OutputFormat.EncodeParams))
        return true;
    // The profile matters only while conversion is on in at least one of the two entries; with it
    // off in both, different profile names do not count as a change.
    if (a.OutputFormat.ConvertColorSpace || b.OutputFormat.ConvertColorSpace)
        return a.OutputFormat.ConvertColorSpace != b.OutputFormat.ConvertColorSpace ||
               a.OutputFolder.ColorSpace != b.OutputFolder.ColorSpace;
    return false;
}

// ---- resize ----

CExportResizeGroupDlg::CExportResizeGroupDlg(CExportDlg& owner) : CExportBaseGroupDlg(owner)
{
    auto* layout = new QFormLayout(this);
    m_resize = new QCheckBox(ExText(IDS_EX_RESIZE));
    m_width = new QDoubleSpinBox;
    m_height = new QDoubleSpinBox;
    m_resolution = new QSpinBox;
    // Wider than the accepted 1 to 999 on purpose of the flow below: an out-of-range number
    // reaches TypeResolution, which corrects it and writes the result back into the box.
    m_resolution->setRange(0, 100000);
    m_unit = new QComboBox;
    m_resolutionUnit = new QComboBox;
    m_mode = new QComboBox;
    m_enlarge = new QComboBox;
    m_filter = new QComboBox;
    m_sharpness = new QComboBox;
    m_aspect = new QCheckBox(ExText(IDS_EX_KEEP_ASPECT));
    m_widthLabel = new QLabel(ExText(IDS_EX_WIDTH));
    m_sharpnessLabel = new QLabel(QStringLiteral("Sharpness:"));
    layout->addRow(m_resize);
    layout->addRow(ExText(IDS_EX_GROUP_RESIZE), m_mode);
    layout->addRow(m_widthLabel, m_width);
    layout->addRow(ExText(IDS_EX_HEIGHT), m_height);
    layout->addRow(QString(), m_unit);
    layout->addRow(ExText(IDS_EX_RESOLUTION), m_resolution);
    layout->addRow(QString(), m_resolutionUnit);
    layout->addRow(m_aspect);
    layout->addRow(QString(), m_enlarge);
    layout->addRow(QString(), m_filter);
    layout->addRow(m_sharpnessLabel, m_sharpness);
    m_unit->addItem(ExText(IDS_EX_PIXELS), 0);
    m_unit->addItem(ExText(IDS_EX_INCHES), 1);
    m_unit->addItem(ExText(IDS_EX_CENTIMETRES), 2);
    m_resolutionUnit->addItem(ExText(IDS_EX_PER_INCH), 2);
    m_resolutionUnit->addItem(ExText(IDS_EX_PER_CM), 3);
    m_enlarge->addItem(ExText(IDS_EX_REDUCE_ONLY), 1);
    m_enlarge->addItem(ExText(IDS_EX_ENLARGE_ONLY), 0);
    m_enlarge->addItem(ExText(IDS_EX_ENLARGE_REDUCE), 2);
    m_mode->addItem(ExText(IDS_EX_FIT_EXACT), 1);
    m_mode->addItem(ExText(IDS_EX_FIT_BOX), 0);
    m_mode->addItem(ExText(IDS_EX_FIT_LONG), 2);
    m_mode->addItem(ExText(IDS_EX_FIT_SHORT), 3);
    // The item data is the filter number stored in the preset. The last one, 7, is the filter that
    // makes the sharpness box appear.
    for (int i = 0; i < 8; ++i)
        m_filter->addItem(ExText(IDS_EX_FILTER_0 + static_cast<unsigned>(i)), i);
    // Items carry the number of half steps, 0 to 3, for the shown values 0.0, 0.5, 1.0 and 1.5.
    // Storing multiplies by 0.5 and UpdateControls divides by it, so both must change together
    // with this line.
    for (int i = 0; i < 4; ++i)
        m_sharpness->addItem(QString::number(i * 0.5, 'f', 1), i);

    // Shared by the check boxes and the plain choices; any one of them writes all six fields.
    // Sizes, resolution and units have handlers of their own because they need clamping or
    // conversion.
    auto store = [this] {
        if (!m_current || m_writing)
            return;
        auto& r = m_current->Resize;
        r.ResizeImage = m_resize->isChecked() ? 1 : 0;
        r.Mode = m_mode->currentData().toInt();
        r.EnlargeReduceMode = m_enlarge->currentData().toInt();
        r.ResampleFilter = m_filter->currentData().toInt();
        r.DUDISharpness = m_sharpness->currentData().toInt() * 0.5;
        r.PreserveAspectRatio = m_aspect->isChecked() ? 1 : 0;
        UpdateVisibility();
        CheckModified();
    };
    connect(m_resize, &QCheckBox::toggled, this, store);
    connect(m_mode, &QComboBox::currentIndexChanged, this, store);
    connect(m_enlarge, &QComboBox::currentIndexChanged, this, store);
    connect(m_filter, &QComboBox::currentIndexChanged, this, store);
    connect(m_sharpness, &QComboBox::currentIndexChanged, this, store);
    connect(m_aspect, &QCheckBox::toggled, this, store);
    connect(m_width, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!m_writing)
            TypeWidth(value);
    });
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!m_current || m_writing)
            return;
        m_current->Resize.Height = std::clamp(value, Smallest(), Largest());
        CheckModified();
    });
    connect(m_resolution, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_writing)
            TypeResolution(value);
    });
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_writing)
            ChooseUnit(m_unit->currentData().toInt());
    });
    connect(m_resolutionUnit, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_current || m_writing)
            return;
        m_current->Resize.ResolutionUnit = m_resolutionUnit->currentData().toInt();
        // The limits depend on how the resolution is read, so both lengths must be clamped again
        // and the boxes given their new ranges.
        ClampAndWrite();
        CheckModified();
    });
}

// The length of one pixel in the current unit, rounded to two decimals but at least 0.01. At 300
// pixels per inch, a pixel of 0.0033 inch would round to 0, and a size of zero must not be
// allowed.
double CExportResizeGroupDlg::Smallest() const
{
    if (!m_current)
        return 1.0;
    const auto& r = m_current->Resize;
    const double value = std::floor(ConvertPixelsToSize(1.0, r.ResizeUnits, r.Resolution, r.ResolutionUnit) * 100 + 0.5) / 100;
    return std::max(0.01, value);
}

// The length of 15000 pixels in the current unit, rounded to two decimals. At 300 pixels per inch
// that is 50.00 inches, so raising the resolution lowers the limit.
double CExportResizeGroupDlg::Largest() const
{
    if (!m_current)
        return 15000.0;
    const auto& r = m_current->Resize;
    return std::floor(ConvertPixelsToSize(15000.0, r.ResizeUnits, r.Resolution, r.ResolutionUnit) * 100 + 0.5) / 100;
}

// Changes the width alone: the height is not adjusted here, even if the aspect ratio is to be
// kept.
void CExportResizeGroupDlg::TypeWidth(double value)
{
    if (!m_current)
        return;
    m_current->Resize.Width = std::clamp(value, Smallest(), Largest());
    CheckModified();
}

void CExportResizeGroupDlg::TypeResolution(int value)
{
    if (!m_current)
        return;
    // Limits the value to 1 to 999: 0 becomes 1 and 1200 becomes 999. ClampAndWrite then shows the
    // corrected number.
    m_current->Resize.Resolution = value < 2 ? 1 : std::min(value, 999);
    ClampAndWrite();
    CheckModified();
}

// Converts both lengths to the new unit and leaves the resolution alone. The preset keeps the full
// precision while the boxes show two decimals: 100 pixels at 300 per inch is stored as 0.3333 inch
// and shown as 0.33, and switching back gives 100, where the shown value would give 99.
void CExportResizeGroupDlg::ChooseUnit(int unit)
{
    if (!m_current)
        return;
    auto& r = m_current->Resize;
    // Unrounded, so a size typed in one unit reads the same in the other.
    const auto [width, height] = ConvertSizeUnits(r.Width, r.Height, r.ResizeUnits, unit, r.Resolution,
                                                  r.ResolutionUnit, r.ResolutionUnit, r.Resolution);
    r.Width = width;
    r.Height = height;
    // Set only after the conversion, which needs the old unit, and before ClampAndWrite, whose
    // limits need the new one.
    r.ResizeUnits = unit;
    ClampAndWrite();
    CheckModified();
}

// Brings the preset's lengths within the limits for the present unit and resolution, then shows
// them. To be called after any change to the unit, the resolution or the resolution unit, as each
// can move the limits.
void CExportResizeGroupDlg::ClampAndWrite()
{
    if (!m_current)
        return;
    auto& r = m_current->Resize;
    r.Width = std::clamp(r.Width, Smallest(), Largest());
    r.Height = std::clamp(r.Height, Smallest(), Largest());
    // UpdateControls calls this with m_writing already set. Restoring the earlier value instead of
    // clearing it keeps that caller's guard in force, and the guard also stops the rounded box
    // values from flowing back into the preset.
    const bool wasWriting = m_writing;
    m_writing = true;
    // Pixels are whole numbers; inches and centimetres get two decimals.
    const int decimals = r.ResizeUnits == 0 ? 0 : 2;
    for (QDoubleSpinBox* box : {m_width, m_height}) {
        // The decimals come first because the box rounds its range and value to them. With the 0
        // decimals of pixels still set, a minimum of 0.01 would be rounded to 0.
        box->setDecimals(decimals);
        box->setRange(Smallest(), Largest());
        box->setSingleStep(decimals == 0 ? 1.0 : 0.01);
    }
    m_width->setValue(r.Width);
    m_height->setValue(r.Height);
    m_resolution->setValue(r.Resolution);
    m_writing = wasWriting;
}

void CExportResizeGroupDlg::UpdateVisibility()
{
    const int mode = m_mode->currentData().toInt();
    // Modes 0 and 1 use width and height. The other two fit a single side, for which the height
    // box serves, so only the width and its label disappear.
    const bool twoLengths = mode == 0 || mode == 1;
    m_widthLabel->setVisible(twoLengths);
    m_width->setVisible(twoLengths);
    m_aspect->setVisible(twoLengths);
    const bool dudi = m_filter->currentData().toInt() == 7;
    m_sharpness->setVisible(dudi);
    m_sharpnessLabel->setVisible(dudi);
    const bool on = m_resize->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_width, m_height, m_unit, m_mode, m_enlarge, m_filter,
                                                      m_sharpness, m_aspect})
        w->setEnabled(on);
}

// Fills the controls under one guard that spans the whole method. The choices are set before
// UpdateVisibility, which reads the mode and filter from the boxes and not from the preset.
void CExportResizeGroupDlg::UpdateControls()
{
    if (!m_current)
        return;
    m_writing = true;
    const auto& r = m_current->Resize;
    m_resize->setChecked(r.ResizeImage != 0);
    m_aspect->setChecked(r.PreserveAspectRatio != 0);
    SelectData(m_unit, r.ResizeUnits);
    SelectData(m_resolutionUnit, r.ResolutionUnit);
    SelectData(m_mode, r.Mode);
    SelectData(m_enlarge, r.EnlargeReduceMode);
    SelectData(m_filter, r.ResampleFilter);
    // Turns the stored sharpness back into half steps: 1.5 gives item 3. Rounding absorbs small
    // floating-point errors, and a result outside 0 to 3 shows the first item.
    SelectData(m_sharpness, static_cast<int>(std::lround(r.DUDISharpness / 0.5)));
    ClampAndWrite();
    UpdateVisibility();
    m_writing = false;
}

// Compares only what has an effect, so a leftover value in a hidden control does not mark the
// preset as changed.
bool CExportResizeGroupDlg::Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const
{
    const auto& x = a.Resize;
    const auto& y = b.Resize;
    if (x.ResizeImage != y.ResizeImage || x.ResizeUnits != y.ResizeUnits || x.ResolutionUnit != y.ResolutionUnit ||
        x.EnlargeReduceMode != y.EnlargeReduceMode || x.Mode != y.Mode || x.PreserveAspectRatio != y.PreserveAspectRatio ||
        x.Resolution != y.Resolution || x.ResampleFilter != y.ResampleFilter)
        return true;
    // The modes are equal from here on, so one of them decides which lengths count. The small
    // tolerance ignores rounding left by unit conversions.
    if (x.Mode == 0 || x.Mode == 1) {
        if (std::fabs(x.Width - y.Width) > 1e-6 || std::fabs(x.Height - y.Height) > 1e-6)
            return true;
    } else if (x.Mode == 2 || x.Mode == 3) {
        // These modes use one length, kept in Height; a different Width is of no account.
        if (std::fabs(x.Height - y.Height) > 1e-6)
            return true;
    } else {
        // A mode outside 0 to 3 counts as a difference even when both entries have it.
        return true;
    }
    // Sharpness matters only to filter 7, and the filters are known to be equal by now.
    return x.ResampleFilter == 7 && x.DUDISharpness != y.DUDISharpness;
}

// ---- metadata ----

CExportMetadataGroupDlg::CExportMetadataGroupDlg(CExportDlg& owner) : CExportBaseGroupDlg(owner)
{
    auto* layout = new QVBoxLayout(this);
    m_keep = new QCheckBox(ExText(IDS_EX_KEEP_META));
    m_db = new QCheckBox(ExText(IDS_EX_KEEP_DB));
    m_date = new QCheckBox(ExText(IDS_EX_KEEP_DATE));
    layout->addWidget(m_keep);
    layout->addWidget(m_db);
    layout->addWidget(m_date);
    layout->addStretch();
    // All three boxes share this handler, which stores the whole group whichever was toggled.
    auto store = [this] {
        if (!m_current || m_writing)
            return;
        m_current->Metadata.PreserveMetadata = m_keep->isChecked() ? 1 : 0;
        m_current->Metadata.PreserveDBInfo = m_db->isChecked() ? 1 : 0;
        m_current->Metadata.PreserveLastModifiedDate = m_date->isChecked() ? 1 : 0;
        CheckModified();
    };
    for (QCheckBox* box : {m_keep, m_db, m_date})
        connect(box, &QCheckBox::toggled, this, store);
}

void CExportMetadataGroupDlg::UpdateControls()
{
    if (!m_current)
        return;
    m_writing = true;
    m_keep->setChecked(m_current->Metadata.PreserveMetadata != 0);
    m_db->setChecked(m_current->Metadata.PreserveDBInfo != 0);
    m_date->setChecked(m_current->Metadata.PreserveLastModifiedDate != 0);
    m_writing = false;
}

bool CExportMetadataGroupDlg::Differs(const ExportFormatEntry& a, const ExportFormatEntry& b) const
{
    return a.Metadata.PreserveMetadata != b.Metadata.PreserveMetadata ||
           a.Metadata.PreserveDBInfo != b.Metadata.PreserveDBInfo ||
           a.Metadata.PreserveLastModifiedDate != b.Metadata.PreserveLastModifiedDate;
}

// ---- the dialog ----

CExportDlg::CExportDlg(QWidget* parent, CDataManager* dataManager, int fileCount, bool selectMode)
    : QDialog(parent), m_dataManager(dataManager), m_fileCount(fileCount)
{
    setObjectName(QStringLiteral("exportDialog"));
    setWindowTitle(ExText(IDS_EX_CAPTION));
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("presetList"));
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_save = new QPushButton(ExText(IDS_EX_SAVE));
    m_save->setToolTip(ExText(IDS_EX_SAVE_TIP));
    m_saveAsNew = new QPushButton(ExText(IDS_EX_SAVE_AS_NEW));
    m_saveAsNew->setToolTip(ExText(IDS_EX_SAVE_AS_NEW_TIP));
    m_delete = new QPushButton(ExText(IDS_EX_DELETE));
    m_delete->setToolTip(ExText(IDS_EX_DELETE_TIP));
    buttons->addWidget(m_save);
    buttons->addWidget(m_saveAsNew);
    buttons->addWidget(m_delete);
    left->addLayout(buttons);
    body->addLayout(left, 2);
    m_groups = new QToolBox;
    m_groups->setObjectName(QStringLiteral("groupContainer"));
    m_folder = new CExportOutputFolderGroupDlg(*this);
    m_rename = new CExportRenameGroupDlg(*this, fileCount, dataManager);
    m_format = new CExportOutputFormatGroupDlg(*this);
    m_resize = new CExportResizeGroupDlg(*this);
    m_metadata = new CExportMetadataGroupDlg(*this);
    m_groups->addItem(m_folder, ExText(IDS_EX_GROUP_FOLDER));
    m_groups->addItem(m_rename, ExText(IDS_EX_GROUP_RENAME));
    m_groups->addItem(m_format, ExText(IDS_EX_GROUP_FORMAT));
    m_groups->addItem(m_resize, ExText(IDS_EX_GROUP_RESIZE));
    m_groups->addItem(m_metadata, ExText(IDS_EX_GROUP_METADATA));
    // Plain pointers for the loops over all groups; the pages themselves belong to the tool box as
    // Qt children. A new group has to be added here too, or it will get neither presets nor
    // snapshots.
    m_allGroups = {m_folder, m_rename, m_format, m_resize, m_metadata};
    body->addWidget(m_groups, 3);
    layout->addLayout(body, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = box->button(QDialogButtonBox::Ok);
    if (selectMode)
        m_ok->setText(ExText(IDS_EX_SELECT_OK));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &CExportDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CExportDlg::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_saveAsNew, &QPushButton::clicked, this, [this] { OnSaveAsNew(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    // Runs when the user picks another preset. The newly read preset replaces the one in memory,
    // so edits that were not saved are dropped without a question.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_reselecting)
            return;
        if (!item) {
            // A click that leaves nothing selected brings the current preset back.
            m_reselecting = true;
            // Setting the item fires this signal again; m_reselecting makes that inner call return
            // at once.
            if (QTreeWidgetItem* current = m_list->topLevelItem(m_currentIndex))
                m_list->setCurrentItem(current);
            m_reselecting = false;
            return;
        }
        const int index = m_list->indexOfTopLevelItem(item);
        // Also catches the dialog's own SelectPreset calls made after m_currentIndex was set,
        // which would otherwise load the same preset twice.
        if (index == m_currentIndex)
            return;
        m_currentIndex = index;
        // LoadSelectedPreset reads m_currentIndex, so the index has to be set first. The save
        // state comes last because it depends on the fresh snapshots.
        LoadSelectedPreset();
        RefreshGroups();
        UpdateSaveState();
    });

    askPresetName = [this]() {
        bool ok = false;
        const QString name = QInputDialog::getText(this, ExText(IDS_EX_CAPTION), ExText(IDS_EX_PRESET_NAME),
                                                   QLineEdit::Normal, {}, &ok);
        // Cuts the name to 100 characters and then trims it. A name of blanks therefore comes back
        // empty, which OnSaveAsNew cannot tell from a cancelled question and treats the same way.
        return ok ? name.left(100).trimmed().toStdU16String() : std::u16string();
    };

    FillPresetList();
    // Set before SelectPreset, so that the selection handler finds the index unchanged and the
    // preset is loaded once.
    m_currentIndex = 0;
    LoadSelectedPreset();
    SelectPreset(0);
    RefreshGroups();
    UpdateSaveState();
}

CExportDlg::~CExportDlg() = default;

// The item text is the key under which the preset is stored. An index outside the list gives an
// empty name.
std::u16string CExportDlg::ItemName(int index) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(index);
    return item ? item->text(0).toStdU16String() : std::u16string();
}

// Goes through the normal selection signal. Callers either block that signal or set m_currentIndex
// beforehand when they do the loading themselves.
void CExportDlg::SelectPreset(int index)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(index))
        m_list->setCurrentItem(item);
}

void CExportDlg::FillPresetList()
{
    // Clearing the list and adding items can change the current item, which must not start loading
    // presets halfway through.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const exportpresets::ListedPreset& preset : exportpresets::PresetList()) {
        auto* item = new QTreeWidgetItem(m_list, {ExQ(preset.name)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, preset.ticked ? Qt::Checked : Qt::Unchecked);
    }
}

// Replaces the preset in memory with the stored one. RefreshGroups must follow, since the controls
// still show the old values at this point.
void CExportDlg::LoadSelectedPreset()
{
    // The object is reused for each preset, so without the reset a field that ReadPreset does not
    // fill would keep the previous preset's value.
    m_currentPreset.SetDefaults();
    exportpresets::ReadPreset(ItemName(m_currentIndex), m_currentPreset);
    for (CExportBaseGroupDlg* group : m_allGroups)
        group->TakeSnapshot(&m_currentPreset);
    m_modified = false;
}

// Two separate passes: every group finishes its corrections, such as the default folder or clamped
// sizes, before any snapshot is taken. Otherwise those corrections would show up as user edits at
// the first CheckModified.
void CExportDlg::RefreshGroups()
{
    for (CExportBaseGroupDlg* group : m_allGroups)
        group->UpdateControls();
    // The controls' shown defaults are the preset's; the snapshot follows them.
    for (CExportBaseGroupDlg* group : m_allGroups)
        group->TakeSnapshot(&m_currentPreset);
}

// Brings the buttons in line after a load, save or delete. The only remaining preset cannot be
// deleted, and the star on the save button goes once m_modified is false.
void CExportDlg::UpdateSaveState()
{
    m_delete->setEnabled(m_list->topLevelItemCount() != 1);
    bool allChanged = true;
    for (const CExportBaseGroupDlg* group : m_allGroups)
        allChanged = allChanged && !group->Unchanged();
    m_modified = m_modified || allChanged;
    m_save->setText(m_modified ? ExText(IDS_EX_SAVE) + QStringLiteral(" *") : ExText(IDS_EX_SAVE));
}

// Called by a group at its first difference since the last snapshot; the star stays until a preset
// is loaded again.
void CExportDlg::OnGroupModified()
{
    m_modified = true;
    m_save->setText(ExText(IDS_EX_SAVE) + QStringLiteral(" *"));
}

// Checks only settings that are in use: a template if renaming is on, the other folder if it is
// chosen, and the subfolder name if one is to be created beside the source. A bad value in an
// unused field does not stop the user.
bool CExportDlg::ValidateOutputSettings()
{
    const ExportFormatEntry& e = m_currentPreset;
    if (e.Rename.UseTemplateToRenameFiles && e.Rename.Template.empty()) {
        ExWarn(this, IDS_EX_NO_TEMPLATE);
        return false;
    }
    if (!e.OutputFolder.DestinationSameAsSource && BadFolderName(e.OutputFolder.OutputFolder)) {
        ExWarn(this, IDS_EX_INVALID_FOLDER);
        return false;
    }
    if (e.OutputFolder.DestinationSameAsSource && e.OutputFolder.CreateSubFolder &&
        BadFolderName(e.OutputFolder.SubFolderInSourceFolder)) {
        ExWarn(this, IDS_EX_INVALID_FOLDER);
        return false;
    }
    return true;
}

void CExportDlg::OnSave()
{
    if (!ValidateOutputSettings())
        return;
    // Reads the preset back after writing, which clears the modified mark and gives the groups new
    // snapshots. If writing fails, the edits and the star stay as they are.
    if (exportpresets::WritePreset(ItemName(m_currentIndex), m_currentPreset)) {
        LoadSelectedPreset();
        RefreshGroups();
        UpdateSaveState();
    }
}

// Saves the edited values under another name and makes that preset the current one. The preset
// edited so far keeps its stored values, as nothing is written to it unless its own name is
// chosen.
void CExportDlg::OnSaveAsNew()
{
    if (!ValidateOutputSettings())
        return;
    // Declining to replace a preset asks the name again; only cancelling the name ends it.
    std::u16string name;
    for (;;) {
        name = askPresetName ? askPresetName() : std::u16string();
        if (name.empty())
            return;
        // Returns the spelling already in store, or nothing if the name is free, in which case the
        // loop ends without a question.
        const std::u16string stored = exportpresets::StoredNameOf(name);
        if (stored.empty())
            break;
        // A preset replaced keeps its own spelling: one value, one list entry.
        if (ExWarn(this, IDS_EX_REPLACE_ASK, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
            name = stored;
            break;
        }
    }
    if (!exportpresets::WritePreset(name, m_currentPreset))
        return;
    // The list is in name order: the new item goes where its name belongs.
    std::vector<exportpresets::ListedPreset> items;
    // The list is rebuilt from its own rows and not from the store, because the ticks set in this
    // dialog are held only there.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        items.push_back({ItemName(i), m_list->topLevelItem(i)->checkState(0) == Qt::Checked});
    bool found = false;
    for (auto& item : items)
        if (exportpresets::SameName(item.name, name)) {
            // A preset that was just saved is ticked, whether it is new or replaces another.
            item.ticked = true;
            found = true;
        }
    if (!found)
        items.push_back({name, true});
    // Compares lower-case names, so "beta" comes after "Alpha" and before "Gamma".
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return orquil::text::ToLower(a.name) < orquil::text::ToLower(b.name);
    });
    {
        // Keeps the selection handler from running while the rows are torn down and from loading a
        // preset for a row that is about to move.
        const QSignalBlocker block(m_list);
        m_list->clear();
        for (const auto& preset : items) {
            auto* item = new QTreeWidgetItem(m_list, {ExQ(preset.name)});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, preset.ticked ? Qt::Checked : Qt::Unchecked);
        }
        // Sorting may have moved any row, so the current index is found again by name.
        for (int i = 0; i < static_cast<int>(items.size()); ++i)
            if (exportpresets::SameName(items[static_cast<std::size_t>(i)].name, name))
                m_currentIndex = i;
        SelectPreset(m_currentIndex);
    }
    LoadSelectedPreset();
    RefreshGroups();
    UpdateSaveState();
}

void CExportDlg::OnDelete()
{
    if (m_list->topLevelItemCount() <= 1)
        return;
    // Taken before the row is removed; afterwards the same index names the next preset.
    const std::u16string name = ItemName(m_currentIndex);
    {
        // Removing the current row makes the list choose another one. The signal is blocked so
        // that the handler does not load a preset before the index is settled.
        const QSignalBlocker block(m_list);
        delete m_list->takeTopLevelItem(m_currentIndex);
    }
    // The following preset moves into the freed row and becomes current. After deleting the last
    // of three, index 2 is beyond the two that remain and becomes 1.
    if (m_currentIndex >= m_list->topLevelItemCount())
        m_currentIndex = m_list->topLevelItemCount() - 1;
    exportpresets::DeletePreset(name);
    {
        const QSignalBlocker block(m_list);
        SelectPreset(m_currentIndex);
    }
    LoadSelectedPreset();
    RefreshGroups();
    UpdateSaveState();
}

// Records all rows with their tick marks. Only a successful OnOK calls it, so cancelling the
// dialog does not store changed ticks.
void CExportDlg::SaveLastUsed()
{
    std::vector<exportpresets::ListedPreset> items;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        items.push_back({ItemName(i), m_list->topLevelItem(i)->checkState(0) == Qt::Checked});
    exportpresets::WriteLastUsed(items);
}

// Builds the result for the caller and returns false, leaving the dialog open, if the settings are
// invalid or no preset results. Only the current preset is validated, as the others cannot have
// been edited here since they were loaded.
bool CExportDlg::OnOK()
{
    if (!ValidateOutputSettings())
        return false;
    // An earlier attempt may have ended with a warning, so the list starts empty each time.
    m_result.clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->checkState(0) != Qt::Checked)
            continue;
        const std::u16string name = ItemName(i);
        // The current preset is taken from memory, so edits count for this export even if they
        // were never saved. The other ticked presets are read from the store.
        if (i == m_currentIndex) {
            m_result.push_back({name, m_currentPreset});
            continue;
        }
        ExportFormatEntry entry;
        // A preset that cannot be read is left out. If that leaves nothing, the user gets the same
        // warning as when nothing is ticked.
        if (exportpresets::ReadPreset(name, entry))
            m_result.push_back({name, entry});
    }
    if (m_result.empty()) {
        ExWarn(this, IDS_EX_NOTHING_TICKED);
        return false;
    }
    SaveLastUsed();
    return true;
}

// The dialog closes only if OnOK succeeds; after a warning the user can correct the settings and
// try again.
void CExportDlg::accept()
{
    if (OnOK())
        QDialog::accept();
}
