/*
 * Renames a batch of files by template, search and replace and letter case, and takes the files
 * that belong to them along. LoadSettings comes first, since it sets the entries, the template and
 * the start number; PrepareGroups then fixes the counting that PreviewName and RenameFiles share.
 * RenameFiles works out and checks the new names before it touches the disk, then moves the files
 * to temporary names and from there to the final ones. Each Record knows its old, current and new
 * name, and Move keeps it up to date, which lets Restore undo a run that stopped halfway.
 */
#include "batch/tools/CBatchRename.h"

#include "batch/tools/BatchFileHelpers.h"
#include "batch/tools/BatchOutputNames.h"
#include "core/RegistrySettings.h"
#include "core/SidecarPath.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "imageio/CDevelopedController.h"
#include "imageio/CFileOperation.h"
#include "imageio/COriginalsController.h"
#include "imageio/FileBeside.h"
#include "imageio/FileOperationHost.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

using namespace batchfiles;

constexpr unsigned IDS_RENAME_CONFLICT = 4002;
constexpr unsigned IDS_RENAME_EXTENSION = 4109;
constexpr unsigned IDS_RENAME_CANCELLED = 4117;
constexpr unsigned IDS_RENAME_FAILED = 4019;
constexpr unsigned IDS_RENAME_NOT_RESTORED = 4020;
constexpr unsigned IDS_RENAME_INVALID_CHARACTER = 4054;
constexpr unsigned IDS_RENAME_NO_NAME = 4825;
constexpr unsigned IDS_RENAME_PATH_TOO_LONG = 4052;
constexpr std::size_t kMaxPathLength = 259;

std::u16string BaseName(const std::u16string& name)
{
    // Only the last dot counts: "a.b.jpg" gives "a.b", and ".jpg" gives an empty base.
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

// The form in which new names, extensions and selected paths are compared, so names that differ
// only in case count as the same.
std::u16string LowerName(const std::u16string& text) { return orquil::text::ToLower(text); }

bool ExtensionChanged(const std::u16string& oldName, const std::u16string& newName)
{
    const std::size_t a = oldName.rfind(u'.');
    const std::size_t b = newName.rfind(u'.');
    // Gaining or losing an extension is a change. Otherwise case is ignored: "a.JPG" to "b.jpg" is
    // no change, "a.jpg" to "a.jpeg" is one.
    if ((a == std::u16string::npos) != (b == std::u16string::npos))
        return true;
    if (a == std::u16string::npos)
        return false;
    return LowerName(oldName.substr(a + 1)) != LowerName(newName.substr(b + 1));
}

std::u16string WithSuffix(const std::u16string& name, const std::u16string& suffix)
{
    const std::size_t dot = name.rfind(u'.');
    // The suffix goes before the extension: "a.jpg" with "_1" gives "a_1.jpg", and a name without
    // a dot gets it at the end.
    return dot == std::u16string::npos ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
}

/// The companion files that exist beside or below the file, in the order they are renamed.
std::vector<std::u16string> CompanionPaths(const std::u16string& path, bool raw)
{
    std::vector<std::u16string> paths;
    const std::u16string folder = FolderOfPath(path);
    const std::u16string name = FileNameOfPath(path);
    const std::u16string extension = LowerName(name.rfind(u'.') == std::u16string::npos
                                                   ? std::u16string()
                                                   : name.substr(name.rfind(u'.') + 1));
    // An xmp file is given no companions of its own.
    if (extension == u"xmp")
        return paths;
    // Candidates that are not on the disk are dropped here, so the list has to be built while the
    // files still have their old names.
    const auto add = [&paths](std::u16string candidate) {
        if (PathExists(candidate))
            paths.push_back(std::move(candidate));
    };
    if (extension == u"crw" || extension == u"avi" || extension == u"mov" || extension == u"mp4")
        add(folder + u'/' + BaseName(name) + u".thm");
    add(GetSidecarPath(path, raw));
    // An empty folder name leaves this step out. The original has the same name as the file but
    // sits one folder below it, and may have a sidecar there as well.
    if (const std::u16string originals = GetOriginalsFolderName(); !originals.empty()) {
        const std::u16string original = folder + u'/' + originals + u'/' + name;
        add(original);
        add(GetSidecarPath(original, raw));
    }
    if (const std::u16string developed = GetDevelopedFolderName(); !developed.empty())
        add(folder + u'/' + developed + u'/' + name + u".jpg");
    return paths;
}

std::u16string Number(long value, int width)
{
    char buffer[32];
    // The width is a minimum filled with zeros: 7 with width 3 gives "007", and 1234 with width 3
    // stays "1234".
    std::snprintf(buffer, sizeof buffer, "%.*ld", width, value);
    return orquil::text::Utf8ToUtf16(buffer);
}

/// A rename that never replaces what is at the target.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    // The kernel checks the target and renames in one step, so a file that turns up after an
    // earlier PathExists is not overwritten; the call fails instead.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // File systems without the flag: a hard link claims the name or fails when it is taken.
    if (errno == EINVAL && ::link(from.c_str(), to.c_str()) == 0)
        return ::unlink(from.c_str());
    return -1;
}

} // namespace

