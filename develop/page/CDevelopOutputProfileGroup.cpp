// The output colour profile group of the Tune tab: the working space a RAW picture is developed
// into, and the default one for RAW pictures.

#include "develop/page/CDevelopGroup.h"
#include "develop/page/DevelopTexts.h"

#include "core/ColorProfiles.h"
#include "core/RegistrySettings.h"
#include "edit/develop/DevelopPresets.h"
#include "platform/registry/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>
#include <filesystem>

namespace {

// Offers the working-space profiles in a combo box and carries the choice between the develop
// settings, the registry default and the screen. The box shows profile descriptions, while the
// settings and the registry hold bare file names, so a name read from either goes through
// ResolveDescription before it is compared with an entry. The constructor gathers the list,
// CreateGroup makes the controls, and SetParameters and GetParameters then move the choice in and
// out. The controls may not exist yet when a method runs, hence the null checks on them.
constexpr int kProfileMargin = 4;
/// The profile name a settings block holds, at most.
constexpr std::size_t kProfileNameLimit = 260;
// Holds a profile's file name, not its description or full path.
constexpr const char16_t* kDefaultProfileValue = u"DefaultOutputColorSpace";

// The flag set by the mask function is the one GetParameterMask reports and SetParameters tests,
// so the three have to change together.
DevelopGroupPlan OutputProfilePlan()
{
    DevelopGroupPlan plan;
    plan.name = u"Output Color Profile";
    plan.mask = [](DevelopGroupMask& m) { m.ColorProfile = 1; };
    plan.active = BlockActive<&CDevelopParams::ColorProfile>;
    plan.version = BlockVersion<&CDevelopParams::ColorProfile>;
    return plan;
}

// Accepts both kinds of slash: "a\b/c.icm" gives "c.icm", and a path without a slash comes back
// whole.
std::u16string FileNameOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Folds only A to Z; other letters must match exactly. The size check comes first because the loop
// indexes both strings by the length of a.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

bool BeginsWithIgnoringCase(const QString& text, const QString& start)
{
    return text.startsWith(start, Qt::CaseInsensitive);
}

} // namespace

CDevelopOutputProfileGroup::CDevelopOutputProfileGroup(QWidget* parent) : CDevelopGroup(OutputProfilePlan(), parent)
{
    // The list is built once: the four working spaces where they are found (or made).
    ColorProfileDescriptions descriptions;
    ColorProfileMap map;
    AddWorkingSpaceProfiles(descriptions, map);
    for (const CString& description : descriptions) {
        const auto found = map.find(description);
        if (found == map.end())
            continue;
        // Both vectors grow together and the combo box is filled from m_names in order, so one
        // index serves all three. Sorting or filtering just one of them would make GetParameters
        // store the wrong file.
        m_names.push_back(std::u16string(description.View()));
        m_paths.push_back(std::u16string(found->second.View()));
    }
}

void CDevelopOutputProfileGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    const int row = NextRow(24);
    m_profiles = new QComboBox(this);
    m_profiles->setObjectName(QStringLiteral("27350"));
    m_profiles->setGeometry(kProfileMargin, row, 200, 22);
    const int second = NextRow(22);
    m_default = new QCheckBox(DevelopQText(27700, u"Use as default for RAW images"), this);
    m_default->setObjectName(QStringLiteral("27349"));
    m_default->setGeometry(kProfileMargin, second, kWidth - 2 * kProfileMargin, 20);
    FinishLayout();
    {
        const QSignalBlocker quiet(m_profiles);
        for (const std::u16string& name : m_names)
            m_profiles->addItem(QString::fromStdU16String(name));
        // Qt selects the first entry added to an empty combo box; this takes that selection back
        // until SetParameters picks one.
        m_profiles->setCurrentIndex(-1);
    }
    m_profiles->setEnabled(true);
    // Qt emits activated and clicked for the user's actions only, so setting the index or the
    // check mark from code does not run these handlers.
    QObject::connect(m_profiles, &QComboBox::activated, this, [this](int index) { SelectProfile(index); });
    QObject::connect(m_default, &QCheckBox::clicked, this, [this](bool checked) { OnDefaultClicked(checked); });
}

// Returns an empty string when the name is empty, no file is found for it, or its description
// cannot be read.
std::u16string CDevelopOutputProfileGroup::ResolveDescription(const std::u16string& fileName) const
{
    if (fileName.empty())
        return {};
    // The colour folders first; else the copy of the list whose file has the name (in any case).
    std::u16string path(FindColorProfilePath(CString(fileName)).View());
    if (path.empty()) {
        for (const std::u16string& listed : m_paths)
            if (SameNameIgnoringCase(FileNameOf(listed), fileName)) {
                path = listed;
                break;
            }
    }
    if (path.empty())
        return {};
    CString description;
    if (!GetColorProfileDescription(CString(path), description))
        return {};
    return std::u16string(description.View());
}

