/*
 * Shows the metadata of the selected entries in groups of rows and writes edited rows back.
 * ShowEntries starts the display: one entry is read at once, several go to the worker of
 * m_requests, whose answer reaches ShowCommonValues through WindowProc. The view decides the rows
 * in m_rows, while m_slots keeps for each group whether it is shown and expanded. ApplyChanges
 * copies the edits into an ApplyJob, has RunApply write them, on a worker when file fields
 * changed, and shows the entries anew. Preset and focus wishes that arrive while m_waiting is set
 * are kept until the merged values are there.
 */
#include "properties/CPropsMainDlg.h"

#include "browser/FileListAssignmentHost.h"
#include "browser/IBrowser.h"
#include "core/RegistrySettings.h"
#include "core/ReplaceFileSafely.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/FileMetadataWriter.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/base/WinMath.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/controls/HeaderRowControls.h"
#include "ui/edits/CFlatComboBox.h"
#include "properties/CApplyingMetadataChangesDlg.h"
#include "properties/CMetadataPropsPickerDlg.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropsDB.h"
#include "properties/CPropsEXIF.h"
#include "properties/CPropsGroupContainer.h"
#include "properties/CPropsIPTC.h"
#include "properties/CPropsMakerNotes.h"
#include "properties/MetadataViewFields.h"
#include "properties/PaneColours.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <atomic>

namespace {

constexpr char16_t kMainProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
constexpr char16_t kPresetsKeySuffix[] = u"\\BatchSetMetadata\\Templates";
constexpr UINT kApplyCaptionString = 313;
constexpr UINT kApplyTooltipString = 314;
constexpr UINT kPresetWarningString = 335;
constexpr UINT kIconTooltipString = 336;
// The four texts from 344 to 347 name the built-in views, in the order SelectView tests them;
// their IDs have to stay consecutive.
constexpr UINT kFirstBuiltInViewString = 344;
constexpr UINT kHintString = 385;
constexpr UINT kRatingQuestionString = 754;
constexpr UINT kQuestionCaptionString = 988;
constexpr UINT kTaggingQuestionString = 12024;
constexpr UINT kLabelQuestionString = 22356;
constexpr UINT kPresetCueString = 22229;
constexpr UINT kManagePresetsString = 22230;
constexpr UINT kEditViewsString = 22233;
constexpr UINT kFailedWritesString = 22161;
constexpr UINT kMoreFailedWritesString = 22162;
constexpr std::size_t kFailedNamesShown = 20;
constexpr METADATA_TAG kMainRatingTag = 21;
constexpr METADATA_TAG kMainCategoriesTag = 23;
constexpr METADATA_TAG kMainTaggedTag = 24;
constexpr METADATA_TAG kMainLabelTag = 31;
constexpr METADATA_TAG kMainCommentTag = 53;
constexpr METADATA_TAG kMainMakeTag = 55;
constexpr METADATA_TAG kMainModelTag = 56;
constexpr int kExifViewGroup = 4;
constexpr int kIptcViewGroup = 24;
constexpr int kCatalogueViewGroup = 2;

std::u16string TabStr(UINT id)
{
    return orquil::lang::LoadString(id);
}

QString TabQ(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// One set of services for the whole process, shared by every dialog and made at the first call.
// Until SetPresetServices is called both functions are empty, which the callers test for.
CPropsMainDlg::PresetServices& Presets()
{
    static CPropsMainDlg::PresetServices services;
    return services;
}

// During an apply with a progress dialog the hook runs on the worker thread, so it must not touch
// widgets.
CPropsMainDlg::ApplyStepHook& StepHook()
{
    static CPropsMainDlg::ApplyStepHook hook;
    return hook;
}

CPropsMainDlg::ViewPicker& Picker()
{
    static CPropsMainDlg::ViewPicker picker;
    return picker;
}

/// The stored preset names, in the registry's order.
std::vector<std::u16string> PresetNames()
{
    std::vector<std::u16string> names;
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, (std::u16string(kMainProgramKey) + kPresetsKeySuffix).c_str());
    if (!key.GetReadKey())
        return names;
    StringTable found;
    // The table owns the enumerated texts and frees them when it goes; the names are copied out
    // before that.
    found.SetOwnsItems(true);
    key.EnumSubKeyNames(found);
    for (int i = 0; i < found.GetCount(); ++i)
        if (found.GetAt(i))
            names.emplace_back(found.GetAt(i));
    return names;
}

/// The presets key's default value: the preset applied last.
std::u16string LastPresetName()
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, (std::u16string(kMainProgramKey) + kPresetsKeySuffix).c_str());
    std::u16string name;
    // The string comes as an array the caller has to delete; it is copied first. A missing value
    // leaves the name empty.
    if (char16_t* stored = key.ReadString(u"")) {
        name = stored;
        delete[] stored;
    }
    return name;
}

std::u16string ComboText(const CFlatComboBox* combo)
{
    // Without a selected row the result is empty, which the callers take as no name.
    return combo->currentIndex() >= 0 ? combo->currentText().toStdU16String() : std::u16string();
}

int FindComboText(const CFlatComboBox* combo, const std::u16string& text)
{
    // Case is ignored, and the last row, the one that opens a dialog, is searched too. Callers
    // therefore also check that the index found is below count() - 1.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(TabQ(text), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IsComboListOpen(QWidget* focus)
{
    // The focus may be in a child of the combo box, such as its line edit or its list, so the
    // parents are walked up to the nearest combo box.
    for (QWidget* widget = focus; widget; widget = widget->parentWidget())
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            return combo->view() && combo->view()->isVisible();
    return false;
}

} // namespace

std::vector<CCustomPropertyData> DefaultMetadataViewFields()
{
    std::vector<CCustomPropertyData> rows;
    FillDefaultMetadataView(rows);
    return rows;
}

// Everything one apply needs, so that the worker does not read the dialog's rows. ApplyChanges
// owns it until the worker and the batch's callbacks are done, because those callbacks hold a
// reference to it.
struct CPropsMainDlg::ApplyJob {
    // Has to stay the first member: the dialog is given the address of head, and ApplyWorker takes
    // that address for the whole job.
    MetadataApplyContext head;
    const CPropsIPTC* iptc = nullptr;
    const CPropsEXIF* exif = nullptr;
    const CPropsDB* db = nullptr;
    PropsGroupSnapshot iptcSnapshot;
    PropsGroupSnapshot exifSnapshot;
    PropsGroupSnapshot dbSnapshot;
    std::vector<METADATA_TAG> tags;
    CDirRefTable entries;
    std::atomic<int> written{0};
    bool stopped = false;
    MetadataApplyProgress progress;
    // Written by the worker only; read once the dialog has joined it.
    CDirRefTable failed;
    std::set<std::u16string> replaced; // the files a new version took the place of
};

void CPropsMainDlg::SetPresetServices(PresetServices services)
{
    Presets() = std::move(services);
}

// Null comes back as null, and a shortcut whose target cannot be found comes back itself, so
// callers test the result for null and not for being a link.
DirEntryRefCountPtr FileOfEntry(const DirEntryRefCountPtr& entry)
{
    // Written through the link, the link itself would be replaced by a file.
    if (!entry.IsNull() && entry->IsShortcut()) {
        DirEntryRefCountPtr target = entry->GetShortcutTarget();
        if (!target.IsNull())
            return target;
    }
    return entry;
}

void CPropsMainDlg::SetApplyStepHook(ApplyStepHook hook)
{
    StepHook() = std::move(hook);
}

