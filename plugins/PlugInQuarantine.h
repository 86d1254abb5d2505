#pragma once
// The quarantine: a per-user list of image files that made a decoder plug-in fault. No decoder
// is given such a file again (its open is refused with -7). Paths are stored as UTF-8 in the
// registry value "quarantinedfiles" (zero-terminated strings, then one more zero byte).

#include "plugins/PlugIn.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class PlugInQuarantine {
public:
    PlugInQuarantine() = default;
    ~PlugInQuarantine() { Close(); }
    PlugInQuarantine(const PlugInQuarantine&) = delete;
    PlugInQuarantine& operator=(const PlugInQuarantine&) = delete;

    /// Reads "enable" (default on) and "quarantinedfiles" from the quarantine key, creating it.
    void Open();
    /// Frees the remembered open files; later calls do nothing.
    void Close();

    bool IsQuarantined(const std::u16string& path);
    void RememberOpenFile(PlugInHandle handle, const std::u16string& path);
    void ForgetOpenFile(PlugInHandle handle);
    /// Offers the file behind an open handle; true when it was added.
    bool OfferOpenFile(PlugIn* plugIn, PlugInHandle handle, bool unattended);
    /// Asks the user (unless unattended) and adds the file; true when it was added.
    bool OfferFile(PlugIn* plugIn, const std::u16string& path, bool unattended);

    bool IsEnabled();
    /// The list as the quarantine dialog edits it, read again from the registry.
    std::vector<std::u16string> ReadFiles();
    /// What the dialog's OK stores: the edited list and the on/off switch.
    void StoreFiles(const std::vector<std::u16string>& files, bool enabled);
    std::size_t OpenFileCount();

private:
    void ReadList();
    void WriteList();

    std::recursive_mutex m_lock;
    bool m_opened = false;
    bool m_closed = false;
    int m_enabled = 1;
    std::vector<std::string> m_files;
    std::unordered_map<PlugInHandle, std::u16string> m_openFiles;
};
