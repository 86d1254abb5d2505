// The frame's viewing, editing and developing commands, the external editors and the desktop's
// open and edit. Editors are started as programs with one argument per image, never through a
// shell: a name holding quotes, '<', line breaks or bytes that are not UTF-8 reaches the editor as
// it is.
#include "manage/CBrowser.h"

#include "shell/services/PhotoEditors.h"
#include "shell/services/ShellConstants.h"
#include "browser/CFileListController.h"
#include "manage/CFramePaneBar.h"
#include "manage/IBrowserFrameHost.h"
#include "core/MessageBoxes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/CFileVersionInfo.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr UINT VIEWIMAGE = 2137;
constexpr UINT DEFAULT_EDITOR = 2138;
constexpr UINT VIEWIMAGES = 2142;
constexpr UINT CONFIGURE_EDITORS = 2184;
constexpr UINT FILE_SHELLOPEN = 2185;
constexpr UINT FILE_SHELLEDIT = 2186;
constexpr UINT RAWEDIT = 10579;
constexpr UINT TOOLS_EDIT_IMAGE = 21902;
// Each id in this range stands for a position in the editor list: 33000 is the first editor, 33002
// the third. The range has room for 1000 editors.
constexpr DWORD kFirstEditorCommand = 33000;
constexpr DWORD kLastEditorCommand = 33999;

constexpr UINT kWarningCaption = 1034;
// The refusal texts come in pairs, for one picture and for several. LaunchEditSession chooses the
// pair by command and the member by how many entries are involved.
constexpr UINT kDevelopRefusedOne = 285;
constexpr UINT kDevelopRefusedMany = 284;
constexpr UINT kEditRefusedOne = 22145;
constexpr UINT kEditRefusedMany = 22144;
constexpr UINT kNothingToOpen = 293;
constexpr UINT kNoImageForEditor = 1060;

/// What the quoted command line of several images may hold, in characters.
constexpr std::size_t kEditorCommandBudget = 2048;
/// The longest local path a shell verb is given.
constexpr std::size_t kShellVerbPathLimit = 4095;

// The slots are function-local statics, built on first call and shared by all frames. An empty
// function means that the built-in behaviour applies.
CBrowser::EditEntryReader& EntryReaderSlot()
{
    static CBrowser::EditEntryReader reader;
    return reader;
}

CBrowser::ProgramStarter& ProgramStarterSlot()
{
    static CBrowser::ProgramStarter starter;
    return starter;
}

CBrowser::EditorVersionReader& VersionReaderSlot()
{
    static CBrowser::EditorVersionReader reader;
    return reader;
}

// While this is empty, LaunchEditSession acts as if the answer were 1 and develops the picture
// itself.
CBrowser::StorageWarning& StorageWarningSlot()
{
    static CBrowser::StorageWarning warning;
    return warning;
}

/// A shortcut's target when it resolves, else the entry itself.
DirEntryRefCountPtr Resolved(const DirEntryRefCountPtr& entry)
{
    // A null entry comes back null, so callers still have to test the result.
    if (entry.IsNull() || !entry->IsShortcut())
        return entry;
    const DirEntryRefCountPtr target = entry->GetShortcutTarget();
    return target.IsNull() ? entry : target;
}

// "/usr/bin/tool" gives "/usr/bin", "/tool" gives "/", and a name without a slash gives an empty
// text.
std::u16string FolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return {};
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

// Empty for a null entry and for a path that does not begin with a slash. Callers take empty as
// "cannot be handed to another program".
std::u16string LocalPath(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return {};
    std::u16string path = entry->GetPath(true);
    return !path.empty() && path.front() == u'/' ? path : std::u16string();
}

void Warn(HWND owner, UINT textId)
{
    const std::u16string text = orquil::lang::LoadString(textId);
    const std::u16string caption = orquil::lang::LoadString(kWarningCaption);
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

// Case counts in the search, so an editor's program path must hold the name exactly as written at
// the call.
bool Contains(const std::u16string& text, const char16_t* fragment)
{
    return text.find(fragment) != std::u16string::npos;
}

} // namespace

// ---- What the commands read of an entry ----

