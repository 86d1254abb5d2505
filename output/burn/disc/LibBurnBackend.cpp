// The disc back end over libburn (drives, media, writing, erasing) and libisofs (the ISO 9660
// image with Joliet names that is written as one track), the module the program opens when a
// drive is first asked for. Names reach the image through the program's own conversion.

#include "output/burn/BurnBackend.h"

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

// libburn declares itself inside a namespace under C++; libisofs names the same source struct at
// global scope, so the image's source is handed over by a cast between the two names.
using namespace burn;

namespace {

// Both libraries keep process-wide state; every engine shares one start.
std::mutex g_libraryLock;
// Number of engines between a successful start and their stop; read and changed only under
// g_libraryLock.
int g_libraryUsers = 0;

// The first user initialises both libraries and later ones only raise the count. The count rises
// on success alone, so after a failed start it is still 0 and the next call tries again.
bool StartLibraries()
{
    std::lock_guard lock(g_libraryLock);
    if (g_libraryUsers == 0) {
        if (!burn_initialize())
            return false;
        if (iso_init() < 0) {
            // libburn is already up here and has to come down again, so that a count of 0 always
            // means neither library is running.
            burn_finish();
            return false;
        }
        // The names put into the image come as UTF-8 from the conversion function, whatever locale
        // the process runs in. The array is there because the call takes a writable string.
        char charset[] = "UTF-8";
        iso_set_local_charset(charset, 0);
        // NEVER for both thresholds keeps library messages from being queued or printed, so
        // failures show only in the return values checked in this code.
        burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"), const_cast<char*>("burn: "));
        iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"), const_cast<char*>("iso: "));
    }
    ++g_libraryUsers;
    return true;
}

void StopLibraries()
{
    std::lock_guard lock(g_libraryLock);
    // The last user out shuts both down, in the reverse order of the start; a call at 0 does
    // nothing.
    if (g_libraryUsers > 0 && --g_libraryUsers == 0) {
        iso_finish();
        burn_finish();
    }
}

// Maps a disc profile number to the kinds of media it stands for. Rewritable CD and DVD profiles
// also set the flag of the write-once kind: 0x1A gives kWritesDVDPlus and kWritesDVDPlusRW, while
// 0x1B gives kWritesDVDPlus alone. A profile not listed adds nothing.
std::uint32_t MediaOfProfile(int profile)
{
    if (profile == 0x0A)
        return kWritesCD | kWritesCDRW;
    if (profile >= 0x08 && profile <= 0x09)
        return kWritesCD;
    if (profile == 0x13 || profile == 0x14)
        return kWritesDVDMinus | kWritesDVDMinusRW;
    if (profile == 0x11)
        return kWritesDVDMinus;
    if (profile == 0x15 || profile == 0x16)
        return kWritesDVDMinusDL;
    if (profile == 0x1A)
        return kWritesDVDPlus | kWritesDVDPlusRW;
    if (profile == 0x1B)
        return kWritesDVDPlus;
    if (profile == 0x2A || profile == 0x2B)
        return kWritesDVDPlusDL;
    if (profile == 0x41 || profile == 0x42)
        return kWritesBDR;
    if (profile == 0x43)
        return kWritesBDRE;
    return 0;
}

/// The slowest speed of the emulated disc's family: a file drive has no speed list of its own.
std::uint32_t NominalSpeed(int profile)
{
    // For example 0x0A gives 176, 0x1B gives 1385 and 0x43 gives 4495; a number outside the first
    // two ranges also ends at 1385.
    if (profile >= 0x08 && profile <= 0x0A)
        return 176;
    if (profile >= 0x40)
        return 4495;
    return 1385;
}

bool IsFileDrive(const std::string& device)
{
    // The prefix is six characters long, which ReadDisc relies on when it cuts the path out of the
    // address.
    return device.rfind("stdio:", 0) == 0;
}

// Owns what BuildImage makes. Members are filled one after another and null ones are skipped, so
// an image given up halfway is released as well. The source goes first because it draws on the
// image.
struct ImageHolder {
    IsoImage* image = nullptr;
    IsoWriteOpts* opts = nullptr;
    burn::burn_source* source = nullptr;
    ~ImageHolder()
    {
        if (source)
            burn_source_free(source);
        if (opts)
            iso_write_opts_free(opts);
        if (image)
            iso_image_unref(image);
    }
};

// Expects node 0 to be the root and each parent to stand before its children, since the tree is
// built in one forward pass. On false the holder may be partly filled; its destructor clears that
// up.
bool BuildImage(const BurnTree& tree, const BurnVolumeIds& ids, BurnNameBytesFunction nameBytes, ImageHolder& holder)
{
    if (tree.nodes.empty())
        return false;
    if (iso_image_new(nameBytes(ids.label).c_str(), &holder.image) < 0)
        return false;
    iso_image_set_system_id(holder.image, ids.system.c_str());
    iso_image_set_volset_id(holder.image, ids.volumeSet.c_str());
    iso_image_set_publisher_id(holder.image, ids.publisher.c_str());
    iso_image_set_data_preparer_id(holder.image, ids.dataPreparer.c_str());
    iso_image_set_application_id(holder.image, ids.application.c_str());
    iso_image_set_copyright_file_id(holder.image, ids.copyrightFile.c_str());
    iso_image_set_abstract_file_id(holder.image, ids.abstractFile.c_str());
    iso_image_set_biblio_file_id(holder.image, ids.bibliographicFile.c_str());

    // Runs parallel to tree.nodes. Entries of files stay null, which is how a file named as a
    // parent is caught below.
    std::vector<IsoDir*> dirs(tree.nodes.size(), nullptr);
    dirs[0] = iso_image_get_root(holder.image);
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
        const BurnTreeNode& node = tree.nodes[i];
        // For node 3, parent 1 passes if node 1 is a directory; parent -1, 3 or 5 fails the whole
        // image. The range test comes first so that the index into dirs is valid.
        if (node.parent < 0 || static_cast<std::size_t>(node.parent) >= i || !dirs[static_cast<std::size_t>(node.parent)])
            return false;
        IsoDir* parent = dirs[static_cast<std::size_t>(node.parent)];
        const std::string name = nameBytes(node.name);
        IsoNode* made = nullptr;
        if (node.directory) {
            IsoDir* dir = nullptr;
            if (iso_tree_add_new_dir(parent, name.c_str(), &dir) < 0)
                return false;
            dirs[i] = dir;
            made = reinterpret_cast<IsoNode*>(dir);
        } else if (iso_tree_add_new_node(holder.image, parent, name.c_str(), nameBytes(node.source).c_str(), &made) <
                   0) {
            return false;
        }
        // Nodes added from disk come with the times of their source files, and new directories
        // with none from the basket; all three times are set from the tree instead.
        iso_node_set_mtime(made, node.time);
        iso_node_set_atime(made, node.time);
        iso_node_set_ctime(made, node.time);
    }
    // Profile 0 starts from plain ISO 9660 without extensions, so Joliet and Rock Ridge have to be
    // switched on explicitly below.
    if (iso_write_opts_new(&holder.opts, 0) < 0)
        return false;
    iso_write_opts_set_iso_level(holder.opts, 2);
    iso_write_opts_set_joliet(holder.opts, 1);
    // Rock Ridge gives Linux and macOS readers the basket's own names; its owners and modes are
    // the usual ones for a disc (readable by everyone), not those of the files on this machine.
    iso_write_opts_set_rockridge(holder.opts, 1);
    iso_write_opts_set_replace_mode(holder.opts, 1, 1, 1, 1);
    // Joliet names are read as they are: a version suffix would show as part of the name.
    iso_write_opts_set_omit_version_numbers(holder.opts, 2);
    // Times are recorded in GMT, so the image does not depend on the time zone of this machine.
    iso_write_opts_set_always_gmt(holder.opts, 1);
    ::burn_source* source = nullptr;
    // The layout is computed by the time this returns, which lets ImageSize ask the source for its
    // length without writing anything.
    if (iso_image_create_burn_source(holder.image, holder.opts, &source) < 0)
        return false;
    holder.source = reinterpret_cast<burn::burn_source*>(source);
    return true;
}

