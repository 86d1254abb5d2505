/*
 * Edits the colour-management options either as a page of the options dialog or as a dialog of its
 * own. LoadPage fills m_loaded and m_edited, FillLists and SetChecks show m_edited, and ApplyPage
 * reads the controls back and stores what differs from m_loaded. The lists show profile
 * descriptions while the options hold file paths: m_profileMap leads from description to path, and
 * SelectDescription goes the other way. Stand-alone, OnOK applies and saves before it closes.
 */
#include "shell/options/COptionsColorMgtDlg.h"

#include "options/COptions.h"
#include "options/ColorMgtOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "ui/dialogs/HelpPages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>

#include <string>

namespace orquil::options {

namespace {

QString ColorPageText(const CString& text)
{
    return QString::fromStdU16String(text.Str());
}

QComboBox* ColorCombo(const orquil::ui::CDialog* dialog, int id)
{
    return qobject_cast<QComboBox*>(dialog->GetDlgItem(id));
}

QAbstractButton* ColorCheck(const orquil::ui::CDialog* dialog, int id)
{
    return qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id));
}

void EnableColorControl(const orquil::ui::CDialog* dialog, int id, bool enable)
{
    if (QWidget* control = dialog->GetDlgItem(id))
        control->setEnabled(enable);
}

} // namespace

// The string id minus the first id is the index, so with ids 892 to 908 string 895 lands in
// labels[3].
ColorProfileDetailLabels LoadColorProfileDetailLabels()
{
    ColorProfileDetailLabels labels;
    for (unsigned id = kFirstProfileDetailsLabel; id <= kLastProfileDetailsLabel; ++id)
        labels[id - kFirstProfileDetailsLabel] = orquil::lang::LoadString(id);
    return labels;
}

COptionsColorMgtDlg::COptionsColorMgtDlg(QWidget* parent, COptions* options, int standAlone)
    : COptionsDlgTemplate(IDD_OPTIONS_COLORMGT, parent, options, IDS_OPTIONS_COLORMGT),
      m_labels(LoadColorProfileDetailLabels()), m_standAlone(standAlone)
{
}

// The order matters: LoadPage sets m_edited, from which FillLists and SetChecks choose what to
// show, and the tooltips need both the selected lines and the profile map. If the lists cannot be
// filled, it stops with FALSE before the checks and tooltips.
BOOL COptionsColorMgtDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // As a page inside the options dialog, these three buttons are hidden.
    for (int id : {IDOK, IDCANCEL, IDC_COLORMGT_HELP})
        if (QWidget* button = GetDlgItem(id))
            button->setVisible(m_standAlone != 0);
    if (m_standAlone) {
        setWindowTitle(m_caption);
        if (QWidget* owner = parentWidget()) {
            if (!owner->windowIcon().isNull())
                setWindowIcon(owner->windowIcon());
        }
    }
    // The colour folders are looked up when listed; without any, the lists stay empty.
    LoadPage();
    UpdateData(FALSE);
    if (!FillLists())
        return FALSE;
    SetChecks();
    UpdateTooltip(IDC_COLORMGT_INPUT);
    UpdateTooltip(IDC_COLORMGT_PROOF_PROFILE);
    if (m_standAlone) {
        // Sizing comes before moving, since the centre of rect() depends on the final size.
        adjustSize();
        if (QWidget* owner = parentWidget())
            move(owner->window()->geometry().center() - rect().center());
    }
    return TRUE;
}

// Starts a fresh edit: both copies become equal and both change flags are cleared. If there are no
// options or no group, m_loaded keeps its present values.
void COptionsColorMgtDlg::LoadPage()
{
    if (m_options) {
        auto guard = m_options->GetColorMgtOptions().GetGuard();
        if (const IColorManagementOptions* group = guard.Lock()) {
            m_loaded.inputProfile = group->GetInputProfile();
            m_loaded.enabled = group->IsEnabled();
            m_loaded.proof = group->IsProof();
            m_loaded.proofProfile = group->GetProofProfile();
            m_loaded.proofIntent = group->GetProofIntent();
            m_loaded.preview = group->IsPreviewEnabled();
            m_loaded.engine = group->GetEngine();
        }
    }
    m_edited = m_loaded;
    m_colorChanged = 0;
    m_changed = 0;
}

