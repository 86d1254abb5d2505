/*
 * Runs the batch wizard page that picks the output folder, file names, image format and encoder
 * settings for a batch run. OnSetActive copies the profile's output options into the controls and
 * a few working members, and StoreSettings copies them back when the user goes Back or Next. In
 * between, the Apply methods keep enabled states and format-dependent choices in step, and
 * RefreshSample previews the name of the first file. The encoder block and the format it belongs
 * to are shared state that must change together. Typed folders and templates are also kept as
 * registry histories, separate from the profile.
 */
#include "batch/engine/BatchEngine.h"
#include "batch/settings/BatchProfile.h"
#include "batch/tools/CBatchConvert.h"
#include "batch/runners/TextLayer.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/wizard/BatchEncoderControls.h"
#include "batch/wizard/BatchFieldPicker.h"
#include "batch/wizard/BatchOperationPages.h"
#include "batch/wizard/BatchWizardRules.h"
#include "batch/wizard/BatchWizardStrings.h"
#include "batch/wizard/BatchWizardText.h"
#include "batch/wizard/CBatchProcessPages.h"
#include "batch/wizard/CBatchProcessSequenceNumberOptions.h"
#include "core/ProgramKey.h"
#include "core/ui/WindowState.h"
#include "filemodel/CDirEntry.h"
#include "platform/qxm/MD_MetadataList.h"
#include "platform/base/SpecialFolders.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/controls/OwnerDrawnButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace orquil::ui;
namespace bw = batchwizard;

