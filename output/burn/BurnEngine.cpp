/*
 * Runs one disc burner through a backend, from listing drives to writing or erasing, and turns
 * device events into progress reports. A burn goes through opening a drive, reading its disc,
 * building the tree, preparing, checking the space and writing. The open drive and its disc live
 * in m_current, the files in m_tree, and a shared cancel flag is checked between steps. Failures
 * while preparing or writing drop both the tree and the drive, so the caller has to start again
 * from those.
 */
#include "output/burn/BurnEngine.h"

#include "platform/kernel/Timing.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

struct SpeedEntry {
    const char16_t* label;
    std::uint32_t kbps;
};

// 20x CD is 3250 KB/s in the drives' own tables, not 20 × 176.
constexpr std::array<SpeedEntry, 16> kCDSpeeds = {{{u"1.0x", 176},
                                                   {u"2.0x", 353},
                                                   {u"2.2x", 387},
                                                   {u"3.0x", 528},
                                                   {u"4.0x", 706},
                                                   {u"8.0x", 1400},
                                                   {u"10.0x", 1760},
                                                   {u"12.0x", 2112},
                                                   {u"16.0x", 2800},
                                                   {u"20.0x", 3250},
                                                   {u"24.0x", 4224},
                                                   {u"32.0x", 5632},
                                                   {u"40.0x", 7040},
                                                   {u"44.0x", 7744},
                                                   {u"48.0x", 8448},
                                                   {u"52.0x", 9152}}};
constexpr std::array<SpeedEntry, 10> kDVDSpeeds = {{{u"1.0x", 1385},
                                                    {u"2.0x", 2770},
                                                    {u"2.4x", 3324},
                                                    {u"3.0x", 4155},
                                                    {u"4.0x", 5540},
                                                    {u"5.0x", 6925},
                                                    {u"6.0x", 8310},
                                                    {u"8.0x", 11080},
                                                    {u"12.0x", 16620},
                                                    {u"16.0x", 22160}}};
constexpr std::array<SpeedEntry, 7> kBDSpeeds = {{{u"1.0x", 4495},
                                                  {u"2.0x", 8991},
                                                  {u"4.0x", 17980},
                                                  {u"6.0x", 26970},
                                                  {u"8.0x", 35960},
                                                  {u"10.0x", 44950},
                                                  {u"12.0x", 53940}}};

// Picks the nearest entry; a tie goes to the slower one. On a CD, 370 lies 17 from both 353 and
// 387 and gives "2.0x", while 371 gives "2.2x". A rate below the first or above the last entry
// gives an empty label. The table must be in ascending order, or the pairs would not bracket the
// rate.
template <std::size_t N> std::u16string LabelFrom(const std::array<SpeedEntry, N>& table, std::uint32_t kbps)
{
    for (std::size_t j = 0; j + 1 < N; ++j) {
        if (table[j].kbps <= kbps && kbps <= table[j + 1].kbps) {
            const std::uint32_t below = kbps - table[j].kbps;
            const std::uint32_t above = table[j + 1].kbps - kbps;
            return above < below ? table[j + 1].label : table[j].label;
        }
    }
    return {};
}

bool IsCDProfile(int p)
{
    return p >= 0x08 && p <= 0x0A;
}
bool IsDVDProfile(int p)
{
    return (p >= 0x10 && p <= 0x1B) || p == 0x2A || p == 0x2B;
}
bool IsDVDDualLayerProfile(int p)
{
    return p == 0x15 || p == 0x16 || p == 0x2A || p == 0x2B;
}
bool IsDVDMinusProfile(int p)
{
    return p == 0x11 || p == 0x13 || p == 0x14 || p == 0x15 || p == 0x16;
}
bool IsDVDPlusProfile(int p)
{
    return p == 0x1A || p == 0x1B || p == 0x2A || p == 0x2B;
}
bool IsBDProfile(int p)
{
    return p >= 0x40 && p <= 0x43;
}

// The flags overlap: 0x2B sets IsDVD, IsDVDDualLayer and IsDVDPlus, while 0x10 sets IsDVD alone.
// An unlisted profile clears them all, so Kind gives kMediaNone. IsBDDualLayer is not decided
// here, since ReadDiscInfo derives it from the capacity.
void SetFamilies(DiscInfo& disc, int profile)
{
    disc.DiscType = profile;
    disc.IsCD = IsCDProfile(profile);
    disc.IsDVD = IsDVDProfile(profile);
    disc.IsDVDDualLayer = IsDVDDualLayerProfile(profile);
    disc.IsDVDMinus = IsDVDMinusProfile(profile);
    disc.IsDVDPlus = IsDVDPlusProfile(profile);
    disc.IsBD = IsBDProfile(profile);
}

} // namespace

