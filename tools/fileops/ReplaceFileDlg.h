#pragma once
// The question a copy, move or extraction asks when the destination already holds a file of the
// name: the existing and the incoming file side by side (folder, name, size and date, what kind
// of picture, both pictures with one zoom), a line saying how they differ, and the answers:
// replace, skip, rename, keep both under a free name, cancel, for this file or all further ones,
// or delete one of the two on the spot.

#include "tools/fileops/CFileOperationProgressWnd.h"

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRubberBand;
class QPushButton;
class QScrollArea;

/// What the dialog compares of one file.
struct ReplaceFileFacts {
    bool exists = false;
    std::uint64_t size = 0;
    /// Last write, as a file time (100 ns since 1601); 0 when unknown.
    std::int64_t modified = 0;
    /// The picture's kind, when the file opens as one.
    bool picture = false;
    std::uint32_t formatCode = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int pages = 0;
    /// Per page, the displayed values of its EXIF items; none for a page without a table.
    std::vector<std::optional<std::vector<std::u16string>>> exifPages;
};

/// The dialog's texts and colours for two files (colours as 0x00BBGGRR, 0 for the usual colour).
struct ReplaceFileComparison {
    std::u16string existingSizeAndDate;
    std::u16string sourceSizeAndDate;
    std::u16string existingDescription;
    std::u16string sourceDescription;
    std::uint32_t sizeAndDateColour = 0;
    std::uint32_t descriptionColour = 0;
    std::u16string summary;
};

/// Reads a file's facts; withPicture also opens it as a picture for its kind and EXIF values.
ReplaceFileFacts ReadReplaceFileFacts(const std::u16string& path, bool withPicture);

/// How the two files differ, in the dialog's words. withPictures: the dialog shows the pictures,
/// so their kinds and EXIF values are compared too.
ReplaceFileComparison CompareReplaceFiles(const ReplaceFileFacts& existing, const ReplaceFileFacts& source,
                                          bool withPictures);

/// What the dialog reads of the options.
struct ReplaceFileSettings {
    /// 0 no pictures, 1 fitted pictures, 2 pictures at their own size.
    int showPictures = 1;
    bool scrollTogether = true;
    bool confirmDelete = true;
    bool useTrash = true;
    char16_t separator = u'_';
    /// For a question about a list that is no folder on disk (the burn basket): the file of the
    /// item already there, and the test of a typed name (true when it is taken). With it nothing
    /// can be replaced, kept under a proposed name or deleted; a rename answers the typed name in
    /// the question's name, or, for all further names, leaves the numbering to the caller.
    std::u16string existingPath;
    std::function<bool(const std::u16string&)> nameTaken;
};

/// One of the dialog's two pictures at the dialog's zoom. Only the part in sight is drawn enlarged,
/// so a high zoom costs no more memory than the view itself.
class ReplaceFilePicture : public QWidget {
public:
    explicit ReplaceFilePicture(QWidget* parent);
    /// Shows the picture at this size (the widget takes it); a null picture clears.
    void SetPicture(const QImage& picture, QSize shown);
    void Clear();
    bool HasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    /// The picture scaled once to the shown size when it is shown smaller than it is.
    QImage m_reduced;
};

class ReplaceFileDlg : public QDialog {
public:
    enum ControlId : int {
        kIdExistingFolder = 3754,
        kIdExistingName = 3752,
        kIdSourceFolder = 3756,
        kIdSourceName = 3753,
        kIdExistingSizeDate = 3755,
        kIdSourceSizeDate = 3757,
        kIdExistingDescription = 3761,
        kIdSourceDescription = 3768,
        kIdExistingPicture = 3762,
        kIdSourcePicture = 3767,
        kIdSummary = 3759,
        kIdNewName = 3751,
        kIdSuggestedName = 3760,
        kIdApplyToAll = 3758,
        kIdDeleteSource = 3747,
        kIdDeleteExisting = 3748,
        kIdZoomOut = 3763,
        kIdZoomIn = 3764,
        kIdZoomFit = 3765,
        kIdViewMenu = 3766,
        kIdNoPictures = 3769,
        kIdFittedPictures = 3770,
        kIdPicturesOwnSize = 3771,
        kIdScrollTogether = 3772,
        kIdHelp = 9,
    };

