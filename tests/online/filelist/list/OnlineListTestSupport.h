/*
 * Lets a test drive the file list's controller with no real service and no real list window. What
 * the controller asks for lands in public containers, and the answers it gets are either fixed or
 * taken from fields the test sets beforehand. Notifications wait in a queue until the test calls
 * Deliver, which hands them to the controller's handlers in the order they were posted. Only that
 * queue is locked, so the other fields are for one thread at a time.
 */
#pragma once
// The online file list's tests: a request service that records what it is asked, and a list view
// that records the controller's calls and keeps its posts until the test delivers them.

#include "online/filelist/list/IOnlineFileListView.h"
#include "online/filelist/list/OnlineFileListController.h"
#include "online/filelist/list/OnlineFileItem.h"
#include "online/filelist/list/OnlineListRequests.h"
#include "online/model/COnlineEntry.h"

#include <QImage>
#include <QWidget>

#include <mutex>
#include <string>
#include <vector>

namespace online_list_test {

/// A file whose picture is given, as the thumbnail cache hands it over.
class GivenPictureItem : public OnlineFileItem {
public:
    GivenPictureItem(const OnlineItemContext* context, OnlineNodePtr node, QImage picture)
        : OnlineFileItem(context, std::move(node)), m_picture(std::move(picture))
    {
    }
    // The requested size is ignored and the picture comes back at its own size. A null picture
    // makes the result false, yet out is overwritten all the same.
    bool GetThumbnail(QSize, QImage& out) override
    {
        out = m_picture;
        return !out.isNull();
    }

private:
    QImage m_picture;
};

// The logged requests store their arguments and report success without changing the nodes, so a
// test sees what was asked for and not an effect. One call makes one entry: deleting three nodes
// together adds a single vector of three to deleted.
class RecordingRequests : public IOnlineListRequests {
public:
    bool DeleteNodes(const std::vector<OnlineNodePtr>& nodes) override
    {
        deleted.push_back(nodes);
        return true;
    }
    bool RenameNode(const OnlineNodePtr& node, const std::u16string& newName) override
    {
        renamed.emplace_back(node, newName);
        return true;
    }
    bool CreateFolder(const std::u16string& name, const OnlineNodePtr& parent) override
    {
        // The pair is stored parent first, the reverse of the parameter order.
        created.emplace_back(parent, name);
        return true;
    }
    bool MoveNodes(const std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& target) override
    {
        moved.emplace_back(nodes, target);
        return true;
    }
    bool CopyNodes(const std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& target) override
    {
        copied.emplace_back(nodes, target);
        return true;
    }
    bool UploadLocal(const std::vector<std::u16string>& paths, const OnlineNodePtr& target) override
    {
        uploaded.emplace_back(paths, target);
        return true;
    }
    bool SetShareState(const OnlineNodePtr&, int) override { return true; }
    bool GetShareLink(const OnlineNodePtr&, std::u16string& link) override
    {
        link = u"https://service.test/share/1";
        return true;
    }
    bool IsShared(const OnlineNodePtr& folder) override
    {
        // Nodes are compared by the object they point to, so another node with equal contents does
        // not count. The test fills this list itself; SetShareState adds nothing to it.
        for (const auto& node : shared) {
            if (node.Get() == folder.Get())
                return true;
        }
        return false;
    }

    std::vector<std::vector<OnlineNodePtr>> deleted;
    std::vector<std::pair<OnlineNodePtr, std::u16string>> renamed;
    std::vector<std::pair<OnlineNodePtr, std::u16string>> created;
    std::vector<std::pair<std::vector<OnlineNodePtr>, OnlineNodePtr>> moved;
    std::vector<std::pair<std::vector<OnlineNodePtr>, OnlineNodePtr>> copied;
    std::vector<std::pair<std::vector<std::u16string>, OnlineNodePtr>> uploaded;
    std::vector<OnlineNodePtr> shared;
};

/// Keeps the rows as the controller reports them, so a test can compare them with its items.
class RecordingView : public IOnlineFileListView {
public:
    struct Post {
        UINT message;
        std::unique_ptr<OnlineChangeRecord> record;
    };

