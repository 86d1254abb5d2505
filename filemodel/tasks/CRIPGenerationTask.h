#pragma once
// The preview task: renders one asset with its develop settings and refreshes its thumbnails
// after the settings changed.

#include "filemodel/tasks/CBackgroundTask.h"

class CRIPGenerationTask final : public CBackgroundTask {
public:
    CRIPGenerationTask(CBackgroundEngineBase* engine, IBackgroundDataManager* dataManager,
                       const DirEntryRefCountPtr& entry, CThumbnailCache* cache, SIZE thumbBox, int largestDisplay);
    /// The loading form: Load fills the entry and the caption.
    CRIPGenerationTask(CBackgroundEngineBase* engine, IBackgroundDataManager* dataManager);

    DWORD Start() override;
    BOOL Stop() override { return 1; }
    BOOL Pause() override;
    BOOL Resume() override;
    int GetProgress() override { return m_progress.load(); }
    std::u16string GetName() override { return GetCaption(); }
    std::u16string GetDescription() override;
    BOOL CanPersist() override { return 1; }
    /// "assetid" as REG_QWORD: asset IDs are 64-bit.
    BOOL Save(CRegistrySettings& key) override;
    /// Fails for an "assetid" that is missing, not a 32- or 64-bit number, not above 0, not
    /// catalogued, or whose asset cannot be rendered.
    BOOL Load(CRegistrySettings& key) override;
    void UpdateCaption() override;

    CThumbnailCache* GetThumbnailCache() const { return m_cache; }
    SIZE GetThumbBox() const { return m_thumbBox; }
    int GetLargestDisplaySize() const { return m_largestDisplay; }
    bool IsPaused() const { return m_paused.load() != 0; }

private:
    static DWORD ThreadProc(void* task);
    static BOOL ProgressCallback(void* task, int done, int total);
    bool Generate(const QuitToken& token);

    CThumbnailCache* m_cache = nullptr;
    int m_largestDisplay = 0;
    SIZE m_thumbBox{0, 0};
    IBackgroundDataManager* m_dataManager;
    std::atomic<int> m_progress{0};
    std::atomic<int> m_paused{0};
    /// The token of the thread in flight, for its progress call-backs.
    QuitToken m_runningToken;
};