std::u16string FailedWritesMessage(const std::vector<std::u16string>& names)
{
    std::u16string list;
    for (std::size_t i = 0; i < names.size() && i < kFailedNamesShown; ++i) {
        if (i > 0)
            list += u'\n';
        list += orquil::text::NameForDisplay(names[i]);
    }
    std::u16string text = orquil::lang::LoadString(kFailedWritesString) + u"\n\n" + list;
    // With 23 failed names the first 20 are listed, and the line below has its %d replaced by 3. A
    // text without %d is added as it is.
    if (names.size() > kFailedNamesShown) {
        std::u16string more = orquil::lang::LoadString(kMoreFailedWritesString);
        const std::u16string count = orquil::text::Utf8ToUtf16(std::to_string(names.size() - kFailedNamesShown));
        if (const std::size_t at = more.find(u"%d"); at != std::u16string::npos)
            more.replace(at, 2, count);
        text += u'\n' + more;
    }
    return text;
}

void CPropsMainDlg::SetViewPicker(ViewPicker picker)
{
    Picker() = std::move(picker);
}

CPropsMainDlg::CPropsMainDlg(CPropertyBar2* bar, CDataManager* data, IBrowser* frame, QWidget* parent)
    : CPropertyDialog(bar, parent), m_data(data), m_frame(frame),
      m_requests(std::make_unique<CPropsDataRequestManager>(data))
{
    // The window handle comes first: the timers, the posted messages and the request worker below
    // all address it.
    CreateHandle({}, {}, this);
    for (UINT id = kFirstBuiltInViewString; id < kFirstBuiltInViewString + 4; ++id)
        m_builtInViews.push_back(TabStr(id));
    m_lastShowMakerNotes = ShowMakerNotes;

    m_container = new CPropsGroupContainer(this);
    m_container->CreateContainer(this);
    m_container->SetProgramKey(kMainProgramKey);
    m_container->SetContainerName(u"Metadata");
    m_iptc = new CPropsIPTC(this, data, this);
    m_exif = new CPropsEXIF(this, data, this);
    m_db = new CPropsDB(this, data, this);
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesCanon>(this, data, this));
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesCasio>(this, data, this));
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesOlympus>(this, data, this));
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesNikon>(this, data, this));
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesFujifilm>(this, data, this));
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesMinolta>(this, data, this));
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesPentax>(this, data, this));
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesEpson>(this, data, this));
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesSony>(this, data, this));
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesPanasonic>(this, data, this));
    m_makerNotes.push_back(std::make_unique<CPropsMakerNotesSamsung>(this, data, this));
    // The order of the slots is the order on screen. ConfigureForSelection and ShowEntryValues
    // also reach IPTC, EXIF and the catalogue as slots 0, 1 and 2, so these three must stay in
    // front.
    for (CPropsDynamicGroup* group : StandardGroups())
        m_slots.push_back({group, TRUE, 1, FALSE});
    for (const auto& group : m_makerNotes)
        m_slots.push_back({group.get(), FALSE, 1, TRUE});
    for (GroupSlot& slot : m_slots) {
        if (!slot.group->CreateGroup(m_container))
            break;
        slot.group->hide();
    }

    m_apply = new QPushButton(TabQ(TabStr(kApplyCaptionString)), this);
    m_apply->setProperty("controlId", kApplyButtonId);
    m_apply->setToolTip(TabQ(TabStr(kApplyTooltipString)));
    connect(m_apply, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    m_presetCombo = new CFlatComboBox(this, kPresetComboId);
    m_presetCombo->SetCueBanner(TabStr(kPresetCueString));
    connect(m_presetCombo, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (!m_fillingCombos)
            OnPresetChosen(index);
    });
    m_viewCombo = new CFlatComboBox(this, kViewComboId);
    connect(m_viewCombo, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (!m_fillingCombos)
            OnViewChanged(index);
    });
    m_icon = new QLabel(this);
    m_icon->setProperty("controlId", kIconId);
    m_icon->setToolTip(TabQ(TabStr(kIconTooltipString)));
    m_icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    m_icon->hide();
    m_hint = new QLabel(TabQ(TabStr(kHintString)), this);
    m_hint->setProperty("controlId", kHintId);
    m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_hint->setWordWrap(true);
    m_hint->hide();

    GetCurrentMetadataViewName(ProgramKey(), m_currentView);
    FillPresetCombo(u"");
    FillViewCombo(m_currentView);
    SelectView(m_currentView);
    // SelectView has just noted the value from before the first view was chosen. Without this line
    // the first rebuild would see a maker-note change that nobody made.
    m_lastShowMakerNotes = ShowMakerNotes;
    for (CPropsDynamicGroup* group : StandardGroups())
        group->SyncWithView(0);
    AlignLabelWidths();
    UpdateGroupOrder();
    ApplyStoredGroupStates();
    // The worker is given the handle its answers go to, so it starts once the handle and the
    // groups exist.
    m_requests->StartWorker(GetSafeHwnd());
    ResetEditState();
    LayoutControls();
    // The tab sees the keys of its controls before they do, as a dialog's message filter would.
    qApp->installEventFilter(this);
}

CPropsMainDlg::~CPropsMainDlg()
{
    // The filter goes first, so no key reaches a dialog being taken apart; the worker is stopped
    // before the handle it reports to is destroyed.
    qApp->removeEventFilter(this);
    KillTimer(GetSafeHwnd(), kWaitingTimer);
    m_requests->StopWorker();
    // The container hosts the maker-note groups: they go before it does.
    for (const auto& group : m_makerNotes)
        m_container->RemoveGroupWindow(group.get());
    m_makerNotes.clear();
    DestroyHandle();
}

std::vector<CPropsDynamicGroup*> CPropsMainDlg::StandardGroups() const
{
    return {m_iptc, m_exif, m_db};
}

std::u16string CPropsMainDlg::ProgramKey() const
{
    return kMainProgramKey;
}

void CPropsMainDlg::AlignLabelWidths()
{
    // The three standard groups share the widest label, so their value columns line up: widths of
    // 80, 120 and 95 give 120 for all of them.
    int widest = 0;
    for (CPropsDynamicGroup* group : StandardGroups())
        widest = std::max(widest, group->GetWidestLabel());
    for (CPropsDynamicGroup* group : StandardGroups())
        group->SetLabelSpace(widest, TRUE, FALSE);
    // A maker-note group keeps a label width of its own.
    for (const auto& group : m_makerNotes)
        group->SetLabelSpace(group->GetWidestLabel(), TRUE, FALSE);
}

// ---- Views ----

void CPropsMainDlg::FillViewCombo(const std::u16string& name)
{
    // The list is built as the four built-in views, the saved views that do not share a built-in
    // name, and one last row that opens the view editor. RebuildAfterViewChange and OnViewChanged
    // count on this order.
    m_fillingCombos = true;
    m_viewCombo->clear();
    for (const std::u16string& builtIn : m_builtInViews)
        m_viewCombo->addItem(TabQ(builtIn));
    std::vector<std::u16string> saved;
    EnumMetadataViews(ProgramKey(), saved);
    for (const std::u16string& view : saved)
        if (std::find(m_builtInViews.begin(), m_builtInViews.end(), view) == m_builtInViews.end())
            m_viewCombo->addItem(TabQ(view));
    m_viewCombo->addItem(TabQ(TabStr(kEditViewsString)));
    const int found = FindComboText(m_viewCombo, name.empty() ? m_currentView : name);
    // The last row is an action, not a view, so a view bearing its text is not selected. When the
    // name is gone, the first built-in view is chosen and stored, so the next start does not look
    // for the lost one.
    if (found >= 0 && found < m_viewCombo->count() - 1) {
        m_viewCombo->setCurrentIndex(found);
    } else {
        m_viewCombo->setCurrentIndex(0);
        m_currentView = ComboText(m_viewCombo);
        SetCurrentMetadataViewName(ProgramKey(), m_currentView);
    }
    m_fillingCombos = false;
}

