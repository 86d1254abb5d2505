/*
 * One set of function pointers serves the whole process: installing merges into it field by field,
 * replacing overwrites it, and the getter returns a reference that also shows later changes.
 * Access is not locked, so set it up before other threads run filters.
 */
#include "imaging/develop/corrections/CorrectionServices.h"

namespace orquil::corrections {

namespace {

CorrectionServices g_services;

} // namespace

CorrectionServices InstallCorrectionServices(const CorrectionServices& services)
{
    // Copied before the merge, so handing it to ReplaceCorrectionServices undoes the installation.
    const CorrectionServices previous = g_services;
    if (services.edgeDetect)
        g_services.edgeDetect = services.edgeDetect;
    if (services.perspectiveQuad)
        g_services.perspectiveQuad = services.perspectiveQuad;
    if (services.perspectiveMap)
        g_services.perspectiveMap = services.perspectiveMap;
    if (services.perspectiveUnmap)
        g_services.perspectiveUnmap = services.perspectiveUnmap;
    if (services.applyTargetQuad)
        g_services.applyTargetQuad = services.applyTargetQuad;
    if (services.perspectiveRegion)
        g_services.perspectiveRegion = services.perspectiveRegion;
    if (services.cloneHealRegion)
        g_services.cloneHealRegion = services.cloneHealRegion;
    return previous;
}

void ReplaceCorrectionServices(const CorrectionServices& services)
{
    g_services = services;
}

const CorrectionServices& GetCorrectionServices()
{
    return g_services;
}

} // namespace orquil::corrections