CBatchRename::CBatchRename(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                           const std::u16string& helpFileName)
    : CBatchOperation(host, changed, added, removed, helpFileName), m_rename(RenameNoReplace)
{
}

std::u16string CBatchRename::TemplateFromFileName(const std::u16string& name, std::int32_t* number)
{
    std::u16string text = name.substr(0, 260);
    std::size_t start = text.rfind(u'.');
    // Without a usable dot the search begins at the last character, so ".123" and "photo7" are
    // searched to their end.
    if (start == std::u16string::npos || start == 0)
        start = text.empty() ? 0 : text.size() - 1;
    std::size_t position = std::u16string::npos;
    // Runs backwards from the extension to find the last digits of the name, then goes back to
    // where they begin. "IMG_2024_v2.jpg" stops at the 2 after the v and leaves 2024 alone.
    for (std::size_t i = start + 1; i-- > 0;) {
        if (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            position = i;
            while (position > 0 && text[position - 1] >= u'0' && text[position - 1] <= u'9')
                --position;
            break;
        }
    }
    if (position == std::u16string::npos)
        position = !text.empty() && text[0] >= u'0' && text[0] <= u'9' ? 0 : 1;
    long long value = 0;
    bool overflow = false;
    std::size_t end = position;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') {
        value = value * 10 + (text[end] - u'0');
        if (value > INT_MAX)
            overflow = true;
        // One # replaces each digit, so the template keeps their count: "IMG_0123.jpg" becomes
        // "IMG_####" and the number is 123.
        text[end] = u'#';
        ++end;
    }
    if (number != nullptr)
        *number = overflow ? INT_MAX : static_cast<std::int32_t>(value);
    const std::size_t dot = text.rfind(u'.');
    if (dot != std::u16string::npos)
        text.erase(dot);
    // A name without digits still needs a place for the counter: "holiday.jpg" becomes
    // "holiday###" with the number 0.
    if (text.find(u'#') == std::u16string::npos)
        text += u"###";
    return text;
}