class LibBurnBackend final : public IBurnBackend {
public:
    LibBurnBackend(LibBurnOptions options, BurnNameBytesFunction nameBytes)
        : m_options(std::move(options)), m_nameBytes(nameBytes)
    {
    }
    ~LibBurnBackend() override
    {
        // The drive has to be given back before the libraries may shut down, here and in Stop.
        Release(false);
        if (m_started)
            StopLibraries();
    }

    bool Start() override
    {
        // An engine counts once as a library user however often Start is called; after a failure
        // the next call tries again.
        m_started = m_started || StartLibraries();
        return m_started;
    }
    void Stop() override
    {
        Release(false);
        if (m_started)
            StopLibraries();
        // Without this the destructor would lower the shared count a second time and could shut
        // the libraries down under another engine.
        m_started = false;
    }

    std::vector<BackendDrive> ScanDrives() override
    {
        std::vector<BackendDrive> drives;
        // The library's scan needs all drives to be free, so while this engine holds one only the
        // extra drives are listed.
        if (m_options.scanSystemDrives && !m_drive) {
            burn_drive_info* infos = nullptr;
            unsigned int count = 0;
            // The scan runs on a thread of the library that writes its results through these two
            // pointers when it is done: it must be asked again until it says so, or it writes into
            // a stack frame long gone.
            int scanned = 0;
            while ((scanned = burn_drive_scan(&infos, &count)) == 0)
                usleep(1002);
            // A negative result is a failed scan: the list then has no system drives, but the
            // extra ones still follow.
            if (scanned > 0) {
                for (unsigned int i = 0; i < count; ++i) {
                    char address[BURN_DRIVE_ADR_LEN] = {};
                    if (burn_drive_d_get_adr(infos[i].drive, address) <= 0)
                        continue;
                    BackendDrive drive;
                    drive.device = address;
                    int profiles[64] = {};
                    char current[64] = {};
                    int number = 0;
                    // Flags add up over all profiles the drive reports, so one drive can carry
                    // several kinds. Those from the drive info below are added on top.
                    if (burn_drive_get_all_profiles(infos[i].drive, &number, profiles, current) > 0)
                        for (int p = 0; p < number && p < 64; ++p)
                            drive.media |= MediaOfProfile(profiles[p]);
                    if (infos[i].write_cdr || infos[i].write_cdrw)
                        drive.media |= kWritesCD;
                    if (infos[i].write_dvdr)
                        drive.media |= kWritesDVDMinus;
                    drive.canEject = true;
                    drive.canLock = true;
                    drives.push_back(drive);
                }
                burn_drive_info_free(infos);
            }
        }
        for (const std::string& extra : m_options.extraDrives) {
            BackendDrive drive;
            drive.device = extra;
            // An extra drive has no profile list to ask, so its media come from the emulated
            // profile alone.
            drive.media = MediaOfProfile(m_options.emulatedProfile);
            drives.push_back(drive);
        }
        return drives;
    }