std::u16string CDevelopOutputProfileGroup::ReadDefaultName()
{
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) != ERROR_SUCCESS)
        return {};
    DWORD size = 0;
    char16_t* text = key.ReadString(kDefaultProfileValue, &size);
    if (!text)
        return {};
    // Copied before the buffer is freed, since ReadString leaves the array to its caller.
    std::u16string name(text);
    delete[] text;
    if (name.size() > 255)
        name.resize(255);
    return name;
}

// The first match in list order wins, in any letter case: "sRGB" finds an entry such as "sRGB
// IEC61966-2.1". Returns -1 when none matches or the box does not exist yet.
int CDevelopOutputProfileGroup::FindEntryBeginningWith(const std::u16string& start) const
{
    if (!m_profiles)
        return -1;
    const QString prefix = QString::fromStdU16String(start);
    for (int i = 0; i < m_profiles->count(); ++i)
        if (BeginsWithIgnoringCase(m_profiles->itemText(i), prefix))
            return i;
    return -1;
}

void CDevelopOutputProfileGroup::GetParameters(CDevelopParams& out)
{
    if (m_profiles) {
        const int index = m_profiles->currentIndex();
        // With nothing selected, the name already in out stays. The page passes in its current
        // settings, so a picture that is not RAW keeps its stored profile name although the box is
        // blank.
        if (index >= 0 && static_cast<std::size_t>(index) < m_paths.size()) {
            std::u16string name = FileNameOf(m_paths[static_cast<std::size_t>(index)]);
            if (name.size() > kProfileNameLimit)
                name.resize(kProfileNameLimit);
            out.ColorProfile.ProfileName = name;
        }
    }
    out.ColorProfile.Active = m_enabled;
    out.ColorProfile.Version = m_version;
}

void CDevelopOutputProfileGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    // A null mask means every group. This return comes before history recording is switched off,
    // so the flag cannot be left off.
    if (mask && !mask->ColorProfile)
        return;
    const BOOL record = m_recordHistory;
    SetRecordHistory(FALSE);
    m_version = in.ColorProfile.Version;
    if (IsRawImage()) {
        std::u16string search;
        if (std::u16string described = ResolveDescription(in.ColorProfile.ProfileName); !described.empty())
            search = described;
        int index = FindEntryBeginningWith(search);
        if (index < 0) {
            // The user's default for RAW pictures, then the first sRGB entry, then the first.
            if (std::u16string described = ResolveDescription(ReadDefaultName()); !described.empty())
                search = described;
            index = FindEntryBeginningWith(search);
            if (index < 0)
                index = FindEntryBeginningWith(u"sRGB");
            if (index < 0)
                index = 0;
        }
        if (m_profiles) {
            const QSignalBlocker quiet(m_profiles);
            // The index can be 0 with an empty list; the box is then left without a selection.
            m_profiles->setCurrentIndex(index < m_profiles->count() ? index : -1);
        }
        // Has to follow the new index, because it compares the stored default with the text now
        // selected.
        UpdateDefaultCheck();
        SetEnabledState(TRUE);
    } else {
        if (m_profiles) {
            const QSignalBlocker quiet(m_profiles);
            m_profiles->setCurrentIndex(-1);
        }
        UpdateDefaultCheck();
        SetEnabledState(FALSE);
    }
    SetRecordHistory(record);
    UpdateAtDefaults();
}

void CDevelopOutputProfileGroup::GetParameterMask(DevelopGroupMask& mask) const
{
    mask.ColorProfile = 1;
}

void CDevelopOutputProfileGroup::SelectProfile(int index)
{
    if (!m_profiles || index < 0 || index >= m_profiles->count())
        return;
    {
        const QSignalBlocker quiet(m_profiles);
        m_profiles->setCurrentIndex(index);
    }
    UpdateDefaultCheck();
    SetEnabledState(TRUE);
    // Comes last, so that a listener reading the settings back gets the new profile and the
    // enabled state.
    NotifyChanged(0);
}

void CDevelopOutputProfileGroup::OnDefaultClicked(bool checked)
{
    if (!checked)
        return; // unchecking keeps the stored default
    CDevelopParams settings(0);
    // Going through GetParameters stores the same bare file name the settings carry, which is the
    // form ReadDefaultName hands to ResolveDescription.
    GetParameters(settings);
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
    key.WriteString(kDefaultProfileValue, settings.ColorProfile.ProfileName.c_str());
}

void CDevelopOutputProfileGroup::UpdateDefaultCheck()
{
    if (!m_default)
        return;
    const std::u16string described = ResolveDescription(ReadDefaultName());
    const QString selected = m_profiles && m_profiles->currentIndex() >= 0 ? m_profiles->currentText() : QString();
    const QSignalBlocker quiet(m_default);
    // Without the empty test, a missing default and an empty selection would compare equal and
    // tick the box. The descriptions are compared exactly, including letter case.
    m_default->setChecked(!described.empty() && QString::fromStdU16String(described) == selected);
}

// Gives the description on show, or an empty string without a selection; the file name comes from
// GetParameters.
QString CDevelopOutputProfileGroup::GetSelectedName() const
{
    return m_profiles && m_profiles->currentIndex() >= 0 ? m_profiles->currentText() : QString();
}
