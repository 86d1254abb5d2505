#include "panes/CPasteMetadataWorker.h"

#include "core/ReplaceFileSafely.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CMetadataClipboard.h"
#include "filemodel/EntryServices.h"
#include "imageio/EncoderMetadataSupport.h"
#include "platform/window/WindowFunctions.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <string>

namespace {

constexpr DWORD kSyncMessage = 0; // WM_NULL: answered by every window, changes nothing

std::vector<int> UsableTags(const std::vector<std::int32_t>& tags, bool held)
{
    std::vector<int> usable;
    if (!held)
        return usable;
    for (const std::int32_t tag : tags)
        if (tag != -1)
            usable.push_back(tag);
    return usable;
}

/// The four-letter format code as its name ("JPG ", "TIFF").
std::string FormatName(std::uint32_t code)
{
    std::string name;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c != 0 && c != ' ')
            name.push_back(c);
    }
    return name;
}

bool FormatHoldsExif(const DirEntryRefCountPtr& entry)
{
    std::uint32_t code = 0;
    AssetPtr asset = entry->GetAsset();
    if (!asset)
        return false;
    // A catalogue without an image type for the file: its decoder's format stands in.
    if (!asset->GetImageFormatCode(code, kReadCatalogThenFile)) {
        IEntryDataManager* data = entry->GetDataManager();
        code = data ? data->GetFormatHost().CheckFileExtension(entry->GetName()) : 0;
    }
    const std::string name = FormatName(code);
    return name == "PSD" || name == "PNG" || name == "JPG" || name == "TIFF";
}

class PastePass {
public:
    explicit PastePass(PasteMetadataContext& context) : m_context(context) {}

    void Run()
    {
        CMetadataClipboard& copied = *m_context.copied;
        m_exifTags = UsableTags(copied.GetGpsTags(), copied.IsGpsHeld());
        m_iptcTags = UsableTags(copied.GetIptcTags(), copied.IsIptcHeld());
        m_context.bracket->Begin();
        const CDirRefTable& entries = *m_context.entries;
        {
            // The files' new versions are put in place together after the last file, and their
            // folders flushed once, not after each one.
            SafeReplaceBatch batch;
            for (int i = 0; i < entries.GetCount(); ++i) {
                if (QuitRequested())
                    break;
                m_first = i == 0;
                DirEntryRefCountPtr entry = entries.GetAt(i);
                if (!entry.IsNull())
                    PasteInto(entry);
                Report(WM_APPLY_STEP, nullptr);
            }
        }
        m_context.bracket->End(entries);
        if (m_context.head.dialog)
            PostMessageW(m_context.head.dialog, WM_APPLY_DONE, 0, 0);
    }

private:
    bool QuitRequested() const
    {
        const CThreadStore::QuitThreadPtr* quit = m_context.head.quit;
        return quit != nullptr && !quit->IsNull() && (*quit)->IsQuitRequested() != 0;
    }

    /// The first entry's messages are handled before the worker goes on, so the dialog shows the
    /// first file at once; later ones are posted.
    void Report(UINT message, std::unique_ptr<std::u16string> name)
    {
        const HWND dialog = m_context.head.dialog;
        if (!dialog)
            return;
        if (name) {
            // An owned text can only travel posted; a sent no-op behind it waits for its turn.
            orquil::window::PostOwnedMessage(dialog, message, 0, std::move(name));
            if (m_first)
                SendMessageW(dialog, kSyncMessage, 0, 0);
            return;
        }
        if (m_first)
            SendMessageW(dialog, message, 0, 0);
        else
            PostMessageW(dialog, message, 0, 0);
    }

    void Log(DWORD reason, const DirEntryRefCountPtr& entry)
    {
        if (m_context.log)
            m_context.log->push_back({kPasteLogOperation, reason, kPasteLogDetail, entry->GetPath()});
    }

    void PasteInto(DirEntryRefCountPtr entry)
    {
        if (entry->IsShortcut()) {
            DirEntryRefCountPtr target = entry->GetShortcutTarget();
            if (!target.IsNull())
                entry = target;
        }
        Report(WM_APPLY_FILE, std::make_unique<std::u16string>(entry->GetDisplayNameCached()));
        const std::u16string path = entry->GetPath();
        std::int32_t exif = 0;
        std::int32_t iptc = 0;
        std::int32_t xmp = 0;
        std::int32_t rawWriter = 0;
        const bool encoder = QueryMetadataKindsSupport(path.c_str(), false, &exif, &iptc, &xmp, &rawWriter, false) != 0;
        const bool hasExif = !m_exifTags.empty();
        const bool hasIptc = !m_iptcTags.empty();
        if (!entry->IsReadOnly() && encoder) {
            bool x = exif != 0;
            const bool p = iptc != 0;
            if (!x && hasExif) {
                Log(kPasteNoExif, entry);
            } else if (!p && hasIptc) {
                Log(kPasteNoIptc, entry);
            } else if (x || p) {
                // The format list speaks of files the program writes itself; a RAW file's
                // metadata goes to its own writer.
                if (!entry->IsRAW() && x && hasExif && !FormatHoldsExif(entry)) {
                    Log(kPasteExifRefused, entry);
                    x = false;
                }
                WriteFileFields(entry, x, p);
            }
        } else if (hasExif || hasIptc) {
            Log(kPasteNotWritable, entry);
        }
        m_context.copied->PasteCatalogueInfo(entry);
        entry->WriteMetadata(nullptr, 0, false);
    }

    void WriteFileFields(const DirEntryRefCountPtr& entry, bool exif, bool iptc)
    {
        std::vector<int> tags;
        if (exif)
            tags = m_exifTags;
        if (iptc)
            tags.insert(tags.end(), m_iptcTags.begin(), m_iptcTags.end());
        m_context.copied->PasteFileValues(entry, exif, iptc);
        if (tags.empty())
            return;
        // The writer leaves the file as it was when it cannot write it whole.
        // The writer answers success for a file that is gone; nothing may be made in its place.
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::path(entry->GetPath()), error)) {
            Log(kPasteWriteFailed, entry);
            return;
        }
        if (!entry->WriteMetadata(tags.data(), static_cast<int>(tags.size()), true)) {
            Log(kPasteWriteFailed, entry);
            return;
        }
        // The batch puts the new version in place at its end, and says then whether it stood.
        SafeReplaceBatch::AfterFinish(entry->GetPath(), [this, entry](bool stood) {
            if (!stood)
                Log(kPasteWriteFailed, entry);
        });
    }

    PasteMetadataContext& m_context;
    std::vector<int> m_exifTags;
    std::vector<int> m_iptcTags;
    bool m_first = false;
};

} // namespace

DWORD PasteMetadataWorker(void* context)
{
    auto* paste = static_cast<PasteMetadataContext*>(context);
    if (paste == nullptr || paste->bracket == nullptr || paste->copied == nullptr || paste->entries == nullptr)
        return 0;
    PastePass(*paste).Run();
    return 1;
}
