/*
 * Adapts directory entries to the ISlideEntry interface that the start step works with. The two
 * Make functions at the end wrap entries in DirSlideEntry, whose methods mostly forward to the
 * wrapped entry; List and ShortcutTarget wrap what they find in the same way, so a walk through
 * folders stays within this type. The caption expander goes the other way: it casts a slide entry
 * back to DirSlideEntry to reach the metadata handler behind it.
 */
#include "output/slideshow/DirSlideEntry.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/MetadataTemplate.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "imageio/CDevelopedController.h"
#include "imageio/Image.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"

#include <filesystem>
#include <system_error>

namespace orquil::slideshow {

namespace {

// Gives the extension without its dot, so "Photo.JPG" yields "jpg" and a name without an extension
// yields an empty string. Only A to Z are folded, which keeps the result independent of the
// locale.
std::u16string LowerExtension(const std::u16string& path)
{
    std::u16string extension = std::filesystem::path(path).extension().u16string();
    if (!extension.empty())
        extension.erase(0, 1);
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return extension;
}

// Holds a counted reference to its entry. The methods dereference it unchecked, so it must not be
// null; the code that creates these objects tests for that first.
class DirSlideEntry : public ISlideEntry {
public:
    explicit DirSlideEntry(DirEntryRefCountPtr entry) : m_entry(std::move(entry)) {}

    bool IsFolder() override { return m_entry->IsFolder(0, false, true); }
    bool IsMedia() override { return m_entry->IsVideoOrAudio(); }
    bool IsImage() override { return m_entry->IsImage(); }
    std::u16string GetPath() override { return m_entry->GetPath(true); }
    int GetFormatCode() override
    {
        // The format is judged by the name alone, without opening the file; any other extension
        // gives 0.
        const std::u16string extension = LowerExtension(GetPath());
        if (extension == u"jpg" || extension == u"jpeg" || extension == u"jpe")
            return kFormatJpg;
        if (extension == u"png")
            return kFormatPng;
        if (extension == u"bmp")
            return kFormatBmp;
        return 0;
    }
    std::optional<int> GetPageCount() override
    {
        // Only files that may hold several pages are opened to count them.
        const std::u16string path = GetPath();
        Image image(path.c_str(), 0);
        // No value means the file could not be opened, which callers can tell apart from a real
        // count.
        if (!image.CanOpen())
            return std::nullopt;
        return image.GetPageCount();
    }
    bool Exists() override { return m_entry->Exists(true); }
    bool IsArchiveOrOffline() override
    {
        // Only the direct parent is looked at; an entry without a parent counts as neither.
        const DirEntryRefCountPtr parent = m_entry->GetParent();
        return !parent.IsNull() && (parent->IsArchiveFolder() || parent->IsOfflineDiscFolder());
    }
    // Appends to children without clearing it. False means the listing failed and children is
    // untouched, while true with nothing added means there was nothing to show.
    bool List(SlideEntryList& children) override
    {
        CDirRefTable listed;
        if (!orquil::browse::ListPreviewEntries(m_entry, listed, nullptr))
            return false;
        for (int i = 0; i < listed.GetCount(); ++i)
            if (!listed.GetAt(i).IsNull())
                children.push_back(std::make_shared<DirSlideEntry>(listed.GetAt(i)));
        return true;
    }
    // Null stands both for an entry that is no shortcut and for a shortcut whose target is not
    // found. One link is followed per call, so a target that is itself a shortcut comes back as
    // one.
    std::shared_ptr<ISlideEntry> ShortcutTarget() override
    {
        if (!m_entry->IsShortcut())
            return nullptr;
        const DirEntryRefCountPtr target = m_entry->GetShortcutTarget();
        return target.IsNull() ? nullptr : std::make_shared<DirSlideEntry>(target);
    }
    bool IsOriginalsFolder() override { return IsOriginalsFolderEntry(m_entry); }
    std::optional<std::u16string> DevelopedCopyPath() override
    {
        std::u16string developed;
        GetDevelopedPathForFile(GetPath(), developed);
        std::error_code error;
        // The error_code overload does not throw on a missing or unreachable path; it answers
        // false, and the slide then counts as having no developed copy.
        if (developed.empty() || !std::filesystem::is_regular_file(std::filesystem::path(developed), error))
            return std::nullopt;
        return developed;
    }
    bool IsDeveloped() override { return false; }
    bool HasDecoderPlugIn() override { return true; }
    std::u16string DevelopSettings() override { return {}; }
    const DirEntryRefCountPtr& Entry() const { return m_entry; }

private:
    DirEntryRefCountPtr m_entry;
};

} // namespace

CaptionDateFormats CaptionDateFormatsOf(COptions* options)
{
    CaptionDateFormats formats;
    if (!options)
        return formats;
    LockedSharedRef<CBrowserOptions> browser = options->GetBrowserOptions();
    // The guard must live as long as group is read; the values are copied into formats so that
    // they can be used after the lock is gone.
    auto guard = browser.GetGuard();
    if (const CBrowserOptions* group = guard.Lock()) {
        formats.custom = group->OutputCustomFormatSelected != 0;
        formats.date = group->OutputCustomDateFormat;
        formats.time = group->OutputCustomTimeFormat;
    }
    return formats;
}

CaptionExpander MakeMetadataCaptionExpander(CaptionDateFormats formats)
{
    // The formats are captured by value, so the expander can outlive the options they were read
    // from.
    return [formats](const std::u16string& text, ISlideEntry& slideEntry) {
        // Another kind of ISlideEntry gives null here, and its caption is returned as typed.
        auto* dirEntry = dynamic_cast<DirSlideEntry*>(&slideEntry);
        if (!dirEntry || dirEntry->Entry().IsNull())
            return text;
        IEntryDataManager* manager = dirEntry->Entry()->GetDataManager();
        CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
        if (!handler)
            return text;
        MetadataTemplateOptions expand;
        expand.customFormats = formats.custom;
        expand.datePicture = formats.date;
        expand.timePicture = formats.time;
        std::u16string out;
        FormatMetadataTemplate(*handler, text, out, dirEntry->Entry(), expand);
        return out;
    };
}

std::shared_ptr<ISlideEntry> MakeDirSlideEntry(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return nullptr;
    return std::make_shared<DirSlideEntry>(entry);
}

// Keeps the table's order but skips null rows as well as originals folders, so positions in the
// list need not match rows: five rows with one null and one originals folder give three slides.
SlideEntryList MakeDirSlideEntries(const CDirRefTable& entries)
{
    SlideEntryList list;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr& entry = entries.GetAt(i);
        if (entry.IsNull() || IsOriginalsFolderEntry(entry))
            continue;
        list.push_back(std::make_shared<DirSlideEntry>(entry));
    }
    return list;
}

} // namespace orquil::slideshow
