#pragma once
// Handing the current picture to other parts of the program: the photo-sharing services and the
// e-mail, upload, album and duplicate tools reached through command-extension plug-ins, and the
// private folder.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class CCmdExtInfoList;
class CDirRefTable;
class Viewer;

namespace orquil::viewer {

inline constexpr WORD VIEWER_SEND_SMUGMUG = 22656;
inline constexpr WORD VIEWER_SEND_FLICKR = 22657;
inline constexpr WORD VIEWER_SEND_FACEBOOK = 22658;
inline constexpr WORD VIEWER_SEND_ZENFOLIO = 22659;
inline constexpr WORD VIEWER_MOVE_TO_PRIVATE = 21857;

/// The feature of a command served by whichever command extension registered it (e-mail, FTP
/// upload, online album, online gallery, find duplicates); 0 for another command.
int ExtensionCommandFeature(WORD command);
/// The plug-in file and feature of a sending command; false for another command.
bool SendingServiceOf(WORD command, int& feature, std::u16string& fileName);
/// A file on a removable (2) or optical (5) drive goes into the private folder as a copy.
bool CopiesIntoPrivateFolder(int driveType);

/// What the commands reach of the rest of the program; tests replace each.
struct ViewerSharingHooks {
    /// Runs the named command-extension plug-in on the entries; false when none has that name.
    std::function<bool(Viewer& viewer, const std::u16string& fileName, const CDirRefTable& entries)> runExtension;
    /// Runs the command extension registered for the command; false when none is.
    std::function<bool(Viewer& viewer, WORD command, const CDirRefTable& entries)> runCommandExtension;
    /// Tells the user that no plug-in serves the command.
    std::function<void(Viewer& viewer, WORD command)> showUnavailable;
    /// The drive type of the folder that holds the entry (2 removable, 5 optical).
    std::function<int(const DirEntryRefCountPtr& entry)> driveTypeOf;
    /// Adds the file to the private folder (copy or move); 0 on success, else the folder's code.
    std::function<int(const std::u16string& path, bool copy)> addToPrivateFolder;
    /// Whether a private folder is there and open to take files.
    std::function<bool(Viewer& viewer)> privateFolderReady;
};
ViewerSharingHooks& GetViewerSharingHooks();

class ViewerSharing {
public:
    explicit ViewerSharing(Viewer& viewer);
    ~ViewerSharing();

    bool OnCommand(WORD command);
    bool GetCommandState(WORD command, bool& enabled, bool& checked);

    void SendThroughCommandExtension(WORD command);
    /// Runs an extension command on the viewer's pictures, or says that the tool is not there.
    void RunExtensionCommand(WORD command);
    void MoveToPrivateFolder();
    /// Whether a loaded command-extension plug-in of that file name has that command.
    bool IsCommandExtensionLoaded(const std::u16string& fileName, int commandIndex);
    /// Drops the list of command extensions; it is built again before the next command.
    void MarkCommandExtensionsStale();

private:
    bool RunExtension(const std::u16string& fileName, const CDirRefTable& entries);
    CCmdExtInfoList& CommandExtensions();

    Viewer& m_viewer;
    std::unique_ptr<CCmdExtInfoList> m_cmdExtInfo;
};

} // namespace orquil::viewer