void CBatchRename::LoadSettings(const std::u16string& keyPath, CDirRefTable* entries)
{
    // The entries must be set before the template is built at the end, because that reads the
    // first of them.
    SetEntries(entries);
    m_keyPath = keyPath;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    autoResolveConflicts = settings.ReadInt(u"BatchRenameAutoResolveConflicts", 0);
    noWarnExtensionChange = settings.ReadInt(u"BatchRenameNoWarnAboutExtensionChange", 0);
    useTemplate = settings.ReadInt(u"BatchRenameUseTemplate", 1);
    useLetters = settings.ReadInt(u"BatchRenameUseNumbers", 0);
    useSearchAndReplace = settings.ReadInt(u"BatchRenameUseSearchAndReplace", 0);
    autoClose = settings.ReadInt(u"BatchRenameAutoClose", 0);
    // A stored value outside the range is pulled to its nearest end, so a damaged setting cannot
    // select a mode that does not exist.
    caseMode = std::clamp(settings.ReadInt(u"BatchRenameFileNameCase", 0), 0, 6);
    caseSensitive = settings.ReadInt(u"BatchRenameUseCaseSensitive", 0);
    startMode = std::clamp(settings.ReadInt(u"BatchRenameStartAt", 0), 0, 1);
    fixedStart = settings.ReadInt(u"BatchRenameFixedValue", 1);
    auto text = [&settings](const char16_t* name) {
        // ReadString hands over an array that has to be deleted here; null, for a missing value,
        // becomes an empty string.
        char16_t* value = settings.ReadString(name);
        std::u16string result = value != nullptr ? std::u16string(value) : std::u16string();
        delete[] value;
        return result;
    };
    searchFor = text(u"BatchRenameSearchFor");
    replaceWith = text(u"BatchRenameReplaceWith");
    rememberSettings = 1;
    const DirEntryRefCountPtr first = GetEntry(0);
    // The template is made anew from the first file at each load and not read from the settings.
    // The same call fills startFromName, so it has to come before the start number is chosen.
    nameTemplate = TemplateFromFileName(first ? FileNameOfPath(first->GetPath()) : std::u16string(), &startFromName);
    startNumber = startMode == 0 ? fixedStart : startFromName;
}

void CBatchRename::SaveSettings()
{
    CRegistrySettings settings;
    // The key is the one LoadSettings was given, so that must have run before. The start number is
    // not stored as such, only the mode and the fixed value it came from.
    settings.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    settings.WriteInt(u"BatchRenameAutoResolveConflicts", autoResolveConflicts);
    settings.WriteInt(u"BatchRenameNoWarnAboutExtensionChange", noWarnExtensionChange);
    settings.WriteInt(u"BatchRenameUseTemplate", useTemplate);
    settings.WriteInt(u"BatchRenameUseNumbers", useLetters);
    settings.WriteInt(u"BatchRenameUseSearchAndReplace", useSearchAndReplace);
    settings.WriteInt(u"BatchRenameAutoClose", autoClose);
    settings.WriteInt(u"BatchRenameFileNameCase", caseMode);
    settings.WriteInt(u"BatchRenameUseCaseSensitive", caseSensitive);
    settings.WriteInt(u"BatchRenameStartAt", startMode);
    settings.WriteInt(u"BatchRenameFixedValue", fixedStart);
    settings.WriteString(u"BatchRenameTemplate", nameTemplate.c_str());
    settings.WriteString(u"BatchRenameSearchFor", searchFor.c_str());
    settings.WriteString(u"BatchRenameReplaceWith", replaceWith.c_str());
}

void CBatchRename::PrepareGroups()
{
    m_groups.clear();
    for (int i = 0; i < GetEntryCount(); ++i) {
        const DirEntryRefCountPtr entry = GetEntry(i);
        if (!entry)
            continue;
        const std::u16string base = BaseName(FileNameOfPath(entry->GetPath()));
        // Files with the same base name share a number, so a raw file and its JPEG stay together.
        // emplace leaves an existing entry alone, and the size then does not grow: IMG_1.cr2,
        // IMG_1.jpg and IMG_2.jpg get 0, 0 and 1. The folder plays no part in this.
        m_groups.emplace(base, static_cast<int>(m_groups.size()));
    }
}

void CBatchRename::SetMetadata(CMetadataHandler* handler, const MetadataDateFormats& formats)
{
    // The handler is only pointed to and must outlive its use here; null means that NewNameFor
    // expands no metadata tokens.
    m_handler = handler;
    m_formats = formats;
}

