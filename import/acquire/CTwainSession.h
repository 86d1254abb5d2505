#pragma once
// The scan session: the source manager's states 1 to 7 for one wizard. It lists and opens
// sources, agrees on the image capabilities, enables the source's own interface, turns the
// source's events into transfers and saves every image as a named file in the destination.
// Everything runs on the user-interface thread.

#include "import/acquire/AcquireNaming.h"
#include "platform/scan/Twain.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace orquil::acquire {

class CTwainCallback {
public:
    virtual ~CTwainCallback() = default;
    /// The source asked to be closed; anyTransferred tells whether a transfer ever ended well.
    virtual void OnScanComplete(int anyTransferred) = 0;
};

/// A transferred image: a packed DIB (40-byte header, colours, bottom-up rows).
using PackedDib = std::vector<std::uint8_t>;

struct TwainSessionServices {
    /// The source manager's entry; null: the program's own (SANE).
    DSMENTRYPROC entry = nullptr;
    /// Writes the image in the format with its encoder parameters; false when it could not.
    std::function<bool(const PackedDib& dib, std::uint32_t format, const std::vector<std::uint8_t>& params,
                       const std::u16string& path)>
        save;
    /// The format's file extension without the dot.
    std::function<std::u16string(std::uint32_t format)> extension;
    /// The metadata tokens of the saved file (empty: tokens stay as written).
    std::function<orquil::import::TemplateTokenFormatter(const std::u16string& path)> tokens;
    /// Asked when a target exists and the run has no policy yet; -1 when cancelled.
    DuplicateNameQuestion askDuplicate;
    /// Where images wait before they are named (empty: the system's temporary folder).
    std::u16string temporaryFolder;
};

class CTwainSession {
public:
    explicit CTwainSession(TwainSessionServices services);
    ~CTwainSession();
    CTwainSession(const CTwainSession&) = delete;
    CTwainSession& operator=(const CTwainSession&) = delete;

    bool OpenSourceManager(QWidget* window);
    void CloseSourceManager();
    /// Appends the product names of the sources (listed once per session).
    void GetSourceNames(std::vector<std::u16string>& names);
    bool OpenSource(int index);
    void CloseSource();
    bool EnableSource();
    void DisableSource();
    /// Offers an event of the window; true when it belonged to the source.
    bool ProcessEvent(void* event, CTwainCallback* callback);
    int GetPendingCount();

    int State() const { return m_state; }
    int CurrentSource() const { return m_currentSource; }
    int SourceCount() const { return static_cast<int>(m_sources.size()); }

    void SetDestinationFolder(std::u16string folder) { m_destination = std::move(folder); }
    const std::u16string& DestinationFolder() const { return m_destination; }
    void SetNameTemplate(std::u16string text) { m_template = std::move(text); }
    void SetFormat(std::uint32_t format) { m_format = format; }
    std::uint32_t Format() const { return m_format; }
    void SetEncodeParameters(std::vector<std::uint8_t> params) { m_encodeParams = std::move(params); }
    void SetCounter(int counter) { m_counter = counter; }
    int Counter() const { return m_counter; }
    int AnyTransferred() const { return m_anyTransferred; }
    /// The files saved so far; the scan pages take them.
    std::vector<std::u16string> TakeSavedFiles();
    const std::vector<std::u16string>& SavedFiles() const { return m_saved; }

    TW_UINT16 PixelType() const { return m_pixelType; }
    TW_UINT16 BitDepth() const { return m_bitDepth; }
    TW_UINT16 Units() const { return m_units; }
    TW_UINT16 BitOrder() const { return m_bitOrder; }
    TW_UINT16 Mechanism() const { return m_mechanism; }

    /// One capability: the acceptable values, the preferred one's index; out is the value agreed.
    bool SetCapability(TW_UINT16 cap, const std::vector<TW_UINT16>& acceptable, std::size_t preferred,
                       TW_UINT16& out);

    /// Pixel fix-ups of a transfer (CMYK to colour, planar to interleaved colour).
    static void FixupBuffer(const TW_IMAGEINFO& info, std::uint8_t* pixels, std::size_t bytes);
    static void ReverseRowOrder(std::uint8_t* pixels, std::size_t bytes, std::size_t rowLength);

private:
    TW_UINT16 Call(bool toSource, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    void NegotiateCapabilities();
    void TransferImages();
    bool NativeImage(const TW_IMAGEINFO& info, PackedDib& dib, bool& endRun);
    bool MemoryImage(const TW_IMAGEINFO& info, PackedDib& dib);
    bool SaveImage(const PackedDib& dib, int& duplicatePolicy, bool& stop);
    bool ValidSource() const { return m_currentSource >= 0 && m_currentSource < SourceCount(); }

    TwainSessionServices m_services;
    DSMENTRYPROC m_entry = nullptr;
    int m_state = 1;
    QPointer<QWidget> m_window;
    int m_currentSource = -1;
    TW_IDENTITY m_app{};
    int m_sourcesRead = 0;
    std::vector<TW_IDENTITY> m_sources;
    std::u16string m_destination;
    std::u16string m_template;
    std::uint32_t m_format = 0;
    int m_anyTransferred = 0;
    std::vector<std::u16string> m_saved;
    int m_counter = 1;
    std::vector<std::uint8_t> m_encodeParams;
    TW_UINT16 m_units = TWUN_PIXELS;
    TW_UINT16 m_pixelType = TWPT_RGB;
    TW_UINT16 m_bitDepth = 8;
    TW_UINT16 m_bitOrder = TWBO_LSBFIRST;
    TW_UINT16 m_mechanism = TWSX_NATIVE;
};

} // namespace orquil::acquire
