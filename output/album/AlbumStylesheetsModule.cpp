/*
 * Keeps one handle to the stylesheet module for the whole program, used both to open it and to
 * change its path.
 */
#include "output/album/AlbumStylesheetsModule.h"

#include "platform/base/ProgramModule.h"

#include <utility>

namespace album {

namespace {

orquil::ProgramModule<IAlbumStylesheets>& Module()
{
    // Made on first use, so a path can be set before anything is opened.
    static orquil::ProgramModule<IAlbumStylesheets> module(kAlbumStylesheetsModuleName, kAlbumStylesheetsEntryName);
    return module;
}

} // namespace

IAlbumStylesheets* OpenAlbumStylesheets(std::u16string& error)
{
    return Module().Open(error);
}

void SetAlbumStylesheetsModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}

} // namespace album