void CPropsMainDlg::SelectView(const std::u16string& name)
{
    // Notes the old value before the view sets a new one; RebuildAfterViewChange compares the two.
    // A second call for the same view therefore wipes out the difference.
    m_lastShowMakerNotes = ShowMakerNotes;
    if (name == m_builtInViews[0]) {
        m_rows.clear();
        FillDefaultMetadataView(m_rows);
        ShowMakerNotes = TRUE;
    } else if (name == m_builtInViews[1]) {
        FillAllFieldsMetadataView(m_rows, m_data, kExifViewGroup);
        ShowMakerNotes = TRUE;
    } else if (name == m_builtInViews[2]) {
        FillAllFieldsMetadataView(m_rows, m_data, kIptcViewGroup);
        ShowMakerNotes = FALSE;
    } else if (name == m_builtInViews[3]) {
        FillAllFieldsMetadataView(m_rows, m_data, kCatalogueViewGroup);
        ShowMakerNotes = FALSE;
    } else {
        // A name that is none of the built-in ones is read from the saved views, with this dialog
        // as the object being filled.
        LoadMetadataView(*this, ProgramKey(), name);
    }
}

void CPropsMainDlg::OnViewChanged(int index)
{
    // The last row opens the view editor, or the picker set in its place. An empty answer means
    // cancelled, and the combo goes back to the current view, so the action row does not stay
    // selected.
    if (index == m_viewCombo->count() - 1) {
        std::u16string chosen;
        if (Picker()) {
            chosen = Picker()(m_data, this);
        } else {
            CMetadataPropsPickerDlg picker(m_data, ProgramKey(), this);
            if (picker.DoModal() == IDOK)
                chosen = picker.GetViewName();
        }
        m_viewCombo->setFocus();
        FillViewCombo(chosen.empty() ? m_currentView : chosen);
    }
    m_currentView = ComboText(m_viewCombo);
    // Choosing a view ends the rule of rows set through SetViewFields; otherwise the rebuild below
    // would keep them.
    m_hostRows = false;
    SelectView(m_currentView);
    m_container->setUpdatesEnabled(false);
    m_container->SetViewName(m_currentView);
    // The flag lets the rebuild show the entries again and holds ApplyStoredGroupStates back until
    // the new rows are in place.
    m_switchingView = true;
    RebuildAfterViewChange();
    m_switchingView = false;
    ApplyStoredGroupStates();
    m_container->setUpdatesEnabled(true);
    m_container->update();
    SetCurrentMetadataViewName(ProgramKey(), m_currentView);
}

void CPropsMainDlg::RebuildAfterViewChange()
{
    std::vector<std::u16string> saved;
    EnumMetadataViews(ProgramKey(), saved);
    // Saved views with a built-in name are left out, as FillViewCombo does; otherwise the
    // comparison below would differ each time and refill the list on every refresh.
    saved.erase(std::remove_if(saved.begin(), saved.end(),
                               [this](const std::u16string& view) {
                                   return std::find(m_builtInViews.begin(), m_builtInViews.end(), view) !=
                                          m_builtInViews.end();
                               }),
                saved.end());
    // Four built-in rows and the action row make 5: with 3 saved views the combo must hold 8 rows,
    // the saved ones at 4 to 6.
    bool refill = static_cast<int>(saved.size()) + 5 != m_viewCombo->count();
    for (std::size_t i = 0; !refill && i < saved.size(); ++i)
        refill = m_viewCombo->itemText(static_cast<int>(i) + 4) != TabQ(saved[i]);
    if (refill)
        FillViewCombo(u"");
    // Must be read before SelectView runs again. Going from a view with maker notes to one
    // without, OnViewChanged's call leaves old TRUE and new FALSE; the call below makes both
    // FALSE, and the change would be missed.
    const bool makerNotesChanged = m_lastShowMakerNotes != ShowMakerNotes;
    if (!m_hostRows)
        SelectView(ComboText(m_viewCombo));
    // Every group has to be synced, so the call stands before the "or"; the other way round, the
    // first change would skip the remaining groups.
    bool changed = false;
    for (GroupSlot& slot : m_slots)
        changed = slot.group->SyncWithView(0) || changed;
    // The second comparison catches a change made by the SelectView call just above, for instance
    // when the refilled combo fell back to another view.
    if (!makerNotesChanged && !changed && m_lastShowMakerNotes == ShowMakerNotes)
        return;
    m_lastShowMakerNotes = ShowMakerNotes;
    if (!ShowMakerNotes)
        for (GroupSlot& slot : m_slots)
            if (slot.IsMakerNote)
                slot.Shown = FALSE;
    AlignLabelWidths();
    // Outside a view switch the caller is ShowEntryValues, which goes on to show the values
    // itself; calling ShowEntries from here would start it over.
    if (!m_switchingView)
        return;
    ShowEntries(m_entries);
}

void CPropsMainDlg::SetViewFields(std::vector<CCustomPropertyData> view)
{
    m_rows = std::move(view);
    // From now on RebuildAfterViewChange leaves m_rows alone, until the user picks a view and
    // OnViewChanged clears the flag.
    m_hostRows = true;
    bool rebuilt = false;
    for (GroupSlot& slot : m_slots)
        rebuilt = slot.group->SyncWithView(0) || rebuilt;
    if (rebuilt)
        AlignLabelWidths();
    UpdateGroupOrder();
}

// ---- Group order and states ----

void CPropsMainDlg::UpdateGroupOrder()
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        GroupSlot& slot = m_slots[i];
        // A group without rows in the current view stays out of the container, even when the
        // selection would support it.
        const bool wanted = slot.Shown && !slot.group->GetRows().empty();
        const bool present = m_container->HasGroupWindow(slot.group);
        if (!wanted && present) {
            // The state is read while the group is still in the container, so it comes back as
            // expanded or collapsed as it left.
            slot.State = m_container->IsGroupWindowCollapsed(slot.group) ? 0 : 1;
            m_container->RemoveGroupWindow(slot.group);
            slot.group->hide();
        } else if (wanted && !present) {
            // A group is added behind those present, so the later ones are taken out first and
            // return in their own turn of the outer loop. With groups 0 and 2 present and 1
            // wanted, 2 is removed, 1 is added, then 2 again.
            for (std::size_t j = i + 1; j < m_slots.size(); ++j)
                if (m_container->HasGroupWindow(m_slots[j].group)) {
                    m_slots[j].State = m_container->IsGroupWindowCollapsed(m_slots[j].group) ? 0 : 1;
                    m_container->RemoveGroupWindow(m_slots[j].group);
                }
            slot.group->resize(std::max(slot.group->width(), 200), std::max(slot.group->GetRowsHeight(), 1));
            // The container shows the window of an expanded group only: showing it here made a
            // collapsed group's rows appear over the groups below.
            m_container->AddGroupWindow(slot.group);
            if (slot.State)
                m_container->ExpandGroupWindow(slot.group);
        }
    }
    bool anyGroup = false;
    for (const GroupSlot& slot : m_slots)
        anyGroup = anyGroup || m_container->HasGroupWindow(slot.group);
    m_hint->setVisible(!anyGroup);
}

void CPropsMainDlg::ApplyStoredGroupStates()
{
    // While the view is switched, ShowEntryValues comes through here too early. OnViewChanged
    // calls again when the flag is down, after the rebuild.
    if (m_switchingView)
        return;
    const std::u16string viewKey = CPropsMetadataView::ViewsRoot(ProgramKey()) + u"\\" + m_currentView;
    // Read only: opening for writing makes the key, a registry transaction on every refresh.
    CRegistrySettings key;
    key.OpenWithFallbacks(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, viewKey.c_str());
    for (GroupSlot& slot : m_slots) {
        // Each group's state is stored under its title in the view's own key, so the same group
        // can be open in one view and closed in another. A group without a stored value starts
        // expanded.
        std::u16string caption;
        slot.group->GetTitle(caption);
        // The stored word says whether the group is expanded; anything else than 0 is.
        slot.State = key.ReadInt(caption.c_str(), 1) != 0 ? 1 : 0;
    }
    m_container->SetViewName(m_currentView);
    m_container->LoadState();
}

