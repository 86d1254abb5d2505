#pragma once
// The plug-in settings sheet: one page per kind in the mask, each listing the kind's plug-ins to
// switch on and off, order, configure and ask for help, with the settings folder and, on the
// decoder page, the "IgnoreFileExtension" box.

#include "ui/CPropertySheet.h"
#include "ui/plugins/PlugInListBuilders.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;

// Page templates and their list's help topic, in page order.
struct PlugInSheetPage {
    int kindBit;
    int templateId;
    std::uint32_t listTopic;
};
inline constexpr PlugInSheetPage kPlugInSheetPages[] = {
    {4, 6706, 711}, {8, 6707, 721}, {1, 6702, 731}, {2, 6705, 741}, {16, 6704, 751}, {32, 6709, 761},
};

/// Gives every plug-in of the list, in its order, a priority above the one before it while
/// staying as close as possible to its own; equal priorities would let a moved item jump past all
/// its equals.
void RenumberPlugInPriorities(const std::vector<PlugIn*>& order);

/// One page of the sheet (the procedure of every page).
class PlugInFoldersPage : public orquil::ui::CPropertyPage {
public:
    PlugInFoldersPage(const PlugInPageParam& param, std::uint32_t listTopic);

    bool OnSetActive() override;
    bool OnApply() override;
    void OnHelp() override;

    QTreeWidget* List() const { return m_list; }
    /// The buttons' work, also reachable from tests.
    void MoveUp() { Move(-1); }
    void MoveDown() { Move(+1); }
    void OpenSettings();
    void OpenHelp();
    void ChangeFolder();
    /// Pop-up help on one of the page's controls (F1): the help call-back with command 12 and the
    /// control help table, when the control has a topic. False when it has none.
    bool ShowControlHelp(QWidget* control);

private:
    void Initialise();
    void Move(int direction);
    void OnItemChanged(QTreeWidgetItem* item);
    void UpdateButtons();
    void SortList();
    void RefreshItem(QTreeWidgetItem* item);
    QWidget* Control(int id) const;

    PlugInPageParam m_param;
    std::uint32_t m_listTopic;
    /// (control id, topic) pairs ended by a zero pair; the list's topic is the page's.
    std::array<std::uint32_t, 10> m_controlHelp{};
    bool m_initialised = false;
    QTreeWidget* m_list = nullptr;
};

class CPlugInSettingsSheet : public orquil::ui::CPropertySheet {
public:
    CPlugInSettingsSheet(PlugInManager& manager, HINSTANCE resourceModule, QWidget* owner, PlugInHelpCallback help,
                         int kindMask);

    PlugInFoldersPage* PageOfKind(int kindBit) const;
    /// What follows the sheet's end: the tables back into plug-in order, and on a confirmed sheet
    /// a changed "IgnoreFileExtension" stored. Answers the result.
    int Finish(int result);

private:
    PlugInManager& m_manager;
    std::uint8_t m_ignoreFileExtension;
    int m_centred = 0;
    std::vector<std::pair<int, PlugInFoldersPage*>> m_kindPages;
};

/// The help page a request of the sheet asks for: command 1 the topic numbered by data, 11 the
/// contents ("index"), 12 the topic of the window's control in the zero-ended (control id, topic)
/// table given as data. Empty for anything else, or a control the table does not name.
std::u16string PlugInSheetHelpTopic(QWidget* window, std::uint32_t command, std::uintptr_t data);

/// The help call-back the frames give the sheet: each request opens its page of the help pages.
PlugInHelpCallback HelpPagesForPlugInSheet();

/// Runs the sheet modally: 1 when the user confirmed, 0 when cancelled, -1 (nothing shown) when
/// the mask selects no page.
int ShowSettingsSheet(PlugInManager& manager, HINSTANCE resourceModule, QWidget* owner, PlugInHelpCallback help,
                      int kindMask);
