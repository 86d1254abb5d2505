/*
 * Writes the basket to one or more discs. For each copy, Run lets CheckDisc wait for a fitting,
 * writable disc, asking or erasing on the way, and then Burn writes it; the disc tree is built for
 * the first copy only. Cancel sets a flag that is looked at between the steps, so a stopped run is
 * told apart from a failed one. After a complete single copy the sources may be compared with the
 * disc and deleted, and the exported catalogue is removed however the loop ended.
 */
#include "output/burn/BurnRun.h"

#include "core/FileTrash.h"
#include "filemodel/CDirEntry.h"
#include "output/burn/BurnEngine.h"
#include "output/burn/BurnModel.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <array>
#include <filesystem>
#include <fstream>

using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16;

namespace {

constexpr int kTextInsertDisc = 131;
constexpr int kTextInsertNextDisc = 132;
constexpr int kTextOr = 134;
constexpr int kTextWrongDisc = 164;
constexpr int kTextDoesNotFit = 129;
constexpr int kStatusWriting = 630;
constexpr int kStatusErasing = 635;
constexpr int kStatusCleaning = 10541;
constexpr int kStatusDeletingSources = 807;
// An outcome of Burn beside the kBurn codes. Run turns it into a message and kBurnFailed, so its
// own callers do not see it.
constexpr int kOutcomeTooLarge = 3;

// Fills each "%s" from left to right; places without an argument become empty, so "%s, %s" with
// the one value "A" gives "A, ".
std::u16string Replace(std::u16string text, const std::vector<std::u16string>& args)
{
    std::size_t next = 0;
    for (std::size_t at = text.find(u"%s"); at != std::u16string::npos; at = text.find(u"%s", at)) {
        const std::u16string value = next < args.size() ? args[next++] : std::u16string();
        text.replace(at, 2, value);
        // Going on behind the inserted value keeps a "%s" inside it from being filled in turn.
        at += value.size();
    }
    return text;
}

bool KindMatches(int kind, const DiscInfo& disc)
{
    switch (kind) {
    case kMediaCD:
        return disc.IsCD;
    case kMediaDVD:
        return disc.IsDVD && !disc.IsDVDDualLayer;
    case kMediaDVDDualLayer:
        return disc.IsDVD && disc.IsDVDDualLayer;
    case kMediaBD:
        return disc.IsBD;
    case kMediaBDDualLayer:
        return disc.IsBD && disc.IsBDDualLayer;
    default:
        return false;
    }
}

// Empty for a disc that is neither CD nor DVD minus or plus; DiscQuestion then asks for a disc
// without naming the one in the drive.
std::u16string DiscName(const DiscInfo& disc)
{
    if (disc.IsCD)
        return u"CD-R/RW";
    if (disc.IsDVDMinus)
        return disc.IsDVDDualLayer ? u"DVD-R DL" : u"DVD-R/RW";
    if (disc.IsDVDPlus)
        return disc.IsDVDDualLayer ? u"DVD+R DL" : u"DVD+R/RW";
    return {};
}

// The common reflected CRC-32: the bytes of "123456789" give 0xCBF43926. The value is inverted on
// entry and on exit, so the result for one block can be passed in with the next; start with 0.
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

struct SourceFile {
    std::u16string source;
    std::u16string discPath;
};

// Paths are relative to the disc's root and have no leading slash, and the root's own name is left
// out: "a.txt" in the subfolder "Photos" becomes "Photos/a.txt".
void CollectFiles(const CBurnFolder& folder, const std::u16string& path, std::vector<SourceFile>& out)
{
    for (const auto& file : folder.GetFiles()) {
        std::u16string name = file->GetName();
        if (!name.empty() && name.front() == u'\\')
            name.erase(0, 1);
        out.push_back({file->GetPath(), path + name});
    }
    for (const CBurnFolder* child = folder.GetFirstSubfolder(); child; child = child->GetNextFolder())
        CollectFiles(*child, path + child->GetName() + u"/", out);
}

} // namespace

