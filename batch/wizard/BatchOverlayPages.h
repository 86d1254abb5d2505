#pragma once
// The settings pages of the two overlays: the text overlay (general, box effects and text
// effects tabs) and the watermark (picture and placement tabs, with the recently used pictures).

#include "batch/wizard/BatchOperationPages.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <QColor>
#include <QImage>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AngleControl;
class CBatchImageOverlayMisc;
class CBatchOverlayEffects;
class CBatchTextOverlay;
class CBatchTextOverlayEffect;
class CFontComboBox;
class COptions;
class QLabel;
class QPlainTextEdit;

namespace batchwizard {

/// A push button showing a colour; a click asks for another.
class ColourButton : public QPushButton {
public:
    explicit ColourButton(const QString& caption);
    QColor Colour() const { return m_colour; }
    void SetColour(const QColor& colour);
    std::function<void()> onChanged;

private:
    QColor m_colour{Qt::white};
};

/// Font sizes relative to the picture are in 1024ths of its diagonal (rounded to whole pixels);
/// a result below 1 becomes 1.
int RelativeToPixels(int value, SIZE input);
int PixelsToRelative(int value, SIZE input);
/// An edge's offset of one location type in another: horizontal types 2 to 5 over the width,
/// vertical 6 to 9 over the height; from automatic the value stays.
int ConvertHorizontalOffset(int value, int from, int to, int width);
int ConvertVerticalOffset(int value, int from, int to, int height);
/// The offset of a watermark anchor that puts the box where it stands: from the left (2, 4) its
/// left edge, from the right (3, 5) the distance of its right edge to the image's right border, in
/// pixels or per cent of the width. Another anchor (centred) keeps the current value. The
/// vertical form takes the top, bottom and the anchors 6 to 9.
int WriteHorizontalOffset(int anchor, int left, int right, int width, int current);
int WriteVerticalOffset(int anchor, int top, int bottom, int height, int current);

/// The recently used watermark pictures: at most this many.
inline constexpr std::size_t kRecentWatermarkLimit = 10;
/// The "Watermarks" value: each path in UTF-16 followed by a NUL, and one more NUL.
std::vector<std::uint8_t> EncodeRecentWatermarks(const std::vector<std::u16string>& paths);
/// The paths up to the first empty one; a value cut short or of odd size gives what is whole.
std::vector<std::u16string> DecodeRecentWatermarks(const std::uint8_t* data, std::size_t size);
/// Adds the path to the list: a full list first drops its oldest entry (the second when the first
/// is the built-in watermark); a path whose file name is listed already is not added again.
/// Returns the index of the entry that stands for the path.
int AddRecentWatermark(std::vector<std::u16string>& paths, const std::u16string& path);
/// The text the list shows for a path: its file name.
std::u16string WatermarkDisplayName(const std::u16string& path);
std::vector<std::u16string> ReadRecentWatermarks();
void WriteRecentWatermarks(const std::vector<std::u16string>& paths);

} // namespace batchwizard