// For a BD the layer count is known only after ReadDiscInfo has looked at the capacity. Speed
// labels are looked up before that, which does no harm because both BD kinds share one table.
std::int32_t DiscInfo::Kind() const
{
    if (IsCD)
        return kMediaCD;
    if (IsDVD)
        return IsDVDDualLayer ? kMediaDVDDualLayer : kMediaDVD;
    if (IsBD)
        return IsBDDualLayer ? kMediaBDDualLayer : kMediaBD;
    return kMediaNone;
}

std::u16string SpeedLabel(int kind, std::uint32_t kbps)
{
    switch (kind) {
    case kMediaCD:
        return LabelFrom(kCDSpeeds, kbps);
    case kMediaDVD:
    case kMediaDVDDualLayer:
        return LabelFrom(kDVDSpeeds, kbps);
    case kMediaBD:
    case kMediaBDDualLayer:
        return LabelFrom(kBDSpeeds, kbps);
    default:
        return {};
    }
}

// Gives null if there is no backend or it does not start, so the other methods can use m_backend
// without testing it.
std::unique_ptr<CBurnEngine> CBurnEngine::Create(std::unique_ptr<IBurnBackend> backend)
{
    if (!backend || !backend->Start())
        return nullptr;
    return std::unique_ptr<CBurnEngine>(new CBurnEngine(std::move(backend)));
}

CBurnEngine::CBurnEngine(std::unique_ptr<IBurnBackend> backend) : m_backend(std::move(backend)) {}

CBurnEngine::~CBurnEngine()
{
    DestroyTree();
    CloseDevice();
}

bool CBurnEngine::Shutdown()
{
    m_drives.clear();
    ResetDrive();
    DestroyTree();
    // Stopped last, because ResetDrive still unlocks the tray and releases the drive through the
    // backend.
    m_backend->Stop();
    return true;
}

// Rebuilds the list, so earlier indexes no longer hold. The result is true even when nothing was
// found; GetDrives is the one that reports an empty list.
bool CBurnEngine::EnumerateDrives()
{
    m_drives.clear();
    for (const BackendDrive& found : m_backend->ScanDrives()) {
        if (found.media == 0)
            continue;
        BurnDrive drive;
        // The index counts kept drives only: if the second of three is skipped, the others get 0
        // and 1, which is what OpenDrive expects.
        drive.index = static_cast<int>(m_drives.size());
        drive.device = found.device;
        drive.media = found.media;
        drive.canEject = found.canEject;
        drive.canLock = found.canLock;
        m_drives.push_back(drive);
    }
    return true;
}

bool CBurnEngine::GetDrives(std::vector<BurnDrive>& drives) const
{
    drives = m_drives;
    return !m_drives.empty();
}

bool CBurnEngine::OpenDrive(int index)
{
    if (index < 0 || index >= static_cast<int>(m_drives.size()))
        return false;
    m_current = m_drives[static_cast<std::size_t>(index)];
    // Clears a cancel left from earlier work. Nothing else in this file does, so after a cancel
    // the steps that check the flag keep refusing until a drive is opened again.
    m_cancel.store(0);
    if (!m_backend->Grab(m_current.device)) {
        ResetDrive();
        return false;
    }
    if (m_cancel.load()) {
        ResetDrive();
        return false;
    }
    m_current.opened = true;
    return true;
}

bool CBurnEngine::ResetDrive()
{
    // Must come before m_current is replaced, as it reads the opened and locked flags from there.
    CloseDevice();
    m_current = BurnDrive();
    m_speeds.clear();
    m_phase.store(0);
    return true;
}

// Does nothing when no drive is open, so failure paths can call it freely. The tray is unlocked
// before the release, while the drive is still held.
void CBurnEngine::CloseDevice()
{
    if (!m_current.opened)
        return;
    if (m_current.locked)
        ReleaseTray();
    m_backend->Release(false);
    m_current.opened = false;
}

// present is changed only when the answer is clear: true for a usable disc, false after a quick
// failure. On a cancel, or if the disc is empty, unusable or unreadable, it keeps the caller's
// value, so set it before the call.
void CBurnEngine::WaitForDisc(bool& present)
{
    while (!m_cancel.load()) {
        const ULONGLONG start = GetTickCount64();
        if (m_backend->TestUnitReady() != IBurnBackend::kReady) {
            // A quick failure means no disc; a slow one is a drive still spinning up.
            if (GetTickCount64() - start < 5000) {
                present = false;
                return;
            }
            continue;
        }
        BackendDisc disc;
        if (m_backend->ReadDisc(disc) && disc.status != BackendDisc::kUnusable && disc.status != BackendDisc::kEmpty)
            present = true;
        return;
    }
}

