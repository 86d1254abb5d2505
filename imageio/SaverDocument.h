#pragma once
// What the savers read of an image file: its pages, their metadata lists and pixels, its colour
// profile and develop settings. The image document serves it unless another factory is installed
// (tests install their own documents).

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"
#include "platform/qxm/MD_MetadataList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct stat;

class ISaverDocument {
public:
    virtual ~ISaverDocument() = default;

    /// The source's name (the file path).
    virtual std::u16string GetName() = 0;
    /// 1 when the format is not known.
    virtual std::uint32_t GetFormatCode() = 0;
    /// 0 when the file cannot be read.
    virtual int GetPageCount() = 0;
    /// The page's metadata list with a reference for the caller (release it), or null.
    virtual MD_MetadataList* GetPageMetadataList(int page) = 0;
    /// The page decoded at its native size; null on failure.
    virtual CDIBPtr DecodePage(int page) = 0;
    /// Whether the last DecodePage of the page turned its pixels upright by the file's
    /// orientation (a file written from them must then say Orientation 1).
    virtual bool IsPageTurnedUpright(int page)
    {
        (void)page;
        return false;
    }
    virtual std::u16string GetDevelopSettings() = 0;
    /// The settings the pages are developed by from the next DecodePage on; empty for none. A
    /// document that cannot develop keeps its pages as decoded.
    virtual void SetDevelopSettings(const std::u16string& settings) { (void)settings; }
    virtual bool HasColorProfile() = 0;
    /// The decoder writes the embedded profile into the file; 0 on success.
    virtual int SaveColorProfile(const std::u16string& path) = 0;
    /// The output profile set on the document; empty when none.
    virtual std::u16string GetOutputProfilePath() = 0;
    /// Sets the output profile: a profile path, or with fromDevelop develop settings whose render
    /// space names it. An empty text forgets it.
    virtual void SetOutputProfile(const std::u16string& text, bool fromDevelop)
    {
        (void)text;
        (void)fromDevelop;
    }
};

using SaverDocumentFactory = std::function<std::unique_ptr<ISaverDocument>(const std::u16string& path)>;

/// Installs the factory of documents (null restores the image document). An installed factory is
/// asked by the path even where the caller holds the file open: its documents stand in for it.
void SetSaverDocumentFactory(SaverDocumentFactory factory);
/// The image document over the file, or null when no decoder opens it.
std::unique_ptr<ISaverDocument> OpenImageSaverDocument(const std::u16string& path);
/// The same over a descriptor of the file that the caller keeps open (and closes) while the
/// document lives: read by position, the file not opened again. `status` is the file's as read
/// through the descriptor, or null. A descriptor of -1 opens the path.
std::unique_ptr<ISaverDocument> OpenImageSaverDocument(const std::u16string& path, int descriptor,
                                                       const struct stat* status);
/// A document over the file (the installed factory's, else the image document), or null.
std::unique_ptr<ISaverDocument> OpenSaverDocument(const std::u16string& path);
/// The same through a descriptor the caller holds, as OpenImageSaverDocument takes it.
std::unique_ptr<ISaverDocument> OpenSaverDocument(const std::u16string& path, int descriptor,
                                                  const struct stat* status);
