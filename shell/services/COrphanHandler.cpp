/*
 * Decides whether a catalogued file can be used and, when it is missing, asks the user what to do.
 * ResolveMissingEntry drives an entry source in a fixed order: take the parent, look at its kind,
 * check the file, then offer the volume prompt or the catalogue update. CDirEntryOrphanSource
 * answers from a directory entry and recognises an unmounted volume by the text of the parent's
 * path. The overload for program entries builds such a source and reports a confirmed loss to the
 * data manager as a deletion.
 */
#include "shell/services/COrphanHandler.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/folders/FolderServices.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <charconv>
#include <string_view>

namespace {

// Puts each argument in place of the next "%s" of the text, in order.
std::u16string FormatOrphanText(std::u16string text, std::initializer_list<std::u16string_view> arguments)
{
    std::size_t from = 0;
    for (std::u16string_view argument : arguments) {
        const std::size_t at = text.find(u"%s", from);
        if (at == std::u16string::npos)
            break;
        text.replace(at, 2, argument);
        // The search goes on behind the inserted text, so a "%s" inside a volume name or path is
        // not taken for the next placeholder.
        from = at + argument.size();
    }
    return text;
}

int AskOrphanQuestion(HWND owner, const std::u16string& text, unsigned captionId, UINT type)
{
    const std::u16string caption = orquil::lang::LoadString(captionId);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

} // namespace

std::int64_t UnmountedRootIDOfPath(const std::u16string& path)
{
    constexpr std::u16string_view head = u"<Unmounted [";
    // In "<Unmounted [42]>/photos" the head is 12 characters long and the closing mark is at 14,
    // so the two digits between them give 42.
    if (path.compare(0, head.size(), head) != 0)
        return 0;
    const std::size_t close = path.find(u"]>", head.size());
    // The largest 64-bit signed value has 19 digits, so longer text cannot be an ID. A 19-digit
    // number that is still too large is caught by the from_chars error below.
    if (close == std::u16string::npos || close == head.size() || close - head.size() > 19)
        return 0;
    std::string digits;
    for (std::size_t i = head.size(); i < close; ++i) {
        // from_chars would accept a leading minus, so checking each character first keeps negative
        // IDs out.
        if (path[i] < u'0' || path[i] > u'9')
            return 0;
        digits.push_back(static_cast<char>(path[i]));
    }
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    return error == std::errc() && end == digits.data() + digits.size() ? id : 0;
}

CDirEntryOrphanSource::CDirEntryOrphanSource(DirEntryRefCountPtr entry, IFolderRootCatalog* roots, EntryChanged changed)
    : m_entry(std::move(entry)), m_roots(roots), m_changed(std::move(changed))
{
}

bool CDirEntryOrphanSource::TakeParent(bool askForVolume)
{
    // ExistsNow, GetEntryPath and OnEntryChanged use m_entry without a null check, so they may be
    // called only after this method has returned true.
    if (m_entry.IsNull())
        return false;
    m_parent = m_entry->GetParent(askForVolume);
    return !m_parent.IsNull();
}

std::int32_t CDirEntryOrphanSource::GetParentFolderKind()
{
    return m_parent.IsNull() ? kFolderNone : m_parent->GetFolderKind();
}

bool CDirEntryOrphanSource::ExistsNow()
{
    m_entry->InvalidateFolderCache();
    return m_entry->Exists();
}

bool CDirEntryOrphanSource::IsParentOnUnmountedVolume()
{
    // Zero stands for no root, so a path headed "<Unmounted [0]>" counts as mounted.
    return GetParentFolderRootID() != 0;
}

std::int64_t CDirEntryOrphanSource::GetParentFolderRootID()
{
    return m_parent.IsNull() ? 0 : UnmountedRootIDOfPath(m_parent->GetPath());
}

bool CDirEntryOrphanSource::GetFolderRootTexts(std::int64_t rootId, std::u16string& second, std::u16string& fifth)
{
    FolderRootRecord record;
    if (!m_roots || !m_roots->GetFolderRootRec(rootId, record))
        return false;
    second = record.DISC_ID;
    fifth = record.VOL_NAME;
    return true;
}

std::u16string CDirEntryOrphanSource::GetEntryPath()
{
    return m_entry->GetPath();
}

void CDirEntryOrphanSource::OnEntryChanged()
{
    // The cache is dropped before the call-back, so the receiver does not work from folder state
    // cached before the change.
    m_entry->InvalidateFolderCache();
    if (m_changed)
        m_changed(m_entry);
}

int COrphanHandler::ResolveMissingEntry(HWND owner, IOrphanEntrySource& entry, int errorOnly, int askForVolume)
{
    // An entry without a parent is answered as usable, with no disk check and no question.
    if (!entry.TakeParent(askForVolume != 0))
        return 0;
    const std::int32_t kind = entry.GetParentFolderKind();
    // Archives, offline discs and private archives are not checked on disk.
    if (kind == kFolderArchive || kind == kFolderOfflineDisc || kind == kFolderPrivateArchive)
        return 0;
    if (entry.ExistsNow())
        return 0;
    // This comes before the volume test, so an error-only caller gets the plain message and code 2
    // even for an unmounted volume.
    if (errorOnly) {
        AskOrphanQuestion(owner, orquil::lang::LoadString(IDS_ORPHAN_MISSING), IDS_ORPHAN_CAPTION,
                          MB_ICONERROR | MB_OK);
        return 2;
    }
    if (entry.IsParentOnUnmountedVolume()) {
        if (!askForVolume)
            return 3;
        for (;;) {
            // The root ID and its texts are read again on each pass, since the parent's path may
            // change while the box is open.
            const std::int64_t rootId = entry.GetParentFolderRootID();
            if (rootId == 0)
                return 2;
            std::u16string second, fifth;
            if (!entry.GetFolderRootTexts(rootId, second, fifth))
                return 2;
            const std::u16string text =
                FormatOrphanText(orquil::lang::LoadString(IDS_ORPHAN_INSERT_VOLUME), {second, fifth});
            if (AskOrphanQuestion(owner, text, IDS_ORPHAN_INSERT_VOLUME_CAPTION, MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
                return 3;
            if (entry.ExistsNow())
                return 0;
            // Once the parent is no longer on an unmounted volume and the file is still not found,
            // inserting media cannot help, so control falls through to the catalogue question.
            // Otherwise the prompt repeats until the file turns up, the user cancels or the root
            // record cannot be read.
            if (!entry.IsParentOnUnmountedVolume())
                break;
        }
    }
    const std::u16string text =
        FormatOrphanText(orquil::lang::LoadString(IDS_ORPHAN_UPDATE_CATALOG), {entry.GetEntryPath()});
    // The second button is the default, so pressing Enter answers No and leaves the catalogue
    // unchanged.
    if (AskOrphanQuestion(owner, text, IDS_ORPHAN_CAPTION, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return 2;
    entry.OnEntryChanged();
    return 1;
}

int COrphanHandler::ResolveMissingEntry(HWND owner, const DirEntryRefCountPtr& entry, CDataManager* dataManager,
                                        int errorOnly, int askForVolume)
{
    // The file is gone: the catalogue follows the disk, as a deletion does.
    CDirEntryOrphanSource source(entry, dataManager ? dataManager->GetFolderRootCatalog() : nullptr,
                                 [dataManager](const DirEntryRefCountPtr& gone) {
                                     // The pointer is captured as it is, which is enough because
                                     // the source and its call-back live only for this call.
                                     if (dataManager)
                                         dataManager->OnEntryDeleted(gone, true, true, 0, nullptr);
                                 });
    return ResolveMissingEntry(owner, source, errorOnly, askForVolume);
}
