#pragma once
// The location window: the small dark popup the map pane shows with the address found for a place,
// how many images lie there, a stack of up to two of their thumbnails, a close button and OK and
// Cancel. OK hands the five values and the images to the owner, which writes them into the images.

#include "browser/geotag/GeoTagItem.h"
#include "imaging/CDIBPtr.h"

#include <QDialog>

#include <array>
#include <string>
#include <vector>

class QPushButton;
class CLocationInfoWindow;

/// One place as the owner writes it: country, country code, state or province, city,
/// sub-location, and the images it goes to.
struct LocationRecord {
    std::u16string country;
    std::u16string countryCode;
    std::u16string provinceState;
    std::u16string city;
    std::u16string subLocation;
    std::vector<GeoTagItemPtr> entries;
};

/// What the window asks of the map pane.
class ILocationInfoOwner {
public:
    virtual ~ILocationInfoOwner() = default;
    /// A thumbnail of the image fitting the box; empty when there is none.
    virtual CDIBPtr GetLocationThumbnail(const GeoTagItemPtr& entry, int maxWidth, int maxHeight) = 0;
    virtual void ApplyLocationRecords(const std::vector<LocationRecord>& records, CLocationInfoWindow* window) = 0;
};

inline constexpr UINT IDS_LOCATION_LABEL_FIRST = 22725; // to 22729
inline constexpr UINT IDS_LOCATION_IMAGES = 22761;

class CLocationInfoWindow : public QDialog {
public:
    static constexpr int kThumbnailWidth = 90;
    static constexpr int kThumbnailHeight = 60;
    static constexpr int kCloseButtonSize = 28;

    CLocationInfoWindow(ILocationInfoOwner* owner, QWidget* parent);
    ~CLocationInfoWindow() override;

    void SetEntries(const std::vector<GeoTagItemPtr>& entries) { m_entries = entries; }
    /// The eight strings of the place: the second, third, fourth, sixth and seventh are the five
    /// values; the owner is asked for thumbnails of the first two images.
    void SetInfo(const std::array<std::u16string, 8>& texts);

    int GetImageCount() const { return m_imageCount; }
    int GetThumbnailCount() const { return static_cast<int>(m_thumbnails.size()); }
    /// The frames of the thumbnail stack, back to front; the front one shows the first thumbnail.
    std::vector<QRect> ThumbnailFrames() const;
    QRect CloseButtonRect() const;
    /// 0 normal, 1 hot, 2 pressed.
    int GetCloseState() const { return m_closeState; }
    /// Where the value of row 0..4 (from the top) starts: 10 pixels after its label's text.
    int ValueLeft(int row) const;
    const std::u16string& GetValue(int index) const { return m_values.at(std::size_t(index)); }

    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont LabelFont() const;
    QFont ValueFont() const;
    /// The row order from the top: value4, value5, value3, value2, value1.
    static int ValueOfRow(int row);

    ILocationInfoOwner* m_owner;
    std::u16string m_firstText;
    std::array<std::u16string, 5> m_labels;
    std::array<std::u16string, 5> m_values;
    int m_imageCount = 0;
    std::vector<CDIBPtr> m_thumbnails;
    std::vector<GeoTagItemPtr> m_entries;
    int m_closeState = 0;
    bool m_dragging = false;
    QPoint m_dragOffset;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
