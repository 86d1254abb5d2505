#pragma once
// Copying the photos of a phone (any mounted folder: the desktop's mount of a phone, or mass
// storage) into a folder, remembering what was copied so that the next run copies only new or
// changed files. The files known from the last complete run live under the program key's
// "MobilePhoneSync": "MobilePhoneDatabase" names the current scan sub-key
// ("MobilePhoneLastScan1" or "...2"), whose nested keys (one per path component) end in a file key
// holding "MobilePhoneLastModifiedTime" (8-byte FILETIME), "MobilePhoneFileSize" (8-byte double)
// and "MobilePhoneIsFile" (1).

#include "platform/registry/Registry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orquil::acquire {

struct PhoneFile {
    std::u16string path;
    std::uint64_t modified = 0; ///< FILETIME: 100 ns since 1601
    double size = 0;
};

class CMobilePhoneDatabase {
public:
    /// keyPath: the "MobilePhoneSync" key below the current user.
    explicit CMobilePhoneDatabase(std::u16string keyPath);
    ~CMobilePhoneDatabase();

    /// Starts a scan of the source: files of the last complete run (and of an unfinished run of the
    /// same source after it) are known; records go to the new scan sub-key.
    void Open(const std::u16string& source);
    bool IsKnown(const PhoneFile& file) const;
    /// Known from now on; stored with the other records of the pass by Flush.
    void Record(const PhoneFile& file);
    /// Writes the records not yet stored, in one registry transaction.
    void Flush();
    /// The new scan becomes the current one and the previous one goes: only after a complete pass.
    void Commit();

    /// The part of path after the source folder and one "/"; empty when path is not below it.
    static std::u16string RelativePath(const std::u16string& source, const std::u16string& path);

private:
    void LoadKnownFiles(const std::u16string& scanKey);

    std::u16string m_keyPath;
    std::u16string m_source;
    std::u16string m_previous;
    std::u16string m_new;
    struct Known {
        std::uint64_t modified;
        double size;
    };
    std::map<std::u16string, Known> m_known;
    std::vector<orquil::registry::SubKeyToWrite> m_pending;
};

class CMobilePhoneSync {
public:
    explicit CMobilePhoneSync(std::u16string programKey);
    ~CMobilePhoneSync();

    void LoadSettings();
    void SaveSettings();

    // Settings under "MobilePhoneSync".
    int EnableBrowseToFolder = 1;
    int EnableRemovePhotos = 0;
    int CreateDestSubfolder = 1;
    std::u16string SourceFolder;
    std::u16string DestinationFolder;
    /// Copy every found file, known or not.
    int CopyAll = 0;

    /// The effective destination: the folder, or a new "yyyyMMdd_HHmmss" sub-folder of it.
    void PrepareDestination(bool subfolder);
    const std::u16string& EffectiveDestination() const { return m_destination; }
    /// Lists the source with its sub-folders and opens the database's scan.
    void ScanAll();
    /// Lists again and keeps only the files the database does not know.
    void ScanNew();
    /// Copies found file i when it is new: the number copied so far, 0 when skipped or failed, -1
    /// outside the list.
    int CopyOne(std::size_t index);
    /// One pass over the found files; stops between two files when cancel is set. A complete
    /// pass removes the copied sources when asked to, and commits the scan; true when complete.
    /// onCopied: after each copied file (on the pass's thread), with the count so far and the copy.
    bool RunPass(const std::atomic<bool>& cancel,
                 const std::function<void(int copied, const std::u16string& path)>& onCopied = {});

    std::size_t GetFoundCount() const { return m_found.size(); }
    std::size_t GetCopiedCount() const { return m_copied.size(); }
    const std::vector<std::u16string>& CopiedFiles() const { return m_copied; }

private:
    void FinishCopy();

    std::u16string m_keyPath;
    CMobilePhoneDatabase m_database;
    std::vector<PhoneFile> m_found;
    std::vector<std::u16string> m_copied;
    std::vector<std::size_t> m_copiedSources;
    std::u16string m_destination;
    bool m_usesSubfolder = false;
};

} // namespace orquil::acquire
