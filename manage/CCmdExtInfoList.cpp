/*
 * Flattens the command tables of the usable plug-ins into one list of records and serves lookups,
 * runs and menu items from it. Building from a manager gathers the sources first, then hands them
 * to the second Build, which matches file names against the static table of known plug-ins and
 * gives out the identifiers. Find and FindFirstOf return pointers into the list, so these hold
 * only until the next Build. A run goes to the invoker, one setting shared by the whole program,
 * or straight to the plug-in with UTF-8 paths when none is installed.
 */
#include "manage/CCmdExtInfoList.h"

#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "plugins/CX_PlugIn.h"
#include "plugins/PlugIn.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/ExtensionRecords.h"
#include "shell/services/ShellConstants.h"

#include <string_view>

namespace {
namespace cmdextlist {

// Both separators count, so "C:\plug/in.dll" gives "in.dll". A path without a separator comes back
// whole, and one that ends in a separator gives an empty name.
std::u16string FileNamePart(std::u16string_view path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

/// A text field up to its first zero or its end.
std::u16string FieldText(const char* field, std::size_t size)
{
    // The bound is tested before the character, so a field filled to its last byte without a zero
    // is not read past its end.
    std::size_t length = 0;
    while (length < size && field[length] != 0)
        ++length;
    return orquil::text::Utf8ToUtf16(std::string_view(field, length));
}

// The row returned lies in the static table, so the pointer stays valid after the call; null means
// the plug-in has no fixed command.
const KnownCmdExtPlugIn* FindKnown(std::u16string_view fileName)
{
    for (const KnownCmdExtPlugIn& row : KnownCmdExtPlugIns()) {
        if (orquil::text::EqualsNoCase(row.fileName, fileName))
            return &row;
    }
    return nullptr;
}

} // namespace cmdextlist
} // namespace


int FeatureOfKnownCommand(int commandId)
{
    // An identifier without a case gives 0, which Build takes as nothing to check.
    switch (commandId) {
    case 2070: return 58;
    case 2073: return 14;
    case 2071: return 48;
    case 2072:
    case 2066: return 50;
    case 21803: return 47;
    default: return 0;
    }
}

const std::vector<KnownCmdExtPlugIn>& KnownCmdExtPlugIns()
{
    // The program's one table of known plug-ins, so that the menus and this list agree on every
    // name; only the feature each command needs is added here.
    static const std::vector<KnownCmdExtPlugIn> rows = [] {
        // This runs once, on the first call, and the rows do not change afterwards, so references
        // and pointers to them may be kept.
        std::vector<KnownCmdExtPlugIn> built;
        built.reserve(KnownCommandExtensions.size());
        for (const KnownCommandExtension& known : KnownCommandExtensions)
            built.push_back({known.fileName, known.menuIndex, known.plugInCommand, static_cast<UINT>(known.commandId),
                             FeatureOfKnownCommand(known.commandId)});
        return built;
    }();
    return rows;
}

int CmdExtMenuKind(std::uint32_t menuFlags)
{
    // The order of the tests decides mixed flags: 0x50 gives 6 because 0x40 is asked first, 0x14
    // gives 1 ahead of the 2 for 0x04, and 0x80 alone falls through to 0.
    if (menuFlags & 0x40)
        return 6;
    // A command that sets no flags lands in the same place as one with 0x10.
    if (menuFlags == 0 || (menuFlags & 0x10))
        return 1;
    if (menuFlags & 0x03)
        return 5;
    if (menuFlags & 0x04)
        return 2;
    if (menuFlags & 0x08)
        return 4;
    if (menuFlags & 0x20)
        return 1;
    return 0;
}

void CCmdExtInfoList::Build(const PlugInManager& manager, const std::function<bool(int feature)>& featureEnabled)
{
    std::vector<CmdExtSource> plugIns;
    for (CX_PlugIn* plugIn : manager.GetCommandExtensions()) {
        const FlatInfoCopy<CXP_CommandInfo>* info = plugIn->GetInfo();
        // Plug-ins dropped here use up no numbers, so switching one off can move the identifiers
        // of the ordinary commands after it.
        if (!plugIn->IsEnabled() || plugIn->IsExcluded() || !info)
            continue;
        CmdExtSource source{plugIn, plugIn->GetPath(), {}};
        for (std::size_t i = 0; i < info->Count(); ++i)
            source.commands.push_back(info->At(i));
        plugIns.push_back(std::move(source));
    }
    Build(plugIns, featureEnabled);
}

void CCmdExtInfoList::Build(const std::vector<CmdExtSource>& plugIns,
                            const std::function<bool(int feature)>& featureEnabled)
{
    // Pointers handed out by earlier lookups end here.
    m_records.clear();
    // Every record counts towards the next number, so an ordinary command's identifier follows its
    // place in the list.
    std::size_t counted = 0;
    for (const CmdExtSource& plugIn : plugIns) {
        const std::u16string fileName = cmdextlist::FileNamePart(plugIn.path);
        // One lookup serves all commands of the plug-in; the table names at most one command index
        // per row, compared for each command below.
        const KnownCmdExtPlugIn* known = cmdextlist::FindKnown(fileName);
        for (std::size_t index = 0; index < plugIn.commands.size(); ++index) {
            const CXP_CommandFields fields = ReadCommandFields(plugIn.commands[index]);
            CCmdExtInfo record;
            record.plugIn = plugIn.plugIn;
            record.path = plugIn.path;
            record.fileName = fileName;
            record.commandIndex = static_cast<int>(index);
            record.infoWord = fields.infoWord;
            record.menuKind = CmdExtMenuKind(fields.menuFlags);
            record.hidden = record.menuKind == 6;
            record.text = cmdextlist::FieldText(fields.text, sizeof fields.text);
            record.tip = cmdextlist::FieldText(fields.tip, sizeof fields.tip);
            for (const std::uint16_t type : fields.types) {
                if (type == 0)
                    break;
                record.types.push_back(type);
            }
            // Other commands of a known plug-in are numbered like those of an unknown one.
            if (known && static_cast<int>(index) == known->commandIndex) {
                // A command whose feature is off is left out before the count goes up, so it takes
                // no number. An empty callback skips the check and lists the command.
                if (known->feature != 0 && featureEnabled && !featureEnabled(known->feature))
                    continue;
                record.known = true;
                record.commandId = static_cast<std::uint16_t>(known->commandId);
            } else {
                // The first record gets 2548 and the 53rd gets 2600, the last one allowed. A known
                // command listed first keeps its fixed identifier but still counts, so an ordinary
                // command after it gets 2549.
                const std::size_t id = CMDEXT_START + counted;
                // Past the range lie the pane extensions and the sort columns: a command numbered
                // there would run as one of them.
                if (id > CMDEXT_END) {
                    // The loop goes on instead of stopping, because a known command further down
                    // still has its fixed identifier and must be listed.
                    ++counted;
                    continue;
                }
                record.commandId = static_cast<std::uint16_t>(id);
            }
            ++counted;
            m_records.push_back(std::move(record));
        }
    }
}

const CCmdExtInfo* CCmdExtInfoList::Find(UINT commandId) const
{
    // The high word is cut off, so 0x109F4 finds the same record as 0x09F4, which is 2548.
    const std::uint16_t id = static_cast<std::uint16_t>(commandId & 0xFFFF);
    for (const CCmdExtInfo& record : m_records) {
        if (record.commandId == id)
            return &record;
    }
    return nullptr;
}

bool CCmdExtInfoList::IsLoaded(const std::u16string& fileName, int commandIndex) const
{
    // The argument may be a full path, since it is reduced to its name just as the records' names
    // were.
    const std::u16string name = cmdextlist::FileNamePart(fileName);
    for (const CCmdExtInfo& record : m_records) {
        if (record.commandIndex == commandIndex && orquil::text::EqualsNoCase(record.fileName, name))
            return true;
    }
    return false;
}

const CCmdExtInfo* CCmdExtInfoList::FindFirstOf(const std::u16string& fileName) const
{
    const std::u16string name = cmdextlist::FileNamePart(fileName);
    // The lowest index still listed wins, which need not be 0: Build may have left out the command
    // at index 0.
    const CCmdExtInfo* first = nullptr;
    for (const CCmdExtInfo& record : m_records) {
        if (orquil::text::EqualsNoCase(record.fileName, name) && (!first || record.commandIndex < first->commandIndex))
            first = &record;
    }
    return first;
}

namespace {
CmdExtInvoker& InstalledInvoker()
{
    static CmdExtInvoker invoker;
    return invoker;
}
} // namespace

void SetCmdExtInvoker(CmdExtInvoker invoker)
{
    InstalledInvoker() = std::move(invoker);
}

CmdExtResult RunCmdExtCommand(const CCmdExtInfo& info, HWND owner, const CDirRefTable& entries, IBrowser* frame)
{
    // This test comes before the invoker, so an invoker is not called with a record that lacks its
    // plug-in.
    if (!info.plugIn)
        return CmdExtResult::NotRun;
    if (const CmdExtInvoker& invoker = InstalledInvoker())
        return invoker(info, owner, entries, frame);
    // All strings are stored before any pointer is taken. Adding to this vector later could move
    // the strings and leave the pointers dangling.
    std::vector<std::string> paths;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (!entry.IsNull())
            paths.push_back(orquil::text::Utf16ToUtf8(entry->GetPath()));
    }
    std::vector<const char*> pointers;
    for (const std::string& path : paths)
        pointers.push_back(path.c_str());
    // A null pointer closes the array but is not part of entryCount: three entries, one of them
    // null, give a count of 2 and an array of three pointers.
    pointers.push_back(nullptr);
    // The request, the paths and the pointers are locals, so they are valid only while the call
    // below runs.
    CXP_CommandRequest request{};
    request.size = sizeof request;
    request.commandIndex = info.commandIndex;
    request.owner = owner;
    request.entryCount = static_cast<std::int32_t>(paths.size());
    request.paths = pointers.data();
    request.browser = frame;
    std::int32_t changed = 0;
    // A result other than 0 counts as not run, whatever was written to the changed value.
    if (info.plugIn->InvokeCommand(reinterpret_cast<std::intptr_t>(&request), reinterpret_cast<std::intptr_t>(&changed)) !=
        0)
        return CmdExtResult::NotRun;
    return changed == 1 ? CmdExtResult::FilesChanged : CmdExtResult::Unchanged;
}

CmdExtResult RunCmdExtByFileName(const CCmdExtInfoList& list, const std::u16string& fileName, HWND owner,
                                 const CDirRefTable& entries, IBrowser* frame)
{
    const CCmdExtInfo* info = list.FindFirstOf(fileName);
    return info ? RunCmdExtCommand(*info, owner, entries, frame) : CmdExtResult::NotRun;
}

std::vector<PlugInCommandItem> CmdExtMenuItems(const CCmdExtInfoList& list)
{
    std::vector<PlugInCommandItem> items;
    // Each record yields an item in list order, even one with placement 0, so the commands without
    // a menu bar place are still in the result.
    for (const CCmdExtInfo& record : list.Records()) {
        PlugInCommandItem item;
        item.path = record.path;
        item.kind = PLUGIN_KIND_COMMAND;
        item.enabled = true;
        // Kinds 1, 2 and 4 are the menu bar's placements; the acquire menu's and the hidden ones
        // go on no menu of the bar.
        item.placement = record.menuKind == 1 || record.menuKind == 2 || record.menuKind == 4 ? record.menuKind : 0;
        item.commandId = record.commandId;
        item.displayName = record.text;
        items.push_back(std::move(item));
    }
    return items;
}