// ---- Refresh ----

void CPropsMainDlg::RefreshContent()
{
    if (GetBar())
        ShowEntries(GetBar()->GetSelection());
}

BOOL CPropsMainDlg::IsApplicable(const CDirRefTable& selection)
{
    // This question has side effects: it sets the Shown flags and the writable flags for the
    // selection asked about, not for m_entries. ShowEntryValues therefore works them out again.
    ConfigureForSelection(selection);
    return selection.GetCount() > 0 && m_hasVisibleGroups ? TRUE : FALSE;
}

void CPropsMainDlg::ConfigureForSelection(const CDirRefTable& entries)
{
    // The flags start at the best case and each entry can only take something away: one file
    // without EXIF hides the EXIF group for the whole selection. Maker-note groups start hidden,
    // because ShowEntryValues decides on them by the values found.
    for (GroupSlot& slot : m_slots)
        slot.Shown = slot.IsMakerNote ? FALSE : TRUE;
    m_anyReadOnly = m_anyFolder = m_anyWithoutDecoder = FALSE;
    m_iptcWritable = m_exifWritable = m_commentWritable = TRUE;
    GroupSlot& iptc = m_slots[0];
    GroupSlot& exif = m_slots[1];
    GroupSlot& db = m_slots[2];
    for (int i = 0; i < entries.GetCount(); ++i) {
        // What can be written is what the file written can take: a shortcut's target.
        const DirEntryRefCountPtr entry = FileOfEntry(entries.GetAt(i));
        if (entry.IsNull())
            continue;
        // Once every flag has reached its worst case, further entries cannot change the result, so
        // a large selection is not walked to its end.
        if (!exif.Shown && !iptc.Shown && !db.Shown && m_anyReadOnly && m_anyFolder && m_anyWithoutDecoder &&
            !m_iptcWritable && !m_exifWritable && !m_commentWritable)
            break;
        // The answer variable is set back before each question, so that a result left from the one
        // before is not read as the answer.
        int yes = 0;
        if (exif.Shown && (!entry->SupportsExifMetadata(yes, 0) || yes == 0))
            exif.Shown = FALSE;
        yes = 0;
        if (iptc.Shown && (!entry->SupportsIptcMetadata(yes, 0) || yes == 0))
            iptc.Shown = FALSE;
        // A folder that is not in the catalogue hides the catalogue group; a file outside the
        // catalogue does not.
        if (db.Shown && !entry->IsCataloged() && entry->IsFolder(0))
            db.Shown = FALSE;
        if (entry->IsReadOnly())
            m_anyReadOnly = TRUE;
        if (entry->IsFolder(1))
            m_anyFolder = TRUE;
        if (!entry->IsImage() && !entry->IsFolder(1))
            m_anyWithoutDecoder = TRUE;
        const std::u16string path = entry->GetPath();
        if ((m_iptcWritable || m_exifWritable) && !entry->IsFolder(1)) {
            // One question for both kinds: each alone would look up the encoder and try the same
            // open for writing. A file the apply just replaced is not tried again.
            std::int32_t exifTaken = 0, iptcTaken = 0;
            // m_justReplaced is filled while ApplyChanges shows the entries again, and is empty
            // otherwise. For the paths in it the trial open is left out.
            const bool tried = m_justReplaced.count(path) == 0;
            const bool opens =
                QueryMetadataKindsSupport(path.c_str(), false, &exifTaken, &iptcTaken, nullptr, nullptr, tried) == 1;
            if (!opens || iptcTaken == 0)
                m_iptcWritable = FALSE;
            if (!opens || exifTaken == 0)
                m_exifWritable = FALSE;
        }
        // Starts at 1, unlike the questions above: the comment stays writable unless the entry
        // answers and says no.
        yes = 1;
        if (m_commentWritable && entry->SupportsCommentMetadata(yes, 0) && yes == 0)
            m_commentWritable = FALSE;
    }
    m_hasVisibleGroups = iptc.Shown || exif.Shown || db.Shown;
}

void CPropsMainDlg::CancelRequest()
{
    // Besides the request itself, the wishes waiting for its answer are dropped: a field to focus,
    // the last preset, a preset to apply. A caller that wants to keep one has to save it first, as
    // ShowEntries does with the preset.
    KillTimer(GetSafeHwnd(), kWaitingTimer);
    m_requests->CancelRequest();
    m_awaitedRequest = 0;
    m_waiting = false;
    m_pendingFocusTag = -1;
    m_pendingPresetReload = false;
    m_pendingPresetApply.clear();
    m_commonValues.reset();
}

void CPropsMainDlg::ResetEditState()
{
    // Undoes what SetChangesPending switches: Apply goes off, the view may be changed again. The
    // preset combo is cleared as well, so callers that want a preset to stay selected set it again
    // afterwards.
    m_changesPending = false;
    m_apply->setEnabled(false);
    m_viewCombo->setEnabled(true);
    m_icon->hide();
    m_presetCombo->setCurrentIndex(-1);
}

void CPropsMainDlg::ShowEntries(const CDirRefTable& entries)
{
    // A refresh of the same entries keeps a preset chosen while their values were being read.
    bool same = !m_pendingPresetApply.empty() && entries.GetCount() == m_entries.GetCount();
    for (int i = 0; same && i < entries.GetCount(); ++i)
        same = entries.GetAt(i) == m_entries.GetAt(i);
    // Copied before ShowEntryValues, because its CancelRequest clears the pending name.
    // ApplyPresetByName then applies the preset, or puts it back on hold when the values are being
    // read again.
    const std::u16string keptPreset = same ? m_pendingPresetApply : std::u16string();
    ShowEntryValues(entries);
    if (!keptPreset.empty())
        ApplyPresetByName(keptPreset);
}