CBrowser::EditEntryFacts CBrowser::ReadEditEntryFacts(const DirEntryRefCountPtr& entry)
{
    // An installed reader replaces the whole reading below, shortcut resolution included.
    if (const EditEntryReader& reader = EntryReaderSlot())
        return reader(entry);
    EditEntryFacts facts;
    // All facts describe the shortcut's target, even the archive test further down, which looks at
    // the target's parent and not at the folder holding the shortcut.
    const DirEntryRefCountPtr resolved = Resolved(entry);
    if (resolved.IsNull())
        return facts;
    facts.folder = resolved->IsFolder(0);
    facts.image = !facts.folder && resolved->IsImage();
    facts.media = resolved->IsVideoOrAudio();
    facts.readOnly = !facts.folder && resolved->IsReadOnly();
    // Only what the program can read has a known format.
    facts.formatCode = facts.image ? 1u : 0u;
    // The code stays 1 when the asset gives none or gives 0. Here, then, a nonzero formatCode
    // always means an image and 0 means a folder or some other file, which LaunchEditSession
    // relies on.
    if (const AssetPtr asset = resolved->GetAsset(); facts.image && asset) {
        std::uint32_t code = 0;
        if (asset->GetImageFormatCode(code, 3) && code != 0)
            facts.formatCode = code;
    }
    const DirEntryRefCountPtr parent = resolved->GetParent(false);
    facts.inArchive = !parent.IsNull() && parent->IsArchiveFolder();
    return facts;
}

// Setting an empty function brings the built-in reading back; the other setters work the same way.
void CBrowser::SetEditEntryReader(EditEntryReader reader)
{
    EntryReaderSlot() = std::move(reader);
}

void CBrowser::SetProgramStarter(ProgramStarter starter)
{
    ProgramStarterSlot() = std::move(starter);
}

// Versions already read stay with their editors until the list is reloaded, so a reader set later
// is not asked about those.
void CBrowser::SetEditorVersionReader(EditorVersionReader reader)
{
    VersionReaderSlot() = std::move(reader);
}

void CBrowser::SetStorageWarning(StorageWarning warning)
{
    StorageWarningSlot() = std::move(warning);
}

// Being inside an archive is not tested here. Callers for which that matters check inArchive
// themselves.
bool CBrowser::IsEditableImage(const EditEntryFacts& facts, bool develop)
{
    return facts.image && !facts.media && !facts.readOnly && (!develop || facts.imageType < 2);
}

// ---- View ----

int CBrowser::PositionOf(const CDirRefTable& entries, const DirEntryRefCountPtr& entry)
{
    // Entries are matched by unique id, not by pointer, so two separately obtained references to
    // one file count as equal. A null entry never enters the loop and gives -1; among duplicates
    // the first position wins.
    for (int i = 0; !entry.IsNull() && i < entries.GetCount(); ++i)
        if (!entries.GetAt(i).IsNull() && entries.GetAt(i)->GetUniqueID() == entry->GetUniqueID())
            return i;
    return -1;
}

// The basket answers only when it is the command's pane, is visible and has a selection. Otherwise
// the file list's focus is used, which can be null.
DirEntryRefCountPtr CBrowser::EditFocusedEntry(int pane)
{
    if (pane == kPaneImageBasket && m_imageBasket && m_imageBasket->isVisible() &&
        BasketSelectedEntries().GetCount() > 0)
        return BasketSelectedEntries().GetAt(0);
    return m_fileList ? m_fileList->GetFocusedEntry() : DirEntryRefCountPtr();
}

void CBrowser::HandOverToViewer(const CDirRefTable& entries, int index, bool selectionOnly, bool edit, bool develop)
{
    // Recorded before the viewer is opened, so the request can already be read while OpenViewer
    // runs.
    m_lastViewerRequest = ViewerRequest{entries, index, selectionOnly, edit, develop};
    OpenViewer(entries, index, selectionOnly ? TRUE : FALSE, edit ? 1 : 0, 0, 0, develop ? 1 : 0);
}

void CBrowser::OnViewImage()
{
    const int pane = GetFileCommandPane();
    const CDirRefTable selected = FileCommandEntries(pane);
    if (selected.GetCount() == 0)
        return;
    // The focus can lie outside the selection, in which case viewing starts at the first entry.
    // With three selected and the second focused, the viewer gets index 1 and stays within the
    // selection; a single entry gets index 0 without that limit.
    const int at = PositionOf(selected, EditFocusedEntry(pane));
    HandOverToViewer(selected, at < 0 ? 0 : at, selected.GetCount() > 1, false, false);
}

