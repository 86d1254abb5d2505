/*
 * Turns the task-pane states file into states, groups and commands, and writes them back. The
 * constructor fills two name lookups, one for states and one for the commands whose features are
 * on, and Load uses them to give the names in the file their numbers. A group holds two lists: the
 * names, which Save writes, and the labelled commands, which are there to be shown. A command can
 * therefore be absent from the pane and still survive a load and a save.
 */
#include "manage/CTaskPaneStateTable.h"

#include "manage/TaskPaneData.h"
#include "core/CFeatureTable.h"
#include "core/FileSystem.h"
#include "core/ReplaceFileSafely.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

/// The default states, written when the file is missing.
constexpr int kDefaultStatesData = 10519;

// Ties a state's name in the file to its slot in m_states.
struct StateName {
    const char16_t* name;
    int index;
};

// The names are matched whole against the file, so renaming one here makes Load skip that state in
// existing files. The index is what GetState takes, so callers depend on it as well. The numbers
// have gaps (29 is followed by 31, 35 by 38), and Load leaves the slots in between null.
const StateName kStateNames[] = {
    {u"FolderPane_FolderSelected", 0},
    {u"FolderPane_VaultrineSelected", 1},
    {u"FolderPane_FavoriteSelected", 2},
    {u"FolderPane_NoSelection", 3},
    {u"CategoryPane_Locked", 4},
    {u"CategoryPane_Locked_CanAddSubCats", 5},
    {u"CategoryPane_NormalCategory", 6},
    {u"CategoryPane_ImageWell", 7},
    {u"CalendarPane_MonthExpandedView", 8},
    {u"CalendarPane_DayView", 9},
    {u"CalendarPane_MonthView", 10},
    {u"CalendarPane_YearView", 11},
    {u"CalendarPane_EventsView", 12},
    {u"PropertyPane_NoSelection", 13},
    {u"PropertyPane_SingleImageSelected", 14},
    {u"PropertyPane_SingleImageSelected_NoEdit", 15},
    {u"PropertyPane_SingleImageSelected_NoEdit_NonEncodable", 16},
    {u"PropertyPane_SingleImageSelected_NonEncodable", 17},
    {u"PropertyPane_MultipleImagesSelected", 18},
    {u"PropertyPane_MultipleImagesSelected_NoEdit", 19},
    {u"PropertyPane_MixedSelection", 20},
    {u"PropertyPane_MixedSelection_NoEdit", 21},
    {u"ImageBasket_NoSelection", 22},
    {u"ImageBasket_SingleImageSelected", 23},
    {u"ImageBasket_SingleImageSelected_NonEncodable", 24},
    {u"ImageBasket_SingleImageSelected_Vaultrine", 25},
    {u"ImageBasket_SingleImageSelected_Vaultrine_NonEncodable", 26},
    {u"ImageBasket_SingleImageSelected_Archive", 27},
    {u"ImageBasket_SingleImageSelected_Private", 28},
    {u"ImageBasket_SingleImageSelected_Archive_NonEncodable", 29},
    {u"ImageBasket_MultipleImagesSelected", 31},
    {u"ImageBasket_MultipleImagesSelected_NonEncodable", 32},
    {u"ImageBasket_MultipleImagesSelected_Vaultrine", 33},
    {u"ImageBasket_MultipleImagesSelected_Archive", 34},
    {u"ImageBasket_MultipleImagesSelected_Private", 35},
    {u"SearchPane", 38},
    {u"FileList_NoSelection", 39},
    {u"FileList_SingleImageSelected", 40},
    {u"FileList_SingleImageSelected_NonEncodable", 41},
    {u"FileList_SingleImageSelected_Vaultrine", 42},
    {u"FileList_SingleImageSelected_Vaultrine_NonEncodable", 43},
    {u"FileList_SingleImageSelected_Archive", 44},
    {u"FileList_SingleImageSelected_Private", 45},
    {u"FileList_SingleImageSelected_Archive_NonEncodable", 46},
    {u"FileList_MultipleImagesSelected", 47},
    {u"FileList_MultipleImagesSelected_NonEncodable", 48},
    {u"FileList_MultipleImagesSelected_Vaultrine", 49},
    {u"FileList_MultipleImagesSelected_Archive", 50},
    {u"FileList_MultipleImagesSelected_Private", 51},
    {u"FileList_FolderSelected", 52},
    {u"FileList_FolderSelected_Vaultrine", 53},
    {u"FileList_FolderSelected_Archive", 54},
    {u"FileList_FolderSelected_Private", 55},
    {u"FileList_MixedSelection", 56},
    {u"FileList_MixedSelection_Vaultrine", 57},
    {u"FileList_MixedSelection_Archive", 58},
    {u"FileList_MixedSelection_Private", 59},
    {u"FileList_ArchivesSelected", 60},
};