    /// The question's folder is the destination, its name the free name proposed; the existing
    /// file carries the source's name in that folder.
    ReplaceFileDlg(QWidget* owner, const ReplaceFileQuestion& question, const ReplaceFileSettings& settings);
    ~ReplaceFileDlg() override;

    /// One of kReplaceFile…; for kReplaceFileRename the question's folder is joined with the
    /// name chosen.
    int Run(ReplaceFileQuestion& question);

    const ReplaceFileComparison& Comparison() const { return m_comparison; }
    /// The pictures' zoom (1 is their own size); 0 while they are fitted.
    double Zoom() const { return m_zoom; }
    /// The zoom the pictures are shown at now, fitted or not.
    double ShownZoom() const { return m_zoom > 0.0 ? m_zoom : m_fitZoom; }
    /// The zoom buttons' steps and their limits.
    static constexpr double kZoomStep = 1.4142135623730951;
    static constexpr double kMinZoom = 0.01;
    static constexpr double kMaxZoom = 100.0;
    /// Ends the dialog as the button of this answer does (tests press them through this too).
    void Answer(int answer);
    /// The settings as the view menu left them (the caller keeps them in the options).
    const ReplaceFileSettings& Settings() const { return m_settings; }
    /// The view menu's commands (kIdNoPictures … kIdScrollTogether), as the menu runs them.
    void OnViewCommand(int command);
    /// The view menu as it would open now: its items carry their command ids as data.
    QMenu* ViewMenu();
    /// The rectangle dragged on a picture, in the shown picture's pixels; empty when none.
    QRect Selection() const { return m_selection; }

protected:
    /// Dragging on a picture marks a rectangle; a click inside it zooms both pictures to it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void ShowPictures();
    void SetZoom(double zoom);
    void StepZoom(bool in);
    void EnableZoomButtons();
    void SetPicturesShown(int mode);
    void ClearSelection();
    void ZoomToSelection(QScrollArea* view);
    void OnRename();
    void OnDelete(bool source);

    ReplaceFileQuestion m_question;
    ReplaceFileSettings m_settings;
    std::u16string m_existingPath;
    ReplaceFileFacts m_existing;
    ReplaceFileFacts m_source;
    ReplaceFileComparison m_comparison;
    QImage* m_existingImage = nullptr;
    QImage* m_sourceImage = nullptr;
    QScrollArea* m_existingView = nullptr;
    QScrollArea* m_sourceView = nullptr;
    QLineEdit* m_newName = nullptr;
    QLineEdit* m_suggestedName = nullptr;
    QPushButton* m_renameButton = nullptr;
    QPushButton* m_keepBothButton = nullptr;
    QCheckBox* m_applyToAll = nullptr;
    QPushButton* m_deleteSource = nullptr;
    std::vector<QPushButton*> m_zoomButtons;
    QMenu* m_viewMenu = nullptr;
    QRubberBand* m_band = nullptr;
    QScrollArea* m_bandView = nullptr;
    QPoint m_bandStart;
    QRect m_selection;
    bool m_dragging = false;
    double m_zoom = 0.0;
    /// The common scale of the fitted pictures.
    double m_fitZoom = 1.0;
    int m_answer = kReplaceFileCancel;
};

/// The burn basket's question when an added file's name is taken in a basket folder: existing is
/// the basket item's file, the question's source the file being added and its name the name
/// proposed. kReplaceFileRename, kReplaceFileSkip or kReplaceFileCancel.
int ShowBasketNameConflictDialog(QWidget* owner, const std::u16string& existing, ReplaceFileQuestion& question,
                                 std::function<bool(const std::u16string&)> nameTaken);

/// The dialog as the progress window asks it, with the file operation options under the key; what
/// its view menu changed is kept there.
int ShowReplaceFileDialog(QWidget* owner, ReplaceFileQuestion& question, const std::u16string& optionsKey);
