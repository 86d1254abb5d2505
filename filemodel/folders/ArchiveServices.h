#pragma once
// What the archive folders need of the program around them: the archive plug-in of a path (the
// plug-in manager's lookup by extension) and the dialog that asks for an archive password. Both
// are installed by the application; tests install their own.

#include <cstdint>
#include <memory>
#include <string>

class AM_PlugIn;
class PlugInManager;

/// The archive plug-ins, as the archive folders look them up.
class IArchivePlugInHost {
public:
    virtual ~IArchivePlugInHost() = default;
    /// The loaded plug-in that lists the path's extension; null when none can take it.
    virtual AM_PlugIn* FindArchiver(const std::u16string& path) = 0;
    /// The loaded plug-in that writes zips, with the ID of its zip format; null when none. By
    /// default the plug-in of a ".zip" name, when it lists a zip format it can write.
    virtual AM_PlugIn* FindZipArchivePlugIn(std::uint32_t& formatId);
};

/// The plug-in manager's archive plug-ins.
class CManagerArchivePlugInHost : public IArchivePlugInHost {
public:
    explicit CManagerArchivePlugInHost(PlugInManager& manager) : m_manager(manager) {}
    AM_PlugIn* FindArchiver(const std::u16string& path) override;
    AM_PlugIn* FindZipArchivePlugIn(std::uint32_t& formatId) override;

private:
    PlugInManager& m_manager;
};

/// The archive password dialog. Called on any thread, never with a folder-model lock held; the
/// program's dialog runs on the user-interface thread.
class IArchivePasswordPrompt {
public:
    virtual ~IArchivePasswordPrompt() = default;
    /// Asks for the password of name (an archive or member path); false when cancelled.
    virtual bool AskPassword(const std::u16string& name, std::string& password) = 0;
};

/// The process-wide services (null for none); installing answers the previous one. The caller
/// keeps an installed service alive.
IArchivePlugInHost* SetArchivePlugInHost(IArchivePlugInHost* host);
IArchivePlugInHost* GetArchivePlugInHost();
IArchivePasswordPrompt* SetArchivePasswordPrompt(IArchivePasswordPrompt* prompt);
IArchivePasswordPrompt* GetArchivePasswordPrompt();

/// Overwrites the text's bytes before it is dropped.
void WipeSecret(std::string& secret);