// The speeds go with the disc they were read from; the drive itself stays open.
bool CBurnEngine::ResetDiscInfo()
{
    m_current.disc = DiscInfo();
    m_speeds.clear();
    return true;
}

// Needs the family flags to be set, as Kind selects the label table. The set sorts the rates, so
// m_speeds runs from slow to fast, and the positions in it are what SetSpeedIndex takes. Rates
// without a label are left out, and having none left counts as failure.
bool CBurnEngine::DetectWriteSpeeds()
{
    m_speeds.clear();
    const int kind = m_current.disc.Kind();
    std::set<std::uint32_t> offered;
    for (std::uint32_t kbps : m_backend->SpeedList())
        offered.insert(kbps);
    std::uint32_t previous = 0;
    for (std::uint32_t kbps : offered) {
        if (m_cancel.load())
            return false;
        // The set has already removed duplicates, so what this skips is a rate of 0, the starting
        // value of previous.
        if (kbps == previous)
            continue;
        previous = kbps;
        std::u16string label = SpeedLabel(kind, kbps);
        if (!label.empty())
            m_speeds.push_back({kbps, std::move(label)});
    }
    if (m_cancel.load() || m_speeds.empty())
        return false;
    m_current.disc.SpeedsKnown = true;
    return true;
}

bool CBurnEngine::ReadDiscInfo(std::int32_t& needsAttention)
{
    if (!m_current.opened || m_cancel.load())
        return false;
    BackendDisc disc;
    if (!m_backend->ReadDisc(disc)) {
        needsAttention = 1;
        ResetDiscInfo();
        return false;
    }
    DiscInfo& info = m_current.disc;
    // A valid description is kept while the profile stays the same, so free space and speeds are
    // not read again. Call ResetDiscInfo first to force a fresh read.
    if (info.IsValid && disc.profile == info.DiscType)
        return true;
    ResetDiscInfo();
    // Set after the reset, which would wipe the flags, and before DetectWriteSpeeds, which needs
    // them. info refers to the disc inside m_current, so a reset clears it in place.
    SetFamilies(info, disc.profile);
    auto fail = [&] {
        ResetDiscInfo();
        return false;
    };
    if (disc.profile == 0 || disc.status == BackendDisc::kEmpty || disc.status == BackendDisc::kUnusable)
        return fail();
    if (!DetectWriteSpeeds())
        return fail();
    info.IsBlank = disc.status == BackendDisc::kBlank;
    info.FreeBytes = disc.freeBytes;
    // Free space is enough to tell the layers of a blank disc. A partly filled one may have less
    // free than a single layer holds, so below the used bytes are added before comparing.
    if (info.IsBD && info.FreeBytes > kSingleLayerBDBytes)
        info.IsBDDualLayer = true;
    if (!info.IsBlank) {
        info.HasFileSystem = disc.hasFileSystem;
        info.UsedBytes = disc.usedBytes;
        if (info.IsBD && info.FreeBytes + info.UsedBytes > kSingleLayerBDBytes)
            info.IsBDDualLayer = true;
        info.IsErasable = disc.erasable;
    }
    info.IsAppendable = disc.status == BackendDisc::kBlank || disc.status == BackendDisc::kAppendable;
    if (info.IsAppendable)
        info.NextWritableAddress = disc.nextWritableAddress;
    if (m_cancel.load())
        return fail();
    // Set last, so neither GetDiscInfo nor the shortcut above accepts a half filled description.
    info.IsValid = true;
    return true;
}

// Leaves info untouched when it returns false.
bool CBurnEngine::GetDiscInfo(DiscInfo& info) const
{
    if (!m_current.disc.IsValid)
        return false;
    info = m_current.disc;
    return true;
}

bool CBurnEngine::GetWriteSpeeds(std::vector<WriteSpeed>& speeds) const
{
    speeds = m_speeds;
    return !m_speeds.empty();
}

// With eject false, or on a drive that cannot eject, this only forgets the disc. The tray is
// unlocked first, since a locked one would not open. If ejecting fails, the disc's description is
// kept.
bool CBurnEngine::Eject(bool eject)
{
    if (m_current.opened && m_current.canEject && eject) {
        ReleaseTray();
        if (!m_backend->Eject())
            return false;
    }
    if (m_current.disc.IsValid)
        ResetDiscInfo();
    return true;
}