    // An engine holds one drive at a time: the previous one is released first and stays released
    // even if the new one cannot be had.
    bool Grab(const std::string& device) override
    {
        Release(false);
        burn_drive_info* info = nullptr;
        // A copy, because the library takes the address as a writable string.
        std::string address = device;
        // The last argument asks the drive to load a disc if the tray is out. Exactly one drive
        // must come back.
        if (burn_drive_scan_and_grab(&info, address.data(), 1) != 1 || !info)
            return false;
        m_info = info;
        m_drive.store(info[0].drive);
        m_device = device;
        return true;
    }

    void Release(bool eject) override
    {
        // The exchange takes the pointer out in one step, so a second Release finds null and
        // cannot free the drive or its info again.
        if (burn_drive* drive = m_drive.exchange(nullptr)) {
            burn_drive_release(drive, eject ? 1 : 0);
            burn_drive_info_free(m_info);
            m_info = nullptr;
        }
    }

    Ready TestUnitReady() override
    {
        burn_drive* drive = m_drive.load();
        if (!drive)
            return kFailed;
        const burn_disc_status status = burn_disc_get_status(drive);
        // Only a missing disc or a drive still busy with it counts as not ready. A full or
        // unsuitable disc is ready; ReadDisc tells those apart.
        return status == BURN_DISC_EMPTY || status == BURN_DISC_UNREADY ? kNotReady : kReady;
    }