/// One effects tab of the text overlay: blend mode, drop shadow, bevel and artistic effect. A
/// change to a part's values switches that part on. The letters' tab and the box's differ in the
/// defaults their reset loads.
class CDialogBatchProcessTextOverlayEffect : public QWidget {
public:
    CDialogBatchProcessTextOverlayEffect(std::function<void()> changed, bool letters);
    ~CDialogBatchProcessTextOverlayEffect() override;
    /// Every effect's values are taken; an option outside the list keeps the effect shown.
    void Load(const CBatchTextOverlayEffect& settings);
    /// Writes the chosen effect's values only, the other effects of the settings keeping theirs;
    /// or every effect's values as the tab remembers them.
    void Store(CBatchTextOverlayEffect& settings, bool everyEffect = false);
    /// The defaults the tab's reset loads: the letters' have the drop shadow on.
    std::unique_ptr<CBatchTextOverlayEffect> Defaults() const;
    /// The reset button's call; the page sets it.
    std::function<void()> onReset;
    QComboBox* BlendBox() const { return m_blend; }
    QCheckBox* ShadowBox() const { return m_shadow; }
    QCheckBox* BevelBox() const { return m_bevel; }
    QCheckBox* ArtisticBox() const { return m_effect; }
    QComboBox* EffectKindBox() const { return m_kind; }
    QSpinBox* ShadowDistance() const { return m_distance; }
    QSpinBox* ShadowAngle() const { return m_shadowAngle; }
    QSpinBox* BevelAngle() const { return m_bevelAngle; }
    /// The chosen effect's first and second value.
    QSpinBox* EffectValue(int index) const { return m_values[index]; }
    QSpinBox* EffectAngle() const { return m_effectAngle; }
    /// The chosen effect's flag ("outline", "square"), shown for the effects that have one.
    QCheckBox* EffectFlag() const { return m_flag; }
    /// The compass dials of the shadow's, the bevel's and the chosen effect's angle.
    AngleControl* ShadowDial() const { return m_shadowDial; }
    AngleControl* BevelDial() const { return m_bevelDial; }
    AngleControl* EffectDial() const { return m_effectDial; }

private:
    void ShowEffectValues();
    void SaveEffectValues();
    std::function<void()> m_changed;
    QComboBox* m_blend;
    QCheckBox* m_shadow;
    QSpinBox* m_distance;
    QSpinBox* m_shadowAngle;
    QSpinBox* m_shadowOpacity;
    QSpinBox* m_blur;
    QCheckBox* m_bevel;
    QSpinBox* m_bevelWidth;
    QSpinBox* m_bevelAngle;
    QSpinBox* m_elevation;
    QSpinBox* m_strength;
    QCheckBox* m_effect;
    QComboBox* m_kind;
    QSpinBox* m_values[2];
    QLabel* m_labels[2];
    QLabel* m_angleLabel;
    QSpinBox* m_effectAngle;
    QWidget* m_effectDialHost;
    QCheckBox* m_flag;
    AngleControl* m_shadowDial = nullptr;
    AngleControl* m_bevelDial = nullptr;
    AngleControl* m_effectDial = nullptr;
    /// Every effect's values as last shown or loaded.
    std::unique_ptr<CBatchOverlayEffects> m_effects;
    bool m_letters;
    int m_shownKind = 1;
    bool m_quiet = false;
};

/// The text overlay page.
class CDialogBatchProcessTextOverlay : public CTabFilterPageEx {
public:
    CDialogBatchProcessTextOverlay();
    ~CDialogBatchProcessTextOverlay() override;
    void StoreSettings(CBatchProOperation* settings) override;
    /// The size of the picture as it reaches the overlay: the unit and location conversions use it.
    void SetOperationInputSize(SIZE size)
    {
        m_input = size;
        UpdateOffsetRanges();
    }
    /// Back to the text part's defaults; the effect tabs keep theirs.
    void Reset();
    /// Back to that effect tab's defaults; the text part and the other tab keep theirs.
    void ResetEffects(CDialogBatchProcessTextOverlayEffect& tab);
    void ChooseSizeUnit(int unit);
    void ChooseLocationType(int side, int type);

