// Opens the disc back end's module (BurnBackend.h) on the first drive asked for.

#include "output/burn/BurnBackend.h"

#include "platform/base/ProgramModule.h"
#include "platform/base/Text.h"

#include <utility>

namespace {

orquil::ProgramModule<ILibBurnModule>& Module()
{
    // Built on the first call and shared from then on, so a path given to SetLibBurnModule reaches
    // the same object that MakeLibBurnBackend opens.
    static orquil::ProgramModule<ILibBurnModule> module(kLibBurnModuleName, kLibBurnEntryName);
    return module;
}

std::string NameBytes(std::u16string_view name)
{
    return orquil::text::Utf16ToUtf8(name);
}

} // namespace

std::unique_ptr<IBurnBackend> MakeLibBurnBackend(const LibBurnOptions& options, std::u16string* error)
{
    std::u16string reason;
    ILibBurnModule* module = Module().Open(reason);
    if (!module) {
        if (error)
            *error = std::move(reason);
        return nullptr;
    }
    // The conversion travels as a plain function pointer; the module's Make returns null when it
    // gets none.
    return module->Make(options, &NameBytes);
}

void SetLibBurnModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}
