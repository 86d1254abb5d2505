#pragma once
// The online frame's own commands. They come after the current view's command target: the frame
// switches between its web and file views, closes, opens the online options and its help, and
// hands the transfer, sync and keyword commands to the file view, whichever view shows.

#include "platform/widgets/CCmdTarget.h"

#include <functional>

class COnlineFrameContent;

inline constexpr UINT ID_ONLINE_SHOW_WEB = 21790;
inline constexpr UINT ID_ONLINE_SHOW_WEB_MENU = 21962;
inline constexpr UINT ID_ONLINE_SHOW_FILES = 21791;
inline constexpr UINT ID_ONLINE_SHOW_FILES_MENU = 21963;
/// The options dialog's page of Online mode.
inline constexpr int kOnlineOptionsPage = 21908;
/// The help topic of Online mode.
inline constexpr char16_t kOnlineHelpTopic[] = u"15";

class OnlineFrameCommands final : public CCmdTarget {
public:
    struct Actions {
        /// File > Exit: the frame's own close request.
        std::function<void()> close;
        /// The options dialog at its online page.
        std::function<void()> onlineOptions;
        /// The help file at the online context.
        std::function<void()> help;
        /// Shows the transfer status window, or hides it when it shows.
        std::function<void()> toggleTransfers;
    };

    /// fileView runs the transfer and sync commands, localBrowser the keyword commands of the
    /// Manage browser; without them those commands are disabled.
    OnlineFrameCommands(COnlineFrameContent& content, CCmdTarget* fileView, CCmdTarget* localBrowser, Actions actions);

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

private:
    COnlineFrameContent& m_content;
    CCmdTarget* m_fileView;
    CCmdTarget* m_localBrowser;
};
