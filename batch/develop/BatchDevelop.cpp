/*
 * Merges one develop preset into the settings of each file and keeps the outcome. DevelopFiles
 * walks the table and calls DevelopEntry, which checks the file, picks its current settings,
 * merges through MergePreset and stores the result. Successes go to the changed table and the
 * counter, while DevelopFiles notes the others as indexes into the table it was given. Results add
 * up over calls on the same object.
 */
#include "batch/develop/BatchDevelop.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/lang/LanguageBundle.h"

namespace {

constexpr unsigned IDS_DEVELOP_FAILED_STATUS = 3136;
constexpr unsigned IDS_DEVELOP_OPERATION = 22021;
constexpr unsigned IDS_DEVELOP_READ_ONLY = 22022;
constexpr unsigned IDS_DEVELOP_NOT_STORED = 22024;
constexpr unsigned IDS_DEVELOP_BAD_PRESET = 22025;

CString LogText(unsigned id)
{
    return CString(orquil::lang::LoadString(id));
}

} // namespace

bool BatchDeveloper::MergePreset(const std::u16string& preset, const std::u16string& current, bool raw,
                                 std::u16string& merged)
{
    CDevelopParams presetParams(0);
    DevelopGroupMask mask;
    // Starts with all groups set; the same mask goes to the parse and then to the copy.
    mask.SetAll();
    if (preset.empty() || ParseDevelopSettingsGroups(preset, presetParams, mask) == 0)
        return false;
    CDevelopParams target(raw ? 1 : 0);
    if (!current.empty())
        ParseDevelopSettings(current, target);
    CopyDevelopGroups(presetParams, target, mask);
    std::u16string text;
    WriteAllDevelopSettings(target, text);
    merged = std::move(text);
    return true;
}

void BatchDeveloper::Log(const DirEntryRefCountPtr& entry, unsigned details)
{
    AppendLogRow(m_log, LogText(IDS_DEVELOP_FAILED_STATUS), CString(entry ? entry->GetPath() : std::u16string()),
                 LogText(IDS_DEVELOP_OPERATION), LogText(details));
}

bool BatchDeveloper::DevelopEntry(const DirEntryRefCountPtr& entry)
{
    if (!entry || !entry->IsImage() || entry->IsVideoOrAudio())
        return false;
    CAsset* asset = entry->GetAssetOrNull();
    // Files with more than one page are left out without a log row. A missing asset skips this
    // check and is logged further down.
    std::int32_t pages = 1;
    if (asset != nullptr && asset->GetPageCount(pages, 0) && pages > 1)
        return false;
    // Tested before the missing asset, so a read-only file without an asset gets the read-only
    // row.
    if (entry->IsReadOnly()) {
        Log(entry, IDS_DEVELOP_READ_ONLY);
        return false;
    }
    if (asset == nullptr) {
        Log(entry, IDS_DEVELOP_NOT_STORED);
        return false;
    }
    std::u16string current;
    // The original's settings come first; the other settings are read only when that call fails or
    // gives an empty text.
    if (!asset->GetOriginalDevelopSettings(current) || current.empty())
        asset->GetDevelopSettings(current, 0, 0);
    std::u16string merged;
    if (!MergePreset(m_preset, current, entry->IsRAW(), merged)) {
        Log(entry, IDS_DEVELOP_BAD_PRESET);
        return false;
    }
    asset->ApplyDevelopSettingsText(merged);
    // A file whose settings did not take counts as not developed: it is not exported either.
    if (!asset->SaveDevelopSettings(merged, entry, nullptr, true)) {
        Log(entry, IDS_DEVELOP_NOT_STORED);
        return false;
    }
    m_changed.Add(entry);
    ++m_developed;
    return true;
}

void BatchDeveloper::DevelopFiles(const CDirRefTable& entries, const std::function<void(int, int)>& progress)
{
    const int count = entries.GetCount();
    for (int i = 0; i < count; ++i) {
        // The callback runs once before each file and once at the end: two files give (0, 2), (1,
        // 2) and (2, 2).
        if (progress)
            progress(i, count);
        if (!DevelopEntry(entries.GetAt(i)))
            m_notDeveloped.push_back(i);
    }
    if (progress)
        progress(count, count);
}