// Rebuilds the profile list, the map and all four combo boxes, then selects from m_edited.
// Defaults are set first and stored values after them, so a stored value that cannot be matched
// leaves the default line selected. Returns false if the profiles cannot be listed or a combo box
// is missing.
bool COptionsColorMgtDlg::FillLists()
{
    m_profiles.clear();
    m_profileMap.clear();
    if (!EnumColorProfiles(m_profiles, m_profileMap, false))
        return false;
    QComboBox* input = ColorCombo(this, IDC_COLORMGT_INPUT);
    QComboBox* proof = ColorCombo(this, IDC_COLORMGT_PROOF_PROFILE);
    QComboBox* intent = ColorCombo(this, IDC_COLORMGT_INTENT);
    QComboBox* engine = ColorCombo(this, IDC_COLORMGT_ENGINE);
    if (!input || !proof || !intent || !engine)
        return false;
    for (QComboBox* box : {input, proof, intent, engine})
        box->clear();
    // The last description containing "sRGB", in exactly this case, becomes the default for both
    // profile lists.
    CString lastSRGB;
    for (const CString& description : m_profiles) {
        input->addItem(ColorPageText(description));
        proof->addItem(ColorPageText(description));
        if (description.View().find(u"sRGB") != std::u16string_view::npos)
            lastSRGB = description;
    }
    if (!lastSRGB.IsEmpty()) {
        for (QComboBox* box : {input, proof}) {
            int index = 0;
            for (int i = 0; i < box->count(); ++i) {
                if (box->itemText(i).startsWith(ColorPageText(lastSRGB))) {
                    index = i;
                    break;
                }
            }
            box->setCurrentIndex(index);
        }
    }
    for (unsigned id = 892; id <= 895; ++id)
        intent->addItem(QString::fromStdU16String(orquil::lang::LoadString(id)));
    intent->setCurrentIndex(1);
    // Engines are stored by item data, not by line number, so their lines may be reordered.
    engine->addItem(QStringLiteral("Little CMS"), kColorEngineLittleCms);
    engine->addItem(QStringLiteral("System"), kColorEngineSystem);
    engine->setCurrentIndex(0);

    if (!m_edited.inputProfile.IsEmpty())
        SelectDescription(IDC_COLORMGT_INPUT, m_edited.inputProfile);
    if (!m_edited.proofProfile.IsEmpty())
        SelectDescription(IDC_COLORMGT_PROOF_PROFILE, m_edited.proofProfile);
    if (m_edited.proofIntent >= 0 && m_edited.proofIntent < intent->count())
        intent->setCurrentIndex(m_edited.proofIntent);
    if (const int index = engine->findData(m_edited.engine); index >= 0)
        engine->setCurrentIndex(index);
    return true;
}

