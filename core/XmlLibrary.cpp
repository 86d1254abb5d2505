/*
 * Forwards both calls to one ProgramModule, built on first use, so a path given to
 * SetXmlLibraryModule reaches the same object that OpenXmlLibrary opens.
 */
#include "core/XmlLibrary.h"

#include "platform/base/ProgramModule.h"

#include <utility>

namespace orquil::xml {

namespace {

ProgramModule<IXmlLibrary>& Module()
{
    static ProgramModule<IXmlLibrary> module(kXmlLibraryModuleName, kXmlLibraryEntryName);
    return module;
}

} // namespace

IXmlLibrary* OpenXmlLibrary(std::u16string& error)
{
    return Module().Open(error);
}

void SetXmlLibraryModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}

} // namespace orquil::xml