    bool ReadDisc(BackendDisc& disc) override
    {
        burn_drive* drive = m_drive.load();
        if (!drive)
            return false;
        int profile = 0;
        char name[80] = {};
        burn_disc_get_profile(drive, &profile, name);
        const bool file = IsFileDrive(m_device);
        // The library reports its own profile for a file; the rest of the program is to see the
        // emulated disc.
        disc.profile = file ? m_options.emulatedProfile : profile;
        switch (burn_disc_get_status(drive)) {
        case BURN_DISC_BLANK:
            disc.status = BackendDisc::kBlank;
            break;
        case BURN_DISC_APPENDABLE:
            disc.status = BackendDisc::kAppendable;
            break;
        case BURN_DISC_FULL:
            disc.status = BackendDisc::kFull;
            break;
        case BURN_DISC_EMPTY:
            disc.status = BackendDisc::kEmpty;
            break;
        // Whatever is neither blank, appendable, full nor absent ends here, including a disc the
        // drive has not finished reading.
        default:
            disc.status = BackendDisc::kUnusable;
            break;
        }
        disc.erasable = burn_disc_erasable(drive) == 1;
        if (file) {
            struct stat st {};
            // Skips the prefix: "stdio:/tmp/a.iso" becomes "/tmp/a.iso".
            const std::string path = m_device.substr(6);
            const std::int64_t used = ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
            // A blank file drive has 0 used and the whole emulated capacity free; otherwise the
            // file's size is used and nothing is free. A file that cannot be examined counts as
            // size 0.
            disc.usedBytes = disc.status == BackendDisc::kBlank ? 0 : used;
            disc.freeBytes = disc.status == BackendDisc::kBlank ? m_options.emulatedCapacity : 0;
        } else {
            disc.freeBytes = static_cast<std::int64_t>(burn_disc_available_space(drive, nullptr));
            int capacity = 0;
            if (disc.status != BackendDisc::kBlank && burn_get_read_capacity(drive, &capacity, 0) > 0)
                disc.usedBytes = static_cast<std::int64_t>(capacity) * 2048;
        }
        // Concluded from the status alone; the disc is not searched for a file system.
        disc.hasFileSystem = disc.status == BackendDisc::kAppendable || disc.status == BackendDisc::kFull;
        if (disc.status == BackendDisc::kBlank || disc.status == BackendDisc::kAppendable) {
            burn_write_opts* opts = burn_write_opts_new(drive);
            int lba = 0;
            int nwa = 0;
            // Track 0 asks for the next track, the one not yet written. If the drive gives no
            // answer, the caller's value in disc stays untouched.
            if (opts && burn_disc_track_lba_nwa(drive, opts, 0, &lba, &nwa) > 0)
                disc.nextWritableAddress = static_cast<std::uint32_t>(nwa);
            if (opts)
                burn_write_opts_free(opts);
        }
        return true;
    }