namespace {

// OnSetActive reads the three lists under these names and OnKillActive writes them under the same
// names, so changing one leaves the user's stored history behind.
constexpr char16_t kTemplateHistory[] = u"MultiBatchTemplate";
constexpr char16_t kFolderHistory[] = u"MultiBatchOutputFolder";
constexpr char16_t kSubFolderHistory[] = u"MultiBatchSubOutputFolder";
constexpr int kHistoryCount = 20;
constexpr int kHistoryBytes = 1 << 20; // the entry count is the limit
// The saved encoder settings of each format, "BatchProcessEncode-<code>".
constexpr char16_t kEncoderSettings[] = u"BatchProcessEncode";


/// Puts text at the top of the box (dropping an equal entry) and selects it.
void PutOnTop(QComboBox* box, const QString& text)
{
    // An empty text would become a blank history entry. Returning early also leaves the current
    // entry as it was, so an empty profile value does not wipe what the history list supplied.
    if (text.isEmpty())
        return;
    // The match covers the whole text and respects case, so "Trip" and "trip" stay two separate
    // entries.
    const int existing = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (existing >= 0)
        box->removeItem(existing);
    box->insertItem(0, text);
    // Trimming comes after the duplicate is removed. With 20 entries, a new text makes 21 and the
    // oldest at the bottom goes; a text already in the list makes 19 + 1 = 20 and nothing is lost.
    while (box->count() > kHistoryCount)
        box->removeItem(box->count() - 1);
    box->setCurrentIndex(0);
}

// NoInsert stops Qt from adding typed text to the list when Enter is pressed, so entries change
// only through code such as PutOnTop. The box has no parent yet; the layout it is added to
// supplies one.
QComboBox* EditableBox(const char* name)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

// Builds the controls first and connects the signals last, so filling the boxes here does not
// start any handler. No profile value is read yet; that waits for OnSetActive. The entry table may
// be null, and the code that uses it checks for that.
CBatchProcessOption::CBatchProcessOption(BatchWizardContext& context, CDirRefTable* entries)
    : registryKey(kProgramRegistryKey), m_context(context), m_entries(entries)
{
    if (m_context.host.dataManager != nullptr)
        pickFields = [this](QWidget* owner) { return bw::PickMetadataTokens(m_context.host.dataManager, owner); };
    setObjectName(QStringLiteral("batchOutputPage"));
    auto* layout = bw::PageLayout(this);

    auto* where = new QGroupBox;
    auto* whereLayout = new QVBoxLayout(where);
    m_beside = new QRadioButton(bw::Text(IDS_BW_BESIDE_SOURCE));
    auto* subRow = new QHBoxLayout;
    m_createSub = new QCheckBox(bw::Text(IDS_BW_CREATE_SUB));
    m_subFolder = EditableBox("subFolderBox");
    subRow->addSpacing(20);
    subRow->addWidget(m_createSub);
    subRow->addWidget(m_subFolder, 1);
    m_specific = new QRadioButton(bw::Text(IDS_BW_INTO_FOLDER));
    auto* folderRow = new QHBoxLayout;
    m_folder = EditableBox("folderBox");
    m_browse = new QPushButton(bw::Text(IDS_BW_BROWSE));
    folderRow->addSpacing(20);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    whereLayout->addWidget(m_beside);
    whereLayout->addLayout(subRow);
    whereLayout->addWidget(m_specific);
    whereLayout->addLayout(folderRow);
    layout->addWidget(where);
    // The group makes the two destinations exclusive: checking one unchecks the other, and the
    // checked one cannot be unchecked directly.
    auto* destinations = new QButtonGroup(this);
    destinations->addButton(m_beside);
    destinations->addButton(m_specific);

    auto* names = new QGroupBox;
    auto* namesLayout = new QVBoxLayout(names);
    m_keepNames = new QRadioButton(bw::Text(IDS_BW_KEEP_NAMES));
    m_byTemplate = new QRadioButton(bw::Text(IDS_BW_BY_TEMPLATE));
    auto* templateRow = new QHBoxLayout;
    m_template = EditableBox("templateBox");
    m_insert = CSXButton::ForLayout(QString(), IDI_BW_INSERT_MENU);
    m_insert->setObjectName(QStringLiteral("insertButton"));
    templateRow->addSpacing(20);
    templateRow->addWidget(m_template, 1);
    templateRow->addWidget(m_insert);
    auto* sampleRow = new QHBoxLayout;
    m_sample = new QLineEdit;
    m_sample->setReadOnly(true);
    sampleRow->addSpacing(20);
    sampleRow->addWidget(new QLabel(bw::Text(IDS_BW_SAMPLE)));
    sampleRow->addWidget(m_sample, 1);
    namesLayout->addWidget(m_keepNames);
    namesLayout->addWidget(m_byTemplate);
    namesLayout->addLayout(templateRow);
    namesLayout->addLayout(sampleRow);
    layout->addWidget(names);
    auto* naming = new QButtonGroup(this);
    naming->addButton(m_keepNames);
    naming->addButton(m_byTemplate);

    auto* format = new QFormLayout;
    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("formatBox"));
    m_encoderOptions = new QPushButton(bw::Text(IDS_BW_ENCODER_OPTIONS));
    m_encoderOptions->setObjectName(QStringLiteral("encoderOptionsButton"));
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(m_format, 1);
    formatRow->addWidget(m_encoderOptions);
    auto* formatLabel = new QLabel(bw::Text(IDS_BW_FORMAT));
    // The buddy is set by hand because the form row holds a layout, and QFormLayout links a label
    // by itself only to a widget field.
    formatLabel->setBuddy(m_format);
    format->addRow(formatLabel, formatRow);
    m_pixelFormat = new QComboBox;
    m_pixelFormat->setObjectName(QStringLiteral("pixelFormatBox"));
    format->addRow(bw::Text(IDS_BW_PIXEL_FORMAT), m_pixelFormat);
    m_exists = new QComboBox;
    m_exists->setObjectName(QStringLiteral("existsBox"));
    format->addRow(bw::Text(IDS_BW_WHEN_EXISTS), m_exists);
    layout->addLayout(format);
    m_metaA = new QCheckBox(bw::Text(IDS_BW_META_A));
    m_metaB = new QCheckBox(bw::Text(IDS_BW_META_B));
    m_modified = new QCheckBox(bw::Text(IDS_BW_KEEP_DATE));
    m_catalogue = new QCheckBox(bw::Text(IDS_BW_CATALOGUE));
    auto* boxes = new QHBoxLayout;
    auto* boxesLeft = new QVBoxLayout;
    auto* boxesRight = new QVBoxLayout;
    boxesLeft->addWidget(m_metaA);
    boxesLeft->addWidget(m_metaB);
    boxesRight->addWidget(m_modified);
    boxesRight->addWidget(m_catalogue);
    boxes->addLayout(boxesLeft);
    boxes->addLayout(boxesRight);
    layout->addLayout(boxes);
    layout->addStretch();