void CPropsMainDlg::ShowEntryValues(const CDirRefTable& entries)
{
    // The steps build on each other: the old request is cancelled, the selection sets the Shown
    // flags, and the rebuild brings the rows in line with the view. The rows must be there before
    // read-only states and values can go into them.
    CancelRequest();
    ConfigureForSelection(entries);
    RebuildAfterViewChange();
    ApplyStoredGroupStates();
    FillPresetCombo(u"");
    ResetEditState();
    m_ratingMixed = m_labelMixed = m_taggedMixed = FALSE;

    m_entries = entries;
    // The whole group is locked first, then single fields that are barred for a reason of their
    // own: the comment, make and model, and the label for folders.
    m_iptc->SetReadOnly(m_anyReadOnly || !m_iptcWritable);
    m_exif->SetReadOnly(m_anyReadOnly || !m_exifWritable);
    if (!m_commentWritable)
        m_exif->SetFieldReadOnly(kMainCommentTag, TRUE);
    if (m_anyWithoutDecoder) {
        m_exif->SetFieldReadOnly(kMainMakeTag, TRUE);
        m_exif->SetFieldReadOnly(kMainModelTag, TRUE);
    }
    m_db->SetFieldReadOnly(kMainLabelTag, m_anyFolder);

    for (GroupSlot& slot : m_slots)
        slot.group->ResetModifiedRows(TRUE);
    if (entries.GetCount() == 0) {
        m_rating = m_label = m_tagged = 0;
        ShowOrganiseValues();
        UpdateGroupOrder();
        return;
    }
    if (entries.GetCount() == 1) {
        const DirEntryRefCountPtr& entry = entries.GetAt(0);
        m_container->setUpdatesEnabled(false);
        bool makerNoteShown = false;
        for (GroupSlot& slot : m_slots) {
            if (slot.IsMakerNote) {
                // At most one maker-note group is shown, the first in slot order that finds a
                // value in the entry. None is tried when the view leaves maker notes out or the
                // EXIF group is hidden.
                slot.Shown = FALSE;
                if (!ShowMakerNotes || !m_slots[1].Shown || makerNoteShown)
                    continue;
                slot.group->ShowEntryValues(entry);
                if (static_cast<CPropsMakerNotes*>(slot.group)->HasAnyValue()) {
                    slot.Shown = TRUE;
                    makerNoteShown = true;
                }
                continue;
            }
            if (slot.Shown)
                slot.group->ShowEntryValues(entry);
        }
        MetadataValue value;
        std::int32_t number = 0;
        // An entry without a rating, or with one that cannot be read as a number, counts as 0.
        m_rating = entry->GetMetadata(kMainRatingTag, value, 0, true) && value.GetInt(number) ? number : 0;
        number = 0;
        m_tagged = entry->GetMetadata(kMainTaggedTag, value, 0, true) && value.GetInt(number) && number != 0 ? 1 : 0;
        // A label text the mapper does not know gives a negative index, which is raised to 0, the
        // same as no label.
        std::u16string label;
        m_label = entry->GetMetadata(kMainLabelTag, value, 0, true) && value.GetDisplayText(label)
                      ? std::max(GetColorLabelMapper().GetLabelIndex(label), 0)
                      : 0;
        ShowOrganiseValues();
        for (GroupSlot& slot : m_slots)
            slot.group->Relayout();
        UpdateGroupOrder();
        m_container->setUpdatesEnabled(true);
        m_container->update();
        return;
    }
    // The groups are placed before the request, so the rows stand there while the values are being
    // merged.
    UpdateGroupOrder();
    std::vector<METADATA_TAG> tags;
    for (const GroupSlot& slot : m_slots)
        if (slot.Shown)
            slot.group->GetFieldTags(tags);
    // The bar's controls need these values even when no row shows them, so they are asked for in
    // any view.
    for (const METADATA_TAG tag : {kMainRatingTag, kMainLabelTag, kMainTaggedTag, kMainCategoriesTag})
        tags.push_back(tag);
    // Values merged before the timer fires replace the old ones directly; a slower merge has the
    // rows marked as not available first.
    SetTimer(GetSafeHwnd(), kWaitingTimer, kWaitingDelayMs);
    m_requests->PostRequest(entries, tags);
    // The number is kept because answers of earlier requests may still be in the message queue;
    // WindowProc lets through the answer with this number alone.
    m_awaitedRequest = m_requests->GetLastRequestNumber();
    m_waiting = true;
}

void CPropsMainDlg::OnWaitingTimer()
{
    // A window timer repeats, so it is stopped at its first tick.
    KillTimer(GetSafeHwnd(), kWaitingTimer);
    if (!m_waiting)
        return;
    for (GroupSlot& slot : m_slots)
        if (slot.Shown)
            slot.group->ShowNotAvailable();
}

void CPropsMainDlg::ShowCommonValues(std::unique_ptr<PropsResultMap> values)
{
    KillTimer(GetSafeHwnd(), kWaitingTimer);
    // Kept beyond this call, since RedisplayValues takes a revert of several entries from here
    // without asking the worker again.
    m_commonValues = std::move(values);
    m_container->setUpdatesEnabled(false);
    for (GroupSlot& slot : m_slots)
        if (slot.Shown)
            slot.group->ShowMergedValues(m_commonValues.get());
    // A tag missing from the result gives null, and the code below treats that as neither mixed
    // nor set.
    auto entryOf = [this](METADATA_TAG tag) -> const SingleResult* {
        const auto found = m_commonValues->find(tag);
        return found == m_commonValues->end() ? nullptr : &found->second;
    };
    std::int32_t number = 0;
    const SingleResult* rating = entryOf(kMainRatingTag);
    m_ratingMixed = rating && rating->mixed ? TRUE : FALSE;
    // Mixed is stored as -1 for rating and label, and as 2 for tagged. Ratings of 3 and 3 give 3,
    // ratings of 3 and 5 give -1.
    m_rating = m_ratingMixed ? -1 : (rating && rating->value.GetInt(number) ? number : 0);
    const SingleResult* label = entryOf(kMainLabelTag);
    m_labelMixed = label && label->mixed ? TRUE : FALSE;
    std::u16string labelText;
    m_label = m_labelMixed ? -1
              : label && label->value.IsSet() && MetadataValue(label->value).GetDisplayText(labelText)
                  ? std::max(GetColorLabelMapper().GetLabelIndex(labelText), 0)
                  : 0;
    const SingleResult* tagged = entryOf(kMainTaggedTag);
    m_taggedMixed = tagged && tagged->mixed ? TRUE : FALSE;
    number = 0;
    m_tagged = m_taggedMixed ? 2 : (tagged && tagged->value.GetInt(number) && number != 0 ? 1 : 0);
    ShowOrganiseValues();
    for (GroupSlot& slot : m_slots)
        if (slot.Shown)
            slot.group->Relayout();
    m_container->setUpdatesEnabled(true);
    m_container->update();
    // Has to come before the kept wishes: each of the methods called below checks m_waiting and
    // would only put its wish off again.
    m_waiting = false;
    if (m_pendingPresetReload) {
        m_pendingPresetReload = false;
        SelectLastPreset();
    }
    if (!m_pendingPresetApply.empty()) {
        // The name is moved out and the member cleared before the call, because applying shows the
        // entries again, and ShowEntries would take a name still stored there for a preset to
        // keep.
        const std::u16string name = std::move(m_pendingPresetApply);
        m_pendingPresetApply.clear();
        ApplyPresetByName(name);
    }
    if (m_pendingFocusTag != -1) {
        const METADATA_TAG tag = m_pendingFocusTag;
        m_pendingFocusTag = -1;
        FocusField(tag);
    }
}

void CPropsMainDlg::ShowOrganiseValues()
{
    CPropertyBar2* bar = GetBar();
    if (!bar)
        return;
    if (CRatingPopup* rating = bar->GetRatingCtrl()) {
        // The controls have no mixed state for rating and label, so -1 is shown as 0. The question
        // before overwriting relies on m_ratingMixed and m_labelMixed, not on what is displayed.
        rating->SetValue(std::max(m_rating, 0));
        rating->update();
    }
    if (CLabelPopup* label = bar->GetLabelCtrl()) {
        label->SetValue(std::max(m_label, 0));
        label->update();
    }
    if (CTaggingWnd* tagging = bar->GetTaggingCtrl()) {
        tagging->SetState(m_tagged == 2 ? CTaggingWnd::kMixed : m_tagged == 1 ? CTaggingWnd::kTagged : CTaggingWnd::kUntagged);
        tagging->update();
    }
}

LRESULT CPropsMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PROPS_MERGED_VALUES) {
        // The payload is taken over before the tests, so an outdated answer is freed as well.
        std::unique_ptr<PropsResultMap> merged = orquil::window::TakeOwnedPayload<PropsResultMap>(lParam);
        // The answer of an older request belongs to another selection: it is never shown.
        if (!merged || !m_waiting || static_cast<DWORD>(wParam) != m_awaitedRequest)
            return 0;
        ShowCommonValues(std::move(merged));
        return 0;
    }
    if (message == WM_PROPS_REFRESH) {
        RefreshContent();
        return 0;
    }
    if (message == WM_TIMER && wParam == kWaitingTimer) {
        OnWaitingTimer();
        return 0;
    }
    return CWindowBase::WindowProc(message, wParam, lParam);
}

