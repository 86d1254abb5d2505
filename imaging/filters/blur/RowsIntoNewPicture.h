#pragma once
// The run of a filter that writes every output row from a copy of its input: a new picture of the
// input's format is filled by the filter's row routine while the copy is the filter's current
// source (a cancel or a failure of the routine gives null).

#include "imaging/CDIBFactory.h"
#include "imaging/CImageFilter.h"

template <class Params, class Rows>
CDIBPtr RunRowsIntoNewPicture(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base, CDIBPtr& currentSource,
                              Rows&& rows)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const Params*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input || !factory)
        return output;
    const CDIBPtr source = CopyDIBForProcessing(input);
    if (!source)
        return output;
    currentSource = source;
    CDIBPtr result = factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                                     source->GetNumColors(), source->GetPalette());
    if (result && rows(result->GetHeader(), result->GetBits(), source->GetHeader(), source->GetBits(), *params))
        output = result;
    currentSource = CDIBPtr();
    return output;
}