// Ties a command's name in the file to the command a click on its task sends, with the features
// that make it available.
struct CommandName {
    const char16_t* name;
    UINT commandId;
    /// Entered only when one of these features is on (0: always).
    int feature;
    // An alternative to the first feature; 0 means there is none.
    int otherFeature;
};

// The name is the key, so two names may share an id: DATABASE_CATALOGFILES and CATALOG_FILES both
// give 2053. No entry may use id 0, because GetCommandId returns 0 for a name it does not find.
const CommandName kCommandNames[] = {
    {u"FILE_NEW_FOLDER", 2025, 0, 0},
    {u"FILE_NEW_SHORTCUT", 2026, 0, 0},
    {u"FILE_NEW_WINDOW", 2024, 0, 0},
    {u"FILE_OPEN", 2102, 0, 0},
    {u"FILE_ADDTOFAVOURITES", 2027, 0, 0},
    {u"FILE_ADDTOPRIVATE", 21261, 33, 0},
    {u"FILE_RESTOREFROMPRIVATE", 21260, 33, 0},
    {u"VIEW_PRIVATEFOLDER", 1576, 33, 0},
    {u"FILE_ACQUIREIMAGES", 2028, 60, 0},
    {u"FILE_ACQUIREIMAGESSCANNER", 2532, 63, 0},
    {u"FILE_EMAIL", 2071, 0, 0},
    {u"FILE_FTP", 21803, 47, 0},
    {u"FILE_ONLINESERVICES", 2894, 55, 0},
    {u"FILE_SHELLOPEN", 2185, 0, 0},
    {u"FILE_SHELLEDIT", 2186, 0, 0},
    {u"FILE_PROPERTIES", 2029, 0, 0},
    {u"FILE_EXIT", 2030, 0, 0},
    {u"FILE_PRINT", 2106, 0, 0},
    {u"FILE_PRINT_CONTACT", 10376, 0, 0},
    {u"FILE_SHAREONLINE", 22214, 0, 0},
    {u"EDIT_COPY", 2104, 0, 0},
    {u"EDIT_CUT", 2103, 0, 0},
    {u"EDIT_PASTE", 2105, 0, 0},
    {u"EDIT_DELETE", 2031, 0, 0},
    {u"EDIT_RENAME", 2032, 0, 0},
    {u"EDIT_COPYTOFOLDER", 2033, 0, 0},
    {u"EDIT_MOVETOFOLDER", 2034, 0, 0},
    {u"EDIT_EXTRACTTOFOLDER", 2061, 0, 0},
    {u"EDIT_COPYIMAGE", 2036, 0, 0},
    {u"EDIT_DESCRIBE", 2412, 0, 0},
    {u"EDIT_SEARCH", 2035, 0, 0},
    {u"EDIT_SELECTALL", 2037, 0, 0},
    {u"EDIT_SELECTALLFILES", 2038, 0, 0},
    {u"EDIT_SELECTALLIMAGES", 2039, 0, 0},
    {u"EDIT_SELECTNONE", 2040, 0, 0},
    {u"EDIT_INVERTSELECTION", 2494, 0, 0},
    {u"EDIT_ADDTOIMAGEBASKET", 2144, 34, 0},
    {u"EDIT_CLEAR_IMAGEBASKET", 2382, 34, 0},
    {u"VIEW_IMAGEBASKET", 1574, 34, 0},
    {u"VIEW_FOLDERTREE", 1568, 0, 0},
    {u"VIEW_CATEGORYTREE", 1569, 0, 0},
    {u"VIEW_SEARCHBAR", 1570, 0, 0},
    {u"VIEW_CALENDAR", 1571, 0, 0},
    {u"VIEW_PREVIEW", 1572, 28, 0},
    {u"VIEW_PROPERTIES", 1573, 0, 0},
    {u"VIEW_MENU", 2149, 0, 0},
    {u"VIEW_TOOLBAR", 2154, 0, 0},
    {u"VIEW_FULLSCREEN", 2075, 0, 0},
    {u"VIEW_FILTERS", 2901, 0, 0},
    {u"VIEW_RESETLAYOUT", 2107, 0, 0},
    {u"VIEW_REFRESHFILELIST", 2398, 0, 0},
    {u"VIEW_AUTOCHECKFORNEWFILES", 2399, 0, 0},
    {u"VIEW_REFRESH", 2143, 0, 0},
    {u"VIEW_MAP", 22152, 0, 0},
    {u"CREATE_SLIDORA", 2193, 57, 0},
    {u"CREATE_SLIDORA_SAVER", 2196, 0, 0},
    {u"CREATE_ARCHIVE", 2070, 58, 0},
    {u"CREATE_CONTACTSHEET", 2068, 56, 0},
    {u"CREATE_QUIMBEL", 2072, 50, 0},
    {u"CREATE_HTMLALBUM", 2069, 46, 0},
    {u"CREATE_SLIDESHOW", 2042, 0, 0},
    {u"CREATE_SLIDESHOWCONFIG", 2201, 0, 0},
    {u"CREATE_SCREENSAVER", 2049, 12, 0},
    {u"CREATE_PDF", 2535, 44, 0},
    {u"CREATE_PPT", 2536, 45, 0},
    {u"TOOLS_BATCHCONVERT", 2043, 0, 0},
    {u"TOOLS_BATCHROTATE", 2044, 0, 0},
    {u"TOOLS_BATCHRESIZE", 2045, 0, 0},
    {u"TOOLS_BATCHEXPOSURE", 2046, 40, 0},
    {u"TOOLS_BATCHTIMESTAMP", 2047, 0, 0},
    {u"TOOLS_BATCHRENAME", 2220, 0, 0},
    {u"TOOLS_FINDDUPLICATES", 2073, 14, 0},
    {u"TOOLS_GENERATEFILELIST", 2048, 24, 0},
    {u"TOOLS_SCREENCAPTURE", 2396, 13, 0},
    {u"TOOLS_OPTIONS", 2050, 0, 0},
    {u"TOOLS_PLUGINSETTINGS", 2051, 19, 0},
    {u"TOOLS_FILEASSOC", 2052, 0, 0},
    {u"TOOLS_COMPAREIMAGES", 2528, 7, 0},
    {u"TOOLS_BATCH_PROCESSING", 10576, 38, 0},
    {u"TOOLS_BATCH_RAW_PROCESSING", 11060, 37, 0},
    {u"DATABASE_CATALOGFILES", 2053, 23, 0},
    {u"FT_NEWVAULTRINE", 2082, 0, 0},
    {u"FT_UPDATEVAULTRINE", 2383, 0, 0},
    {u"CT_NEWCATEGORY", 2083, 0, 0},
    {u"CT_REMOVECATEGORY", 2086, 0, 0},
    {u"CALENDAR_EVENTS_VIEW", 12216, 36, 0},
    {u"CALENDAR_YEAR_VIEW", 2146, 36, 0},
    {u"CALENDAR_MONTH_VIEW", 2147, 36, 0},
    {u"CALENDAR_DAY_VIEW", 2148, 36, 0},
    {u"CALENDAR_MONTHEXPANDED_VIEW", 1112, 36, 0},
    {u"CAL_MOVETO_PREV_DATE", 2378, 36, 0},
    {u"CAL_MOVETO_NEXT_DATE", 2379, 36, 0},
    {u"PREVIMAGE", 1993, 0, 0},
    {u"NEXTIMAGE", 1992, 0, 0},
    {u"ROTATECCW", 2156, 0, 0},
    {u"ROTATECW", 2155, 0, 0},
    {u"AUTOROTATE", 11014, 0, 0},
    {u"VIEW_IMAGE", 2137, 0, 0},
    {u"VIEW_IMAGES", 2142, 0, 0},
    {u"AUTO_EXPOSURE", 2163, 0, 0},
    {u"BROWSEFOLDER", 2139, 0, 0},
    {u"RATING_1", 2115, 0, 0},
    {u"RATING_2", 2116, 0, 0},
    {u"RATING_3", 2117, 0, 0},
    {u"RATING_4", 2118, 0, 0},
    {u"RATING_5", 2119, 0, 0},
    {u"RATING_0", 2114, 0, 0},
    {u"ADD_TO_BURNBASKET", 102, 32, 0},
    {u"VIEW_BURNBASKET", 1575, 32, 0},
    {u"CREATE_CREATECD", 2060, 32, 0},
    {u"EXCLUDE_FOLDER", 2546, 0, 0},
    {u"EXCLUDE_FOLDER_SETTINGS", 2540, 0, 0},
    {u"CATALOG_FILES", 2053, 23, 0},
    {u"BACKUP_DB", 2197, 0, 0},
    {u"RESTORE_DB", 2198, 0, 0},
    {u"OPTIMIZE_DB", 2057, 0, 0},
    {u"GET_PHOTOS_MOBILE", 2538, 64, 0},
    {u"VIEW_FAVORITES", 1577, 0, 0},
    {u"MATCHALL", 2990, 0, 0},
    {u"MATCHANY", 2991, 0, 0},
    {u"INCLUDESUBFOLDERS", 2099, 0, 0},
    {u"CAT_OPTIONS", 2100, 0, 0},
    {u"TOOLS_EDIT_IMAGE", 21902, 2, 0},
    {u"RAWEDIT", 10579, 3, 0},
    {u"RESTOREDEVELOPED", 21901, 3, 0},
    {u"RESTOREORIGINAL", 21485, 2, 3},
};

