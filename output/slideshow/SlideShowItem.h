#pragma once
// One slide: the file (a picture page or a video), its captions, its times and the transitions it
// may leave by. Both engines take the same slide; each draws it its own way.

#include "output/slideshow/SlideShowOptions.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CColorManager;

namespace orquil::slideshow {

/// A caption band above or below the picture.
struct SlideCaption {
    std::u16string text;
    BOOL useBackground = 1;
    COLORREF backgroundColor = 0;
    int align = 1; ///< 0 left, 1 centre, 2 right
    SlideLogFont font = DefaultGuiLogFont();
    COLORREF fontColor = 0xFFFFFF;

    bool IsShown() const { return !text.empty(); }
};

/// Colour effects of the slides: 0 none, 1 black and white, 2 sepia, 3 saturation, 4 diffuse glow.
inline constexpr int kColorEffectCount = 5;
/// The filters behind the effects: the imaging library's (ApplyImagingColorEffect) unless another
/// is set (an empty one restores them); a filter that gives nothing leaves the picture as it is.
using ColorEffectFilter = std::function<QImage(int effect, const QImage& picture)>;
void SetColorEffectFilter(ColorEffectFilter filter);
QImage ApplyColorEffect(int effect, const QImage& picture);

class CSlideShowItem {
public:
    explicit CSlideShowItem(std::u16string path = {});
    virtual ~CSlideShowItem();
    CSlideShowItem(const CSlideShowItem&) = delete;
    CSlideShowItem& operator=(const CSlideShowItem&) = delete;

    const std::u16string& GetPath() const { return m_path; }
    void SetAlternatePath(const std::u16string& path) { m_alternatePath = path; }
    const std::u16string& GetAlternatePath() const { return m_alternatePath; }
    void SetIsPicture(BOOL picture) { m_isPicture = picture; }
    BOOL IsPicture() const { return m_isPicture; }
    void SetPage(int page) { m_page = page; }
    int GetPage() const { return m_page; }
    void SetDevelopFlag(BOOL flag) { m_developFlag = flag; }
    BOOL GetDevelopFlag() const { return m_developFlag; }
    void SetSlideDevelopSettings(const std::u16string& settings) { m_developSettings = settings; }
    const std::u16string& GetSlideDevelopSettings() const { return m_developSettings; }
    void SetIndex(int index) { m_index = index; }
    int GetIndex() const { return m_index; }
    void SetSlideGamma(double gamma) { m_gamma = gamma; }
    double GetSlideGamma() const { return m_gamma; }
    void SetBkColor(COLORREF color) { m_bkColor = color; }
    COLORREF GetBkColor() const { return m_bkColor; }
    void SetColorEffect(int effect) { m_effect = effect; }
    int GetColorEffect() const { return m_effect; }

    void SetDisplayTime(int ms) { m_displayMs = ms; }
    int GetDisplayTime() const { return m_displayMs; }
    void SetTransitionTime(int ms) { m_transitionMs = ms; }
    int GetTransitionTime() const { return m_transitionMs; }

    /// The transitions the slide may leave by (indices into the engine's list), taken in turn
    /// from the position after start.
    void SetTransitionIndices(const std::vector<int>& indices, int start = -1);
    /// The transition the next change takes, without using it; -1 for a cut.
    int PeekTransition() const;
    /// The same, and moves on to the following one.
    int NextTransition();

    void SetHeaderCaption(const std::u16string& text, BOOL useBackground, COLORREF backgroundColor, int align);
    void SetHeaderStyle(const SlideLogFont& font, COLORREF color);
    void SetFooterCaption(const std::u16string& text, BOOL useBackground, COLORREF backgroundColor, int align);
    void SetFooterStyle(const SlideLogFont& font, COLORREF color);
    /// The third caption, below the header (the builder's slide text).
    void SetTopCaption(const std::u16string& text, BOOL useBackground, COLORREF backgroundColor, int align);
    void SetTopStyle(const SlideLogFont& font, COLORREF color);
    const SlideCaption& GetHeader() const { return m_header; }
    const SlideCaption& GetFooter() const { return m_footer; }
    const SlideCaption& GetTopText() const { return m_top; }

    /// The display's colour transform for this slide's picture (its source profile set); none
    /// without colour management.
    void SetColorManager(std::shared_ptr<CColorManager> manager) { m_colorManager = std::move(manager); }
    const std::shared_ptr<CColorManager>& GetColorManager() const { return m_colorManager; }

    /// A picture made in memory (the dialog's preview slides, tests): taken in place of the file.
    void SetPicture(const QImage& picture) { m_picture = picture; }
    /// The picture fitted into the size (enlarged only with stretch), with the colour effect (the
    /// slide's own for -1); a null image when the file does not decode or the slide is a video.
    QImage LoadPicture(QSize target, bool stretch, int effect = -1) const;

    /// The sound that belongs to the slide: a ".wav" of the same name (in any letter case) beside
    /// the file, or beside the original named by the alternate path when there is one; empty when
    /// none.
    std::u16string FindSoundFile() const;

    /// The audio an audio span plays while its slides are shown (kept by the span's first slide);
    /// with the delete flag the file is a temporary one, deleted with the slide.
    void SetAttachedAudio(const std::u16string& path, BOOL deleteWithSlide);
    const std::u16string& GetAttachedAudio() const { return m_attachedAudio; }
    BOOL HasAttachedAudio() const { return m_attachedAudio.empty() ? 0 : 1; }

    /// The slide's links in an audio span, as slide indices; -1 outside a span.
    void SetSpanPrevious(int slide) { m_spanPrevious = slide; }
    int GetSpanPrevious() const { return m_spanPrevious; }
    void SetSpanNext(int slide) { m_spanNext = slide; }
    int GetSpanNext() const { return m_spanNext; }
    void SetSpanOwner(int slide) { m_spanOwner = slide; }
    int GetSpanOwner() const { return m_spanOwner; }
    BOOL IsSpanFirst() const { return m_spanOwner >= 0 && m_spanOwner == m_index ? 1 : 0; }
    BOOL IsSpanLast() const { return m_spanOwner >= 0 && m_spanNext == m_index ? 1 : 0; }
    BOOL IsInSpan() const { return m_spanOwner != -1 ? 1 : 0; }

private:
    int ChooseTransitionPosition() const;

    std::u16string m_path;
    std::u16string m_alternatePath;
    std::u16string m_developSettings;
    BOOL m_isPicture = 1;
    BOOL m_developFlag = 0;
    int m_page = 0;
    int m_index = -1;
    double m_gamma = 1.0;
    COLORREF m_bkColor = 0;
    int m_effect = 0;
    int m_displayMs = 9000;
    int m_transitionMs = 750;
    std::vector<int> m_transitions;
    int m_transitionPosition = -1;
    SlideCaption m_header;
    SlideCaption m_footer;
    SlideCaption m_top;
    QImage m_picture;
    std::shared_ptr<CColorManager> m_colorManager;
    std::u16string m_attachedAudio;
    BOOL m_deleteAttachedAudio = 0;
    int m_spanPrevious = -1;
    int m_spanNext = -1;
    int m_spanOwner = -1;
};

/// The size a picture of this size takes in the target: fitted keeping its proportions, never
/// enlarged unless stretch is on.
QSize FitPictureSize(QSize picture, QSize target, bool stretch);

} // namespace orquil::slideshow
