#pragma once
// The image after the clone and heal strokes applied so far, with the texts of exactly those
// strokes, so that a repair render applies only the strokes that follow them. The develop
// processor, its requests and the repair stage share one through the chain's patch-cache
// interface.

#include "imaging/CDIBPtr.h"
#include "imaging/develop/DevelopRequest.h"

#include <memory>
#include <string>
#include <vector>

class CCloneHealCacheMgr : public DevelopCloneHealCache {
public:
    CCloneHealCacheMgr() = default;
    explicit CCloneHealCacheMgr(CDIBPtr image) : m_image(std::move(image)) {}
    ~CCloneHealCacheMgr() override;

    /// A counted copy of the cached image; null when nothing is cached.
    CDIBPtr GetImage() const override { return m_image; }
    void SetImage(CDIBPtr image) override { m_image = std::move(image); }
    /// The text of cached stroke index; empty for an index outside the list.
    std::u16string GetStroke(int index) const;
    std::u16string GetStroke(std::size_t index) const override;
    std::size_t GetStrokeCount() const override { return m_strokes.size(); }
    void AddStroke(std::u16string text) { m_strokes.push_back(std::move(text)); }
    /// Records slot index, the list growing to it. An empty text marks a stroke that was applied
    /// and changed nothing: it keeps its place so that the strokes after it keep theirs.
    void SetStroke(std::size_t index, std::u16string text) override;
    /// Drops the image and empties the list.
    void Clear() override;
    /// Keeps the cache only while its strokes are the first strokes of the current list, compared
    /// exactly (a stroke that changed nothing matches any); a null list leaves it as it is.
    void Revalidate(const std::vector<std::u16string>* current);
    /// Revalidate with the settings' strokes.
    void Update(const CDevelopParams& settings) override;
    /// Whether the cached strokes are the whole current list: the image is then the result.
    bool Covers(const std::vector<std::u16string>& current) const { return m_strokes == current; }

private:
    CDIBPtr m_image;
    std::vector<std::u16string> m_strokes;
};

/// The owner's counted handle: copies share one manager, the last one deletes it.
using CloneHealCacheRef = std::shared_ptr<CCloneHealCacheMgr>;