// Gives the narrow UTF-8 form of a path, which the filesystem and C stream calls below take.
std::string Native(const std::u16string& path)
{
    return orquil::text::Utf16ToUtf8(path);
}

} // namespace

// ---- Groups ----

void CTaskPaneStateGroup::AddCommand(UINT commandId, const std::u16string& commandName)
{
    // The name is recorded before anything can fail, so Save still writes a command whose text
    // cannot be found.
    names.push_back(commandName);
    std::u16string label;
    // Id 0 has no text to look up and is entered with an empty label.
    if (commandId != 0) {
        const std::u16string text = orquil::lang::LoadString(commandId);
        if (text.empty()) {
            OutputDebugStringA(
                ("CTaskPaneStateGroup::AddCommand: Unknown command ID " + std::to_string(commandId) + "\n").c_str());
            // Without a text there would be nothing to show, so no entry is made in commands; the
            // name recorded above stays.
            return;
        }
        // "prompt\ntool tip": the tool tip is the shorter text a task shows.
        std::vector<std::u16string> parts;
        // Splits the text at its line breaks. With "Copies the files\nCopy" the first pass takes
        // characters 0 to 15 and sets from to 17, the second takes "Copy" and sets from past the
        // end, which stops the loop.
        std::size_t from = 0;
        while (from <= text.size()) {
            std::size_t end = text.find(u'\n', from);
            if (end == std::u16string::npos)
                end = text.size();
            // Empty pieces are dropped, so a text that starts with a line break has its tool tip
            // as the first part.
            if (end > from)
                parts.push_back(text.substr(from, end - from));
            // Steps over the line break. After the last piece end is the text's size, so this also
            // carries from beyond the loop's limit.
            from = end + 1;
        }
        // The second part wins when there is one; a text of one part is its own label, and a text
        // of line breaks alone gives an empty label.
        label = parts.size() > 1 ? parts[1] : parts.empty() ? std::u16string() : parts[0];
    }
    commands.push_back({std::move(label), commandName, commandId});
}