bool FileChecksum(const std::u16string& path, std::uint64_t& size, std::uint32_t& crc)
{
    std::ifstream in(std::filesystem::path(Utf16ToUtf8(path)), std::ios::binary);
    if (!in)
        return false;
    size = 0;
    crc = 0;
    std::vector<unsigned char> buffer(1 << 16);
    while (in) {
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short, so only the bytes really read are counted: a file
        // of 70,000 bytes is taken as 65,536 and then 4,464.
        const auto got = static_cast<std::size_t>(in.gcount());
        crc = Crc32(crc, buffer.data(), got);
        size += got;
    }
    // Reaching the end also sets the stream's fail bit, so only bad() tells a real read error.
    return !in.bad();
}

BurnReadBack MakeFolderReadBack(const std::u16string& folder)
{
    // The folder is captured by value, so the returned function may outlive the caller's string.
    return [folder](const std::u16string& discPath, std::uint64_t& size, std::uint32_t& crc) {
        return FileChecksum(folder + u"/" + discPath, size, crc);
    };
}

CBurnRun::CBurnRun(CBurnEngine& engine, CBurnModel& model, IBurnRunUi& ui, BurnRunSettings settings)
    : m_engine(engine), m_model(model), m_ui(ui), m_settings(std::move(settings))
{
}

void CBurnRun::Cancel()
{
    // Set before the engine is told: when a running engine call then returns with failure, the
    // flag already marks it as a cancel.
    m_cancelRequested = true;
    m_engine.Cancel();
    m_engine.SetCancelled(1);
}

std::u16string CBurnRun::DiscQuestion(const std::u16string& discName) const
{
    const std::uint32_t media = m_settings.writerMedia;
    std::vector<std::u16string> names;
    switch (m_settings.kind) {
    case kMediaCD:
        names.push_back(u"CD-R/RW");
        break;
    case kMediaDVD:
        if (media & kWritesDVDMinus)
            names.push_back(u"DVD-R/RW");
        if (media & kWritesDVDPlus)
            names.push_back(u"DVD+R/RW");
        break;
    case kMediaDVDDualLayer:
        if (media & kWritesDVDMinusDL)
            names.push_back(u"DVD-R DL");
        if (media & kWritesDVDPlusDL)
            names.push_back(u"DVD+R DL");
        break;
    case kMediaBD:
        names.push_back(media & kWritesBDRE ? u"BD-R/RE" : u"BD-R");
        break;
    case kMediaBDDualLayer:
        names.push_back(media & kWritesBDREDL ? u"BD-R/RE DL" : u"BD-R DL");
        break;
    default:
        break;
    }
    std::u16string list;
    // A writer of both DVD families yields "[DVD-R/RW", the joining word from the language texts,
    // then "DVD+R/RW]".
    for (const std::u16string& name : names)
        list = list.empty() ? name : list + u" " + orquil::lang::LoadString(kTextOr) + u" " + name;
    if (!list.empty())
        list = u"[" + list + u"]";
    // The wrong-disc text needs both names; if either is unknown, the plain request to insert a
    // disc is used.
    if (!discName.empty() && !list.empty())
        return Replace(orquil::lang::LoadString(kTextWrongDisc), {discName, list});
    const bool firstCopy = m_copiesWritten == 0;
    return Replace(orquil::lang::LoadString(firstCopy ? kTextInsertDisc : kTextInsertNextDisc), {list});
}

// Two separate answers: false means the eject failed, while a user who declines gives true with
// gaveUp set. Callers have to look at both.
bool CBurnRun::AskForDisc(const std::u16string& discName, bool& gaveUp)
{
    if (!m_engine.Eject(true))
        return false;
    if (!m_ui.AskForDisc(DiscQuestion(discName)))
        gaveUp = true;
    return true;
}

