#pragma once
// What the disc engine needs of a disc-writing library: writers and the media they write, the
// inserted disc, write speeds, one track written at once from a file tree, erasing, the tray.
// The program's back end is libburn with libisofs, in a module beside the programs
// (`OrquilBurnDisc.so`) opened when a drive is first asked for: the two libraries are mapped at no
// other start. Nothing else of ours is in this header, so the module links nothing of ours; tests
// use a scripted back end.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Media a writer writes, as bits.
enum BurnMediaFlags : std::uint32_t {
    kWritesCD = 1u << 0,
    kWritesDVDMinus = 1u << 1,
    kWritesDVDMinusDL = 1u << 2,
    kWritesDVDPlus = 1u << 3,
    kWritesDVDPlusDL = 1u << 4,
    kWritesBDR = 1u << 5,
    kWritesBDRDL = 1u << 6,
    kWritesBDRE = 1u << 7,
    kWritesBDREDL = 1u << 8,
    kWritesCDRW = 1u << 9,
    kWritesDVDMinusRW = 1u << 10,
    kWritesDVDPlusRW = 1u << 11,
};

struct BackendDrive {
    std::string device;
    std::uint32_t media = 0;
    bool canEject = false;
    bool canLock = false;
};

/// The disc as the library reads it. The profile is the drive's current profile number
/// (0 none, 0x08-0x0A CD, 0x10-0x2B DVD, 0x40-0x43 BD).
struct BackendDisc {
    enum Status { kEmpty, kBlank, kAppendable, kFull, kUnusable };
    int profile = 0;
    Status status = kEmpty;
    bool erasable = false;
    bool hasFileSystem = false;
    std::int64_t freeBytes = 0;
    std::int64_t usedBytes = 0;
    std::uint32_t nextWritableAddress = 0;
};

/// One node of the file tree to write: a directory (no source) or a file; parent -1 is the root.
struct BurnTreeNode {
    int parent = -1;
    std::u16string name;
    std::u16string source;
    std::time_t time = 0;
    bool directory = false;
};

struct BurnTree {
    /// Index 0 is the root directory.
    std::vector<BurnTreeNode> nodes;
};

/// The volume's identifier strings.
struct BurnVolumeIds {
    std::u16string label;
    std::string system, volumeSet, publisher, dataPreparer, application, copyrightFile, abstractFile,
        bibliographicFile;
};

/// Device events the write reports: 4 writing began, 40 lead-in, 12 progress (two counters),
/// 8 and 27 writing done, 41 closing the session.
using BurnEventFunction = std::function<void(int event, std::uint64_t total, std::uint64_t done)>;

class IBurnBackend {
public:
    enum Ready { kReady, kNotReady, kFailed };

    virtual ~IBurnBackend() = default;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual std::vector<BackendDrive> ScanDrives() = 0;
    virtual bool Grab(const std::string& device) = 0;
    virtual void Release(bool eject) = 0;
    virtual Ready TestUnitReady() = 0;
    virtual bool ReadDisc(BackendDisc& disc) = 0;
    /// Write speeds the drive offers for the disc, in KB/s.
    virtual std::vector<std::uint32_t> SpeedList() = 0;
    virtual bool SetWriteSpeed(std::uint32_t kbps) = 0;
    virtual std::uint32_t GetWriteSpeed() = 0;
    /// The bytes the tree takes as an image.
    virtual bool ImageSize(const BurnTree& tree, const BurnVolumeIds& ids, std::int64_t& bytes) = 0;
    /// Writes the tree as ISO 9660 with Joliet names, one track, the session closed unless
    /// cancelled meanwhile; blocks until the drive is idle again.
    virtual bool WriteTree(const BurnTree& tree, const BurnVolumeIds& ids, const BurnEventFunction& events) = 0;
    /// Asks the running write or erase to stop; called from another thread.
    virtual void Cancel() = 0;
    virtual bool Erase(bool fast) = 0;
    virtual bool Eject() = 0;
    virtual bool LockTray(bool lock) = 0;
};

/// The libburn and libisofs back end. Extra drives (such as "stdio:" files) are listed after the
/// system's writers and write an emulated disc of the given kind and capacity.
struct LibBurnOptions {
    std::vector<std::string> extraDrives;
    int emulatedProfile = 0x1B;
    std::int64_t emulatedCapacity = 4'700'000'000;
    bool scanSystemDrives = true;
};

/// The bytes of a name or path as the file system takes it (the program's own conversion, which
/// gives back names that are not valid UTF-8 unchanged).
using BurnNameBytesFunction = std::string (*)(std::u16string_view name);

/// What the module gives: its back ends.
class ILibBurnModule {
public:
    virtual std::unique_ptr<IBurnBackend> Make(const LibBurnOptions& options, BurnNameBytesFunction nameBytes) = 0;

protected:
    ~ILibBurnModule() = default;
};

/// The module's entry point: its one factory, which lives as long as the module.
using LibBurnEntryFunction = ILibBurnModule* (*)();
inline constexpr char kLibBurnEntryName[] = "OrquilLibBurnModule";
/// The module's file, beside the programs.
inline constexpr char kLibBurnModuleName[] = "OrquilBurnDisc.so";

/// The libburn back end, its module opened on the first call and kept; null when the module
/// cannot be opened, with the reason (naming the file) in error when given. A failed open is tried
/// again on the next call.
std::unique_ptr<IBurnBackend> MakeLibBurnBackend(const LibBurnOptions& options = {}, std::u16string* error = nullptr);

/// Opens the module at path in place of the one beside the program (empty: beside it again).
void SetLibBurnModule(std::u16string path);