// Turns a stored path into its description and selects the line with exactly that text. When no
// line matches, the selection stays as it was.
void COptionsColorMgtDlg::SelectDescription(int comboId, const CString& path)
{
    QComboBox* box = ColorCombo(this, comboId);
    if (!box)
        return;
    CString description;
    // A stored profile that cannot be read has no description: it must not pick the line of
    // another unreadable file, whose description is empty too.
    if (!GetColorProfileDescription(path, description))
        return;
    const int index = box->findText(ColorPageText(description), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}

void COptionsColorMgtDlg::SetChecks()
{
    if (QAbstractButton* box = ColorCheck(this, IDC_COLORMGT_ENABLED))
        box->setChecked(m_edited.enabled != 0);
    if (QAbstractButton* box = ColorCheck(this, IDC_COLORMGT_PREVIEW))
        box->setChecked(m_edited.preview != 0);
    if (QAbstractButton* box = ColorCheck(this, IDC_COLORMGT_PROOF))
        box->setChecked(m_edited.proof != 0);
    // Comes last because the rules read the boxes, not m_edited.
    ApplyEnableRules();
}

// Works from the boxes as they stand, so it can run after a click before anything is applied.
// Proofing controls need both switches: with colour management off and proof ticked they are
// disabled, yet the tick remains and ApplyPage still stores proof as 1.
void COptionsColorMgtDlg::ApplyEnableRules()
{
    const QAbstractButton* enabledBox = ColorCheck(this, IDC_COLORMGT_ENABLED);
    const QAbstractButton* proofBox = ColorCheck(this, IDC_COLORMGT_PROOF);
    const bool enabled = enabledBox && enabledBox->isChecked();
    const bool proof = enabled && proofBox && proofBox->isChecked();
    for (int id : {IDC_COLORMGT_INPUT, IDC_COLORMGT_INPUT_LABEL, IDC_COLORMGT_PROOF, IDC_COLORMGT_ENGINE,
                   IDC_COLORMGT_ENGINE_LABEL})
        EnableColorControl(this, id, enabled);
    // The stand-alone form never lets the preview switch change: the frame owns previews.
    EnableColorControl(this, IDC_COLORMGT_PREVIEW, enabled && !m_standAlone);
    for (int id :
         {IDC_COLORMGT_PROOF_PROFILE, IDC_COLORMGT_PROOF_LABEL, IDC_COLORMGT_INTENT, IDC_COLORMGT_INTENT_LABEL})
        EnableColorControl(this, id, proof);
}

QString COptionsColorMgtDlg::GetProfileDetails(const CString& description) const
{
    const auto found = m_profileMap.find(description);
    if (found == m_profileMap.end())
        return {};
    return ColorPageText(BuildColorProfileDetails(found->second, m_labels));
}

void COptionsColorMgtDlg::UpdateTooltip(int comboId)
{
    QComboBox* box = ColorCombo(this, comboId);
    if (!box)
        return;
    QString details = GetProfileDetails(CString(box->currentText().toStdU16String()));
    // The details contain tabs, which are replaced by spaces for the tooltip; the profile list
    // dialog gets them unchanged.
    details.replace(QLatin1Char('\t'), QLatin1Char(' '));
    box->setToolTip(details);
}

// Follows the order of m_profiles. A profile without details still adds its two line ends, so it
// shows as a gap.
QString COptionsColorMgtDlg::BuildProfileListText() const
{
    QString text;
    for (const CString& description : m_profiles)
        text += GetProfileDetails(description) + QStringLiteral("\r\n\r\n");
    return text;
}

void COptionsColorMgtDlg::ShowProfileList(const QString& text)
{
    CColorProfileListDlg list(this, text);
    list.DoModal();
}

bool COptionsColorMgtDlg::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_COLORMGT_ENABLED:
    case IDC_COLORMGT_PROOF: ApplyEnableRules(); return true;
    case IDC_COLORMGT_PREVIEW:
        // The preview switch is recorded here at each click; ApplyPage does not read this box,
        // unlike the other two.
        if (const QAbstractButton* box = ColorCheck(this, IDC_COLORMGT_PREVIEW))
            m_edited.preview = box->isChecked() ? 1 : 0;
        return true;
    case IDC_COLORMGT_INPUT:
    case IDC_COLORMGT_PROOF_PROFILE:
        if (code == orquil::ui::notices::CBN_SELCHANGE)
            UpdateTooltip(id);
        return true;
    case IDC_COLORMGT_PROFILE_LIST: ShowProfileList(BuildProfileListText()); return true;
    case IDC_COLORMGT_HELP: OnHelpInfo(0); return true;
    default: return COptionsDlgTemplate::OnCommand(id, code);
    }
}

// Returns false inside the options dialog, leaving the help request unhandled here.
bool COptionsColorMgtDlg::OnHelpInfo(int)
{
    if (!m_standAlone)
        return false;
    orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this), std::u16string(u"111000"));
    return true;
}

// Gives the path behind the selected description, or the caller's path when nothing is selected or
// the map lacks the text. An empty list therefore does not erase a stored profile.
CString COptionsColorMgtDlg::SelectedPath(int comboId, const CString& unchanged) const
{
    const QComboBox* box = ColorCombo(this, comboId);
    if (!box || box->currentIndex() < 0)
        return unchanged;
    const auto found = m_profileMap.find(CString(box->currentText().toStdU16String()));
    return found != m_profileMap.end() ? found->second : unchanged;
}