// ---- Edit and develop ----

void CBrowser::LaunchEditSession(bool develop)
{
    const HWND owner = GetSafeHwnd();
    // The host can refuse a session, and then nothing is shown here. With no host the command goes
    // on.
    if (IBrowserFrameHost* host = IBrowserFrameHost::Get(); host && !host->MayStartEditSession())
        return;
    const int pane = GetFileCommandPane();
    const CDirRefTable selected = FileCommandEntries(pane);
    const UINT refusedOne = develop ? kDevelopRefusedOne : kEditRefusedOne;
    const UINT refusedMany = develop ? kDevelopRefusedMany : kEditRefusedMany;

    // A lone picture that cannot be edited is refused before any list is built; otherwise the
    // session would start on it, as the single-entry case below does no such test. Entries with
    // format code 0 pass through here and are dealt with later.
    if (selected.GetCount() == 1) {
        const EditEntryFacts facts = ReadEditEntryFacts(selected.GetAt(0));
        if (facts.formatCode != 0) {
            const bool passes = facts.folder || (IsEditableImage(facts, develop) && !facts.inArchive);
            if (!passes) {
                Warn(owner, refusedOne);
                return;
            }
        }
    }

    // Several selected entries form the list themselves. With one or none, the list is the whole
    // basket or the whole file list, so the user can move on to neighbouring pictures.
    CDirRefTable list;
    bool selectionOnly = false;
    if (selected.GetCount() > 1) {
        list = selected;
        selectionOnly = true;
    } else if (pane == kPaneImageBasket && m_imageBasket && m_imageBasket->isVisible() &&
               BasketSelectedEntries().GetCount() > 0) {
        for (const DirEntryRefCountPtr& entry : m_imageBasket->GetEntries())
            list.Add(entry);
    } else if (m_fileList) {
        m_fileList->GetEntries(list, true, true);
    }

    // Stays -1 when no entry qualifies, which the check after the search turns into a warning.
    int start = -1;
    DirEntryRefCountPtr startEntry;
    // One selected file is where the session starts, at position 0 if the list does not hold it.
    // In all other cases, a selected folder included, the first suitable entry is searched for: in
    // a list of a folder, a picture in an archive and a writable picture, the start is 2.
    if (selected.GetCount() == 1 && !ReadEditEntryFacts(selected.GetAt(0)).folder) {
        const DirEntryRefCountPtr focused = EditFocusedEntry(pane);
        const int at = PositionOf(list, focused.IsNull() ? selected.GetAt(0) : focused);
        start = at < 0 ? 0 : at;
        startEntry = list.GetCount() > start ? list.GetAt(start) : DirEntryRefCountPtr();
    } else {
        for (int i = 0; i < list.GetCount(); ++i) {
            const EditEntryFacts facts = ReadEditEntryFacts(list.GetAt(i));
            if (IsEditableImage(facts, develop) && facts.formatCode != 0 && !facts.inArchive) {
                start = i;
                startEntry = list.GetAt(i);
                break;
            }
        }
    }
    // The count is tested too, because the single-file case sets the start to 0 even for an empty
    // list.
    if (start < 0 || list.GetCount() == 0) {
        Warn(owner, list.GetCount() == 0 ? kNothingToOpen : list.GetCount() == 1 ? refusedOne : refusedMany);
        return;
    }

    if (develop && !startEntry.IsNull() && ReadEditEntryFacts(startEntry).savedOriginal) {
        // The warning answers 0 to give up and 2 to develop a copy, whose path it puts into
        // copyPath. Any other answer goes on with the picture itself.
        std::u16string copyPath;
        const StorageWarning& warning = StorageWarningSlot();
        // Without a dialog of its own the program develops the image itself.
        const int answer = warning ? warning(this, startEntry, copyPath) : 1;
        if (answer == 0)
            return;
        if (answer == 2 && !copyPath.empty()) {
            CDataManager* manager = GetDataManager();
            const DirEntryRefCountPtr copy =
                manager ? manager->GetDirEntryFromPath(copyPath, startEntry->GetParent(false)) : DirEntryRefCountPtr();
            if (!copy.IsNull()) {
                // The copy may already be in the list, for instance when the folder was read after
                // it was written. It is looked up by path here, since adding it again would show
                // it twice.
                int existing = -1;
                for (int i = 0; i < list.GetCount() && existing < 0; ++i)
                    if (!list.GetAt(i).IsNull() && list.GetAt(i)->GetPath() == copy->GetPath())
                        existing = i;
                if (existing >= 0) {
                    // A thumbnail cached for that path could still show earlier contents.
                    if (CThumbnailCache* cache = GetThumbnailCache())
                        cache->RemoveEntry(list.GetAt(existing));
                    start = existing;
                } else {
                    // The copy is placed right behind its source and the start moves onto it: a,
                    // b, c with start 1 becomes a, b, copy, c with start 2.
                    CDirRefTable withCopy;
                    for (int i = 0; i < list.GetCount(); ++i) {
                        withCopy.Add(list.GetAt(i));
                        if (i == start)
                            withCopy.Add(copy);
                    }
                    list = withCopy;
                    ++start;
                }
            }
        }
    }
    HandOverToViewer(list, start, selectionOnly, !develop, develop);
}

