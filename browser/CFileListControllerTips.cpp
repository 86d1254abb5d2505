// The controller's info tips of items and groups, and the small item questions of the list's
// mouse handling.
#include "browser/CFileListController.h"

#include "browser/OverlayPainter.h"
#include "browser/OverlaySlots.h"
#include "browser/ReadOptionGroup.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/bars/CThumbnailInfoTips.h"

#include <algorithm>
#include <cstring>

namespace {

// Collects what the list's info tips show and answers short questions about single items, such as
// whether one is writable. Settings are read from the option groups with a fallback for each, and
// items are looked up in m_groups by group and item index. The text and the tip are separate
// steps: BuildItemInfoTipText fills a caller's buffer, while ShowItemInfoTip receives its text
// ready made, adds a preview and passes both to the CThumbnailInfoTips object.
constexpr UINT kTipNotCataloguedText = 860;
constexpr UINT kTipFileSizeSuffix = 1583;
constexpr int kTipFileSizeTag = 8;
// Previews in tips are decoded into this box.
constexpr int kTipPreviewBox = 320;

// The initial values double as the fallbacks that ReadItemTipSettings passes on, so a changed
// default here also changes what an unreadable option yields.
struct ItemTipSettings {
    bool autoHide = false;
    bool showText = false;
    bool showThumbs = true;
    bool animate = true;
    std::int32_t thumbWidth = 130;
    float thumbAspect = 0.75f;
    bool storeMaxThumbSize = true;
};

ItemTipSettings ReadItemTipSettings(const LockedSharedRef<CFileListOptions>& list, COptions* frame)
{
    ItemTipSettings s;
    s.autoHide = ReadOptionGroup(
        list, [](CFileListOptions& o) { return o.AutoHideInfoTips != 0; }, s.autoHide);
    s.showText = ReadOptionGroup(
        list, [](CFileListOptions& o) { return o.ShowTextInfoTips != 0; }, s.showText);
    s.showThumbs = ReadOptionGroup(
        list, [](CFileListOptions& o) { return o.ShowTipThumbs != 0; }, s.showThumbs);
    s.animate = ReadOptionGroup(
        list, [](CFileListOptions& o) { return o.UseAnimations != 0; }, s.animate);
    // Without frame options the thumbnail fields keep their defaults: width 130, aspect 0.75 and
    // storeMaxThumbSize true.
    if (frame) {
        LockedSharedRef<CThumbnailOptions> thumbnails = frame->GetThumbnailOptions();
        s.thumbWidth = ReadOptionGroup(
            thumbnails, [](CThumbnailOptions& o) { return o.ThumbWidth; }, s.thumbWidth);
        s.thumbAspect = ReadOptionGroup(
            thumbnails, [](CThumbnailOptions& o) { return o.ThumbAspect; }, s.thumbAspect);
        s.storeMaxThumbSize = ReadOptionGroup(
            thumbnails, [](CThumbnailOptions& o) { return o.StoreMaxThumbSize != 0; }, s.storeMaxThumbSize);
    }
    return s;
}

// A shortcut's target when it has one, else the entry itself.
DirEntryRefCountPtr ResolvedTipEntry(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull() || !entry->IsShortcut())
        return entry;
    // Follows one step only: a shortcut whose target is itself a shortcut yields that second
    // shortcut.
    DirEntryRefCountPtr target = entry->GetShortcutTarget();
    return target.IsNull() ? entry : target;
}

} // namespace

// On failure name keeps its former content, so callers must test the result before using it.
bool GetCategoryName(std::int64_t categoryId, std::u16string& name, CCategoryManager* categories)
{
    CategoryRecord record;
    if (!categories || !categories->GetCategory(categoryId, record))
        return false;
    name = record.NAME;
    return true;
}

void CFileListController::ShowGroupInfoTip(const std::u16string& caption, const std::u16string& countText, int group,
                                           POINT point, QWidget* list)
{
    CThumbnailInfoTips* tips = GetInfoTips();
    if (!tips)
        return;
    const bool autoHide = ReadOptionGroup(
        m_pOptions, [](CFileListOptions& o) { return o.AutoHideInfoTips != 0; }, false);
    const bool animate = ReadOptionGroup(
        m_pOptions, [](CFileListOptions& o) { return o.UseAnimations != 0; }, true);
    CDirRefTable entries;
    const int count = m_groups.GetGroupEntryCount(group, true);
    // Null entries are skipped, so the table can hold fewer entries than the group's count.
    for (int i = 0; i < count; ++i)
        if (DirEntryRefCountPtr entry = m_groups.GetEntry(group, i); !entry.IsNull())
            entries.Add(entry);
    tips->ShowGroupTip(caption, countText, entries, point, autoHide, animate, list);
}

