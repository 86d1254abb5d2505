#pragma once
// Excluding folders from the catalogue and including them again: the checks over the whole list
// before anything changes, the confirmation before an exclusion, and the default exclusions a new
// catalogue gets.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class IEntryDataManager;

/// Strings of the checks and the confirmation.
inline constexpr UINT IDS_EXCLUSION_CONFIRM = 822;
inline constexpr UINT IDS_EXCLUSION_NOT_A_FOLDER = 850;
inline constexpr UINT IDS_EXCLUSION_ALREADY_EXCLUDED = 851;
inline constexpr UINT IDS_EXCLUSION_NOT_EXCLUDED = 852;
inline constexpr UINT IDS_EXCLUSION_DONT_ASK_AGAIN = 3077;
inline constexpr UINT IDS_EXCLUSION_CAPTION = 1065;
inline constexpr UINT IDS_EXCLUSION_CANNOT_EXCLUDE = 1526;

class CExclusionController {
public:
    virtual ~CExclusionController() = default;

    /// The confirmation before an exclusion: OK true, Cancel false; dontAskAgain is the check box.
    using ConfirmRunner = std::function<bool(HWND owner, bool& dontAskAgain)>;
    /// Tests script it; empty shows the box with its check box.
    static void SetConfirmRunner(ConfirmRunner runner);

    struct Request {
        HWND owner = nullptr;
        /// 1 exclude, 0 include.
        int state = 1;
        bool showMessages = true;
        bool skipChecks = false;
        /// "InformAboutFolderExclusion": read before the confirmation, cleared by its check box.
        DWORD* informAboutExclusion = nullptr;
    };

    /// Sets or clears the exclusion of every entry (and of its linked entry). Every entry is
    /// checked first; a failed check or a cancelled confirmation changes nothing and answers false.
    static bool SetFoldersExcluded(const Request& request, const CDirRefTable& entries);
    /// Appends the entries of the default exclusions; paths the data manager has no entry for are
    /// left out and named in missing.
    static void GetDefaultExclusions(IEntryDataManager* dataManager, CDirRefTable& entries,
                                     std::vector<std::u16string>* missing = nullptr);
    /// Excludes every default exclusion at once (after a new catalogue was made).
    static void ApplyDefaultExclusions(IEntryDataManager* dataManager);
    /// Drops a trailing separator and excludes the path's entry when there is one.
    static bool ExcludeFolderPath(std::u16string& path, IEntryDataManager* dataManager);
    static int ShowError(HWND owner, UINT stringId);
};
