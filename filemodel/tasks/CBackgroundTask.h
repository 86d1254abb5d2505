#pragma once
// The unit of work of the background engine: each task owns the worker thread that does its
// work and reports progress and status to the engine from that thread.

#include "core/ThreadStore.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/tasks/BackgroundTaskServices.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class CRegistrySettings;

/// What a task reports to.
class CBackgroundEngineBase {
public:
    virtual void OnTaskProgress(int taskID, int percent) = 0;
    virtual void OnTaskStatus(int taskID, int status) = 0;
    /// A task thread is about to run; the engine stays alive until it has ended.
    virtual void OnTaskThreadStarting() = 0;
    /// The thread's very last call: it touches neither its task nor the engine afterwards.
    virtual void OnTaskThreadEnded() = 0;

protected:
    ~CBackgroundEngineBase() = default;
};

class CBackgroundTask {
public:
    using QuitToken = CThreadStore::QuitThreadPtr;

    CBackgroundTask(CBackgroundEngineBase* engine, DirEntryRefCountPtr entry, BackgroundTaskType type, int priority);
    virtual ~CBackgroundTask();
    CBackgroundTask(const CBackgroundTask&) = delete;
    CBackgroundTask& operator=(const CBackgroundTask&) = delete;

    /// Creates the worker thread suspended; its ID, 0 when none was made.
    virtual DWORD Start() = 0;
    virtual BOOL Stop() = 0;
    virtual BOOL Pause() = 0;
    virtual BOOL Resume() = 0;
    /// Same type, and the task's entry refers to the same asset.
    virtual BOOL IsForEntry(int type, const DirEntryRefCountPtr& entry);
    virtual int GetProgress() = 0;
    virtual std::u16string GetName() = 0;
    virtual std::u16string GetDescription();
    virtual BOOL RequestCancel() { return 0; }
    virtual BOOL ShowsEntry() { return 1; }
    virtual BOOL CanPersist() = 0;
    virtual BOOL Save(CRegistrySettings& key) = 0;
    virtual BOOL Load(CRegistrySettings& key) = 0;
    virtual void UpdateCaption() {}
    virtual DirEntryRefCountPtr GetEntry();
    virtual int GetPriority() { return m_priority; }

    void SetEntry(const DirEntryRefCountPtr& entry);
    int GetID() const { return m_id; }
    BackgroundTaskType GetType() const { return m_type; }
    std::u16string GetCaption();
    DWORD GetThreadID() const { return m_threadId.load(); }
    QuitToken GetQuitToken();
    /// The path the engine's path index keeps the task under (empty without an entry).
    std::u16string GetEntryPath();

protected:
    void SetCaption(const std::u16string& caption);
    void SetThreadID(DWORD id) { m_threadId.store(id); }
    /// A fresh token for the next thread; the thread in flight keeps the old one.
    void RenewQuitToken();
    CBackgroundEngineBase* Engine() const { return m_engine; }

private:
    CBackgroundEngineBase* m_engine;
    std::mutex m_lock; // entry, caption and token: read by the engine and the views, replaced by the thread
    DirEntryRefCountPtr m_entry;
    std::u16string m_caption;
    int m_id;
    BackgroundTaskType m_type;
    int m_priority;
    std::atomic<DWORD> m_threadId{0};
    QuitToken m_quit;
};