// ---- The table ----

CTaskPaneStateTable::CTaskPaneStateTable(std::function<bool(int)> featureEnabled)
{
    // Calling an empty std::function throws, so the program's own feature table stands in when the
    // caller passes none.
    if (!featureEnabled)
        featureEnabled = [](int feature) { return IsFeatureEnabled(feature) != 0; };
    for (const StateName& state : kStateNames)
        m_stateNames.emplace(state.name, state.index);
    for (const CommandName& command : kCommandNames) {
        // Feature 0 is accepted without asking featureEnabled. RESTOREORIGINAL has 2 and 3: with 2
        // off and 3 on it is still entered. The features are asked here once, so a later change
        // does not alter this table.
        const bool available = command.feature == 0 || featureEnabled(command.feature) ||
                               (command.otherFeature != 0 && featureEnabled(command.otherFeature));
        if (available)
            m_commandNames.emplace(command.name, command.commandId);
    }
}

std::u16string CTaskPaneStateTable::DefaultPath()
{
    return orquil::text::Utf8ToUtf16((orquil::store::ConfigFolder() / "VantorTaskPaneStates.xml").string());
}

// Gives -1 for an unknown name, since 0 is a real state.
int CTaskPaneStateTable::GetStateIndex(const std::u16string& name) const
{
    const auto found = m_stateNames.find(name);
    return found == m_stateNames.end() ? -1 : found->second;
}