void CPropsMainDlg::RedisplayValues()
{
    m_container->setUpdatesEnabled(false);
    // Edits are forgotten first, then the values are filled in again: from the entry itself, or
    // from m_commonValues when several are selected. Without merged values the rows of several
    // entries keep their text.
    for (GroupSlot& slot : m_slots)
        slot.group->ResetModifiedRows(TRUE);
    if (m_entries.GetCount() == 1) {
        for (GroupSlot& slot : m_slots)
            slot.group->ShowEntryValues(m_entries.GetAt(0));
    } else if (m_entries.GetCount() > 1 && m_commonValues) {
        for (GroupSlot& slot : m_slots)
            slot.group->ShowMergedValues(m_commonValues.get());
    }
    for (GroupSlot& slot : m_slots)
        slot.group->Relayout();
    m_container->setUpdatesEnabled(true);
    m_container->update();
}

void CPropsMainDlg::Revert()
{
    RedisplayValues();
    ResetEditState();
}

// ---- Edits ----

void CPropsMainDlg::SetChangesPending(BOOL pending)
{
    m_changesPending = pending != FALSE;
    m_apply->setEnabled(m_changesPending);
    // The view stays fixed while edits are open, because a change of view rebuilds the rows and
    // shows the stored values again, which would lose the edits.
    m_viewCombo->setEnabled(!m_changesPending);
    const bool valuesWithoutRow = m_iptc->HasPendingValues() || m_db->HasPendingValues();
    // The icon tells of pending values that have no row in the current view, which Apply would
    // write although the user does not see them.
    m_icon->setVisible(m_changesPending && valuesWithoutRow);
}

BOOL CPropsMainDlg::IsFieldShown(METADATA_TAG tag)
{
    for (const GroupSlot& slot : m_slots)
        if (slot.group->HasField(tag))
            return TRUE;
    return FALSE;
}

BOOL CPropsMainDlg::FocusField(METADATA_TAG tag)
{
    // The last wish wins, and TRUE here means accepted, not focused; ShowCommonValues carries it
    // out. A tag of -1 stands for no wish.
    if (m_waiting) {
        m_pendingFocusTag = tag;
        return TRUE;
    }
    for (const GroupSlot& slot : m_slots)
        if (slot.group->FocusField(tag)) {
            if (m_container)
                m_container->ensureWidgetVisible(QApplication::focusWidget());
            return TRUE;
        }
    return FALSE;
}

void CPropsMainDlg::SyncField(METADATA_TAG tag)
{
    const METADATA_TAG partner = LinkedPartnerTag(tag);
    if (partner == -1)
        return;
    // IPTC is asked first for either tag, and EXIF is the fallback. The next test makes sure that
    // both rows exist, so a view showing one of the pair leaves the other alone.
    CPropsDynamicGroup* from = m_iptc->HasField(tag) ? static_cast<CPropsDynamicGroup*>(m_iptc) : m_exif;
    CPropsDynamicGroup* to = m_iptc->HasField(partner) ? static_cast<CPropsDynamicGroup*>(m_iptc) : m_exif;
    if (!from->HasField(tag) || !to->HasField(partner))
        return;
    std::u16string text;
    SYSTEMTIME time{};
    int index = -1;
    from->GetFieldValue(tag, text, time, index);
    // The value is carried over in all three forms, text, time and index, so this code need not
    // know which kind of row the partner is.
    to->SetFieldValue(partner, text, time, index, FALSE);
}

// ---- Apply ----

void CPropsMainDlg::RunApply(ApplyJob& job)
{
    // The files' new versions are flushed and put in place together after the last file, and
    // their folders flushed once, not after each one.
    SafeReplaceBatch batch;
    const int count = job.entries.GetCount();
    // The first file is told by message, so the dialog shows it at once; the others are counted
    // for the dialog's timer.
    bool told = false;
    for (int i = 0; i < count; ++i) {
        // A stop is noticed between two files, not within one. Files already written stay in the
        // batch and are still put in place by the Finish after the loop: stopping before the fifth
        // of ten keeps the first four.
        if (job.head.quit && (*job.head.quit)->IsQuitRequested()) {
            job.stopped = true;
            break;
        }
        const DirEntryRefCountPtr entry = FileOfEntry(job.entries.GetAt(i));
        if (entry.IsNull())
            continue;
        const bool counted = told && job.head.progress;
        told = true;
        if (counted)
            job.head.progress->BeginFile(entry->GetName());
        else if (job.head.dialog)
            orquil::window::PostOwnedMessage(job.head.dialog, WM_APPLY_FILE, 0,
                                             std::make_unique<std::u16string>(entry->GetName()));
        // The catalogue values go into the entry first. When that fails, neither write below is
        // tried and the entry ends among the failed ones.
        const bool catalogue = job.db->ApplyToEntry(job.dbSnapshot, entry, i) != FALSE;
        // File fields are written when the file takes both kinds: one that takes EXIF but not IPTC
        // falls through to the catalogue-only write. The same holds for a read-only file and for
        // an apply without changed file tags.
        std::int32_t exif = 0, iptc = 0, raw = 0;
        const std::u16string path = entry->GetPath();
        // Whether the file opens for writing is not asked first: the write's own trial open
        // answers it. A RAW picture's fields go to its sidecar, so the picture itself is tried.
        bool fileFields = !job.tags.empty() &&
                          QueryMetadataKindsSupport(path.c_str(), false, &exif, &iptc, nullptr, &raw, false) != 0 &&
                          exif != 0 && iptc != 0 && !entry->IsReadOnly() &&
                          (raw == 0 || CanOpenFileForWriting(path.c_str(), 3));
        bool written = false;
        if (fileFields) {
            // The groups put their values into the entry one after the other, and the first
            // refusal ends the chain. WriteMetadata is called when all three have succeeded.
            const bool applied = catalogue && job.iptc->ApplyToEntry(job.iptcSnapshot, entry, i) &&
                                 job.exif->ApplyToEntry(job.exifSnapshot, entry, i);
            if (applied)
                written = entry->WriteMetadata(job.tags.data(), static_cast<int>(job.tags.size()), true);
            if (!written && catalogue) {
                // A failed write is told apart by a new trial: a file that cannot be opened is
                // given up for its file fields, one that opens gets a second write. When a group
                // had refused its values, nothing is written again and the entry fails.
                if (!CanOpenFileForWriting(path.c_str(), 3)) {
                    // It cannot be opened for writing (held by another program): it takes its
                    // catalogue values only. The file's values just set are dropped from the
                    // record, so that none is stored or shown as the file's; the catalogue's rows
                    // live in their own columns and stay.
                    fileFields = false;
                    if (const AssetPtr asset = entry->GetAsset())
                        asset->FreeMetadataCache();
                } else if (applied) {
                    // The write tries the open once; a hold let go within the trial's tries is
                    // written through, as when the trial came first.
                    written = entry->WriteMetadata(job.tags.data(), static_cast<int>(job.tags.size()), true);
                }
            }
        }
        if (!fileFields && catalogue) {
            // A file that cannot take IPTC and EXIF gets its catalogue values only.
            written = entry->WriteMetadata(nullptr, 0, true);
        }
        // A true result here means the new data was accepted, not yet that it is in place. The
        // callback makes the final count, so an entry can still move to the failed ones when the
        // batch ends.
        if (!written) {
            job.failed.Add(entry);
        } else {
            // Whether the file's new version took its place is known once the batch has ended.
            SafeReplaceBatch::AfterFinishWithOutcome(path, [&job, entry, path](SafeReplaceBatch::Outcome outcome) {
                if (outcome == SafeReplaceBatch::Outcome::Failed) {
                    job.failed.Add(entry);
                    return;
                }
                ++job.written;
                // A write with nothing to write leaves the file as it was, maybe held: only a
                // file really replaced is known to open for writing.
                if (outcome == SafeReplaceBatch::Outcome::Replaced)
                    job.replaced.insert(path);
            });
        }
        if (counted)
            job.head.progress->Step();
        else if (job.head.dialog)
            PostMessageW(job.head.dialog, WM_APPLY_STEP, 0, 0);
        // The hook gets the entry's index and the quit object, so it can ask for a stop between
        // two files. An apply without the dialog has no quit object and does not call it.
        if (job.head.quit && StepHook())
            StepHook()(i, **job.head.quit);
    }
    // Every file written is flushed and put in place here, then read back.
    batch.Finish();
}