// The disc is ready only when this returns true and gaveUp is still false. After every change of
// disc and every erase the loop starts again, so the new state passes all the checks.
bool CBurnRun::CheckDisc(bool& gaveUp)
{
    for (;;) {
        if (m_cancelRequested) {
            gaveUp = true;
            return true;
        }
        bool present = true;
        m_engine.WaitForDisc(present);
        if (!present) {
            if (!AskForDisc({}, gaveUp) || gaveUp)
                return !gaveUp ? false : true;
            continue;
        }
        if (!m_engine.IsDiscInfoValid()) {
            std::int32_t attention = 0;
            if (!m_engine.ReadDiscInfo(attention)) {
                // Kept for Run, which then reports kBurnNeedsAttention instead of a plain failure.
                m_needsAttention = attention != 0;
                return false;
            }
        }
        DiscInfo disc;
        if (!m_engine.GetDiscInfo(disc))
            return false;
        // Comes before the erase question, so a rewritable disc of the wrong kind is never offered
        // for erasing.
        if (!KindMatches(m_settings.kind, disc)) {
            if (!AskForDisc(DiscName(disc), gaveUp))
                return false;
            if (gaveUp)
                return true;
            continue;
        }
        if (disc.IsBlank && disc.IsAppendable)
            return true;
        if (disc.IsErasable && !disc.IsTrackFlagged) {
            const int choice = m_ui.AskErase();
            // A negative answer refuses the erase and asks for another disc; 1 is passed to Erase
            // as 1, every other answer as 0.
            if (choice < 0) {
                if (!AskForDisc({}, gaveUp))
                    return false;
                if (gaveUp)
                    return true;
                continue;
            }
            m_ui.Status(kStatusErasing);
            m_eraseLeftBlank = m_engine.Erase(choice == 1 ? 1 : 0, m_settings.speedIndex);
            // Looked at before the erase result, so an erase that was stopped counts as given up
            // and not as failed.
            if (m_cancelRequested) {
                gaveUp = true;
                return true;
            }
            if (!m_eraseLeftBlank)
                return false;
            // The erased disc is examined again and accepted only once it reports itself blank and
            // appendable.
            continue;
        }
        if (!AskForDisc({}, gaveUp))
            return false;
        if (gaveUp)
            return true;
    }
}

bool CBurnRun::RemoveExportedCatalog()
{
    // Only the catalogue tree the run puts there: the option may name a folder of the user's.
    if (m_settings.tempFolder.empty())
        return true;
    // With an empty tempFolder this path would be "Catalog" in the current directory, which is why
    // that case returns early.
    const std::filesystem::path catalog = std::filesystem::path(Utf16ToUtf8(m_settings.tempFolder)) / "Catalog";
    std::error_code error;
    // A catalogue that does not exist is no error here, so the call also succeeds when nothing was
    // exported.
    std::filesystem::remove_all(catalog, error);
    return !error && !std::filesystem::exists(catalog, error);
}

int CBurnRun::Burn(bool furtherCopy)
{
    // Reads the flag at the moment of the call, so a step that failed because of Cancel is
    // reported as cancelled.
    auto failed = [&] { return m_cancelRequested ? kBurnCancelled : kBurnFailed; };
    // A further copy reuses m_layout and the exported catalogue of the first, which therefore have
    // to stay in place until the loop in Run is over.
    if (!furtherCopy) {
        // Leftovers of an earlier run must be gone before the new export, or they could end up on
        // the disc beside it.
        if (!RemoveExportedCatalog())
            return kBurnFailed;
        if (m_cancelRequested)
            return kBurnCancelled;
        const bool withCatalog = m_settings.includeCatalog && m_model.GetIncludeCatalog() && !m_settings.tempFolder.empty();
        if (withCatalog) {
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(Utf16ToUtf8(m_settings.tempFolder)), error);
            if (error || !m_ui.ExportCatalog(m_settings.tempFolder))
                return kBurnFailed;
        }
        if (m_cancelRequested)
            return kBurnCancelled;
        if (!BuildDiscTree(m_engine, m_model, withCatalog, m_settings.tempFolder, m_layout)) {
            if (m_layout.messageId)
                m_ui.ShowMessage(m_layout.messageId, m_layout.argument);
            return failed();
        }
        if (m_cancelRequested)
            return kBurnCancelled;
    }
    std::u16string label = m_settings.label.empty() ? m_model.GetRoot()->GetName() : m_settings.label;
    if (!m_engine.PrepareWrite(label, m_settings.speedIndex, m_settings.applicationId, furtherCopy))
        return failed();
    // Tested before WriteTree, so a basket that is too large is turned away before its files are
    // written.
    if (m_engine.TreeExceedsFreeSpace())
        return kOutcomeTooLarge;
    if (m_cancelRequested)
        return kBurnCancelled;
    m_ui.Status(kStatusWriting);
    // The lambda captures nothing, so the user interface travels through the user pointer; the
    // cast must match the type of &m_ui passed below.
    auto report = [](void* user, std::uint32_t code, std::uint32_t value) {
        static_cast<IBurnRunUi*>(user)->Progress(code, value);
    };
    if (!m_engine.WriteTree(report, &m_ui))
        return failed();
    return kBurnSucceeded;
}

