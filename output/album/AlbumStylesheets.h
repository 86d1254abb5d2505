#pragma once
// The album's stylesheet processor, shared by the programs and the module that holds it
// (`OrquilAlbumPages.so` beside the programs): the XSLT library is large and most runs make no
// album, so the programs open it when an album's pages are first written. Nothing else of ours is
// in this header, so the module links nothing of ours.

#include <memory>
#include <string>

namespace album {

/// One page document, parsed once, run through the style's stylesheets.
class IAlbumPageRun {
public:
    virtual ~IAlbumPageRun() = default;
    /// A stylesheet parameter (an XPath expression) for the runs that follow.
    virtual void SetParameter(const std::u16string& name, const std::u16string& expression) = 0;
    /// The stylesheet (compiled on its first use) over the document; false, with the reason in
    /// `error`, when it fails, reads outside `styleFolder` (or the page document), reaches for the
    /// network, declares a DTD that loads anything, expands without bound, nests too deep, calls its
    /// templates without end, or `keepGoing` says stop.
    /// `keepGoing` is called now and then during a long run, so the caller's window stays live.
    virtual bool Transform(const std::u16string& stylesheet, const std::u16string& styleFolder,
                           bool (*keepGoing)(void* context), void* context, std::string& page,
                           std::u16string& error) = 0;
};

/// What the module does.
class IAlbumStylesheets {
public:
    /// The page document parsed; null when it cannot be read.
    virtual std::unique_ptr<IAlbumPageRun> Open(const std::u16string& document) = 0;

protected:
    ~IAlbumStylesheets() = default;
};

/// The module's entry point: its one processor, which lives as long as the module.
using AlbumStylesheetsEntryFunction = IAlbumStylesheets* (*)();
inline constexpr char kAlbumStylesheetsEntryName[] = "OrquilAlbumStylesheets";
/// The module's file, beside the programs.
inline constexpr char kAlbumStylesheetsModuleName[] = "OrquilAlbumPages.so";

} // namespace album
