#pragma once
// The small modal dialogs of online work: what to do with a file that already exists at the
// destination of a transfer, whether online items are to be deleted, and the large preview of one
// online file, which arrives later from the service.

#include "imaging/GammaCurve.h"
#include "online/model/COnlineModel.h"
#include "platform/window/CWindowBase.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QLabel;

inline constexpr int kCollisionReplace = 21972;
inline constexpr int kCollisionSkip = 21973;
inline constexpr int kCollisionReplaceAll = 10403;

/// One side of a collision: the file's name, its date as the user reads it and its thumbnail.
struct OnlineCollisionItem {
    QString Name;
    QString Date;
    QImage Thumbnail;
};

/// A side of a collision: the name, the date (UTC file time ticks; 0 for none, which leaves the
/// date empty) in the user's short date and time, and the thumbnail.
OnlineCollisionItem MakeCollisionItem(const QString& name, std::uint64_t fileTime, const QImage& thumbnail);

class COnlineCollisionDlg : public QDialog {
public:
    COnlineCollisionDlg(QWidget* parent, const OnlineCollisionItem& existing, const OnlineCollisionItem& incoming);
    /// 21972 replace, 21973 skip, 10403 replace all, 2 (cancel).
    int DoModal() { return exec(); }
    /// Names over 60 characters show their first 60 and "...".
    static QString ShownName(const QString& name);
    QString GetQuestionText() const;

private:
    QLabel* m_question;
};

class COnlineDeleteFileDlg : public QDialog {
public:
    COnlineDeleteFileDlg(QWidget* parent, const QString& question, const QString& name, const QString& caption);
    /// 1 when confirmed, 2 otherwise.
    int DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }
};

/// Asks for the name of a new online folder: the name rules first, then the caller's verifier (an
/// item of that name already there: 21983).
class COnlineNewFolderDlg : public QDialog {
public:
    COnlineNewFolderDlg(QWidget* parent, std::function<bool(const std::u16string&)> verifier, int lengthLimit);
    void SetName(const std::u16string& name);
    std::u16string GetName() const;
    int GetLengthLimit() const { return m_limit; }
    /// Messages go here; a box by default.
    void SetMessageSink(std::function<void(int id)> sink) { m_message = std::move(sink); }
    /// OK: the dialog closes only with a name that passes.
    void accept() override;

private:
    class QLineEdit* m_edit;
    std::function<bool(const std::u16string&)> m_verifier;
    std::function<void(int)> m_message;
    int m_limit;
};

/// The largest preview sizes shown so far in the process; they only grow.
struct PreviewSizeCounters {
    int LandscapeWidth = 640;
    int PortraitHeight = 480;
    int SquareSide = 480;
};

class COnlineFilePreviewDlg : public QDialog, public CWindowBase, public CLargePreviewCallback {
public:
    /// gamma is the display gamma the list's cells apply (1: none).
    COnlineFilePreviewDlg(QWidget* parent, COnlineModel& model, OnlineNodePtr item, const QImage& thumbnail,
                          double gamma = 1.0);
    ~COnlineFilePreviewDlg() override;

    /// Sends the request; false (and the dialog closes itself) when it cannot be sent.
    bool Start();
    bool IsLoading() const { return m_loading; }
    const QImage& GetPicture() const { return m_large.isNull() ? m_thumbnail : m_large; }
    int GetPendingRequest() const { return m_request; }
    double GetGamma() const { return m_curve.GetGamma(); }

    /// Any thread: the picture is posted to this window, never handled here.
    void OnLargePreview(int request, const OnlineNodePtr& item, const QImage& picture) override;

    /// The outer window size for a picture: the counters grow, the height stays within the desktop.
    static QSize WindowSizeFor(QSize picture, QSize frame, int desktopHeight, PreviewSizeCounters& counters);
    static PreviewSizeCounters& SharedCounters();
    /// The size the picture is shown at: the item's width and height (100 for one not known), each
    /// at most the large picture's own once it is there (a null large picture limits nothing).
    static QSize ShownSizeFor(QSize itemSize, QSize largeSize);
    /// Where a picture of imageSize is drawn in the area: the shown size centred when it is smaller
    /// than the area both ways, else the whole area; the picture fitted in, keeping its aspect.
    static QRect PictureRectFor(const QRect& area, QSize shownSize, QSize imageSize);
    /// What paints: the current picture through the display gamma.
    const QImage& GetShownPicture();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FitWindowToPicture(bool centreOnScreen);

    // What the service thread touches: the pictures waiting for the user-interface thread, which
    // a posted message (to a handle the window system checks) tells to take them.
    struct Arrival {
        int request;
        OnlineNodePtr item;
        QImage picture;
    };
    struct Gate {
        std::mutex lock;
        bool open = true;
        std::vector<Arrival> pending;
    };

    COnlineModel& m_model;
    OnlineNodePtr m_item;
    QImage m_thumbnail;
    QImage m_large;
    GammaCurve m_curve;
    // The gamma-corrected copy of the picture with the key it was made from.
    QImage m_shown;
    qint64 m_shownKey = 0;
    bool m_loading = true;
    int m_request = 0;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};