void CBurnEngine::LockTray()
{
    // locked records what the drive accepted, so ReleaseTray undoes only a lock that took effect.
    if (m_current.canLock && m_backend->LockTray(true))
        m_current.locked = true;
}

void CBurnEngine::ReleaseTray()
{
    if (m_current.canLock && m_current.locked && m_backend->LockTray(false))
        m_current.locked = false;
}

// Has no effect unless a drive is open. The backend is told first to break off its current work;
// the flag then stops the steps that follow.
void CBurnEngine::Cancel()
{
    if (!m_current.opened)
        return;
    m_backend->Cancel();
    m_cancel.store(1);
}

// The root is node 0 and nodes refer to parents by index, so the vector can grow without breaking
// links. Level -1 marks that no directory has been added yet.
bool CBurnEngine::NewTree()
{
    m_tree.nodes.clear();
    BurnTreeNode root;
    root.directory = true;
    root.time = std::time(nullptr);
    m_tree.nodes.push_back(root);
    m_treeStarted = true;
    m_currentDirectory = 0;
    m_directoryLevel = -1;
    return true;
}

// savedParent is read when reuse is false and written on every success. For A and B under the
// root, A is added with reuse true: it becomes node 1 under 0 and savedParent becomes 0. B, with
// reuse false, first goes back to 0 and then becomes the current directory itself.
bool CBurnEngine::AddDirectory(const std::u16string& name, bool reuse, int level, int& savedParent, bool rootFlag)
{
    if (!m_treeStarted || m_cancel.load())
        return false;
    // Lets a second walk start at the root again, wherever the walk before it ended.
    if (rootFlag && m_directoryLevel != -1 && level == 0)
        m_currentDirectory = 0;
    if (!reuse)
        m_currentDirectory = savedParent;
    if (m_currentDirectory < 0 || m_currentDirectory >= static_cast<int>(m_tree.nodes.size()))
        return false;
    BurnTreeNode node;
    node.parent = m_currentDirectory;
    node.name = name;
    node.directory = true;
    node.time = std::time(nullptr);
    m_tree.nodes.push_back(node);
    savedParent = m_currentDirectory;
    m_currentDirectory = static_cast<int>(m_tree.nodes.size()) - 1;
    m_directoryLevel = level;
    return true;
}

// Puts the file in the current directory and only notes the source path, without opening it.
bool CBurnEngine::AddFile(const std::u16string& source, const std::u16string& name, std::time_t time)
{
    if (!m_treeStarted || m_cancel.load())
        return false;
    BurnTreeNode node;
    node.parent = m_currentDirectory;
    node.name = name;
    node.source = source;
    node.time = time;
    m_tree.nodes.push_back(node);
    return true;
}

bool CBurnEngine::DestroyTree()
{
    m_tree.nodes.clear();
    m_treeStarted = false;
    // Without this a further copy would pass PrepareWrite's check for a volume that no longer has
    // files.
    m_hasVolume = false;
    m_currentDirectory = -1;
    return true;
}

// An index outside the list, such as -1, passes 0 to the backend instead of failing here.
bool CBurnEngine::SetSpeedIndex(int speedIndex)
{
    if (speedIndex < 0 || speedIndex >= static_cast<int>(m_speeds.size()))
        return m_backend->SetWriteSpeed(0);
    return m_backend->SetWriteSpeed(m_speeds[static_cast<std::size_t>(speedIndex)].kbps);
}

bool CBurnEngine::PrepareWrite(const std::u16string& label, int speedIndex, const std::string& applicationId,
                               bool furtherCopy)
{
    if (m_cancel.load())
        return false;
    auto fail = [&] {
        DestroyTree();
        CloseDevice();
        return false;
    };
    // The first copy releases the drive and grabs it again. A further copy keeps it open and needs
    // the tree and volume data left by the first one.
    if (!furtherCopy) {
        const std::string device = m_current.device;
        CloseDevice();
        if (device.empty() || !m_backend->Grab(device))
            return fail();
        m_current.opened = true;
    }
    if (m_backend->TestUnitReady() != IBurnBackend::kReady)
        return fail();
    if (m_current.disc.SpeedsKnown) {
        SetSpeedIndex(speedIndex);
        // Read back because the drive may settle on another speed than the one asked for; the time
        // left is worked out from this value.
        m_currentWriteSpeed = m_backend->GetWriteSpeed();
    }
    if (furtherCopy)
        return m_hasVolume && m_treeStarted ? true : fail();
    if (!m_treeStarted)
        return fail();
    m_ids = BurnVolumeIds();
    m_ids.label = label;
    m_ids.system = "System Identifier";
    m_ids.volumeSet = "Volume Set Identifier";
    m_ids.publisher = "Publisher Identifier";
    m_ids.dataPreparer = "Data Preparer Identifier";
    m_ids.application = applicationId;
    m_ids.copyrightFile = "Copyright File Identifier";
    m_ids.abstractFile = "Abstract File Identifier";
    // Spelt as the discs written so far carry it.
    m_ids.bibliographicFile = "Bibliogrpahic File Identifier";
    m_hasVolume = true;
    return true;
}