std::u16string CBatchRename::NewNameFor(const DirEntryRefCountPtr& entry, std::int64_t number) const
{
    OutputNameContext context;
    if (m_handler != nullptr)
        context.expandTokens = [this](const std::u16string& name, const DirEntryRefCountPtr& source) {
            MetadataTemplateOptions options;
            options.customFormats = m_formats.custom;
            options.datePicture = m_formats.datePicture;
            options.timePicture = m_formats.timePicture;
            std::u16string expanded;
            FormatMetadataTemplate(*m_handler, name, expanded, source, options);
            return expanded;
        };
    std::u16string name;
    // With the template switched off, "*" is passed in its place. The entry goes along because the
    // token expansion above needs the file it reads from.
    BuildOutputFileName(&context, FileNameOfPath(entry->GetPath()), useTemplate ? nameTemplate : u"*", number, caseMode,
                        name, useLetters == 0, useSearchAndReplace != 0, searchFor, replaceWith, caseSensitive != 0,
                        entry);
    return name;
}

std::u16string CBatchRename::PreviewName(int index) const
{
    const DirEntryRefCountPtr entry = GetEntry(index);
    if (!entry || (useTemplate && nameTemplate.empty()))
        return {};
    const auto group = m_groups.find(BaseName(FileNameOfPath(entry->GetPath())));
    // This is the same sum that RenameFiles uses, so both give a file the same number. A base name
    // missing from the groups counts as 0. The preview shows the name before trimming and before
    // suffixes for duplicates. Adding in 64 bits keeps a high start number from overflowing.
    return NewNameFor(entry, static_cast<std::int64_t>(startNumber) + (group != m_groups.end() ? group->second : 0));
}

bool CBatchRename::AskOnce(bool& flag, int& setting, unsigned textId)
{
    // A flag that is already true means agreed, either by a setting or earlier in the run.
    // Declining leaves it false, and a missing host counts as agreement.
    if (flag)
        return true;
    if (GetHost() != nullptr && !GetHost()->ShowMessage(textId, true))
        return false;
    flag = true;
    (void)setting;
    return true;
}

int CBatchRename::Move(Record& record, const std::u16string& name)
{
    // Both paths are built before the record changes, since the report to the data manager still
    // needs the old one. If the rename fails, the record stays as it was and still tells where the
    // file is.
    const std::u16string fromPath = record.folder + u'/' + record.currentName;
    const std::u16string toPath = record.folder + u'/' + name;
    if (m_rename(Utf8(fromPath), Utf8(toPath)) != 0)
        return RENAME_FAILED;
    record.currentName = name;
    // The flag is never cleared, not even when a file is back under its old name, so Restore also
    // compares the names.
    record.renamed = true;
    // The catalogue and the entries follow every move (temporary names and putting back too),
    // so a file keeps its own record whatever names it passes through.
    if (record.entry) {
        IEntryDataManager* data = record.entry->GetDataManager();
        if (auto* files = dynamic_cast<IFileOperationHost*>(data))
            files->OnEntryRenamed(MakeSaverEntry(record.entry, dynamic_cast<ISaverDataManager*>(data)), fromPath,
                                  name, toPath, false);
    }
    return RENAME_OK;
}