DWORD CPropsMainDlg::ApplyWorker(void* context)
{
    auto* job = static_cast<ApplyJob*>(context);
    RunApply(*job);
    // Sent after RunApply has returned, so the batch is finished and its callbacks have filled the
    // job before the dialog hears of the end.
    if (job->head.dialog)
        PostMessageW(job->head.dialog, job->stopped ? WM_APPLY_STOPPED : WM_APPLY_DONE, 0, 0);
    return 0;
}

// Returns 0 when nothing was changed, -1 when the user stopped, and otherwise the number of
// entries written: 5 entries with one failure give 4. After a stop some files may still have been
// written.
int CPropsMainDlg::ApplyChanges()
{
    const bool filesChanged = m_iptc->HasChanges() || m_exif->HasChanges();
    if (!filesChanged && !m_db->HasChanges())
        return 0;
    // Takes the focus from the editor before the snapshots, so that work it does on losing the
    // focus comes before the rows are read.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    auto job = std::make_unique<ApplyJob>();
    job->iptc = m_iptc;
    job->exif = m_exif;
    job->db = m_db;
    // Every row is read here, on the user-interface thread; the worker reads only the copies.
    m_iptc->GetModifiedTags(job->tags);
    m_exif->GetModifiedTags(job->tags);
    job->iptcSnapshot = m_iptc->TakeSnapshot();
    job->exifSnapshot = m_exif->TakeSnapshot();
    job->dbSnapshot = m_db->TakeSnapshot();
    job->entries = m_entries;
    // The program's own writes must not come back as changes seen by the folder watch.
    if (m_frame)
        m_frame->SuspendFolderWatching();
    if (filesChanged) {
        // The job holds the address of this local pointer, so the worker has to be over before the
        // block ends; the modal call lasts until the dialog has joined it.
        CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
        job->head.quit = &quit;
        job->head.progress = &job->progress;
        CApplyingMetadataChangesDlg dialog(this, &CPropsMainDlg::ApplyWorker, &job->head, m_entries.GetCount());
        dialog.DoModal();
    } else {
        // Catalogue values alone are written right here, on the calling thread, with no dialog, no
        // progress and no way to stop.
        RunApply(*job);
    }
    if (m_frame) {
        m_frame->ResumeFolderWatching();
        m_frame->OnDirEntriesChanged(job->entries);
    }
    const int written = job->stopped ? -1 : job->written.load();
    m_failedPaths.clear();
    for (int i = 0; i < job->failed.GetCount(); ++i)
        m_failedPaths.push_back(job->failed.GetAt(i)->GetPath());
    // What the failed files hold is read again, so that no unwritten value is shown as theirs.
    if (m_frame && job->failed.GetCount() > 0)
        m_frame->RescanEntries(job->failed, 0);
    // Used by the ShowEntries call alone and cleared right after it: later another program may
    // hold one of these files, so the next refresh has to try the open again.
    m_justReplaced = std::move(job->replaced);
    ShowEntries(m_entries);
    m_justReplaced.clear();
    if (!m_failedPaths.empty())
        MessageBoxW(GetSafeHwnd(), FailedWritesMessage(m_failedPaths).c_str(), TabStr(kQuestionCaptionString).c_str(),
                    MB_OK | MB_ICONWARNING);
    return written;
}

// ---- Presets ----

void CPropsMainDlg::FillPresetCombo(const std::u16string& name)
{
    m_fillingCombos = true;
    m_presetCombo->clear();
    for (const std::u16string& preset : PresetNames())
        m_presetCombo->addItem(TabQ(preset));
    // The last row opens the preset manager. It is not a preset, so a name matching its text
    // selects nothing, and an empty name leaves the combo on its cue text.
    m_presetCombo->addItem(TabQ(TabStr(kManagePresetsString)));
    const int found = name.empty() ? -1 : FindComboText(m_presetCombo, name);
    m_presetCombo->setCurrentIndex(found >= 0 && found < m_presetCombo->count() - 1 ? found : -1);
    m_fillingCombos = false;
}

void CPropsMainDlg::OnPresetChosen(int index)
{
    if (index < 0)
        return;
    if (index == m_presetCombo->count() - 1) {
        // Without a manage service the answer is empty, as after a cancel: the list is filled
        // again with no selection, and the rows keep their edits.
        const std::u16string chosen = Presets().manage ? Presets().manage(m_data, this) : std::u16string();
        m_presetCombo->setFocus();
        FillPresetCombo(chosen);
        if (!chosen.empty()) {
            Revert();
            LoadPreset(chosen);
        }
        return;
    }
    // Read before Revert, which clears the combo's selection through ResetEditState; the index is
    // then put back so the chosen name stays visible.
    const std::u16string name = ComboText(m_presetCombo);
    Revert();
    m_fillingCombos = true;
    m_presetCombo->setCurrentIndex(index);
    m_fillingCombos = false;
    LoadPreset(name);
}