    QTabWidget* Tabs() const { return m_tabs; }
    /// The text: several lines, each drawn on a line of its own.
    QPlainTextEdit* TextEdit() const { return m_text; }
    /// The sign (trade mark, copyright, registered) put in where the cursor stands.
    void InsertSign(char16_t sign) { InsertText(QString(QChar(sign))); }
    /// The field picker: the chosen fields as "<group:field>" tokens, nothing when cancelled.
    /// The host sets it; without it the insert menu's fields command is disabled.
    std::function<std::optional<std::u16string>(QWidget* owner)> pickFields;
    /// Puts the tokens of the fields the user picks in place of the selection.
    void InsertMetadataFields();
    /// The file the preview shows and the browser's options: the box is measured with the
    /// text's fields filled in for that file, as the preview draws it. The host sets them.
    std::function<DirEntryRefCountPtr()> previewEntry;
    COptions* options = nullptr;
    /// The values an offset may take: from the one that puts its edge on the picture's border to
    /// the one that puts it on the opposite edge of the box, the smaller first. Both 0 for an
    /// automatic side or while the picture's size is unknown.
    std::pair<int, int> OffsetRange(int side) const { return m_ranges[side]; }
    /// Each offset back inside its range (after an offset lost the focus). The edited side goes
    /// first: the ranges of the others are measured from its edge.
    void ClampOffsetEdits(int edited = -1);
    /// The face shown before any settings are loaded, by the user's language id (four hex
    /// digits): the Chinese and Japanese system faces (the first entry where the face is
    /// missing; character set 1), else the first face beginning with "Arial" (none: no change).
    void SelectLocaleFont(const CString& languageId);
    CFontComboBox* FaceBox() const { return m_face; }
    QSpinBox* SizeBox() const { return m_size; }
    QComboBox* SizeUnitBox() const { return m_unit; }
    QComboBox* AlignmentBox() const { return m_alignment; }
    QComboBox* LocationBox(int side) const { return m_location[side]; }
    QSpinBox* OffsetBox(int side) const { return m_offset[side]; }
    QCheckBox* FillBox() const { return m_fill; }
    batchwizard::ColourButton* TextColour() const { return m_textColour; }
    CDialogBatchProcessTextOverlayEffect* BoxEffects() const { return m_boxEffects; }
    CDialogBatchProcessTextOverlayEffect* TextEffects() const { return m_textEffects; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    void WriteText(const CBatchProOperation& text);
    void InsertText(const QString& text);
    void ShowOffsetControls();
    void UpdateOffsetRanges();
    /// The settings with every effect the tabs remember, not only the chosen ones.
    void StoreEverything(CBatchTextOverlay& overlay);
    /// The text box (picture pixels) as the settings place it with the side of that type.
    RECT CurrentBox(int side, int sideType);
    QTabWidget* m_tabs;
    QPlainTextEdit* m_text;
    CFontComboBox* m_face;
    QSpinBox* m_size;
    QComboBox* m_unit;
    QSpinBox* m_opacity;
    batchwizard::ColourButton* m_textColour;
    QComboBox* m_rotation;
    QComboBox* m_alignment;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_underline;
    QComboBox* m_location[4]; ///< left, right, top, bottom
    QSpinBox* m_offset[4];
    int m_types[4] = {4, 5, 1, 9};
    std::pair<int, int> m_ranges[4]{};
    QCheckBox* m_border;
    batchwizard::ColourButton* m_borderColour;
    QSpinBox* m_borderOpacity;
    QSpinBox* m_thickness;
    QCheckBox* m_fill;
    batchwizard::ColourButton* m_fillColour;
    QSpinBox* m_fillOpacity;
    QSpinBox* m_margins[4]; ///< left, top, right, bottom
    CDialogBatchProcessTextOverlayEffect* m_boxEffects;
    CDialogBatchProcessTextOverlayEffect* m_textEffects;
    SIZE m_input{0, 0};
    int m_currentUnit = 11;
    std::int32_t m_allowanceX = 30;
    std::int32_t m_allowanceY = 30;
    std::uint8_t m_characterSet = 1;
};

/// The watermark page: the picture (a file or the built-in watermark, its transparency) and its
/// placement, blend mode, opacity and size.
class CDialogBatchProcessWaterMarkMain : public CTabFilterPageEx {
public:
    CDialogBatchProcessWaterMarkMain();
    ~CDialogBatchProcessWaterMarkMain() override;
    void StoreSettings(CBatchProOperation* settings) override;
    /// Makes the path the current picture: listed among the recent ones and decoded; false (the
    /// built-in watermark taking its place) when it does not decode.
    bool ChoosePicture(const std::u16string& path);
    /// The placement tab's reset: full opacity, normal blending, per cent from the left and from
    /// the bottom, the watermark in the middle of the picture.
    void ResetPlacement();
    /// The files the browse button chose, in order: each that decodes enters the recent list and
    /// the last of them stays current; one that does not is skipped silently. True when any did.
    bool TakeBrowsedFiles(const std::vector<std::u16string>& paths);
    /// The browse button's choice of files; the program's open dialog for images.
    std::function<std::vector<std::u16string>()> chooseFiles;
    void Reset();
    /// The size of the picture as it reaches the watermark: the anchors and the centring are
    /// measured in it.
    void SetOperationInputSize(SIZE size) { m_input = size; }
    /// Writes both offsets so that the watermark stands in the middle of the picture.
    void CenterBox();
    /// Moves the watermark to the box (picture pixels) and gives it the box's size (its height
    /// following its width when the aspect is kept), shifted back inside the picture, and writes
    /// both offsets for it in the anchors chosen; a centred direction stays centred. Reports the
    /// change.
    void PlaceBox(RECT box);
    /// The picture's height over its width while its aspect is kept, else 0.
    double KeptAspect() const;
    /// The watermark's box in the picture as the settings now place it.
    RECT Box() const;