    // The item data runs from 6 to 9 in the order ask, skip, replace, rename. These numbers are
    // what StoreSettings writes to OutputExistOption, so reordering the texts would change the
    // meaning of saved profiles.
    const unsigned existsTexts[] = {IDS_BW_EXISTS_ASK, IDS_BW_EXISTS_SKIP, IDS_BW_EXISTS_REPLACE, IDS_BW_EXISTS_RENAME};
    for (int i = 0; i < 4; ++i)
        m_exists->addItem(bw::Text(existsTexts[i]), 6 + i);

    auto* insertMenu = new QMenu(m_insert);
    // QMenu would treat an ampersand in the text as a shortcut marker, so it is stripped from the
    // label.
    insertMenu->addAction(bw::Text(IDS_BW_INSERT_NAME).remove(QLatin1Char('&')), this,
                          [this] { InsertSourceNamePlaceholder(); });
    insertMenu->addAction(bw::Text(IDS_BW_INSERT_SEQUENCE).remove(QLatin1Char('&')), this,
                          [this] { InsertSequencePlaceholder(); });
    QAction* fields = insertMenu->addAction(bw::Text(IDS_BW_INSERT_METADATA).remove(QLatin1Char('&')), this,
                                            [this] { InsertMetadataPlaceholder(); });
    fields->setObjectName(QStringLiteral("insertFields"));
    // The entry's state is worked out each time the menu opens, so it follows whatever pickFields
    // holds at that moment.
    connect(insertMenu, &QMenu::aboutToShow, this, [this, fields] { fields->setEnabled(static_cast<bool>(pickFields)); });
    insertMenu->addAction(bw::Text(IDS_BW_SEQUENCE_TITLE), this, [this] {
        // The dialog works on its own values, and they are copied back only when it is accepted.
        // They stay in this page's members until StoreSettings passes them to the profile.
        CBatchProcessSequenceNumberOptions options(this, m_start, m_numbers);
        if (options.exec() == QDialog::Accepted) {
            m_start = options.start;
            m_numbers = options.numbers;
            RefreshSample();
        }
    });
    m_insert->setMenu(insertMenu);

    connect(m_beside, &QRadioButton::toggled, this, [this] { ApplyDestinationRule(); });
    connect(m_specific, &QRadioButton::toggled, this, [this] { ApplyDestinationRule(); });
    connect(m_createSub, &QCheckBox::toggled, this, [this] {
        ApplyDestinationRule();
        // Ticking the box with an empty name offers the first history entry. The enabled state
        // must be updated first, since it tells whether the name is in use at all.
        if (m_subFolder->isEnabled() && m_subFolder->count() > 0 && m_subFolder->currentText().isEmpty())
            m_subFolder->setCurrentIndex(0);
    });
    connect(m_keepNames, &QRadioButton::toggled, this, [this] { ApplyNamingRule(); });
    connect(m_byTemplate, &QRadioButton::toggled, this, [this] { ApplyNamingRule(); });
    connect(m_template, &QComboBox::currentTextChanged, this, [this] { RefreshSample(); });
    // The sample is refreshed too, because its extension comes from the chosen format.
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] {
        ApplyFormatChange();
        RefreshSample();
    });
    connect(m_encoderOptions, &QPushButton::clicked, this, [this] { ShowEncoderOptions(); });
    connect(m_pixelFormat, &QComboBox::currentIndexChanged, this, [this] {
        // An index of -1 means nothing is selected and there is no data to read, so the last
        // chosen value is kept.
        if (m_pixelFormat->currentIndex() >= 0)
            m_pixelFormatValue = m_pixelFormat->currentData().toInt();
    });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        // The dialog opens in the typed folder if it exists, otherwise in the user's Pictures
        // folder.
        QString start = m_folder->currentText();
        if (start.isEmpty() || !QDir(start).exists())
            start = QString::fromStdU16String(
                orquil::SpecialFolderPath(orquil::SpecialFolder::MyPictures).u16string());
        const QString chosen = QFileDialog::getExistingDirectory(this, bw::Text(IDS_BW_BROWSE_TITLE), start);
        if (chosen.isEmpty())
            return;
        // Without the case flag this match ignores case, so choosing "C:\Out" selects an existing
        // "c:\out" instead of adding a second entry. PutOnTop is stricter.
        const int existing = m_folder->findText(chosen, Qt::MatchFixedString);
        if (existing >= 0)
            m_folder->setCurrentIndex(existing);
        else {
            m_folder->insertItem(0, chosen);
            m_folder->setCurrentIndex(0);
        }
    });
}