// Puts the preset's values into the rows without writing them. False means that no preset could be
// opened, or that the files cannot take the changes; in the second case the edits are already in
// the rows and stay there.
bool CPropsMainDlg::LoadPreset(const std::u16string& name)
{
    std::unique_ptr<IPresetValues> preset = Presets().open ? Presets().open(name) : nullptr;
    if (!preset)
        return false;
    m_iptc->ApplyPreset(*preset);
    m_db->ApplyPreset(*preset);
    const bool filesCannotTake = m_anyReadOnly || !m_iptcWritable || !m_exifWritable;
    if (filesCannotTake && (m_iptc->HasChanges() || m_exif->HasChanges())) {
        MessageBoxW(GetSafeHwnd(), TabStr(kPresetWarningString).c_str(), TabStr(kQuestionCaptionString).c_str(),
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

BOOL CPropsMainDlg::ApplyPresetByName(const std::u16string& name)
{
    // The list is read again first, so a preset stored a moment ago is found. The result tells
    // whether the name exists, not whether anything was written: it is TRUE as well when the
    // preset waits for the values or ends in the warning.
    FillPresetCombo(name);
    const int index = name.empty() ? -1 : FindComboText(m_presetCombo, name);
    if (index < 0 || index >= m_presetCombo->count() - 1)
        return FALSE;
    if (m_waiting) {
        // Revert needs the merged values and the preset has to go on top of them, so the name
        // waits for ShowCommonValues.
        m_pendingPresetApply = name;
        return TRUE;
    }
    Revert();
    m_fillingCombos = true;
    m_presetCombo->setCurrentIndex(index);
    m_fillingCombos = false;
    // A warning that the files cannot take the edits leaves them in the rows for the user.
    if (LoadPreset(name))
        ApplyChanges();
    return TRUE;
}

void CPropsMainDlg::SelectLastPreset()
{
    if (m_waiting) {
        m_pendingPresetReload = true;
        return;
    }
    const std::u16string name = LastPresetName();
    int index = name.empty() ? -1 : FindComboText(m_presetCombo, name);
    // With no last preset, or one that no longer exists, the index moves to the last row, and
    // OnPresetChosen then opens the manager. With 3 presets that is index 3.
    if (index < 0 || index >= m_presetCombo->count() - 1)
        index = m_presetCombo->count() - 1;
    m_fillingCombos = true;
    m_presetCombo->setCurrentIndex(index);
    m_fillingCombos = false;
    // Setting the index from code does not make a combo box emit activated, so the handler is
    // called directly.
    OnPresetChosen(index);
    m_presetCombo->setFocus();
}

// ---- Organise controls ----

bool CPropsMainDlg::AskMixed(UINT textId)
{
    // Closing the box without an answer counts as no, because nothing but Yes allows the
    // overwrite.
    return MessageBoxW(GetSafeHwnd(), TabStr(textId).c_str(), TabStr(kQuestionCaptionString).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CPropsMainDlg::OnRatingChanged(int rating)
{
    if (m_entries.GetCount() == 0)
        return;
    // By now the control shows the new rating, so a refusal puts the old state back; a mixed one
    // appears as 0 again.
    if (m_ratingMixed && !AskMixed(kRatingQuestionString)) {
        ShowOrganiseValues();
        return;
    }
    m_rating = rating;
    m_ratingMixed = FALSE;
    // The trees' own assignment: folders asked about, shortcuts to their targets, the progress
    // dialog for many pictures, and the frame told of what changed.
    CFileListAssignmentHost host(m_frame, this);
    SetRatingOnEntries(host, rating, m_entries);
}

void CPropsMainDlg::OnLabelChanged(int label)
{
    if (m_entries.GetCount() == 0)
        return;
    if (m_labelMixed && !AskMixed(kLabelQuestionString)) {
        ShowOrganiseValues();
        return;
    }
    // Stored and marked as no longer mixed before the assignment, so a second change does not ask
    // again.
    m_label = label;
    m_labelMixed = FALSE;
    CFileListAssignmentHost host(m_frame, this);
    SetLabelOnEntries(host, label, m_entries);
}

void CPropsMainDlg::OnTaggingChanged(int state)
{
    if (m_entries.GetCount() == 0)
        return;
    if (m_taggedMixed && !AskMixed(kTaggingQuestionString)) {
        ShowOrganiseValues();
        return;
    }
    // State 2 is the mixed one and cannot be assigned, so the entries stay as they are. Otherwise
    // entries without an asset are passed over, and the frame is told of the whole selection in
    // either case.
    if (state != 2) {
        m_tagged = state;
        for (int i = 0; i < m_entries.GetCount(); ++i)
            if (CAsset* asset = m_entries.GetAt(i).IsNull() ? nullptr : m_entries.GetAt(i)->GetAssetOrNull())
                asset->SetTagged(state == 1, 0, true, false);
        m_taggedMixed = FALSE;
    }
    if (m_frame)
        m_frame->OnDirEntriesChanged(m_entries);
}

// ---- Keys and layout ----

BOOL CPropsMainDlg::HandleKeyMessage(QKeyEvent* event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return FALSE;
    // Alt+K and Ctrl+K belong to the bar and are handed on before the test below turns away keys
    // with a modifier.
    if (GetBar() && event->key() == Qt::Key_K && (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)))
        return GetBar()->HandleShortcutKey(event);
    // Also placed before that test, because going backwards comes with Shift held down. Ctrl+Tab
    // and Alt+Tab are left to others.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return MoveFocus(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))
        return FALSE;
    const int key = event->key();
    const bool handled = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
                         key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (!handled)
        return FALSE;
    // An open combo list takes its own keys.
    if (IsComboListOpen(QApplication::focusWidget()))
        return FALSE;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // TRUE is returned even when there was nothing to write, so Enter does not go on to the
        // control that has the focus.
        ApplyChanges();
        return TRUE;
    }
    if (key == Qt::Key_Escape) {
        Revert();
        m_presetCombo->setCurrentIndex(-1);
        return TRUE;
    }
    // Remembered here because ApplyChanges clears the focus. The edits are written before the
    // frame moves on, as the next image would replace the entries they belong to; afterwards the
    // user can go on typing in the same field.
    QWidget* focus = QApplication::focusWidget();
    ApplyChanges();
    if (m_frame)
        SendMessageW(m_frame->GetFrameWindow(), WM_COMMAND,
                     key == Qt::Key_PageUp ? kCommandPreviousImage : kCommandNextImage, 0);
    if (focus)
        focus->setFocus();
    return TRUE;
}

BOOL CPropsMainDlg::MoveFocus(bool forward)
{
    // FALSE lets Qt treat the key as usual when the focus is outside the tab.
    QWidget* current = QApplication::focusWidget();
    if (!current || !isAncestorOf(current))
        return FALSE;
    // The window's focus chain runs through the tab's controls in order and on through the rest
    // of the window; the next control of the tab along it wraps around within the tab.
    QWidget* next = current;
    // Runs at most once around the chain. Hidden, disabled and click-only controls are passed
    // over, and so are widgets with a focus proxy, which hand the focus to another widget.
    do {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        if (next != current && isAncestorOf(next) && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !next->focusProxy())
            break;
    } while (next != current);
    // The current control is the only one that takes the focus. The key still counts as handled,
    // otherwise Tab would leave the tab.
    if (next == current)
        return TRUE;
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (m_container && m_container->isAncestorOf(next))
        m_container->ensureWidgetVisible(next, 0, 10);
    return TRUE;
}

bool CPropsMainDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the key presses of the whole application. An unaccepted key is offered to
    // the parents too, passing here each time, so only the delivery to the focus widget itself is
    // handled.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched == QApplication::focusWidget() &&
        (watched == this || isAncestorOf(static_cast<QWidget*>(watched))) &&
        HandleKeyMessage(static_cast<QKeyEvent*>(event)))
        return true;
    return CPropertyDialog::eventFilter(watched, event);
}

void CPropsMainDlg::keyPressEvent(QKeyEvent* event)
{
    if (HandleKeyMessage(event))
        return;
    CPropertyDialog::keyPressEvent(event);
}

void CPropsMainDlg::LayoutControls()
{
    const QScreen* screen = QApplication::primaryScreen();
    // Worked out at the first layout and kept for the life of the process: 20 at 96 dots per inch,
    // 30 at 144. Without a screen 96 is assumed.
    static const int scaled = MulDiv(20, screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96, 96);
    const int s = scaled;
    const int cx = width();
    const int cy = height();
    const int buttonWidth = 70;
    m_apply->setGeometry(cx - buttonWidth - 10, 10, buttonWidth, s);
    // The space left for the preset combo. At a width of 300, Apply starts at 220, g is 174 and
    // the combo runs from 36 to 210, ten short of the button; its left edge is 36 at any width.
    const int g = cx - buttonWidth - 56;
    const int comboLeft = m_apply->x() - g - 10;
    m_presetCombo->setGeometry(comboLeft, 10, std::max(g, 0), s);
    // Below a width of 146 the combo would be narrower than 20 and is hidden; the max above keeps
    // a negative width out of the geometry.
    m_presetCombo->setVisible(g >= 20);
    m_icon->setGeometry(comboLeft - 26, 10 + (s - 16) / 2, 16, 16);
    m_viewCombo->setGeometry(10, s + 20, std::max(cx - 20, 0), s);
    // The two rows of controls take 2 * s + 25 from the top, which is 65 for s = 20; the groups
    // get the rest, and nothing when the dialog is lower than that.
    m_container->setGeometry(0, 2 * s + 25, cx, std::max(cy - 2 * s - 25, 0));
    m_hint->setGeometry(10, 2 * s + 45, std::max(cx - 20, 0), std::max(cy - 2 * s - 45, 0));
}

void CPropsMainDlg::resizeEvent(QResizeEvent* event)
{
    CPropertyDialog::resizeEvent(event);
    LayoutControls();
}