// Gives 0 both for an unknown name and for a command left out because its features are off; the
// caller cannot tell them apart.
UINT CTaskPaneStateTable::GetCommandId(const std::u16string& name) const
{
    const auto found = m_commandNames.find(name);
    return found == m_commandNames.end() ? 0 : found->second;
}

// An index out of range and an empty slot both give null, so the pane can pass its initial -1. The
// table keeps ownership, and the pointer is good until Clear. The state can be changed through it
// although the method is const: the pane stores its group indexes and folded flags there.
CTaskPaneState* CTaskPaneStateTable::GetState(int index) const
{
    return index >= 0 && index < kSlots ? m_states[index].get() : nullptr;
}

// The index is not checked, so it must be a valid slot, as those from GetStateIndex are meant to
// be. An existing state object is reused, which keeps pointers to it valid, but its groups are
// destroyed.
CTaskPaneState& CTaskPaneStateTable::MakeState(int index, const std::u16string& name)
{
    std::unique_ptr<CTaskPaneState>& slot = m_states[index];
    if (!slot)
        slot = std::make_unique<CTaskPaneState>();
    slot->index = index;
    slot->name = name;
    slot->groups.clear();
    return *slot;
}

void CTaskPaneStateTable::Clear()
{
    for (auto& slot : m_states)
        slot.reset();
}