// Runs each time the page is shown and rebuilds everything from the profile, so edits survive a
// visit to another page only if StoreSettings ran before leaving. The order matters: histories
// first, then the format state, then the radio buttons and texts, whose handlers rely on the
// earlier values.
bool CBatchProcessOption::OnSetActive()
{
    for (QComboBox* box : {m_template, m_folder, m_subFolder})
        box->clear();
    FillComboFromRegistryList(m_template, registryKey.c_str(), kTemplateHistory);
    FillComboFromRegistryList(m_folder, registryKey.c_str(), kFolderHistory);
    FillComboFromRegistryList(m_subFolder, registryKey.c_str(), kSubFolderHistory);
    if (CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);

    BatchEngine& engine = m_context.Engine();
    // The engine is emptied before the entries are added, so returning to this page does not queue
    // the files twice. Null entries are skipped.
    engine.RemoveAll();
    if (m_entries)
        for (int i = 0; i < m_entries->GetCount(); ++i)
            if (const DirEntryRefCountPtr entry = m_entries->GetAt(i))
                engine.AddEntry(entry);

    CBatchOutputOption& output = m_context.Profile().OutputOption;
    // The Pictures folder is written into the profile itself, not just shown. If it cannot be
    // found the folder stays empty, and OnWizardNext asks for one when that destination is chosen.
    if (output.SpecificFolder.IsEmpty()) {
        const auto pictures = orquil::SpecialFolderPath(orquil::SpecialFolder::MyPictures);
        if (!pictures.empty())
            output.SpecificFolder = CString(pictures.u16string());
    }

    // These members must be set before ApplyFormatChange runs. Because m_blockFormat already
    // equals the profile's format, that method sees no change and keeps the block taken from the
    // profile. A stored block shorter than 4 bytes counts as absent, and the one saved in the
    // registry is loaded instead.
    m_pixelFormatValue = output.PixelFormat;
    m_blockFormat = static_cast<std::uint32_t>(output.Format);
    if (const auto stored = output.CopySettingsBlock(); stored && stored->size() >= 4)
        m_block = *stored;
    else
        LoadSavedBlock(m_blockFormat);
    {
        // Signals are held back while the list is rebuilt. Otherwise clearing it would report
        // index -1, ApplyFormatChange would read that as format 0, and the block just loaded would
        // be replaced by an empty one.
        const QSignalBlocker block(m_format);
        m_format->clear();
        for (const auto& [name, code] : output.GetFormatNames())
            m_format->addItem(bw::ToQString(name), code);
        // A format code that is not in the list falls back to the first entry. ApplyFormatChange
        // then finds a code different from m_blockFormat and loads the saved settings of that
        // entry.
        const int chosen = m_format->findData(output.Format);
        m_format->setCurrentIndex(chosen >= 0 ? chosen : (m_format->count() > 0 ? 0 : -1));
    }
    // Called directly because the blocked signals did not trigger it.
    ApplyFormatChange();

    const bool beside = output.DestinationOption == CBatchOutputOption::BESIDE_SOURCE;
    // Both buttons are set because unchecking the checked button of an exclusive group has no
    // effect. When switching to the specific folder, the first call changes nothing and the second
    // does the work.
    m_beside->setChecked(beside);
    m_specific->setChecked(!beside);
    m_createSub->setChecked(output.CreateSubFolder != 0);
    // The start number and numbering option come before the template, since changing the template
    // text refreshes the sample, which uses both.
    m_start = output.TemplateStart;
    m_numbers = output.TemplateNumbers;
    const bool keep = output.FileNameOption == CBatchOutputOption::KEEP_NAMES;
    m_keepNames->setChecked(keep);
    m_byTemplate->setChecked(!keep);
    PutOnTop(m_template, bw::ToQString(output.Template));
    PutOnTop(m_folder, bw::ToQString(output.SpecificFolder));
    PutOnTop(m_subFolder, bw::ToQString(output.SubFolderName));
    ApplyDestinationRule();
    ApplyNamingRule();
    RefreshSample();

    // An unknown value falls back to the first choice, ask.
    const int exists = m_exists->findData(output.OutputExistOption);
    m_exists->setCurrentIndex(exists >= 0 ? exists : 0);
    m_metaA->setChecked(output.GetMetadataBit(1));
    m_metaB->setChecked(output.GetMetadataBit(2));
    m_modified->setChecked(output.PreserveModifiedDate != 0);
    m_catalogue->setChecked(output.CopyDatabaseInfo != 0);
    return true;
}

