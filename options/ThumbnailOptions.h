#pragma once
// How thumbnails are laid out and drawn in the file lists, and the small group of the online file
// list that adds its own width to the frame's thumbnail group. Both save themselves when destroyed.

#include "core/LockedSharedRef.h"
#include "options/COptionsTemplate.h"

#include <array>
#include <cstdint>
#include <string>

/// A thumbnail box: the thumbnail fits inside it.
struct ThumbnailBoxSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const ThumbnailBoxSize&, const ThumbnailBoxSize&) = default;
};

/// The box of base width w and aspect a: ((2 - a) * w) by w above 1, else w by (w * a), truncated.
ThumbnailBoxSize ComputeThumbnailBoxSize(std::int32_t baseWidth, float aspect);

class CThumbnailOptions : public COptionsTemplate {
public:
    static constexpr int kOverlayCount = 16;
    /// The overlay that is never stored; off at construction.
    static constexpr int kUnstoredOverlay = 9;
    static constexpr std::int32_t kSmallBoxWidth = 80;

    explicit CThumbnailOptions(std::u16string keyPath);
    ~CThumbnailOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    BOOL GetOverlay(int index) const;
    void SetOverlay(int index, BOOL on);
    /// Any overlay 0 to 14 on.
    bool IsAnyOverlayShown() const;
    /// Offline, excluded, ratings, label or icon overlay on.
    bool IsAnyIconOverlayShown() const;
    /// Metadata, category, audio, auto-rotate, developed, edited, geotagged or tagged overlay on.
    bool IsAnyStatusOverlayShown() const;
    /// The box for "ThumbWidth", or for the small base width 80.
    ThumbnailBoxSize GetThumbnailBoxSize(bool small) const;
    /// The file list's box: the box for "ThumbWidth", 130 by 97 without a group or for one
    /// that comes out empty.
    static ThumbnailBoxSize ListBoxOf(const CThumbnailOptions* values);

    /// Flags kept only while the program runs; Load clears them.
    bool GetSessionFlag(int index) const { return index >= 0 && index < 2 && SessionFlags[std::size_t(index)]; }
    void SetSessionFlag(int index, bool on)
    {
        if (index >= 0 && index < 2)
            SessionFlags[std::size_t(index)] = on;
    }

    std::int32_t ThumbWidth = 130;
    /// The box's height over its width; above 1 the box is portrait. Stored times 1000.
    float ThumbAspect = 0.75f;
    DWORD ThumbSpacingX = 1;
    DWORD ThumbSpacingY = 1;
    DWORD ThumbBorderSize = 3;
    DWORD ShowThumbStyle = 0;
    DWORD ShowLabels = 1;
    DWORD ShowThumbOnFolder = 1;
    DWORD ShowThumbBackground = 1;
    DWORD ShowDropShadow = 0;
    DWORD ThumbHighQualityScaling = 0;
    DWORD OverlayIconMode = 1;
    DWORD OverlayIconModeSaved = 1;
    DWORD OverlayIconPreset = 0;
    DWORD StoreMaxThumbSize = 1;
    /// A tuning value: read, never written.
    DWORD MaxDisplayThumbSize = 320;
    std::array<BOOL, kOverlayCount> Overlays{};
    std::array<bool, 2> SessionFlags{};
};

class COnlineThumbnailOptions : public COptionsTemplate {
public:
    /// Keeps the reference to the frame's thumbnail group until destroyed.
    COnlineThumbnailOptions(std::u16string keyPath, LockedSharedRef<CThumbnailOptions> thumbnails);
    ~COnlineThumbnailOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    std::int32_t GetOnlineThumbWidth() const { return OnlineThumbWidth; }
    void SetOnlineThumbWidth(std::int32_t width) { OnlineThumbWidth = width; }

    // Read through the thumbnail group, each under its lock.
    DWORD GetShowEditedOverlay() const;
    DWORD GetShowDevelopedOverlay() const;
    DWORD GetShowIconOverlay() const;
    DWORD GetThumbHighQualityScaling() const;
    DWORD GetShowThumbBackground() const;
    DWORD GetShowDropShadow() const;
    DWORD GetMaxDisplayThumbSize() const;
    bool GetSessionFlag() const;
    BOOL GetOverlay(int index) const;
    bool IsAnyOverlayShown() const;
    bool IsAnyIconOverlayShown() const;
    bool IsAnyStatusOverlayShown() const;
    /// The thumbnail group's aspect with "OnlineThumbWidth" as the base width.
    ThumbnailBoxSize GetThumbnailBoxSize() const;

    std::int32_t OnlineThumbWidth = 100;

private:
    template <class Read> auto ReadThumbnails(Read read) const;

    LockedSharedRef<CThumbnailOptions> m_thumbnails;
};