// Adds the file's states to the table without clearing it first: a state the file does not name
// keeps what it had. Each failure returns before the table is touched.
bool CTaskPaneStateTable::Load(const std::u16string& path)
{
    std::error_code error;
    // The error_code overload reports trouble through its result instead of throwing.
    if (!std::filesystem::exists(std::filesystem::path(Native(path)), error)) {
        const std::filesystem::path folder = std::filesystem::path(Native(path)).parent_path();
        // A bare file name has no parent folder, so there is nothing to create for it.
        if (!folder.empty() && !orquil::store::EnsureFolder(folder))
            return false;
        // From here on the defaults are read back like a user's own file, so there is one way into
        // the table.
        if (!WriteResourceToFile(nullptr, kDefaultStatesData, path))
            return false;
    }
    const std::unique_ptr<XMLTaskPane> document = ReadTaskPaneDocument(path);
    if (!document)
        return false;
    for (int s = 0; s < document->GetStateCount(); ++s) {
        const XMLTaskPaneState& element = *document->GetState(s);
        const std::u16string stateName = element.GetStateName().value_or(std::u16string());
        // A missing or unknown state name gives -1, and the whole state is skipped; the rest of
        // the file is still read.
        const int index = GetStateIndex(stateName);
        if (index < 0)
            continue;
        // If the file names the same state twice, the second one replaces the groups of the first.
        CTaskPaneState& state = MakeState(index, stateName);
        for (int g = 0; g < element.GetGroupCount(); ++g) {
            const XMLTaskGroup& groupElement = *element.GetGroup(g);
            auto group = std::make_unique<CTaskPaneStateGroup>();
            group->name = groupElement.GetGroupName().value_or(std::u16string());
            group->collapsed = groupElement.GetCollapsed();
            for (int c = 0; c < groupElement.GetCommandCount(); ++c) {
                const std::u16string name = groupElement.GetCommand(c)->GetCommandName().value_or(std::u16string());
                // A command with no id here gets no label or task; the group is only given its
                // name.
                if (const UINT id = GetCommandId(name); id > 0)
                    group->AddCommand(id, name);
                else
                    group->KeepName(name);
            }
            state.groups.push_back(std::move(group));
        }
    }
    // True means that the document was read, even if it held no known state.
    return true;
}

// Writes a complete new file beside the old one and swaps it in only at the end, so a failed write
// leaves the old file in place. Returns false when there is nothing to write or when a step fails.
bool CTaskPaneStateTable::Save(const std::u16string& path) const
{
    XMLTaskPane root;
    root.SetVersion(1.0);
    // Slots are visited in index order, so the file lists the states by index, whatever order they
    // were read in.
    for (const auto& state : m_states) {
        if (!state)
            continue;
        auto stateElement = std::make_unique<XMLTaskPaneState>();
        stateElement->SetStateName(state->name);
        for (const auto& group : state->groups) {
            // The reader wants one command at least: a group without any name is left out.
            if (group->names.empty())
                continue;
            auto groupElement = std::make_unique<XMLTaskGroup>();
            groupElement->SetGroupName(group->name);
            groupElement->SetCollapsed(group->collapsed);
            // Goes through names and not commands, because commands lacks the entries without a
            // text.
            for (const std::u16string& name : group->names) {
                auto command = std::make_unique<XMLTaskCommand>();
                command->SetCommandName(name);
                groupElement->AppendCommand(std::move(command));
            }
            stateElement->AppendGroup(std::move(groupElement));
        }
        // A state whose groups were all left out is left out too.
        if (stateElement->GetGroupCount() > 0)
            root.AppendState(std::move(stateElement));
    }
    // An empty table never replaces a file: this return comes before the temporary is opened.
    if (root.GetStateCount() == 0)
        return false;

    // Kept in the same folder as the target: "states.xml" is written as "states.xml.new" first.
    const std::u16string temporary = path + u".new";
    std::FILE* stream = std::fopen(Native(temporary).c_str(), "wb");
    if (!stream)
        return false;
    xmlBFileBuffer buffer(stream);
    const bool written = WriteTaskPaneDocument(root, buffer);
    // Buffered data may fail to reach the disk only now, for instance when it is full, so a
    // successful write call is not enough.
    const bool flushed = std::fflush(stream) == 0 && !std::ferror(stream);
    // Closing is a statement of its own so that it runs even when writing or flushing failed; it
    // also has to come before the file is swapped in.
    const bool closed = std::fclose(stream) == 0;
    // The order of the tests matters: the replacement is tried only after the three results are
    // good. Any failure, its own included, ends with the temporary being removed.
    if (!written || !flushed || !closed || !ReplaceFileSafely(path, temporary)) {
        std::remove(Native(temporary).c_str());
        return false;
    }
    return true;
}