// Gathers the controls into m_edited first, even without options, then stores just the values that
// differ from m_loaded.
void COptionsColorMgtDlg::ApplyPage()
{
    m_edited.inputProfile = SelectedPath(IDC_COLORMGT_INPUT, m_edited.inputProfile);
    m_edited.proofProfile = SelectedPath(IDC_COLORMGT_PROOF_PROFILE, m_edited.proofProfile);
    if (const QComboBox* intent = ColorCombo(this, IDC_COLORMGT_INTENT); intent && intent->currentIndex() >= 0)
        m_edited.proofIntent = intent->currentIndex();
    if (const QComboBox* engine = ColorCombo(this, IDC_COLORMGT_ENGINE); engine && engine->currentIndex() >= 0)
        m_edited.engine = engine->currentData().toInt();
    if (const QAbstractButton* box = ColorCheck(this, IDC_COLORMGT_ENABLED))
        m_edited.enabled = box->isChecked() ? 1 : 0;
    if (const QAbstractButton* box = ColorCheck(this, IDC_COLORMGT_PROOF))
        m_edited.proof = box->isChecked() ? 1 : 0;
    if (!m_options)
        return;
    LockedSharedRef<CColorMgtOptions> holder = m_options->GetColorMgtOptions();
    // The inner block ends the guard before ApplyColorManagementOptions, which is given the holder
    // itself and not the locked group.
    bool any = false;
    {
        auto guard = holder.GetGuard();
        IColorManagementOptions* group = guard.Lock();
        if (!group)
            return;
        // Returns its argument, so each test below both records the change and decides whether to
        // call the setter.
        const auto changed = [&](bool differs) {
            if (differs) {
                m_changed = 1;
                m_colorChanged = 1;
                any = true;
            }
            return differs;
        };
        // Paths compare exactly: two files may differ only in letter case.
        if (changed(m_edited.inputProfile.Str() != m_loaded.inputProfile.Str()))
            group->SetInputProfile(m_edited.inputProfile);
        if (changed(m_edited.enabled != m_loaded.enabled))
            group->SetEnabled(m_edited.enabled);
        if (changed(m_edited.proof != m_loaded.proof))
            group->SetProof(m_edited.proof);
        if (changed(m_edited.proofProfile.Str() != m_loaded.proofProfile.Str()))
            group->SetProofProfile(m_edited.proofProfile);
        if (changed(m_edited.proofIntent != m_loaded.proofIntent))
            group->SetProofIntent(m_edited.proofIntent);
        if (changed(m_edited.preview != m_loaded.preview))
            group->SetPreviewEnabled(m_edited.preview);
        if (changed(m_edited.engine != m_loaded.engine))
            group->SetEngine(m_edited.engine);
    }
    if (any)
        ApplyColorManagementOptions(holder);
}

// The second flag depends on m_colorChanged, which ApplyPage sets and LoadPage clears, so the
// flags are complete only after applying.
void COptionsColorMgtDlg::AddUpdateFlags(uint32_t* flags)
{
    *flags |= 0x20000;
    if (m_colorChanged)
        *flags |= 0x800000;
}

// Puts the defaults in m_edited and on the controls; the options change at the next ApplyPage.
// FillLists comes after the assignments because it selects its lines from them.
void COptionsColorMgtDlg::ResetPage()
{
    const CString sRGB = CColorMgtOptions::DefaultProfilePath();
    m_edited.inputProfile = sRGB;
    m_edited.proofProfile = sRGB;
    m_edited.enabled = 1;
    m_edited.proof = 0;
    m_edited.preview = 1;
    m_edited.proofIntent = 1;
    m_edited.engine = 0;
    // The old tooltips describe the profiles selected before the reset.
    for (int id : {IDC_COLORMGT_INPUT, IDC_COLORMGT_PROOF_PROFILE})
        if (QComboBox* box = ColorCombo(this, id))
            box->setToolTip(QString());
    FillLists();
    SetChecks();
}

// Does nothing inside the options dialog, so the page cannot end itself there. Stand-alone,
// ApplyPage must run before Save, or the group would be saved without the edits.
void COptionsColorMgtDlg::OnOK()
{
    if (!m_standAlone)
        return;
    ApplyPage();
    // The frame would save the group after IDOK; storing here keeps the values when it does not.
    if (m_options) {
        auto guard = m_options->GetColorMgtOptions().GetGuard();
        if (CColorMgtOptions* group = guard.Lock())
            group->Save();
    }
    EndDialog(IDOK);
}

CColorProfileListDlg::CColorProfileListDlg(QWidget* parent, QString text)
    : CDialog(IDD_COLOR_PROFILE_LIST, parent), m_text(std::move(text))
{
}

BOOL CColorProfileListDlg::OnInitDialog()
{
    // The base call comes first, so that the text control can be found afterwards.
    CDialog::OnInitDialog();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_COLOR_PROFILE_LIST_TEXT))) {
        edit->setReadOnly(true);
        edit->setPlainText(m_text);
    }
    return TRUE;
}

} // namespace orquil::options
