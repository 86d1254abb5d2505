/*
 * Converts a list of files from one colour profile to another through a wizard of three pages. The
 * tool object is the shared state: settings are loaded into it, the first page shows them and
 * writes the user's choices back on Next, and the run page then converts file by file with them.
 * The last page lists what failed. The profiles offered come from the caller or, without a list,
 * from those the system enumerates. Settings are saved only after Finish and only if the user
 * asked for it.
 */
#include "batch/wizards/CIccProfileWizard.h"

#include "batch/tools/BatchHistory.h"
#include "core/ColorProfiles.h"
#include "platform/lang/LanguageBundle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

using namespace orquil::ui;

namespace {

constexpr int kHelpContext = 5700;

constexpr int kProfilesPage = 4636;
constexpr int kProgressPage = 4639;
constexpr int kFinishPage = 4638;

constexpr unsigned IDS_CAPTION = 4276;
constexpr unsigned IDS_PROFILES_TITLE = 4279;
constexpr unsigned IDS_PROFILES_SUBTITLE = 4280;
constexpr unsigned IDS_PROGRESS_TITLE = 4282;
constexpr unsigned IDS_PROGRESS_SUBTITLE = 4283;
constexpr unsigned IDS_FINISH_TITLE = 4285;
constexpr unsigned IDS_FINISH_SUBTITLE = 4286;
// Four consecutive ids, 4292 to 4295, read as an offset from the first. The same offset is the
// intent's index in the box and in the tool.
constexpr unsigned IDS_INTENT_FIRST = 4292; ///< perceptual, relative, saturation, absolute
constexpr unsigned IDS_DESTINATION = 47860;
constexpr unsigned IDS_SOURCE = 47861;
constexpr unsigned IDS_READ_PROFILE = 47862;
constexpr unsigned IDS_INTENT = 47863;
constexpr unsigned IDS_BESIDE = 47864;
constexpr unsigned IDS_FAILED_FILES = 47865;
constexpr unsigned IDS_OUTPUT = 47866;
constexpr unsigned IDS_REPLACE_ORIGINALS = 46760;
constexpr unsigned IDS_INTO_FOLDER = 46762;
constexpr unsigned IDS_KEEP_TIME = 46704;
constexpr unsigned IDS_AUTO_CLOSE = 46702;
constexpr unsigned IDS_WHEN_EXISTS = 46711;
constexpr unsigned IDS_OVERWRITE_FIRST = 46735; ///< ask, skip, overwrite, numbered
constexpr unsigned IDS_KEEP_CATALOGUE = 46706;
constexpr unsigned IDS_KEEP_METADATA = 46707;
constexpr unsigned IDS_BROWSE = 46710;
constexpr unsigned IDS_SAVE_SETTINGS = 46947;
constexpr unsigned IDS_START = 4287;
// Shared with the batch filter wizard, so a folder accepted in one can be offered by the other
// when both use the same key.
constexpr char16_t kHistoryValue[] = u"BatchRotateHistDstFolders";

QString Text(unsigned id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// The page that gathers all settings. Its constructor only builds controls and fills the lists;
// the tool's values are shown in OnSetActive and written back in OnWizardNext.
class ProfilesPage : public CBatchToolPage {
public:
    ProfilesPage(CBatchIccProfile& tool, std::u16string keyPath, IccProfileList profiles)
        : m_tool(tool), m_keyPath(std::move(keyPath)), m_profiles(std::move(profiles))
    {
        QVBoxLayout* layout = BatchPageLayout(this, IDS_PROFILES_TITLE, IDS_PROFILES_SUBTITLE);
        auto* form = new QFormLayout;
        m_destination = new QComboBox;
        m_source = new QComboBox;
        // Both boxes offer the same profiles. The description is what the user sees, while the
        // path travels as item data, and only the path is compared and stored.
        for (const auto& [description, path] : m_profiles) {
            m_destination->addItem(QString::fromStdU16String(description), QString::fromStdU16String(path));
            m_source->addItem(QString::fromStdU16String(description), QString::fromStdU16String(path));
        }
        m_readProfile = new QCheckBox(Text(IDS_READ_PROFILE));
        m_intent = new QComboBox;
        for (unsigned i = 0; i < 4; ++i)
            m_intent->addItem(Text(IDS_INTENT_FIRST + i));
        form->addRow(Text(IDS_DESTINATION), m_destination);
        form->addRow(Text(IDS_SOURCE), m_source);
        form->addRow(m_readProfile);
        form->addRow(Text(IDS_INTENT), m_intent);
        layout->addLayout(form);

        auto* output = new QGroupBox(Text(IDS_OUTPUT));
        auto* outputLayout = new QVBoxLayout(output);
        m_outputs = new QButtonGroup(this);
        const unsigned captions[3] = {IDS_REPLACE_ORIGINALS, IDS_BESIDE, IDS_INTO_FOLDER};
        // The position in the array becomes the button's id and later the tool's output value, so
        // the captions must keep the order of those values.
        for (int i = 0; i < 3; ++i) {
            auto* button = new QRadioButton(Text(captions[i]));
            m_outputs->addButton(button, i);
            outputLayout->addWidget(button);
        }
        m_folder = new QComboBox;
        m_folder->setEditable(true);
        m_browse = new QPushButton(Text(IDS_BROWSE));
        m_browse->setObjectName(QStringLiteral("browse"));
        auto* folderRow = new QHBoxLayout;
        folderRow->addWidget(m_folder, 1);
        folderRow->addWidget(m_browse);
        outputLayout->addLayout(folderRow);
        connect(m_browse, &QPushButton::clicked, this, [this] { BrowseOutputFolder(this, *m_folder); });
        auto* existsRow = new QHBoxLayout;
        existsRow->addWidget(new QLabel(Text(IDS_WHEN_EXISTS)));
        m_overwrite = new QComboBox;
        for (unsigned i = 0; i < 4; ++i)
            m_overwrite->addItem(Text(IDS_OVERWRITE_FIRST + i));
        existsRow->addWidget(m_overwrite, 1);
        outputLayout->addLayout(existsRow);
        m_keepTime = new QCheckBox(Text(IDS_KEEP_TIME));
        m_keepMetadata = new QCheckBox(Text(IDS_KEEP_METADATA));
        m_keepCatalogue = new QCheckBox(Text(IDS_KEEP_CATALOGUE));
        m_autoClose = new QCheckBox(Text(IDS_AUTO_CLOSE));
        m_saveSettings = new QCheckBox(Text(IDS_SAVE_SETTINGS));
        m_saveSettings->setObjectName(QStringLiteral("saveSettings"));
        for (QCheckBox* box : {m_keepTime, m_keepMetadata, m_keepCatalogue, m_autoClose, m_saveSettings})
            outputLayout->addWidget(box);
        layout->addWidget(output);
        layout->addStretch();
        for (const std::u16string& folder : ReadHistory(m_keyPath, kHistoryValue))
            m_folder->addItem(QString::fromStdU16String(folder));
        // Without a history the tool's own folder is offered, which is why the settings must be
        // loaded before this page is built.
        if (m_folder->count() == 0 && !m_tool.outputFolder.empty())
            m_folder->addItem(QString::fromStdU16String(m_tool.outputFolder));
        // Unlike a click signal, this one also fires when OnSetActive checks a button in code. A
        // switch reports both the button turned off and the one turned on; UpdateEnabled only
        // reads the state, so running twice does no harm.
        connect(m_outputs, &QButtonGroup::idToggled, this, [this](int, bool) { UpdateEnabled(); });
    }

    bool OnSetActive() override
    {
        SelectProfile(m_destination, m_tool.destinationProfile);
        SelectProfile(m_source, m_tool.sourceProfile);
        m_readProfile->setChecked(m_tool.readImageProfile != 0);
        // A stored value outside the list still selects an entry: 7 becomes 3 and -1 becomes 0.
        m_intent->setCurrentIndex(std::clamp(m_tool.intent, 0, 3));
        // An output value with no button of that id leaves the group as it is.
        if (QAbstractButton* button = m_outputs->button(m_tool.output))
            button->setChecked(true);
        m_overwrite->setCurrentIndex(m_tool.overwrite);
        m_keepTime->setChecked(m_tool.keepLastModified != 0);
        m_keepMetadata->setChecked(m_tool.keepMetadata != 0);
        m_keepCatalogue->setChecked(m_tool.keepCatalogueInfo != 0);
        m_autoClose->setChecked(m_tool.autoClose != 0);
        m_saveSettings->setChecked(m_tool.rememberSettings != 0);
        // Needed even after the button was set, since checking a button that is already checked
        // emits no signal.
        UpdateEnabled();
        // The page starts the run: no way back, Next says what it does.
        ShowStartLook(*Sheet(), IDS_START);
        return true;
    }

    // Checks the profiles before it changes the tool, so a refused choice leaves the old settings
    // in place. The output folder is checked last, when the other values have already been
    // written; if it is refused the page stays and the next press writes them again.
    int OnWizardNext() override
    {
        const QString destination = m_destination->currentData().toString();
        const QString source = m_source->currentData().toString();
        // Both profiles must be chosen and still there.
        if (destination.isEmpty() || source.isEmpty() || !std::filesystem::exists(destination.toStdU16String()) ||
            !std::filesystem::exists(source.toStdU16String()))
            return kWizardStay;
        m_tool.destinationProfile = destination.toStdU16String();
        m_tool.sourceProfile = source.toStdU16String();
        m_tool.readImageProfile = m_readProfile->isChecked() ? 1 : 0;
        m_tool.intent = m_intent->currentIndex();
        // With no button checked the group reports -1, which becomes 0, the id of the first
        // button.
        m_tool.output = std::max(m_outputs->checkedId(), 0);
        m_tool.overwrite = m_overwrite->currentIndex();
        m_tool.keepLastModified = m_keepTime->isChecked() ? 1 : 0;
        m_tool.keepMetadata = m_keepMetadata->isChecked() ? 1 : 0;
        m_tool.keepCatalogueInfo = m_keepCatalogue->isChecked() ? 1 : 0;
        m_tool.autoClose = m_autoClose->isChecked() ? 1 : 0;
        m_tool.rememberSettings = m_saveSettings->isChecked() ? 1 : 0;
        if (m_tool.output == CBatchIccProfile::OUTPUT_FOLDER &&
            !AcceptOutputFolder(m_tool, *m_folder, m_keyPath, kHistoryValue, m_tool.outputFolder))
            return kWizardStay;
        return kWizardDefaultPage;
    }

    QComboBox* Destination() const { return m_destination; }

private:
    /// The profile's entry, else the first whose description holds "sRGB", else none.
    void SelectProfile(QComboBox* box, const std::u16string& path)
    {
        // An empty path skips the search and goes straight to the fallback. The same happens to a
        // stored path that is no longer in the list, as findData then gives -1.
        int index = path.empty() ? -1 : box->findData(QString::fromStdU16String(path));
        if (index < 0)
            for (int i = 0; i < box->count() && index < 0; ++i)
                if (box->itemText(i).contains(QLatin1String("sRGB")))
                    index = i;
        // With -1 the box shows no selection, and OnWizardNext keeps the user on the page until a
        // profile is chosen.
        box->setCurrentIndex(index);
    }

    // The folder controls serve only output into a folder, and the rule for existing files has no
    // use when the source itself is replaced.
    void UpdateEnabled()
    {
        const int output = m_outputs->checkedId();
        m_folder->setEnabled(output == CBatchIccProfile::OUTPUT_FOLDER);
        m_browse->setEnabled(output == CBatchIccProfile::OUTPUT_FOLDER);
        m_overwrite->setEnabled(output != CBatchIccProfile::REPLACE_SOURCE);
    }

    CBatchIccProfile& m_tool;
    std::u16string m_keyPath;
    IccProfileList m_profiles;
    QComboBox* m_destination;
    QComboBox* m_source;
    QCheckBox* m_readProfile;
    QComboBox* m_intent;
    QButtonGroup* m_outputs;
    QComboBox* m_folder;
    QComboBox* m_overwrite;
    QCheckBox* m_keepTime;
    QCheckBox* m_keepMetadata;
    QCheckBox* m_keepCatalogue;
    QCheckBox* m_autoClose;
    QCheckBox* m_saveSettings;
    QPushButton* m_browse;
};

} // namespace

// Gives the descriptions with their paths as plain strings. If the enumeration fails the list is
// empty, so both boxes are empty too and Next does not leave the page.
IccProfileList ListIccProfiles()
{
    ColorProfileDescriptions descriptions;
    ColorProfileMap map;
    IccProfileList profiles;
    if (!EnumerateColorProfiles(descriptions, map, false))
        return profiles;
    for (const auto& [description, path] : map)
        profiles.emplace(description.Str(), path.Str());
    return profiles;
}

CIccProfileWizardSheet::CIccProfileWizardSheet(CBatchIccProfile& operation, QWidget* owner)
    : CBatchToolSheet(Text(IDS_CAPTION), owner, kHelpContext), tool(operation)
{
}

// The tool is held by reference in the sheet, the pages and the callbacks, so it must outlive the
// returned sheet. The profile list is copied into the page and may go after the call.
std::unique_ptr<CIccProfileWizardSheet> MakeIccProfileWizard(CBatchIccProfile& tool, QWidget* owner,
                                                             const std::u16string& keyPath,
                                                             const IccProfileList* profiles)
{
    auto sheet = std::make_unique<CIccProfileWizardSheet>(tool, owner);
    sheet->AddPage(new ProfilesPage(tool, keyPath, profiles != nullptr ? *profiles : ListIccProfiles()),
                   Text(IDS_PROFILES_TITLE), kProfilesPage);
    // The auto-close setting is read through a callback, when the run page asks for it. Passed as
    // a value it would be the one loaded at the start, not the one the user chose on the first
    // page.
    sheet->AddPage(new CBatchRunPage(
                       tool, [&tool](int index) { tool.ConvertFile(index); }, [&tool] { return tool.autoClose != 0; },
                       IDS_PROGRESS_TITLE, IDS_PROGRESS_SUBTITLE),
                   Text(IDS_PROGRESS_TITLE), kProgressPage);
    sheet->AddPage(new CBatchFinishPage(tool, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDS_FAILED_FILES),
                   Text(IDS_FINISH_TITLE), kFinishPage);
    sheet->resize(560, 560);
    return sheet;
}

// Returns true only when the wizard ended with Finish, whether or not anything was saved. The tool
// must be loaded before the sheet is made, because the first page reads the tool's folder while it
// is being built.
bool RunIccProfileWizard(CBatchIccProfile& tool, QWidget* owner, const std::u16string& keyPath,
                         const std::u16string& defaultFolder, CDirRefTable* entries)
{
    tool.LoadSettings(keyPath, defaultFolder, entries);
    auto sheet = MakeIccProfileWizard(tool, owner, keyPath);
    const bool finished = sheet->DoModal() == 1;
    // The remember setting is the one OnWizardNext took from the check box, so the user's last
    // choice decides.
    if (finished && tool.rememberSettings)
        tool.SaveSettings();
    return finished;
}