// Also true when the size cannot be worked out. True means the tree and the drive are gone, so
// this is more than a query; an exact fit gives false. Call it after PrepareWrite, which fills the
// m_ids used here.
bool CBurnEngine::TreeExceedsFreeSpace()
{
    std::int64_t bytes = 0;
    if (!m_backend->ImageSize(m_tree, m_ids, bytes) || bytes > m_current.disc.FreeBytes) {
        DestroyTree();
        CloseDevice();
        return true;
    }
    return false;
}

// A successful write leaves the tree and the drive in place for a further copy.
bool CBurnEngine::WriteTree(ProgressFunction progress, void* userData)
{
    m_progress = progress;
    m_userData = userData;
    if (!m_current.opened || !m_hasVolume || m_cancel.load()) {
        DestroyTree();
        CloseDevice();
        return false;
    }
    LockTray();
    const bool written = m_backend->WriteTree(
        m_tree, m_ids, [this](int event, std::uint64_t total, std::uint64_t done) { OnDeviceEvent(event, total, done); });
    // Unlocked before the result is looked at, so a failed write does not leave the disc shut in.
    ReleaseTray();
    m_phase.store(0);
    if (!written) {
        DestroyTree();
        CloseDevice();
        return false;
    }
    // A cancel that came after the last block still leaves an unfinished disc: not a success.
    return m_cancel.load() == 0;
}

bool CBurnEngine::Erase(int eraseType, int speedIndex)
{
    if (m_backend->TestUnitReady() != IBurnBackend::kReady) {
        CloseDevice();
        return false;
    }
    if (m_current.disc.SpeedsKnown && !SetSpeedIndex(speedIndex)) {
        CloseDevice();
        return false;
    }
    m_phase.store(2);
    if (!m_backend->Erase(eraseType == 0)) {
        CloseDevice();
        return false;
    }
    m_phase.store(0);
    BackendDisc disc;
    if (!m_backend->ReadDisc(disc)) {
        ResetDiscInfo();
        return false;
    }
    // The backend's success is not enough: the disc is read again and must report itself blank.
    if (disc.status != BackendDisc::kBlank)
        return false;
    // Drops the old contents, which ReadDiscInfo would otherwise keep because the profile is
    // unchanged.
    ResetDiscInfo();
    return true;
}

void CBurnEngine::OnDeviceEvent(int event, std::uint64_t total, std::uint64_t done)
{
    std::uint32_t type = 0;
    std::uint32_t percent = 0;
    std::uint32_t seconds = 0;
    switch (event) {
    case 4:
        m_phase.store(1);
        type = kReportStarted;
        break;
    case 40:
        type = kReportLeadIn;
        break;
    case 12: {
        type = kReportProgress;
        // Capped, so done beyond total still gives 100, and a total of 0 counts as complete. For
        // example, 50 of 200 gives 25.
        percent = total ? static_cast<std::uint32_t>(std::min<std::uint64_t>(done, total) * 100 / total) : 100;
        m_lastPercentage = static_cast<int>(percent);
        // Converts KB/s to blocks of 2048 bytes: 11080 KB/s is 5540 blocks a second, so 554000
        // remaining blocks give 100 seconds. An unknown speed of 0 reports 0 seconds.
        const std::uint32_t blocksPerSecond = m_currentWriteSpeed * 1024u / 2048u;
        const auto left = static_cast<std::uint32_t>(total > done ? total - done : 0);
        seconds = blocksPerSecond ? left / blocksPerSecond : 0;
        break;
    }
    case 8:
    case 27:
        type = kReportWritten;
        percent = 100;
        break;
    case 41:
        type = kReportClosing;
        percent = 100;
        break;
    default:
        // Other events are not reported at all.
        return;
    }
    if (m_progress)
        m_progress(m_userData, (type << 16) | percent, seconds);
}
