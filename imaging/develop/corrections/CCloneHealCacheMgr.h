#pragma once
// The image after the clone and heal strokes applied so far, with the texts of exactly those
// strokes, so that a repair render applies only the strokes that follow them.

#include "imaging/CDIBPtr.h"

#include <memory>
#include <string>
#include <vector>

class CCloneHealCacheMgr {
public:
    CCloneHealCacheMgr() = default;
    virtual ~CCloneHealCacheMgr();

    /// A counted copy of the cached image; null when nothing is cached.
    CDIBPtr GetImage() const { return m_image; }
    void SetImage(const CDIBPtr& image) { m_image = image; }
    /// The text of cached stroke index; empty for an index outside the list.
    std::u16string GetStroke(int index) const;
    int GetStrokeCount() const { return static_cast<int>(m_strokes.size()); }
    void AddStroke(std::u16string text) { m_strokes.push_back(std::move(text)); }
    /// Drops the image and empties the list.
    void Clear();
    /// Keeps the cache only while its strokes are the first strokes of the current list (compared
    /// exactly); a null list leaves it as it is.
    void Revalidate(const std::vector<std::u16string>* current);
    /// Whether the cached strokes are the whole current list: the image is then the result.
    bool Covers(const std::vector<std::u16string>& current) const { return m_strokes == current; }

private:
    CDIBPtr m_image;
    std::vector<std::u16string> m_strokes;
};

/// The owner's counted handle: copies share one manager, the last one deletes it.
using CloneHealCacheRef = std::shared_ptr<CCloneHealCacheMgr>;