// One suitable entry is enough, so a mixed selection still enables the command. For developing the
// image type must be exactly 1, which is narrower than the test in IsEditableImage. The develop
// presets use this for their state as well.
bool CBrowser::SelectionHasEditable(bool develop)
{
    const CDirRefTable selected = FileCommandEntries(GetFileCommandPane());
    for (int i = 0; i < selected.GetCount(); ++i) {
        const EditEntryFacts facts = ReadEditEntryFacts(selected.GetAt(i));
        if (IsEditableImage(facts, develop) && (!develop || facts.imageType == 1))
            return true;
    }
    return false;
}

// ---- External editors ----

const std::vector<CBrowser::ExternalEditor>& CBrowser::GetExternalEditors()
{
    // The list is read once and then served from memory. Its order gives the editors their command
    // ids, and the default index counts in the same order.
    if (!m_editorsLoaded) {
        CPhotoEditorList list;
        list.keyPath = EditorsKeyPath();
        LoadPhotoEditors(list);
        m_editors.clear();
        for (const PhotoEditor& editor : list.editors)
            m_editors.push_back(ExternalEditor{editor.programPath, editor.name, editor.multipleFiles, 0, editor.builtIn});
        m_defaultEditor = list.defaultIndex;
        m_editorsLoaded = true;
    }
    return m_editors;
}

// Refills the vector, so references and pointers taken from it earlier, such as those from
// EditorOfCommand, must not be used afterwards.
void CBrowser::ReloadExternalEditors()
{
    m_editorsLoaded = false;
    GetExternalEditors();
}

int CBrowser::EditorVersion(ExternalEditor& editor)
{
    // Only a positive version is remembered. An editor whose version could not be read is asked
    // again on each call.
    if (editor.versionCode > 0)
        return editor.versionCode;
    if (const EditorVersionReader& reader = VersionReaderSlot())
        editor.versionCode = reader(editor.programPath);
    else
        editor.versionCode = FileVersionCode(editor.programPath);
    return editor.versionCode;
}

// A true result makes ImagesForEditor leave out video and audio. Under the first name every
// version counts; under the other two 302 does not and 303 does.
bool CBrowser::IsNewMakerEditor(ExternalEditor& editor)
{
    if (Contains(editor.programPath, u"OrquilPhotoEditor"))
        return true;
    if (Contains(editor.programPath, u"Canvique") || Contains(editor.programPath, u"ZELPhotoEditor"))
        return EditorVersion(editor) > 302;
    return false;
}

bool CBrowser::UsesFileList(ExternalEditor& editor)
{
    if (Contains(editor.programPath, u"Canvique") || Contains(editor.programPath, u"ZELPhotoEditor"))
        return EditorVersion(editor) > 302;
    // Integer division keeps the hundreds: versions 400 to 499 give 4 and take a file list, while
    // 399 and 500 do not.
    if (Contains(editor.programPath, u"OrquilPhotoEditor"))
        return EditorVersion(editor) / 100 == 4;
    return false;
}

