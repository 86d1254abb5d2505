#pragma once
// The program's own layer over the disc-writing library: writers and their media, the disc in
// the current writer with its write speeds, the file tree that is written, writing and erasing.
// All calls are synchronous; the wizard runs the slow ones on its worker. Only Cancel,
// SetCancelled, IsCancelled and GetPhase may come from another thread meanwhile.

#include "output/burn/BurnBackend.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// Media kinds: what a basket is planned for and what a disc is.
enum BurnMediaKind : std::int32_t {
    kMediaNone = 0,
    kMediaCD = 1,
    kMediaDVD = 3,
    kMediaDVDDualLayer = 4,
    kMediaBD = 6,
    kMediaBDDualLayer = 7,
};

/// A BD with more bytes than this is dual layer.
inline constexpr std::int64_t kSingleLayerBDBytes = 25'025'314'816LL;

struct DiscInfo {
    bool IsValid = false;
    bool IsBlank = false;
    bool IsAppendable = false;
    bool IsErasable = false;
    bool IsTrackFlagged = false;
    bool SpeedsKnown = false;
    bool IsCD = false;
    bool IsDVD = false;
    bool IsDVDDualLayer = false;
    bool IsDVDMinus = false;
    bool IsDVDPlus = false;
    bool IsBD = false;
    bool IsBDDualLayer = false;
    bool HasFileSystem = false;
    int DiscType = 0;
    std::int64_t FreeBytes = 0;
    std::int64_t UsedBytes = 0;
    std::uint32_t NextWritableAddress = 0;

    /// The media kind of the disc.
    std::int32_t Kind() const;
};

struct WriteSpeed {
    std::uint32_t kbps = 0;
    std::u16string label;
};

struct BurnDrive {
    int index = -1;
    std::string device;
    bool opened = false;
    bool canEject = false;
    bool canLock = false;
    bool locked = false;
    DiscInfo disc;
    std::uint32_t phase = 0;
    std::uint32_t media = 0;

    bool IsWriter() const { return media != 0; }
};

/// The label of a reported speed: the nearer of the two table entries around it, the lower on a
/// tie; empty when the speed lies outside the family's table.
std::u16string SpeedLabel(int kind, std::uint32_t kbps);

class CBurnEngine {
public:
    /// Report types of the progress function, in the high 16 bits of its code.
    enum Report : std::uint32_t {
        kReportStarted = 0,
        kReportLeadIn = 1,
        kReportProgress = 2,
        kReportWritten = 3,
        kReportClosing = 4,
    };
    using ProgressFunction = void (*)(void* userData, std::uint32_t code, std::uint32_t value);

    /// Starts the library; none when it does not start.
    static std::unique_ptr<CBurnEngine> Create(std::unique_ptr<IBurnBackend> backend);
    ~CBurnEngine();
    CBurnEngine(const CBurnEngine&) = delete;
    CBurnEngine& operator=(const CBurnEngine&) = delete;

    bool Shutdown();
    bool EnumerateDrives();
    bool GetDrives(std::vector<BurnDrive>& drives) const;
    bool OpenDrive(int index);
    bool ResetDrive();
    /// Waits for the unit: a test that fails within 5 s means no disc; a slower failure is
    /// tested again.
    void WaitForDisc(bool& present);
    bool ReadDiscInfo(std::int32_t& needsAttention);
    bool ResetDiscInfo();
    bool IsDiscInfoValid() const { return m_current.opened && m_current.disc.IsValid; }
    bool GetDiscInfo(DiscInfo& info) const;
    bool GetWriteSpeeds(std::vector<WriteSpeed>& speeds) const;
    bool Eject(bool eject);
    void LockTray();
    void ReleaseTray();
    void Cancel();
    void SetCancelled(int value) { m_cancel.store(value); }
    int IsCancelled() const { return m_cancel.load(); }
    std::uint32_t GetPhase() const { return m_phase.load(); }
    const BurnDrive& GetCurrentDrive() const { return m_current; }
    bool CanEject() const { return m_current.canEject; }

    // The file tree.
    bool NewTree();
    bool HasTree() const { return m_treeStarted; }
    bool AddDirectory(const std::u16string& name, bool reuse, int level, int& savedParent, bool rootFlag);
    bool AddFile(const std::u16string& source, const std::u16string& name, std::time_t time);
    bool DestroyTree();
    const BurnTree& GetTree() const { return m_tree; }
    void CloseDevice();
    bool PrepareWrite(const std::u16string& label, int speedIndex, const std::string& applicationId, bool furtherCopy);
    bool TreeExceedsFreeSpace();
    bool WriteTree(ProgressFunction progress, void* userData);
    bool Erase(int eraseType, int speedIndex);
    void OnDeviceEvent(int event, std::uint64_t total, std::uint64_t done);
    int GetLastPercentage() const { return m_lastPercentage; }

private:
    explicit CBurnEngine(std::unique_ptr<IBurnBackend> backend);
    bool DetectWriteSpeeds();
    bool SetSpeedIndex(int speedIndex);

    std::unique_ptr<IBurnBackend> m_backend;
    std::vector<BurnDrive> m_drives;
    BurnDrive m_current;
    std::vector<WriteSpeed> m_speeds;
    BurnTree m_tree;
    BurnVolumeIds m_ids;
    bool m_hasVolume = false;
    int m_currentDirectory = -1;
    int m_directoryLevel = -1;
    bool m_treeStarted = false;
    int m_lastPercentage = -1;
    ProgressFunction m_progress = nullptr;
    void* m_userData = nullptr;
    std::uint32_t m_currentWriteSpeed = 0;
    std::atomic<int> m_cancel{0};
    std::atomic<std::uint32_t> m_phase{0};
};
