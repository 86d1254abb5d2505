/*
 * Settles name clashes before files go into an online folder. Both public entry points build a
 * list of paths with a parallel list of folder flags and hand them to ResolveCandidates, which
 * shortens the lists in place. There each file is checked against the folder's children in the
 * tree, then against the earlier files of the list. A false result means a busy item, a cancel or
 * nothing left to send, and the list may already have been shortened by then. MakeUniqueName takes
 * the other way, changing a name until it is free.
 */
#include "online/model/COnlineDataTree.h"
#include "online/model/OnlineNames.h"
#include "online/transfer/COnlineManager.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The answers expected from the resolveCollision prompt. Any other value changes nothing, and the
// file stays in the list.
constexpr int kReplace = 21972;
constexpr int kSkip = 21973;
constexpr int kReplaceAll = 10403;
constexpr int kCancel = 2;

std::u16string BaseName(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

/// The name the file will have online.
std::u16string OnlineNameOf(const std::u16string& path, bool convertToJpeg)
{
    return OnlineUploadName(BaseName(path), convertToJpeg);
}

} // namespace

// "photo.jpg" becomes "photo 1.jpg" and, if that is taken too, "photo 2.jpg". Returns whether the
// name was changed; without a folder it is left alone.
bool COnlineContextHolder::MakeUniqueName(const OnlineNodePtr& folder, std::u16string& name) const
{
    bool changed = false;
    while (folder && m_context->tree.FindChildByName(folder, name)) {
        const std::size_t dot = name.find_last_of(u'.');
        const std::u16string extension = dot == std::u16string::npos ? std::u16string() : name.substr(dot);
        std::u16string rest = name.substr(0, name.size() - extension.size());
        const std::size_t blank = rest.find_last_of(u' ');
        // A blank at the very start does not count as a separator, so " 1.jpg" becomes " 1 1.jpg".
        if (blank == std::u16string::npos || blank == 0) {
            rest += u" 1";
        } else {
            const std::u16string tail = rest.substr(blank);
            // This compares text, not numbers: " 100" sorts between " 1" and " 99" and is counted
            // up to 101, while " 999" sorts after " 99", so "photo 999" becomes "photo 999 1".
            if (tail.compare(u" 1") >= 0 && tail.compare(u" 99") <= 0) {
                // The digits after the blank, read up to the first other character.
                long long value = 0;
                // The bound on value ends the reading after ten digits at most, so a long run of
                // digits cannot overflow.
                for (std::size_t i = blank + 1; i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9' && value < 1000000000; ++i)
                    value = value * 10 + (rest[i] - u'0');
                const std::string digits = std::to_string(value + 1);
                rest = rest.substr(0, blank) + u" " + std::u16string(digits.begin(), digits.end());
            } else {
                rest += u" 1";
            }
        }
        name = rest + extension;
        changed = true;
    }
    return changed;
}

bool COnlineContextHolder::ResolveCollisions(std::vector<std::u16string>& localPaths, const OnlineNodePtr& folder,
                                             bool convertToJpeg, bool silent)
{
    std::vector<bool> folders;
    folders.reserve(localPaths.size());
    for (const std::u16string& path : localPaths) {
        std::error_code error;
        // With the error code a path that cannot be examined does not throw; it counts as a file.
        folders.push_back(std::filesystem::is_directory(std::filesystem::path(CString(path).ToUtf8()), error));
    }
    return ResolveCandidates(localPaths, folders, folder, convertToJpeg, silent);
}

bool COnlineContextHolder::ResolveCollisionsLocked(const std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& folder,
                                                   bool convertToJpeg, std::vector<OnlineNodePtr>& kept)
{
    // ResolveCandidates takes contextLock again on this thread, so the lock must allow that.
    // Holding it from here keeps the paths and flags in step with the items until kept is filled.
    std::lock_guard guard(m_context->contextLock);
    std::vector<std::u16string> paths;
    std::vector<bool> folders;
    for (const OnlineNodePtr& node : nodes) {
        paths.push_back(node ? node->GetPath() : std::u16string());
        folders.push_back(node && node->IsFolder());
    }
    const bool result = ResolveCandidates(paths, folders, folder, convertToJpeg, false);
    // The items share one folder, so each path names one of them.
    kept.clear();
    // Runs after a false result as well, so callers must look at the result before using kept.
    // Null nodes are dropped here.
    for (const OnlineNodePtr& node : nodes)
        if (node && std::find(paths.begin(), paths.end(), node->GetPath()) != paths.end())
            kept.push_back(node);
    return result;
}

// Keeps the list in order and, apart from folders, which are passed over, compares files by their
// online names. contextLock is held throughout, also while a prompt is open.
bool COnlineContextHolder::ResolveCandidates(std::vector<std::u16string>& localPaths, std::vector<bool>& folders,
                                             const OnlineNodePtr& folder, bool convertToJpeg, bool silent)
{
    std::lock_guard guard(m_context->contextLock);
    // When silent, or with no prompt set, existing items count as to be replaced and no question
    // is asked.
    const bool ask = !silent && static_cast<bool>(m_prompts.resolveCollision);
    bool replaceAll = false;
    std::vector<bool> replacing(localPaths.size(), false);
    auto isFolder = [&](std::size_t index) { return static_cast<bool>(folders[index]); };
    // The three vectors share one index and must shrink together. Items after the erased one move
    // down, so callers must adjust their own index.
    auto erase = [&](std::size_t index) {
        localPaths.erase(localPaths.begin() + static_cast<long>(index));
        replacing.erase(replacing.begin() + static_cast<long>(index));
        folders.erase(folders.begin() + static_cast<long>(index));
    };
    for (std::size_t i = 0; i < localPaths.size();) {
        if (isFolder(i)) {
            ++i;
            continue;
        }
        const std::u16string name = OnlineNameOf(localPaths[i], convertToJpeg);
        bool skipped = false;
        if (const OnlineNodePtr existing = m_context->tree.FindChildByName(folder, name)) {
            // One busy item ends the whole run, even after "replace all" was chosen.
            if (existing->BusyKind != 0) {
                if (!silent && m_prompts.reportItemBusy)
                    m_prompts.reportItemBusy();
                return false;
            }
            if (!replaceAll) {
                if (!ask) {
                    replacing[i] = true;
                } else {
                    const int answer = m_prompts.resolveCollision(existing->GetPath(), localPaths[i]);
                    if (answer == kSkip) {
                        erase(i);
                        skipped = true;
                    } else if (answer == kReplace) {
                        replacing[i] = true;
                    } else if (answer == kReplaceAll) {
                        replaceAll = true;
                    } else if (answer == kCancel) {
                        return false;
                    }
                }
            }
        }
        // The next item has moved into place i, so i must not advance.
        if (skipped)
            continue;
        // Two files of the list meeting under one online name (case counts here).
        bool removedSelf = false;
        for (std::size_t j = 0; j < i; ++j) {
            if (isFolder(j) || OnlineNameOf(localPaths[j], convertToJpeg) != name)
                continue;
            std::size_t drop = i;
            // If the existing online item is to be replaced, the earlier file of the list does it
            // and the later one goes. With no one to ask and nothing online to replace, the later
            // file wins.
            if (replaceAll || replacing[i]) {
                drop = i;
            } else if (!ask) {
                drop = j;
            } else {
                // The later file stands where the dialog shows the existing item: replace drops it
                // in favour of the earlier one, skip drops the earlier one.
                const int answer = m_prompts.resolveCollision(localPaths[i], localPaths[j]);
                if (answer == kSkip)
                    drop = j;
                else if (answer == kReplace)
                    drop = i;
                else if (answer == kReplaceAll) {
                    drop = i;
                    replaceAll = true;
                } else if (answer == kCancel)
                    return false;
                else
                    break;
            }
            erase(drop);
            // Must be worked out before i is lowered: with i = 1 and j = 0, the lowered i would
            // equal drop, and the surviving file would be taken for the removed one.
            removedSelf = drop == i;
            // Removing an earlier entry moves the current one down. With i = 2 and j = 0 the file
            // is now at 1, and the step at the end of the loop goes on to 2, the next unchecked
            // one.
            if (drop == j)
                --i;
            break;
        }
        if (!removedSelf)
            ++i;
    }
    // An empty list gives false, whether it came in empty or every file was skipped.
    return !localPaths.empty();
}