// Loads the list if needed and maps the id to an entry, 33002 to index 2. An id outside the range,
// a position past the end or a missing default gives null. The pointer leads into m_editors and
// lasts only until the next reload.
CBrowser::ExternalEditor* CBrowser::EditorOfCommand(UINT id)
{
    GetExternalEditors();
    int index = -1;
    if (id == DEFAULT_EDITOR)
        index = m_defaultEditor;
    else if (id >= kFirstEditorCommand && id <= kLastEditorCommand)
        index = static_cast<int>(id - kFirstEditorCommand);
    if (index < 0 || index >= static_cast<int>(m_editors.size()))
        return nullptr;
    return &m_editors[static_cast<std::size_t>(index)];
}

CDirRefTable CBrowser::ImagesForEditor(ExternalEditor& editor)
{
    // The editor is passed as changeable because this question may read its version and store it.
    const bool dropMedia = IsNewMakerEditor(editor);
    const CDirRefTable selected = FileCommandEntries(GetFileCommandPane());
    CDirRefTable images;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const EditEntryFacts facts = ReadEditEntryFacts(selected.GetAt(i));
        if (facts.image && !(dropMedia && facts.media))
            images.Add(selected.GetAt(i));
    }
    return images;
}

// Each argument reaches the program as its own element, so no quoting is done here. The result
// tells only that the program started, not how it ended.
bool CBrowser::StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments,
                            const std::u16string& folder)
{
    if (const ProgramStarter& starter = ProgramStarterSlot())
        return starter(program, arguments, folder);
    const HANDLE process = orquil::StartProcess(orquil::text::Utf16ToUtf8(program), arguments,
                                                std::filesystem::path(orquil::text::Utf16ToUtf8(folder)));
    if (!process)
        return false;
    // Gives back the handle only; the editor runs on and nobody waits for it.
    CloseHandle(process);
    return true;
}

// Writes one UTF-8 path per line, each ended by CR LF, and returns the file's name. On any failure
// the name is empty and no half-written file remains. On success the file stays, as the editor
// reads it after this returns.
std::u16string CBrowser::WriteEditorFileList(const std::vector<std::u16string>& paths)
{
    const std::filesystem::path folder = orquil::store::RuntimeFolder();
    if (!orquil::store::EnsureFolder(folder))
        return {};
    // Made new and private: nobody else can have put a file of that name there first.
    std::string name = (folder / "FCLXXXXXX.tmp").string();
    // The 4 is the length of ".tmp". mkstemps replaces the six X in front of it and writes the
    // final name back into the string, which is why the string has to be changeable.
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0)
        return {};
    std::string bytes;
    for (const std::u16string& path : paths)
        bytes += orquil::text::Utf16ToUtf8(path) + "\r\n";
    bool written = true;
    // One write may take only part of the data: if 4096 of 10000 bytes went out, the next call
    // continues at offset 4096. A step of zero or less ends the loop as a failure.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t step = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (step <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(step);
    }
    // close stands first in the condition so that the descriptor is released after a failed write
    // too. An error reported on closing also makes the list unusable.
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(name.c_str());
        return {};
    }
    // The lossless conversion keeps bytes in the folder's name that are not valid UTF-8, so the
    // editor gets the path that was really created.
    return orquil::text::Utf8ToUtf16Lossless(name);
}

void CBrowser::LaunchExternalEditor(UINT id)
{
    ExternalEditor* editor = EditorOfCommand(id);
    if (!editor)
        return;
    // Checked before the kind of editor is looked at, so even the one started without files needs
    // a picture in the selection.
    const CDirRefTable images = ImagesForEditor(*editor);
    if (images.GetCount() == 0) {
        Warn(GetSafeHwnd(), kNoImageForEditor);
        return;
    }
    // This one opens its own session: it is given no files.
    if (Contains(editor->programPath, u"Capture One")) {
        StartProgram(editor->programPath, {}, FolderOf(editor->programPath));
        return;
    }
    // Pictures without a local path are dropped without a message, and if none is left nothing
    // starts.
    std::vector<std::u16string> paths;
    for (int i = 0; i < images.GetCount(); ++i)
        if (std::u16string path = LocalPath(images.GetAt(i)); !path.empty())
            paths.push_back(std::move(path));
    if (paths.empty())
        return;
    // The first picture's folder becomes the working folder, even when the selection spans several
    // folders.
    const std::u16string folder = FolderOf(paths.front());
    // Such an editor gets the first picture only. CanLaunchExternalEditor already disables it for
    // larger selections, but the command can also arrive by another way.
    if (!editor->multipleFiles) {
        StartProgram(editor->programPath, {orquil::PathArgument(paths.front())}, folder);
        return;
    }
    // A single path always goes as a plain argument, since a list file pays off only from two on.
    // If the list cannot be written, the editor is not started at all.
    if (paths.size() >= 2 && UsesFileList(*editor)) {
        const std::u16string list = WriteEditorFileList(paths);
        if (!list.empty())
            StartProgram(editor->programPath, {u"/FileList", list}, folder);
        return;
    }
    // As many as a quoted command line of 2048 characters would have held.
    std::vector<std::u16string> arguments;
    std::size_t length = 0;
    // Each path counts three characters more than its length, and the test keeps one further in
    // reserve. Paths of 100 characters add 103 each, so 19 fit and the twentieth stops the loop at
    // 1957 + 104 = 2061. The paths after that are left out, which keeps the order. A first path of
    // 2044 characters or more leaves no argument, and nothing starts.
    for (const std::u16string& path : paths) {
        if (length + path.size() + 4 >= kEditorCommandBudget)
            break;
        length += path.size() + 3;
        arguments.push_back(orquil::PathArgument(path));
    }
    if (!arguments.empty())
        StartProgram(editor->programPath, arguments, folder);
}

