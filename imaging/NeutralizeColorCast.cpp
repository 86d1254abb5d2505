#include "imaging/ToneOperations.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/adjust/CColorCast.h"

CDIBPtr NeutralizeColorCast(const CDIBPtr& source, int strength, COLORREF referenceColor, ImagingProgress progress,
                            void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !source.IsValid())
        return {};
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 64)
        return {};
    // The raw-memory correction reads and writes one contiguous block each.
    const CDIBPtr flat = source->GetBits() ? source : CopyDIBForProcessing(source);
    if (!flat || !flat->GetBits())
        return {};
    CDIBPtr result = factory->GetDIB(flat->GetWidth(), flat->GetHeight(), bits);
    if (!result || !result->GetBits())
        return {};
    struct Relay {
        ImagingProgress progress;
        void* user;
    } relay{progress, user};
    const CastRowProgress rows = progress ? +[](void* self, int row, int height, BYTE*) {
        const auto* r = static_cast<const Relay*>(self);
        return r->progress(r->user, row, height);
    }
                                          : nullptr;
    const RGBQUAD colour{GetBValue(referenceColor), GetGValue(referenceColor), GetRValue(referenceColor), 0};
    if (!ApplyColorCastToBits(flat->GetHeader(), flat->GetBits(), result->GetBits(), strength, colour, rows, &relay))
        return {};
    return result;
}