    QTabWidget* Tabs() const { return m_tabs; }
    QComboBox* RecentBox() const { return m_recent; }
    QCheckBox* AlphaBox() const { return m_alpha; }
    QCheckBox* TransparentBox() const { return m_transparent; }
    QCheckBox* AspectBox() const { return m_aspect; }
    QSpinBox* ColourValue(int index) const { return m_rgb[index]; }
    QComboBox* HorizontalBox() const { return m_horizontal; }
    QComboBox* VerticalBox() const { return m_vertical; }
    QSpinBox* HorizontalOffsetBox() const { return m_horizontalValue; }
    QSpinBox* VerticalOffsetBox() const { return m_verticalValue; }
    QPushButton* CentreButton() const { return m_centre; }
    QSpinBox* WidthBox() const { return m_width; }
    QSpinBox* HeightBox() const { return m_height; }
    const std::vector<std::u16string>& RecentPaths() const { return m_paths; }
    const std::u16string& CurrentPath() const { return m_path; }
    /// The picture shown small, at most kThumbnailSide on its longer side; hidden without one.
    QLabel* Thumbnail() const { return m_thumbnail; }
    /// A click on the thumbnail at a point of its picture: that colour becomes the transparent one.
    void PickThumbnailColour(const QPoint& point);
    static constexpr int kThumbnailSide = 96;

protected:
    void WriteControls(CBatchProOperation* settings) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillRecentBox(int selected);
    bool LoadPicture();
    /// Makes the path the current picture when it decodes (else changes nothing): its size,
    /// centred; the built-in watermark a fifth of the picture's shorter side, with its alpha
    /// applied. Listed among the recent ones when asked, else selected where listed.
    bool TakePicture(const std::u16string& path, bool addToRecent);
    void ArrangeColourControls();
    void UpdateThumbnail();
    void StorePlacement(CBatchImageOverlayMisc& misc) const;
    /// The anchor of one direction changed: its offset says the same edge in the new unit.
    void ChooseAnchor(bool horizontal);
    QTabWidget* m_tabs;
    QLabel* m_thumbnail;
    QImage m_thumbnailImage;
    QComboBox* m_recent;
    QPushButton* m_browse;
    QCheckBox* m_alpha;
    QCheckBox* m_transparent;
    QSpinBox* m_rgb[3];
    QCheckBox* m_aspect;
    QComboBox* m_horizontal;
    QSpinBox* m_horizontalValue;
    QComboBox* m_vertical;
    QSpinBox* m_verticalValue;
    QComboBox* m_blend;
    QSpinBox* m_opacity;
    QSpinBox* m_width;
    QSpinBox* m_height;
    QPushButton* m_centre;
    QPushButton* m_placementReset;
    /// The anchors the offsets are written in: the lists' entries before a change.
    int m_horizontalAnchor = 1;
    int m_verticalAnchor = 1;
    SIZE m_input{0, 0};
    std::vector<std::u16string> m_paths;
    std::u16string m_path;
    CDIBPtr m_picture;
    CDIBPtr m_alphaPicture;
};
