#pragma once
// The info palette: a small painted window that sums up the shooting data of one image, with the
// camera model and lens, the pixel and file size, a row of five icons (exposure program, lighting,
// metering, flash, RAW) over a row of five values (ISO, aperture, exposure time, bias, focal length)
// and a bottom line with the first available value of a field list the user chooses.

#include "filemodel/CDirEntry.h"
#include "metadata/MetadataField.h"
#include "platform/widgets/CWnd.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMetadataHandler;
class IBrowser;
class QMenu;
class CPreviewOwner;

/// Control id of the palette in the viewer.
inline constexpr int kInfoPaletteId = 104;

class CInfoPalette : public CWnd {
public:
    /// The control id of the palette in the preview pane.
    static constexpr int kControlId = 103;
    /// The field picker the bottom line's fields are chosen with: true with the new list in fields.
    using FieldPicker =
        std::function<bool(CMetadataHandler* handler, std::vector<METADATA_TAG>& fields, QWidget* parent)>;
    /// The program installs its picker; without one the context menu's field command does nothing.
    static void SetFieldPicker(FieldPicker picker);

    /// Icon numbers of the palette's icon table; -1 is no icon.
    static constexpr int kFlashFired = 19;
    static constexpr int kFlashNotFired = 20;
    static constexpr int kRawIcon = 21;

    /// provider: whose current entry is shown (null when the host hands the entry); frame: the
    /// options and the field picker (may be null).
    CInfoPalette(CPreviewOwner* provider, IBrowser* frame, QWidget* parent = nullptr);
    ~CInfoPalette() override;

    /// Keeps the entry and reads what the palette shows of it.
    void SetEntry(const DirEntryRefCountPtr& entry);
    /// Fetches the provider's current entry (when there is a provider) and repaints.
    void Refresh();
    /// The context menu's field command: the program's picker chooses the bottom line's fields,
    /// which replace the option's list when it ends with OK.
    void ChooseBottomFields();
    /// The context menu: its only command chooses the bottom line's fields.
    std::unique_ptr<QMenu> CreateContextMenu();
    /// Every field the palette shows: what a host has loaded for an entry before it hands it, as
    /// the palette itself only reads values already loaded.
    std::vector<METADATA_TAG> ShownFields() const;
    /// The text the palette shows for a field of its entry; empty where it draws the dash.
    std::u16string ShownText(METADATA_TAG tag) const { return DisplayText(CurrentEntry(), tag); }
    void Refresh(bool entryChanged)
    {
        (void)entryChanged;
        Refresh();
    }
    void SetMargins(int horizontal, int vertical)
    {
        m_marginX = horizontal;
        m_marginY = vertical;
    }

    /// The five icons: exposure program, lighting, metering, flash, RAW.
    const std::array<int, 5>& GetIcons() const { return m_icons; }
    const std::u16string& GetLightingText() const { return m_lightingText; }
    /// The tip of icon cell 0..4 (empty for none).
    std::u16string GetCellTip(int cell) const;

    // The palette's rules, for a maker word (the Make value up to its first space).
    static int MeteringIcon(const std::u16string& maker, const std::u16string& metering);
    static int ExposureProgramIcon(const std::u16string& program);
    /// From the first item of the flash value's list form; -1 without one.
    static int FlashIcon(const std::vector<std::u16string>& flashList);
    static int LightingIcon(const std::u16string& maker, const std::u16string& lighting);

    /// Where the block stands in a client area of that height: its top offset and the row height.
    struct Layout {
        int offset = 0;
        int blockHeight = 0;
        int rowHeight = 0;
    };
    static Layout LayoutFor(int clientHeight, int marginY);
    /// The icon cell (0..4) under a point of the window, -1 for none.
    int IconCellAt(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    DirEntryRefCountPtr CurrentEntry() const;
    std::u16string DisplayText(const DirEntryRefCountPtr& entry, METADATA_TAG tag) const;
    std::vector<METADATA_TAG> BottomFields() const;

    CPreviewOwner* m_provider;
    IBrowser* m_frame;
    DirEntryRefCountPtr m_entry;
    std::u16string m_programText;
    std::u16string m_lightingText;
    std::u16string m_meteringText;
    std::u16string m_flashText;
    std::u16string m_rawText;
    std::array<int, 5> m_icons{-1, -1, -1, -1, -1};
    int m_marginX = 6;
    int m_marginY = 10;
    int m_hotCell = -1;
};