    void PostViewMessage(UINT message, std::unique_ptr<OnlineChangeRecord> record) override
    {
        std::lock_guard lock(m_lock);
        m_posts.push_back({message, std::move(record)});
    }
    /// Runs the controller's handlers for everything posted so far, on the calling thread.
    int Deliver(IOnlineFileListController& controller)
    {
        std::vector<Post> posts;
        {
            // The queue is emptied under the lock, but the handlers run after its release. A
            // handler may thus post again, which would deadlock on the non-recursive mutex if it
            // were still held. With two posts queued and a third made by a handler, this call
            // returns 2 and the third waits for the next Deliver.
            std::lock_guard lock(m_lock);
            posts.swap(m_posts);
        }
        for (Post& post : posts) {
            switch (post.message) {
            case OFLM_ITEMSADDED: controller.OnItemsAdded(std::move(post.record)); break;
            case OFLM_ITEMSREMOVED: controller.OnItemsRemoved(std::move(post.record)); break;
            case OFLM_CURRENTFOLDERCHANGED: controller.OnCurrentFolderChanged(); break;
            case OFLM_ITEMSUPDATED: controller.OnItemsUpdated(std::move(post.record)); break;
            case OFLM_ITEMSCHANGED: controller.OnItemsChanged(std::move(post.record)); break;
            case OFLM_ITEMSREORDERED: controller.OnItemsReordered(std::move(post.record)); break;
            case OFLM_SIGNINRESULT: controller.OnSignInResult(); break;
            // Only the error kind is passed on, 0 when the post has no record. The record stays in
            // posts and is freed when Deliver returns.
            case OFLM_REQUESTERROR: controller.OnRequestError(post.record ? post.record->ErrorKind : 0); break;
            default: break;
            }
        }
        return static_cast<int>(posts.size());
    }
    // Looks without taking, so a later Deliver still finds the posts.
    std::vector<UINT> PostedMessages()
    {
        std::lock_guard lock(m_lock);
        std::vector<UINT> messages;
        for (const Post& post : m_posts)
            messages.push_back(post.message);
        return messages;
    }

    void OnItemsInserted(const std::vector<int>& inserted) override
    {
        // Each number must be valid in the list as it stands by then. On a list of two, {1, 3}
        // works: the first insertion makes it three long, and 3 is then its end. {3, 1} would
        // point past the end. The stored value is the row at insertion and is not renumbered when
        // later rows shift it.
        for (int row : inserted)
            rows.insert(rows.begin() + row, row);
        insertedCalls.push_back(inserted);
    }
    void OnItemsRemoved(const std::vector<int>& removed) override
    {
        // Each erase shifts the rows behind it, so numbers that refer to the list before the call
        // must come highest first. With four rows, {3, 1} drops the last and the second; {1, 3}
        // would miss the three that are left.
        for (int row : removed)
            rows.erase(rows.begin() + row);
        removedCalls.push_back(removed);
    }
    void ResetItems() override
    {
        rows.clear();
        ++resets;
    }
    void RedrawItem(int row) override { redrawn.push_back(row); }
    void RedrawAll() override { ++redrawAll; }
    void BeginRename(int) override {}
    void CancelRename() override { ++renameCancels; }
    void ApplyViewOptions() override {}
    void ShowBusy(bool on) override { busy.push_back(on); }
    void SetStatusText(const std::u16string* text, bool) override { status = text ? *text : u"<default>"; }
    void SetViewMode(int mode) override { viewMode = mode; }
    void ShowSortColumn(int field, bool descending) override { sortShown.emplace_back(field, descending); }
    void SelectAll() override {}
    void ClearSelection() override
    {
        selected.clear();
        // The list control takes the keyboard focus here.
        if (takesFocus)
            takesFocus->setFocus(Qt::OtherFocusReason);
    }
    void InvertSelection() override {}
    void SelectItem(int row) override { selected.push_back(row); }
    std::vector<int> GetSelectedRows() override { return selected; }
    void SetThumbnailSize(int size) override { thumbnailSize = size; }
    bool ConfirmMove(const std::vector<OnlineDragItem>&, const std::u16string&) override { return true; }
    bool ConfirmTransfer(const std::vector<OnlineDragItem>& items, const std::u16string&) override
    {
        return !items.empty();
    }
    void ShowWarning(const std::u16string& text, const std::u16string*) override { warnings.push_back(text); }
    int ShowQuietMessage(const std::u16string& text, const std::u16string*, UINT) override
    {
        quietMessages.push_back(text);
        return 1;
    }
    // Proposal and limit are recorded first, so they are there after a refusal too. Without a
    // folderAnswer the call acts like a dismissed dialog. With one, the verifier must be callable,
    // and a name it rejects also gives nullopt.
    std::optional<std::u16string> AskFolderName(const std::u16string& proposal, int lengthLimit,
                                                std::function<bool(const std::u16string&)> verifier) override
    {
        askedProposal = proposal;
        askedLimit = lengthLimit;
        if (!folderAnswer)
            return std::nullopt;
        if (!verifier(*folderAnswer))
            return std::nullopt;
        return folderAnswer;
    }

    std::vector<int> rows;
    std::vector<std::vector<int>> insertedCalls;
    std::vector<std::vector<int>> removedCalls;
    int resets = 0;
    std::vector<int> redrawn;
    int redrawAll = 0;
    int renameCancels = 0;
    std::vector<bool> busy;
    std::u16string status;
    // Starts at -1 so that a call with mode 0 can be told from no call; askedLimit does the same.
    int viewMode = -1;
    std::vector<std::pair<int, bool>> sortShown;
    std::vector<int> selected;
    // Not owned. Null leaves the keyboard focus alone when the selection is cleared.
    QWidget* takesFocus = nullptr;
    int thumbnailSize = 0;
    std::vector<std::u16string> warnings;
    std::vector<std::u16string> quietMessages;
    std::u16string askedProposal;
    int askedLimit = -1;
    std::optional<std::u16string> folderAnswer;

private:
    std::mutex m_lock;
    std::vector<Post> m_posts;
};

} // namespace online_list_test