// The subfolder name needs both the beside-source destination and the ticked box; the folder box
// and its browse button need the other destination. Controls are only disabled, not cleared, so
// switching back brings the earlier input into use again.
void CBatchProcessOption::ApplyDestinationRule()
{
    const bool beside = m_beside->isChecked();
    m_createSub->setEnabled(beside);
    m_subFolder->setEnabled(beside && m_createSub->isChecked());
    m_folder->setEnabled(!beside);
    m_browse->setEnabled(!beside);
}

void CBatchProcessOption::ApplyNamingRule()
{
    const bool byTemplate = m_byTemplate->isChecked();
    m_template->setEnabled(byTemplate);
    m_insert->setEnabled(byTemplate);
    m_sample->setEnabled(byTemplate);
    RefreshSample();
}

// Brings everything that depends on the format into line with the current selection. It may be
// called repeatedly: the block is reloaded only when the format code really changed, so edited
// settings survive a call with the same format.
void CBatchProcessOption::ApplyFormatChange()
{
    const QString text = m_format->currentText().toLower();
    // The test works on the displayed name in lower case, so "TIFF" passes through "tif". A
    // metadata box needs both this and the encoder's own support.
    const bool carriesMetadata = text.contains(QLatin1String("jpeg")) || text.contains(QLatin1String("tif"));
    const auto format = static_cast<std::uint32_t>(m_format->currentIndex() >= 0 ? m_format->currentData().toInt() : 0);
    // A box is offered only where the encoder stores its kind; a disabled box keeps its bits.
    m_metaA->setEnabled(carriesMetadata && bw::EncoderStoresMetadataKind(format, MetadataKind::Iptc));
    m_metaB->setEnabled(carriesMetadata && bw::EncoderStoresMetadataKind(format, MetadataKind::AudioAnnotation));
    // Another format's settings mean nothing to this encoder.
    if (format != m_blockFormat) {
        m_blockFormat = format;
        LoadSavedBlock(format);
    }
    m_encoderOptions->setEnabled(m_format->currentIndex() >= 0 && bw::EncoderHasOptionsDialog(format));
    // Must come after the block is settled, since the pixel formats are filled from m_blockFormat
    // and m_block.
    FillPixelFormats();
}

// Format 0 stands for no selection here and gives an empty block without a registry lookup.
void CBatchProcessOption::LoadSavedBlock(std::uint32_t format)
{
    m_block = format != 0 ? bw::LoadEncoderBlock(registryKey.c_str(), kEncoderSettings, format)
                          : std::vector<std::uint8_t>();
}

void CBatchProcessOption::FillPixelFormats()
{
    // Refilling the box would otherwise fire its change handler and overwrite m_pixelFormatValue
    // with passing selections. The value is read back once at the end, and is -1 when the box has
    // no selection.
    const QSignalBlocker block(m_pixelFormat);
    const int wanted = m_pixelFormatValue;
    bw::FillEncoderPixelFormats(m_pixelFormat, m_blockFormat, m_block, wanted);
    m_pixelFormatValue = m_pixelFormat->currentIndex() >= 0 ? m_pixelFormat->currentData().toInt() : -1;
}

// Edits m_block in place for m_blockFormat, which ApplyFormatChange keeps equal to the selected
// format. After a confirmed edit the pixel formats are filled again, because the block is one of
// their inputs.
void CBatchProcessOption::ShowEncoderOptions()
{
    if (m_format->currentIndex() < 0)
        return;
    if (bw::EditEncoderBlock(this, m_blockFormat, m_block, registryKey.c_str(), kEncoderSettings))
        FillPixelFormats();
}