bool CBurnRun::VerifyAndDeleteSources()
{
    std::vector<SourceFile> files;
    CollectFiles(*m_model.GetRoot(), {}, files);
    if (files.empty())
        return true;
    // The sources go only when every file read from the disc matches its source.
    if (!m_readBack)
        return false;
    std::vector<std::u16string> paths;
    // All files are compared before the first one is deleted: a single mismatch or unreadable file
    // leaves every source where it is.
    for (const SourceFile& file : files) {
        std::uint64_t sourceSize = 0;
        std::uint64_t discSize = 0;
        std::uint32_t sourceCrc = 0;
        std::uint32_t discCrc = 0;
        if (!FileChecksum(file.source, sourceSize, sourceCrc) || !m_readBack(file.discPath, discSize, discCrc) ||
            sourceSize != discSize || sourceCrc != discCrc)
            return false;
        paths.push_back(file.source);
    }
    if (m_deleter)
        return m_deleter(paths);
    // Into the Trash, so the user can still bring a source back.
    bool all = true;
    // The move stands before "&& all" so that one failure does not keep the remaining files from
    // being tried.
    for (const std::u16string& path : paths)
        all = MoveFileToTrash(path) != 0 && all;
    return all;
}

int CBurnRun::Run()
{
    int result = kBurnSucceeded;
    // Zero or a negative number of copies still writes one.
    const int copies = std::max(1, m_settings.copies);
    while (m_copiesWritten < copies) {
        bool gaveUp = false;
        m_ui.Status(kStatusWriting);
        if (!CheckDisc(gaveUp)) {
            result = m_needsAttention ? kBurnNeedsAttention : kBurnFailed;
            break;
        }
        if (gaveUp) {
            result = kBurnCancelled;
            break;
        }
        // For three copies the argument is false, true, true.
        const int outcome = Burn(m_copiesWritten > 0);
        if (outcome == kOutcomeTooLarge) {
            m_ui.ShowMessage(kTextDoesNotFit, {});
            result = kBurnFailed;
            break;
        }
        if (outcome != kBurnSucceeded) {
            result = outcome;
            break;
        }
        ++m_copiesWritten;
        // Ejects only between copies; after the last one the disc stays in, where the comparison
        // with the sources can still read it.
        if (m_copiesWritten < copies && !m_engine.Eject(true)) {
            result = kBurnFailed;
            break;
        }
    }
    m_allWritten = result == kBurnSucceeded && m_copiesWritten == copies;
    if (m_allWritten && copies == 1 && m_settings.openDisc && m_settings.deleteSources) {
        m_ui.Status(kStatusDeletingSources);
        if (!VerifyAndDeleteSources())
            result = kBurnFailed;
    }
    m_ui.Status(kStatusCleaning);
    // A failed cleanup turns only a success into a failure; an earlier cancel or error keeps its
    // own result.
    if (!RemoveExportedCatalog() && result == kBurnSucceeded)
        result = kBurnFailed;
    return result;
}