    // Speeds come in the order the drive lists them, neither sorted nor freed of duplicates. The
    // list is empty without a drive or when the query fails.
    std::vector<std::uint32_t> SpeedList() override
    {
        std::vector<std::uint32_t> speeds;
        burn_drive* drive = m_drive.load();
        if (!drive)
            return speeds;
        if (IsFileDrive(m_device))
            return {NominalSpeed(m_options.emulatedProfile)};
        burn_speed_descriptor* list = nullptr;
        if (burn_drive_get_speedlist(drive, &list) > 0) {
            for (burn_speed_descriptor* item = list; item; item = item->next)
                if (item->write_speed > 0)
                    speeds.push_back(static_cast<std::uint32_t>(item->write_speed));
            burn_drive_free_speedlist(&list);
        }
        return speeds;
    }

    bool SetWriteSpeed(std::uint32_t kbps) override
    {
        burn_drive* drive = m_drive.load();
        if (!drive)
            return false;
        // A read speed of 0 leaves reading at the maximum; only the write speed is chosen.
        burn_drive_set_speed(drive, 0, static_cast<int>(kbps));
        // Kept for GetWriteSpeed, which falls back on it when the drive names no speed and reports
        // it for a file drive.
        m_speed = kbps;
        return true;
    }

    std::uint32_t GetWriteSpeed() override
    {
        burn_drive* drive = m_drive.load();
        if (!drive)
            return 0;
        if (IsFileDrive(m_device))
            return m_speed ? m_speed : NominalSpeed(m_options.emulatedProfile);
        const int speed = burn_drive_get_write_speed(drive);
        return speed > 0 ? static_cast<std::uint32_t>(speed) : m_speed;
    }

    // Builds the same image WriteTree would, asks its source for the length and drops it again, so
    // the size includes directories and both name trees. It needs no drive.
    bool ImageSize(const BurnTree& tree, const BurnVolumeIds& ids, std::int64_t& bytes) override
    {
        ImageHolder holder;
        if (!BuildImage(tree, ids, m_nameBytes, holder))
            return false;
        bytes = static_cast<std::int64_t>(holder.source->get_size(holder.source));
        return bytes > 0;
    }

    bool WriteTree(const BurnTree& tree, const BurnVolumeIds& ids, const BurnEventFunction& events) override
    {
        burn_drive* drive = m_drive.load();
        if (!drive)
            return false;
        // Declared before the disc objects are made and destroyed after they are freed, so the
        // source outlives the whole write.
        ImageHolder holder;
        if (!BuildImage(tree, ids, m_nameBytes, holder))
            return false;
        burn_disc* disc = burn_disc_create();
        burn_session* session = burn_session_create();
        burn_track* track = burn_track_create();
        burn_disc_add_session(disc, session, BURN_POS_END);
        burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
        // A refusal is only noted here and tested before the write, so that the objects made so
        // far are still freed below.
        const bool sourced = burn_track_set_source(track, holder.source) == BURN_SOURCE_OK;
        burn_session_add_track(session, track, BURN_POS_END);
        burn_write_opts* opts = burn_write_opts_new(drive);
        burn_write_opts_set_write_type(opts, BURN_WRITE_TAO, BURN_BLOCK_MODE1);
        burn_write_opts_set_underrun_proof(opts, 1);
        // No further session is to follow, so the disc is closed after this one.
        burn_write_opts_set_multi(opts, 0);
        burn_write_opts_set_perform_opc(opts, 0);
        char reasons[BURN_REASONS_LEN] = {};
        bool written = false;
        // The precheck matches the options against the loaded medium. If it refuses, no event is
        // sent, written stays false and control falls through to the clean-up.
        if (sourced && burn_precheck_write(opts, disc, reasons, 0) > 0) {
            events(4, 0, 0);
            // Returns at once while the library writes on a thread of its own; the loop below has
            // to wait for idle before anything in use is freed.
            burn_disc_write(opts, disc);
            bool closing = false;
            burn_progress progress {};
            burn_drive_status status;
            // The end is seen within a few milliseconds, so a small image is not held back by the
            // poll; progress is still reported only every 50 ms.
            constexpr auto kPoll = std::chrono::milliseconds(2);
            constexpr auto kReport = std::chrono::milliseconds(50);
            // Set one interval back so that the first progress is reported without delay.
            auto reported = std::chrono::steady_clock::now() - kReport;
            while ((status = burn_drive_get_status(drive, &progress)) != BURN_DRIVE_IDLE) {
                const auto now = std::chrono::steady_clock::now();
                // Reports carry the total first and the sectors done second. A total of 0 is held
                // back, so the receiver can divide by it; a poll 40 ms after the last report is
                // skipped, one at 50 ms goes out.
                if (status == BURN_DRIVE_WRITING && progress.sectors > 0 && now - reported >= kReport) {
                    reported = now;
                    events(12, static_cast<std::uint64_t>(progress.sectors), static_cast<std::uint64_t>(progress.sector));
                }
                // The drive may pass through both closing states over many polls; the flag lets
                // the event out once.
                if (!closing && (status == BURN_DRIVE_CLOSING_SESSION || status == BURN_DRIVE_CLOSING_TRACK)) {
                    closing = true;
                    events(41, 0, 0);
                }
                std::this_thread::sleep_for(kPoll);
            }
            // Idle is also reached after an error or a cancel, so success is asked for separately
            // and event 8 is sent for a good write only.
            written = burn_drive_wrote_well(drive) == 1;
            if (written)
                events(8, 0, 0);
        }
        burn_write_opts_free(opts);
        burn_track_free(track);
        burn_session_free(session);
        burn_disc_free(disc);
        return written;
    }

