#pragma once
// The slideshow window and the engine interface both engines fill: callers hold a CSlideShow and
// never ask which engine they have, except to choose one when they make it.

#include "output/slideshow/SlideShowItem.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QScreen;

namespace orquil::slideshow {

inline constexpr int kDefaultTransitionTimeMs = 750;

class CSlideShow : public QWidget {
public:
    explicit CSlideShow(QWidget* parent = nullptr) : QWidget(parent) {}
    ~CSlideShow() override = default;

    /// The engine's drawing system can be used on this machine.
    virtual BOOL IsAvailable() { return 0; }
    /// A GPU drawing context can really be made (the GPU engine only).
    virtual BOOL TestDevice() { return 0; }
    /// A child window (child on) or a top-level window at the rectangle.
    virtual BOOL CreateWindowed(QWidget* parent, const QRect& rect, int id, BOOL child) = 0;
    /// A frameless top-level window over the chosen screen.
    virtual BOOL CreateFullScreen(QWidget* parent) = 0;
    virtual BOOL GetTransitionNames(std::vector<std::u16string>& names)
    {
        names.clear();
        return 0;
    }
    /// Appends a slide; the show owns it from then on.
    virtual BOOL AddItem(CSlideShowItem* item)
    {
        delete item;
        return 0;
    }
    virtual int GetItemCount() { return 0; }
    virtual BOOL SetDirection(int direction)
    {
        (void)direction;
        return 0;
    }
    virtual void SetDisplayTime(int ms) { (void)ms; }
    virtual void SetTransitionTime(int ms) { (void)ms; }
    virtual BOOL SetTimes(int displayMs)
    {
        SetDisplayTime(displayMs);
        SetTransitionTime(kDefaultTransitionTimeMs);
        return 0;
    }
    virtual BOOL SetRepeat(BOOL repeat)
    {
        (void)repeat;
        return 0;
    }
    virtual void SetMonitor(QScreen* screen) { (void)screen; }
    virtual QScreen* GetMonitor() { return nullptr; }
    virtual void SetGamma(double gamma) { (void)gamma; }
    virtual void SetAutoHideDelay(int ms) { (void)ms; }
    virtual void SetManualAdvance(BOOL manual) { (void)manual; }
    virtual void SetControlBarOption(int option) { (void)option; }
    virtual BOOL SetCacheSize(int frames)
    {
        (void)frames;
        return 0;
    }
    virtual int GetMaxCacheSize() { return 0; }
    virtual void SetRegistryKey(const std::u16string& keyPath) { (void)keyPath; }
    virtual void SetExitOnInput(BOOL exit) { (void)exit; }
    virtual BOOL SetShowControls(BOOL show)
    {
        (void)show;
        return 0;
    }
    virtual void SetAutoHide(BOOL autoHide) { (void)autoHide; }
    virtual void SetStretchImages(BOOL stretch) { (void)stretch; }
    virtual void SetStretchVideo(BOOL stretch) { (void)stretch; }
    virtual void SetPlaySlideSounds(BOOL play) { (void)play; }
    virtual BOOL GetPlayList(std::vector<std::u16string>& paths)
    {
        (void)paths;
        return 0;
    }
    virtual BOOL SetMusic(int mode, const std::u16string& path)
    {
        (void)mode;
        (void)path;
        return 0;
    }
    virtual BOOL HasMusic() { return 0; }
    virtual int GetColorEffect() { return 0; }
    virtual void SetColorEffect(int effect) { (void)effect; }
    virtual int GetSceneMode() { return 0; }
    virtual void SetSceneMode(int mode) { (void)mode; }
    virtual BOOL Start() { return 0; }
    virtual BOOL Next() { return 0; }
    virtual BOOL GoTo(int position)
    {
        (void)position;
        return 0;
    }
    virtual BOOL Previous() { return 0; }
    virtual BOOL Stop(BOOL restart)
    {
        (void)restart;
        return 0;
    }
    virtual BOOL Play(BOOL resume)
    {
        (void)resume;
        return 0;
    }
    virtual BOOL Pause(BOOL pauseSpanAudio)
    {
        (void)pauseSpanAudio;
        return 0;
    }
    virtual BOOL IsAutoAdvancing() { return 0; }
    virtual void Close() {}
    virtual void SetVolume(int percent) { (void)percent; }
    virtual void SetLinkedAudioVolume(int percent) { (void)percent; }
    virtual void OnEndOfList() {}
    virtual void LinkAudioSpan(const std::vector<std::uint16_t>& slides) { (void)slides; }
    virtual void SetPreserveFpuPrecision(BOOL preserve) { m_preserveFpuPrecision = preserve; }
    virtual void SetMusicFolder(const std::u16string& folder) { (void)folder; }

    BOOL GetPreserveFpuPrecision() const { return m_preserveFpuPrecision; }

private:
    BOOL m_preserveFpuPrecision = 0;
};

/// The volume of a percentage as an attenuation in hundredths of a decibel: 100 is 0, 0 is -9999.
int VolumePercentToAttenuation(int percent);
/// The linear gain of an attenuation, as the players take it: 10^(attenuation / 2000).
double AttenuationToGain(int attenuation);

} // namespace orquil::slideshow