bool CBrowser::CanLaunchExternalEditor(UINT id)
{
    ExternalEditor* editor = EditorOfCommand(id);
    if (!editor)
        return false;
    // Counts everything selected, not just pictures: a picture together with a text file already
    // disables an editor that takes one file.
    const int count = FileCommandEntries(GetFileCommandPane()).GetCount();
    if (count == 0 || (count > 1 && !editor->multipleFiles))
        return false;
    return ImagesForEditor(*editor).GetCount() > 0;
}

// ---- The editor list ----

std::u16string CBrowser::EditorsKeyPath()
{
    // Loading and saving both build on this key, so they must keep using the same one.
    return std::u16string(kProgramRegistryKey) + u"\\Editors";
}

// The key holds one value per editor, named after it and carrying its program path. The subkey
// Order holds the positions, MultipleSupport marks the editors that take several files, and the
// key's unnamed value names the default. As values are found by name, a name stands for one
// editor.
bool CBrowser::SaveExternalEditors(const std::vector<ExternalEditor>& editors, int defaultIndex)
{
    // The list is written anew: what a removed editor left goes with it.
    const std::u16string key = EditorsKeyPath();
    // The result is not looked at: on the first save there is no key to delete.
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    // The handles start as null because the chain below stops at the first failure, and the
    // closing loop must skip those never opened.
    HKEY root = nullptr, multiple = nullptr, order = nullptr;
    bool saved = RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root,
                                 nullptr) == ERROR_SUCCESS &&
                 RegCreateKeyExW(root, u"MultipleSupport", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &multiple,
                                 nullptr) == ERROR_SUCCESS &&
                 RegCreateKeyExW(root, u"Order", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &order, nullptr) ==
                     ERROR_SUCCESS;
    // The registry wants the size in bytes with the closing zero included: a text of two
    // characters is (2 + 1) * 2 = 6 bytes.
    const auto setString = [](HKEY at, const std::u16string& name, const std::u16string& value) {
        return RegSetValueExW(at, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    };
    // The first failed write ends the loop, and no default is written after it.
    for (std::size_t i = 0; saved && i < editors.size(); ++i) {
        const ExternalEditor& editor = editors[i];
        const DWORD position = static_cast<DWORD>(i);
        // An editor found through App Paths is found there again: only its place and flags are kept.
        saved = (editor.builtIn || setString(root, editor.name, editor.programPath)) &&
                RegSetValueExW(order, editor.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&position),
                               sizeof position) == ERROR_SUCCESS &&
                (!editor.multipleFiles || setString(multiple, editor.name, u"1"));
    }
    // An index of -1 stands for no default, and the unnamed value is then not created.
    if (saved && defaultIndex >= 0 && defaultIndex < static_cast<int>(editors.size()))
        saved = setString(root, u"", editors[static_cast<std::size_t>(defaultIndex)].name);
    for (HKEY open : {order, multiple, root})
        if (open)
            RegCloseKey(open);
    return saved;
}

// Holds a replacement for the built-in dialog. OnConfigureEditors uses RunEditorListDialog while
// it is empty.
CBrowser::EditorListRunner& EditorListRunnerSlot()
{
    static CBrowser::EditorListRunner runner;
    return runner;
}