void CBatchRename::FindCompanions(Record& lead, const std::unordered_set<std::u16string>& selected) const
{
    // Companions are known to the host as entries; without a host the files are renamed alone.
    if (GetHost() == nullptr)
        return;
    const SaverEntryPtr main = MakeSaverEntry(lead.entry, nullptr);
    const bool raw = main->IsRawFile();
    const bool extensionChanged = ExtensionChanged(lead.oldName, lead.newName);
    const std::u16string originals = GetOriginalsFolderName();
    const std::u16string developed = GetDevelopedFolderName();
    for (const std::u16string& path : CompanionPaths(lead.entry->GetPath(), raw)) {
        // A selected file is renamed by its own template, never as another file's companion.
        if (selected.contains(LowerName(path)))
            continue;
        const DirEntryRefCountPtr entry = GetHost()->GetEntryFromPath(path);
        if (!entry)
            continue;
        std::u16string name;
        // A result of 0 means that this companion gets no new name, and it stays where it is.
        if (CompanionRenameName(main, lead.newName, MakeSaverEntry(entry, nullptr), extensionChanged, name, originals,
                                developed) == 0)
            continue;
        Record companion;
        companion.entry = entry;
        companion.folder = FolderOfPath(path);
        companion.oldName = FileNameOfPath(path);
        companion.currentName = companion.oldName;
        companion.newName = name;
        // A companion that would end up with the very name of its lead is left out, as the two
        // would compete for one name in the folder.
        if (companion.folder == lead.folder && LowerName(name) == LowerName(lead.newName))
            continue;
        lead.companions.push_back(std::move(companion));
    }
}

bool CBatchRename::MoveCompanions(Record& lead, bool toTemporary)
{
    bool allMoved = true;
    const std::u16string originals = GetOriginalsFolderName();
    const std::u16string developed = GetDevelopedFolderName();
    const SaverEntryPtr main = MakeSaverEntry(lead.entry, nullptr);
    for (Record& companion : lead.companions) {
        std::u16string name;
        if (toTemporary) {
            // Only the folder of the path matters for the result; the temporary name must lie in
            // the companion's own folder, which may be below the lead's.
            const std::string temporary = orquil::imageio::TemporaryNameBeside(Utf8(companion.folder + u"/x"));
            name = temporary.empty() ? std::u16string() : FileNameOfPath(orquil::text::Utf8ToUtf16(temporary));
        } else {
            // The lead may have taken a numbered name on disk: the companion follows that one.
            CompanionRenameName(main, lead.currentName, MakeSaverEntry(companion.entry, nullptr),
                                ExtensionChanged(lead.oldName, lead.currentName), name, originals, developed);
        }
        // A failure does not end the loop, so the remaining companions are still moved.
        // RenameFiles learns of it from the result and puts the batch back at the end.
        if (name.empty() || Move(companion, name) != RENAME_OK)
            allMoved = false;
    }
    return allMoved;
}

void CBatchRename::Restore(std::vector<Record>& leads)
{
    // The pointers lead into the vectors of leads and companions, so neither may grow or shrink
    // until both passes are done.
    std::vector<Record*> records;
    for (Record& lead : leads) {
        records.push_back(&lead);
        for (Record& companion : lead.companions)
            records.push_back(&companion);
    }
    // Two passes: every moved file first leaves its name for a fresh temporary one, so a swap
    // never finds its old name still taken by its partner.
    for (Record* record : records) {
        // Files that never moved, or already have their old name, are passed over in both passes.
        if (!record->renamed || record->currentName == record->oldName)
            continue;
        const std::string temporary = orquil::imageio::TemporaryNameBeside(Utf8(record->folder + u"/x"));
        // If no temporary name can be had, the file keeps its present one and the second pass
        // still tries to move it back.
        if (!temporary.empty())
            Move(*record, FileNameOfPath(orquil::text::Utf8ToUtf16(temporary)));
    }
    for (Record* record : records) {
        if (!record->renamed || record->currentName == record->oldName)
            continue;
        // One file that cannot go back gets its line, and the loop goes on with the others.
        if (Move(*record, record->oldName) != RENAME_OK)
            AddErrorLine(IDS_RENAME_NOT_RESTORED, record->folder + u'/' + record->oldName);
    }
}