    // Only asks the library to stop. A WriteTree under way keeps polling until the drive is idle
    // and then returns the outcome.
    void Cancel() override
    {
        if (burn_drive* drive = m_drive.load())
            burn_drive_cancel(drive);
    }

    bool Erase(bool fast) override
    {
        burn_drive* drive = m_drive.load();
        if (!drive || burn_disc_erasable(drive) != 1)
            return false;
        // Starts the erasure in the background; the loop blocks the caller until the drive is
        // idle, without reporting progress.
        burn_disc_erase(drive, fast ? 1 : 0);
        burn_progress progress {};
        while (burn_drive_get_status(drive, &progress) != BURN_DRIVE_IDLE)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return burn_drive_wrote_well(drive) == 1;
    }

    bool Eject() override
    {
        if (!m_drive.load())
            return false;
        // Ejecting is part of giving the drive back, so afterwards the engine holds none and Grab
        // is needed before any further disc call.
        Release(true);
        return true;
    }

    // libburn keeps the tray locked while the drive is grabbed and frees it on release.
    bool LockTray(bool) override { return m_drive.load() != nullptr; }

private:
    LibBurnOptions m_options;
    BurnNameBytesFunction m_nameBytes;
    bool m_started = false;
    // Null while no drive is grabbed; the methods that need a drive test it first.
    std::atomic<burn_drive*> m_drive{nullptr};
    // Set and freed together with m_drive, which points into what it describes.
    burn_drive_info* m_info = nullptr;
    // Keeps the last address after a release, so it means something only while m_drive is set.
    std::string m_device;
    std::uint32_t m_speed = 0;
};

class Module final : public ILibBurnModule {
public:
    std::unique_ptr<IBurnBackend> Make(const LibBurnOptions& options, BurnNameBytesFunction nameBytes) override
    {
        // BuildImage calls the conversion without testing it, so an engine is never made without
        // one.
        if (!nameBytes)
            return nullptr;
        return std::make_unique<LibBurnBackend>(options, nameBytes);
    }
};

} // namespace

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name. The object is static and belongs to the module: callers must not delete it.
extern "C" __attribute__((visibility("default"))) ILibBurnModule* OrquilLibBurnModule()
{
    static Module module;
    return &module;
}
