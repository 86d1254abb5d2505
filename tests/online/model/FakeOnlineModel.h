#pragma once
// An online model for tests: a data tree over entries made from paths, browsing that makes a folder
// current and announces it, and a sign-in that answers from a worker thread as the real one does.

#include "online/model/COnlineEntry.h"
#include "online/model/COnlineModel.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace online_test {

class FakeOnlineModel : public COnlineModel {
public:
    FakeOnlineModel() : m_tree(COnlineEntry::Make(kOnlineStorageRoot, true)) {}
    ~FakeOnlineModel() override { JoinWorkers(); }

    bool IsConnected() const override { return connected.load(); }
    bool IsSignedIn() const override { return signedIn.load(); }
    void SignIn(const std::u16string& userName, const std::u16string& password) override
    {
        {
            std::lock_guard lock(m_lock);
            signInUser = userName;
            signInPassword = password;
        }
        ++signIns;
        m_workers.emplace_back([this, good = acceptSignIn.load()] {
            {
                // A held sign-in answers only once the test lets it.
                std::unique_lock lock(m_holdLock);
                m_holdChanged.wait(lock, [this] { return !holdSignIn; });
            }
            if (good) {
                signedIn = true;
                m_notifier.NotifySignedIn();
            } else {
                m_notifier.NotifyShowPage(u"http://service.test/badlogin.php");
            }
        });
    }
    void SignOut() override
    {
        signedIn = false;
        m_notifier.NotifySignedOut();
    }
    bool EndOnlineSession(int) override { return allowEnd; }
    bool BrowseFolder(const OnlineNodePtr& folder, bool makeCurrent, bool, bool) override
    {
        if (!folder)
            return false;
        browsed.push_back(folder->GetPath());
        if (makeCurrent) {
            {
                std::lock_guard lock(m_lock);
                m_current = folder;
            }
            m_notifier.NotifyCurrentFolderChanged(folder);
        }
        return true;
    }
    bool OpenFolderByPath(const std::u16string& onlinePath, bool makeCurrent, bool reload) override
    {
        opened.push_back(onlinePath);
        OnlineNodePtr node = m_tree.FindNodeByPath(onlinePath);
        return node && BrowseFolder(node, makeCurrent, reload, true);
    }
    bool WaitForListings(bool showProgress) override
    {
        waits.push_back(showProgress);
        return true;
    }
    bool IsUploadableFile(const std::u16string& localPath) const override
    {
        return !uploadableFile || uploadableFile(localPath);
    }
    OnlineNodePtr GetCurrentFolder() const override
    {
        std::lock_guard lock(m_lock);
        return m_current;
    }
    COnlineDataTree& GetDataTree() override { return m_tree; }
    COnlineChangeNotifier& GetNotifier() override { return m_notifier; }
    std::u16string GetRootPath() const override { return kOnlineStorageRoot; }
    std::u16string GetAccountDisplayName() const override { return u"Alice"; }
    std::u16string GetSignedInUserMD5() const override { return userMD5; }
    void RefreshClientProfile() override { ++profileRefreshes; }

    // The folder operations record what was asked and answer as the test sets.
    bool CreateFolder(const std::u16string& name, const OnlineNodePtr& parent) override
    {
        requests.push_back(u"create " + (parent ? parent->GetPath() : u"") + u"/" + name);
        return acceptRequests;
    }
    bool RenameFolder(const OnlineNodePtr& folder, const std::u16string& name) override
    {
        requests.push_back(u"rename " + (folder ? folder->GetPath() : u"") + u" " + name);
        return acceptRequests;
    }
    void DeleteFolders(const std::vector<OnlineNodePtr>& folders) override
    {
        for (const OnlineNodePtr& folder : folders)
            requests.push_back(u"delete " + (folder ? folder->GetPath() : u""));
    }
    void SetFolderPublic(const OnlineNodePtr& folder, bool isPublic) override
    {
        requests.push_back((isPublic ? u"public " : u"private ") + (folder ? folder->GetPath() : u""));
    }
    void UploadLocalItems(const CDirRefTable& items, const DirEntryRefCountPtr& target) override
    {
        RecordItems(u"upload", items, target);
    }
    std::u16string GetShareLink(const OnlineNodePtr& folder) override { return MakeOnlineShareLink(u"p1", folder); }
    bool MoveItems(const CDirRefTable& items, const DirEntryRefCountPtr& target, int) override
    {
        RecordItems(u"move", items, target);
        return true;
    }
    bool CopyItems(const CDirRefTable& items, const DirEntryRefCountPtr& target) override
    {
        RecordItems(u"copy", items, target);
        return true;
    }
    void RecordItems(const std::u16string& what, const CDirRefTable& items, const DirEntryRefCountPtr& target)
    {
        std::u16string text = what;
        for (int i = 0; i < items.GetCount(); ++i)
            text += u" " + items.GetAt(i)->GetPath();
        text += u" -> " + (target.IsNull() ? std::u16string() : target->GetPath());
        requests.push_back(text);
    }

    /// Lets a held sign-in answer.
    void ReleaseSignIn()
    {
        std::lock_guard lock(m_holdLock);
        holdSignIn = false;
        m_holdChanged.notify_all();
    }
    void HoldSignIn()
    {
        std::lock_guard lock(m_holdLock);
        holdSignIn = true;
    }

    /// A folder below a parent, by its name.
    OnlineNodePtr AddFolder(const OnlineNodePtr& parent, const std::u16string& name, bool folder = true)
    {
        return m_tree.AddChild(parent, COnlineEntry::Make(parent->GetPath() + u"/" + name, folder), -1);
    }

    /// Sends from another thread, as the client's workers do.
    template <class Send> void FromWorker(Send send)
    {
        m_workers.emplace_back([this, send] { send(m_notifier); });
    }
    void JoinWorkers()
    {
        for (std::thread& worker : m_workers) {
            if (worker.joinable())
                worker.join();
        }
        m_workers.clear();
    }

    std::atomic<bool> connected{true};
    std::atomic<bool> signedIn{false};
    std::atomic<bool> acceptSignIn{true};
    std::atomic<int> signIns{0};
    std::atomic<int> profileRefreshes{0};
    bool allowEnd = true;
    std::u16string signInUser;
    std::u16string signInPassword;
    std::u16string userMD5;
    std::vector<std::u16string> browsed;
    /// What the upload side takes; every file when unset.
    std::function<bool(const std::u16string&)> uploadableFile;
    std::vector<std::u16string> opened;
    /// The waits for listings, by their progress flag.
    std::vector<bool> waits;
    std::vector<std::u16string> requests;
    bool acceptRequests = true;

private:
    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    bool holdSignIn = false;
    mutable std::mutex m_lock;
    COnlineChangeNotifier m_notifier;
    COnlineDataTree m_tree;
    OnlineNodePtr m_current;
    std::vector<std::thread> m_workers;
};

} // namespace online_test