QString CBatchProcessOption::Sample() const { return m_sample->text(); }

// Runs the same name builder as the batch on the first entry only. Without a template or a first
// entry the sample is blank.
void CBatchProcessOption::RefreshSample()
{
    if (!m_template || !m_sample)
        return;
    const QString nameTemplate = m_template->currentText();
    if (nameTemplate.isEmpty() || !m_entries || m_entries->GetCount() == 0 || !m_entries->GetAt(0)) {
        m_sample->clear();
        return;
    }
    // The extension as the run names the files.
    const QString extension = QString::fromStdU16String(
        OutputFormatExtension(m_format->currentData().toUInt(), m_format->currentText().toStdU16String()));
    const std::u16string path = m_entries->GetAt(0)->GetPath();
    // Either kind of slash ends the folder part, so "C:\In/a.jpg" gives "a.jpg". A path without a
    // slash is used whole.
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    std::u16string output;
    // The sample fills in the first file's metadata fields as the run will.
    OutputNameContext context;
    context.expandTokens = [this](const std::u16string& text, const DirEntryRefCountPtr& entry) {
        return ExpandEntryMetadata(text, entry, m_context.host.options);
    };
    // The extension is joined to the template before expansion: template "Trip##" and extension
    // "tif" go in as "Trip##.tif", with m_start as the first number.
    BuildOutputFileName(&context, name, (nameTemplate + QLatin1Char('.') + extension).toStdU16String(), m_start,
                        NAME_CASE_NONE, output, m_numbers != 0, false, {}, {}, false, m_entries->GetAt(0));
    m_sample->setText(QString::fromStdU16String(output));
}

// The star goes in front of the current text, so "Trip" becomes "*Trip". PutOnTop adds the result
// as a new entry, so an earlier "Trip" in the list remains available.
void CBatchProcessOption::InsertSourceNamePlaceholder()
{
    PutOnTop(m_template, QLatin1Char('*') + m_template->currentText());
    RefreshSample();
}

void CBatchProcessOption::InsertSequencePlaceholder()
{
    const int files = m_entries ? m_entries->GetCount() : 0;
    // The number of # signs is worked out from the start number and the file count. If the length
    // is 3, "Trip" becomes "Trip###".
    const int length = batchwizard::SequencePlaceholderLength(m_start, files);
    PutOnTop(m_template, m_template->currentText() + QString(length, QLatin1Char('#')));
    RefreshSample();
}

void CBatchProcessOption::InsertMetadataPlaceholder()
{
    if (!pickFields)
        return;
    const std::optional<std::u16string> tokens = pickFields(this);
    // No value means the picker gave no choice, and the template stays untouched.
    if (!tokens)
        return;
    PutOnTop(m_template, m_template->currentText() + QString::fromStdU16String(*tokens));
    RefreshSample();
}

// Saves the three histories whenever the page is left and does not hold the user back. It leaves
// the profile alone; that is the job of StoreSettings.
bool CBatchProcessOption::OnKillActive()
{
    SaveComboHistory(m_template, true, kHistoryCount, kHistoryBytes, registryKey.c_str(), kTemplateHistory);
    SaveComboHistory(m_folder, true, kHistoryCount, kHistoryBytes, registryKey.c_str(), kFolderHistory);
    SaveComboHistory(m_subFolder, true, kHistoryCount, kHistoryBytes, registryKey.c_str(), kSubFolderHistory);
    return true;
}