// buffer must have room for kInfoTipBufferSize characters. When the entry is null nothing is
// written, so a caller that reads the buffer afterwards must have initialised it.
void CFileListController::BuildItemInfoTipText(int group, int item, char16_t* buffer)
{
    if (!buffer)
        return;
    const DirEntryRefCountPtr entry = m_groups.GetEntry(group, item);
    if (entry.IsNull())
        return;
    const std::vector<CTilesInfo> fields = ReadOptionGroup(
        m_pOptions, [](CFileListOptions& o) { return o.GetFields(CFileListOptions::kInfoTipsList); },
        std::vector<CTilesInfo>{});
    CDataManager* manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
    AssetPtr asset = entry->GetAsset();
    // Asked once before the loop, as the answer depends on the entry and not on the field.
    const bool excluded = entry->IsOutsideCatalog(1, false);

    std::vector<std::u16string> lines;
    for (const CTilesInfo& field : fields) {
        std::u16string name;
        // A tag outside the known range gets no name, and its line then starts with the colon.
        if (handler && field.tag >= 0 && field.tag < kMetadataTagCount)
            handler->GetFieldName(field.tag, name);
        std::u16string value;
        // For an entry outside the catalogue, catalogue fields show a fixed notice in place of a
        // value. Other fields are read from the asset, and without an asset they stay empty.
        if (excluded && CMetadataHandler::IsCatalogueTag(field.tag)) {
            value = orquil::lang::LoadString(kTipNotCataloguedText);
        } else if (asset) {
            MetadataValue metadata;
            // Clears the value when no display text could be made, so that nothing half written
            // gets into the line.
            if (asset->GetMetadataValue(field.tag, metadata, kReadRecordOnly) && !metadata.GetDisplayText(value))
                value.clear();
        }
        std::u16string line = name + u": " + value;
        if (field.tag == kTipFileSizeTag)
            line += orquil::lang::LoadString(kTipFileSizeSuffix);
        lines.push_back(std::move(line));
    }
    const std::u16string text = ComposeInfoTipText(lines);
    // Leaves one place for the terminator: a text of exactly kInfoTipBufferSize characters loses
    // its last one.
    const std::size_t length = std::min(text.size(), kInfoTipBufferSize - 1);
    std::copy_n(text.data(), length, buffer);
    buffer[length] = u'\0';
}

void CFileListController::ShowItemInfoTip(int group, int item, const std::u16string& text, POINT point, QWidget* list)
{
    CThumbnailInfoTips* tips = GetInfoTips();
    if (!tips)
        return;
    const ItemTipSettings settings = ReadItemTipSettings(m_pOptions, m_pFrameOptions);
    const bool preview =
        WantsInfoTipPreview(settings.showThumbs, ShowsThumbnails() != 0, settings.thumbWidth, settings.thumbAspect);
    // From here on the entry may be a shortcut's target, so the folder test and the preview apply
    // to the target.
    const DirEntryRefCountPtr entry = ResolvedTipEntry(m_groups.GetEntry(group, item));
    if (entry.IsNull())
        return;
    const bool folder = entry->IsFolder(1, false, false);
    // With text off, a folder gets no tip even if previews are on, while a file still gets one.
    // With text on, both do.
    if (!settings.showText && !(preview && !folder))
        return;
    CDIBPtr image;
    CThumbnailCache* cache = m_pBrowser ? m_pBrowser->GetThumbnailCache() : nullptr;
    if (preview && !folder && cache) {
        // The stored thumbnail is tried only if storeMaxThumbSize is set. If it is not set, or the
        // lookup fails, the image is decoded.
        if (!settings.storeMaxThumbSize || !cache->GetStoredThumbnail(entry, true, image))
            cache->DecodeThumbnail(entry, SIZE{kTipPreviewBox, kTipPreviewBox}, false, true, image);
        if (!image.IsNull())
            cache->Put(entry, image, false, false);
    }
    tips->ShowItemTip(text, entry, point, settings.autoHide, preview, settings.showText, settings.animate, list, image);
}

// With followShortcut the target decides. A shortcut without a target falls back to its own
// read-only state, and a null entry counts as not writable.
bool CFileListController::IsItemWritable(int group, int item, bool followShortcut)
{
    DirEntryRefCountPtr entry = m_groups.GetEntry(group, item);
    if (followShortcut)
        entry = ResolvedTipEntry(entry);
    return !entry.IsNull() && !entry->IsReadOnly();
}

bool CFileListController::IsShortcutItem(int group, int item)
{
    const DirEntryRefCountPtr entry = m_groups.GetEntry(group, item);
    return !entry.IsNull() && entry->IsShortcut();
}

// 0 stands for no label, and is also the COLORREF value of black, so the caller can't tell the two
// apart by value.
COLORREF CFileListController::GetItemLabelColor(int group, int item)
{
    const DirEntryRefCountPtr entry = m_groups.GetEntry(group, item);
    AssetPtr asset = entry.IsNull() ? nullptr : entry->GetAsset();
    std::u16string label;
    if (!asset || !asset->GetLabel(label, kReadRecordOnly) || label.empty())
        return 0;
    CColorLabelMapper& labels = GetColorLabelMapper();
    // Comes before GetLabelIndex, which looks the label up by its name.
    labels.EnsureNamesLoaded();
    return GetLabelBandColor(GetColorScheme(), labels.GetLabelIndex(label));
}

// An entry without a parent, such as a root, gives false.
bool CFileListController::IsParentFolderWritable(int group, int item)
{
    const DirEntryRefCountPtr entry = m_groups.GetEntry(group, item);
    if (entry.IsNull())
        return false;
    const DirEntryRefCountPtr parent = entry->GetParent();
    return !parent.IsNull() && parent->TestWritable();
}