void CBrowser::SetEditorListRunner(EditorListRunner runner)
{
    EditorListRunnerSlot() = std::move(runner);
}

const CBrowser::EditorListRunner& CBrowser::GetEditorListRunner()
{
    return EditorListRunnerSlot();
}

namespace {

/// The editor list: add, remove, several files at once, the default one.
bool RunEditorListDialog(QWidget* owner, std::vector<CBrowser::ExternalEditor>& editors, int& defaultIndex)
{
    // The dialog lives on the stack and owns the widgets created with it as parent, so they go
    // when the function returns. The lambdas below capture locals by reference, which holds
    // because exec returns before those locals end.
    QDialog dialog(owner);
    dialog.setWindowTitle(QDialog::tr("External Editors"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    auto* several = new QCheckBox(QDialog::tr("Takes several files at once"), &dialog);
    // Created without a parent; addLayout below hands it to the main layout, which then owns it.
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QDialog::tr("Add..."), &dialog);
    auto* remove = new QPushButton(QDialog::tr("Remove"), &dialog);
    auto* makeDefault = new QPushButton(QDialog::tr("Make Default"), &dialog);
    for (QPushButton* button : {add, remove, makeDefault})
        buttons->addWidget(button);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(list);
    layout->addWidget(several);
    layout->addLayout(buttons);
    layout->addWidget(box);
    // Clearing the list also drops the current row, so a caller that wants a row selected must set
    // it afterwards, as adding does.
    const auto refill = [&] {
        list->clear();
        for (std::size_t i = 0; i < editors.size(); ++i) {
            QString text = QString::fromStdU16String(editors[i].name);
            if (static_cast<int>(i) == defaultIndex)
                text += QDialog::tr(" (default)");
            list->addItem(text);
        }
    };
    refill();
    // The row is -1 when nothing is selected and must be tested before it is used as an index.
    QObject::connect(list, &QListWidget::currentRowChanged, [&](int row) {
        several->setChecked(row >= 0 && editors[static_cast<std::size_t>(row)].multipleFiles);
    });
    // Also runs when a row change sets the box from code. The current row is the new one by then,
    // so the value just read is written back unchanged.
    QObject::connect(several, &QCheckBox::toggled, [&](bool on) {
        if (const int row = list->currentRow(); row >= 0)
            editors[static_cast<std::size_t>(row)].multipleFiles = on;
    });
    QObject::connect(add, &QPushButton::clicked, [&] {
        const QString program = QFileDialog::getOpenFileName(&dialog, QDialog::tr("Choose the editor's program"));
        if (program.isEmpty())
            return;
        // The file name serves as the editor's name, and version 0 means that it has not been read
        // yet.
        editors.push_back(CBrowser::ExternalEditor{program.toStdU16String(),
                                                   QFileInfo(program).fileName().toStdU16String(), false, 0});
        refill();
        list->setCurrentRow(list->count() - 1);
    });
    QObject::connect(remove, &QPushButton::clicked, [&] {
        const int row = list->currentRow();
        if (row < 0)
            return;
        editors.erase(editors.begin() + row);
        // The default has to follow its editor. With the default at 2, removing row 0 moves it to
        // 1, removing row 2 leaves none, and removing row 3 changes nothing.
        defaultIndex = defaultIndex == row ? -1 : defaultIndex > row ? defaultIndex - 1 : defaultIndex;
        refill();
    });
    QObject::connect(makeDefault, &QPushButton::clicked, [&] {
        // With no row selected this becomes -1, so the list then has no default.
        defaultIndex = list->currentRow();
        refill();
    });
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The vector and the index are changed while the dialog is open, even if it is cancelled
    // later. The caller has to pass copies and drop them on false.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

void CBrowser::OnConfigureEditors()
{
    // A copy, so that a cancelled dialog leaves m_editors as it was.
    std::vector<ExternalEditor> editors = GetExternalEditors();
    int defaultIndex = m_defaultEditor;
    const EditorListRunner& runner = EditorListRunnerSlot();
    const bool confirmed = runner ? runner(this, editors, defaultIndex) : RunEditorListDialog(this, editors, defaultIndex);
    if (!confirmed)
        return;
    SaveExternalEditors(editors, defaultIndex);
    // The list is read back from the registry rather than taken from the dialog, so the frame
    // shows what was really stored. This comes before the toolbar is rebuilt, which would
    // otherwise work from the old list.
    ReloadExternalEditors();
    RebuildEditorsToolBar();
}

// ---- The desktop's open and edit ----

void CBrowser::OnShellVerb(bool edit)
{
    (void)edit; // The desktop has one opener per type: both verbs go to it.
    const CDirRefTable selected = FileCommandEntries(GetFileCommandPane());
    // Only the first entry counts, and a folder is not opened this way. The update state is
    // stricter and wants exactly one entry selected.
    if (selected.GetCount() == 0 || selected.GetAt(0).IsNull() || selected.GetAt(0)->IsFolder(0))
        return;
    const std::u16string path = LocalPath(selected.GetAt(0));
    // An entry without a local path gives an empty text and ends here too.
    if (path.empty() || path.size() > kShellVerbPathLimit)
        return;
    ShellOpenFile(GetSafeHwnd(), path);
}

// ---- Update states and registration ----

void CBrowser::UpdateEditCommand(UINT id, CCmdUI* state)
{
    bool enabled = false;
    const int pane = GetFileCommandPane();
    const CDirRefTable selected = FileCommandEntries(pane);
    switch (id) {
    case VIEWIMAGE: {
        // Viewing needs at least one picture that is not media, no folder, and every entry
        // present. A picture beside an existing text file enables it; adding a folder disables it.
        bool folders = false, images = false, exist = selected.GetCount() > 0;
        for (int i = 0; i < selected.GetCount(); ++i) {
            const EditEntryFacts facts = ReadEditEntryFacts(selected.GetAt(i));
            folders = folders || facts.folder;
            images = images || (facts.image && !ReadEditEntryFacts(selected.GetAt(i)).media);
            exist = exist && selected.GetAt(i)->Exists(true);
        }
        enabled = !folders && images && exist;
        break;
    }
    case TOOLS_EDIT_IMAGE: enabled = SelectionHasEditable(false); break;
    case RAWEDIT: enabled = SelectionHasEditable(true); break;
    case FILE_SHELLOPEN:
    case FILE_SHELLEDIT:
        enabled = selected.GetCount() == 1 && !selected.GetAt(0).IsNull() && !selected.GetAt(0)->IsFolder(0);
        break;
    // The default editor and the whole editor range arrive here, and CanLaunchExternalEditor
    // resolves the id.
    default: enabled = CanLaunchExternalEditor(id); break;
    }
    state->Enable(enabled ? TRUE : FALSE);
}

void CBrowser::RegisterEditCommands()
{
    OnCommand(VIEWIMAGE, [this] { OnViewImage(); });
    OnCommand(VIEWIMAGES, [this] { OnViewImage(); });
    OnCommand(TOOLS_EDIT_IMAGE, [this] { LaunchEditSession(false); });
    OnCommand(RAWEDIT, [this] { LaunchEditSession(true); });
    OnCommand(DEFAULT_EDITOR, [this] { LaunchExternalEditor(DEFAULT_EDITOR); });
    OnCommandRange(kFirstEditorCommand, kLastEditorCommand, [this](UINT id) { LaunchExternalEditor(id); });
    OnCommand(CONFIGURE_EDITORS, [this] { OnConfigureEditors(); });
    OnCommand(FILE_SHELLOPEN, [this] { OnShellVerb(false); });
    OnCommand(FILE_SHELLEDIT, [this] { OnShellVerb(true); });
    // The id is captured by value, because the loop variable is gone by the time the handler runs.
    for (UINT id : {VIEWIMAGE, TOOLS_EDIT_IMAGE, RAWEDIT, DEFAULT_EDITOR, FILE_SHELLOPEN, FILE_SHELLEDIT})
        OnUpdateCommandUI(id, [this, id](CCmdUI* state) { UpdateEditCommand(id, state); });
    // One handler serves the whole range, so the id has to come from the state object and not from
    // a capture.
    OnUpdateCommandUIRange(kFirstEditorCommand, kLastEditorCommand,
                           [this](CCmdUI* state) { UpdateEditCommand(state->m_nID, state); });
    // The audio commands are registered through this call, so whoever registers the edit commands
    // gets them as well.
    RegisterAudioCommands();
}