int CBatchRename::RenameFiles(const StepCallback& step)
{
    // Groups from an earlier call are kept, so after a change of entries PrepareGroups has to be
    // called again for the numbers to fit. Until the first move below, a refusal can simply
    // return; after it, the result must be set instead so that Restore runs.
    if (m_groups.empty())
        PrepareGroups();
    // A setting that is on starts its question as already agreed, so AskOnce never shows it.
    bool extensionAsked = noWarnExtensionChange != 0;
    bool conflictAsked = autoResolveConflicts != 0;
    std::vector<Record> records;
    for (int i = 0; i < GetEntryCount(); ++i) {
        const DirEntryRefCountPtr entry = GetEntry(i);
        if (!entry)
            continue;
        Record record;
        record.entry = entry;
        const std::u16string path = entry->GetPath();
        record.folder = FolderOfPath(path);
        record.oldName = FileNameOfPath(path);
        record.currentName = record.oldName;
        const auto group = m_groups.find(BaseName(record.oldName));
        std::u16string name =
            NewNameFor(entry, static_cast<std::int64_t>(startNumber) + (group != m_groups.end() ? group->second : 0));
        // The user is told why the run goes back to the settings.
        const auto refuse = [this](unsigned textId, int code) {
            if (GetHost() != nullptr)
                GetHost()->ShowMessage(textId, false);
            return code;
        };
        // A slash would carry the file into another folder, as the name is appended to the folder
        // as text. The check covers the whole name, before blanks are trimmed.
        if (name.find_first_of(u"\\/:*?\"<>|") != std::u16string::npos)
            return refuse(IDS_RENAME_INVALID_CHARACTER, RENAME_INVALID_NAME);
        const std::size_t first = name.find_first_not_of(u" \t");
        const std::size_t last = name.find_last_not_of(u" \t");
        name = first == std::u16string::npos ? std::u16string() : name.substr(first, last - first + 1);
        // Refuses a name whose last dot comes first, such as ".jpg", because nothing stands before
        // the extension; ".a.jpg" passes.
        if (name.empty() || name.rfind(u'.') == 0)
            return refuse(IDS_RENAME_NO_NAME, RENAME_INVALID_NAME);
        if (ExtensionChanged(record.oldName, name) && !AskOnce(extensionAsked, noWarnExtensionChange, IDS_RENAME_EXTENSION))
            return RENAME_EXTENSION_DECLINED;
        record.newName = name;
        if (!record.folder.empty())
            records.push_back(std::move(record));
    }
    // Brings equal names side by side, which the search for duplicates relies on, as it compares
    // neighbours only. Being stable, it keeps equal names in list order, so the suffixes follow
    // that order too.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return LowerName(a.newName) < LowerName(b.newName); });
    // Duplicates inside the batch get _1, _2... (padded to the count's digits).
    for (std::size_t i = 1; i < records.size(); ++i) {
        // Names settled as part of an earlier group are skipped. Folders are not compared, so
        // equal names in two folders also count as duplicates.
        if (records[i].resolved || LowerName(records[i].newName) != LowerName(records[i - 1].newName))
            continue;
        if (!AskOnce(conflictAsked, autoResolveConflicts, IDS_RENAME_CONFLICT))
            return RENAME_CONFLICT_DECLINED;
        const std::u16string shared = LowerName(records[i].newName);
        std::size_t begin = i - 1;
        while (begin > 0 && LowerName(records[begin - 1].newName) == shared)
            --begin;
        std::size_t end = i + 1;
        while (end < records.size() && LowerName(records[end].newName) == shared)
            ++end;
        const std::size_t count = end - begin;
        // Every member of the group gets a suffix, the first included: three files called "a.jpg"
        // become a_1, a_2 and a_3, and with twelve the width is 2 and the first is a_01.
        const int width = static_cast<int>(std::to_string(count).size());
        long h = 1;
        for (std::size_t k = begin; k < end; ++k) {
            std::u16string candidate;
            // A candidate that some other record already wants is passed over: if "a_1.jpg" is in
            // the batch, the group begins with a_2. The counter only goes up, so no two members
            // get the same name.
            do {
                candidate = WithSuffix(records[k].newName, u"_" + Number(h++, width));
            } while (std::any_of(records.begin(), records.end(),
                                 [&](const Record& other) { return LowerName(other.newName) == LowerName(candidate); }));
            records[k].newName = candidate;
            records[k].resolved = true;
        }
    }
    std::unordered_set<std::u16string> selected;
    for (const Record& record : records)
        selected.insert(LowerName(record.folder + u'/' + record.oldName));
    // Has to happen before the first move, since companions are found on disk by the files' old
    // names.
    for (Record& record : records)
        FindCompanions(record, selected);
    int result = RENAME_OK;
    // A companion that cannot follow its file puts the whole batch back, so no file is parted
    // from its sidecar or original.
    bool companionFailed = false;
    // All files leave their names before the first one takes a new name. With 1.jpg to become
    // 2.jpg and 2.jpg to become 3.jpg, the second name would otherwise still be taken.
    for (Record& record : records) {
        if (step && !step()) {
            result = RENAME_CANCELLED;
            break;
        }
        const std::string temporary = orquil::imageio::TemporaryNameBeside(Utf8(record.folder + u"/x"));
        if (temporary.empty() || Move(record, FileNameOfPath(orquil::text::Utf8ToUtf16(temporary))) != RENAME_OK) {
            result = RENAME_FAILED;
            break;
        }
        if (!MoveCompanions(record, true))
            companionFailed = true;
    }
    // Skipped altogether when the first pass was stopped. A failed companion does not stop it,
    // because result is still RENAME_OK then.
    for (std::size_t i = 0; result == RENAME_OK && i < records.size(); ++i) {
        Record& record = records[i];
        if (step && !step()) {
            result = RENAME_CANCELLED;
            break;
        }
        std::u16string name = record.newName;
        // Names inside the batch are already distinct, so this catches files outside it. The
        // suffix is put on newName and not on the last attempt, which gives a_1, then a_2, and not
        // a_1_2.
        for (int c = 1; PathExists(record.folder + u'/' + name); ++c) {
            if (!AskOnce(conflictAsked, autoResolveConflicts, IDS_RENAME_CONFLICT)) {
                result = RENAME_CONFLICT_DECLINED;
                break;
            }
            name = WithSuffix(record.newName, u"_" + Number(c, 1));
        }
        if (result != RENAME_OK)
            break;
        // The separator and two further characters are counted in, so a folder of 50 characters
        // leaves 206 for the name: 50 + 1 + 206 + 2 is exactly 259.
        if (record.folder.size() + 1 + name.size() + 2 > kMaxPathLength) {
            if (GetHost() != nullptr)
                GetHost()->ShowMessage(IDS_RENAME_PATH_TOO_LONG, false);
            result = RENAME_PATH_TOO_LONG;
            break;
        }
        if (Move(record, name) != RENAME_OK) {
            result = RENAME_FAILED;
            break;
        }
        // Comes after the lead's own move, because the companions are named after the lead's
        // current name.
        if (!MoveCompanions(record, false))
            companionFailed = true;
        if (m_changed != nullptr && GetHost() != nullptr)
            if (const DirEntryRefCountPtr renamed = GetHost()->GetEntryFromPath(record.folder + u'/' + name))
                m_changed->Add(renamed);
    }
    // A companion's failure is turned into a failed run only here, so the whole batch goes through
    // Restore.
    if (result == RENAME_OK && companionFailed)
        result = RENAME_FAILED;
    if (result != RENAME_OK) {
        // Only these two results add a line. For the others the user has just declined a question
        // or been shown a message.
        if (result == RENAME_CANCELLED)
            AddErrorText(orquil::lang::LoadString(IDS_RENAME_CANCELLED));
        else if (result == RENAME_FAILED)
            AddErrorText(orquil::lang::LoadString(IDS_RENAME_FAILED));
        Restore(records);
        // The files have been sent back to their old names, so the entries reported during the
        // second pass no longer hold. The list is emptied completely, including what the caller
        // may have put there before.
        if (m_changed != nullptr)
            m_changed->RemoveAll();
    }
    return result;
}