// Copies the page into the profile without checking it; OnWizardNext does its checks beforehand.
// An empty template or specific folder leaves the profile's earlier value in place, while an empty
// subfolder name is stored as it is. The specific folder is stored only while that destination is
// selected.
void CBatchProcessOption::StoreSettings()
{
    CBatchOutputOption& output = m_context.Profile().OutputOption;
    if (m_beside->isChecked())
        output.DestinationOption = CBatchOutputOption::BESIDE_SOURCE;
    else {
        output.DestinationOption = CBatchOutputOption::SPECIFIC_FOLDER;
        if (!m_folder->currentText().isEmpty())
            output.SpecificFolder = bw::ToCString(m_folder->currentText());
    }
    output.CreateSubFolder = m_createSub->isChecked() ? 1 : 0;
    if (!m_template->currentText().isEmpty())
        output.Template = bw::ToCString(m_template->currentText());
    output.TemplateStart = m_start;
    output.FileNameOption = m_byTemplate->isChecked() ? CBatchOutputOption::BY_TEMPLATE : CBatchOutputOption::KEEP_NAMES;
    output.SubFolderName = bw::ToCString(m_subFolder->currentText());
    if (m_format->currentIndex() >= 0)
        output.Format = m_format->currentData().toInt();
    output.PixelFormat = m_pixelFormatValue;
    // Uses the same 4-byte minimum as OnSetActive does when reading; a shorter block is not passed
    // on.
    if (m_block.size() >= 4)
        output.SetSettingsBlock(m_block.data(), m_block.size());
    // This one check box drives both 2 and 4, though OnSetActive reads back only 2. A disabled box
    // is skipped, so passing through a format without this metadata does not erase the user's
    // earlier choice.
    if (m_metaB->isEnabled()) {
        output.SetMetadataBit(2, m_metaB->isChecked());
        output.SetMetadataBit(4, m_metaB->isChecked());
    }
    if (m_metaA->isEnabled())
        output.SetMetadataBit(1, m_metaA->isChecked());
    output.PreserveModifiedDate = m_modified->isChecked() ? 1 : 0;
    output.CopyDatabaseInfo = m_catalogue->isChecked() ? 1 : 0;
    output.OutputExistOption = m_exists->currentData().toInt();
    output.TemplateNumbers = m_numbers;
}

// The message box blocks until it is closed, and only then does the focus move to the control to
// be corrected. A null control leaves the focus where it was.
void CBatchProcessOption::Warn(unsigned textId, QWidget* focus)
{
    const std::u16string text = bw::Text(textId).toStdU16String();
    const std::u16string caption = bw::Text(IDS_BW_CAPTION).toStdU16String();
    MessageBoxW(reinterpret_cast<HWND>(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    if (focus)
        focus->setFocus();
}

// Going back keeps the input even if it is incomplete, so no checks are made here.
int CBatchProcessOption::OnWizardBack()
{
    StoreSettings();
    return kWizardDefaultPage;
}

void CBatchProcessOption::OnHelp() { ShowBatchWizardHelp(this, kBatchWizardHelpTopic); }

// Checks only the settings that are in use: a bad folder does not matter while files go beside
// their source. The first problem shows a warning and keeps the page open, and nothing is written
// to the profile until all checks have passed.
int CBatchProcessOption::OnWizardNext()
{
    if (m_specific->isChecked()) {
        switch (batchwizard::CheckOutputFolder(m_folder->currentText().toStdU16String())) {
        case batchwizard::FolderProblem::None:
            break;
        case batchwizard::FolderProblem::Empty:
            Warn(IDS_BW_NO_FOLDER, m_folder);
            return kWizardStay;
        case batchwizard::FolderProblem::InvalidCharacters:
            Warn(IDS_BW_INVALID_CHARS, m_folder);
            return kWizardStay;
        case batchwizard::FolderProblem::CannotWrite:
            Warn(IDS_BW_CANNOT_WRITE, nullptr);
            return kWizardStay;
        case batchwizard::FolderProblem::InvalidFolder:
            Warn(IDS_BW_INVALID_FOLDER, m_folder);
            return kWizardStay;
        }
    }
    if (m_beside->isChecked() && m_createSub->isChecked() &&
        !batchwizard::IsValidSubFolderName(m_subFolder->currentText().toStdU16String())) {
        Warn(IDS_BW_INVALID_CHARS, m_subFolder);
        return kWizardStay;
    }
    // StoreSettings would quietly keep the previous template if this one were empty, so the case
    // has to be caught here.
    if (m_byTemplate->isChecked() && m_template->currentText().isEmpty()) {
        Warn(IDS_BW_NO_TEMPLATE, m_template);
        return kWizardStay;
    }
    m_context.Profile().OutputOption.OwnerWindow = this;
    StoreSettings();
    return kWizardDefaultPage;
}
