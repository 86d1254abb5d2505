#include "imaging/filters/blur/ChainedFilterServices.h"

ChainedFilterServices& GetChainedFilterServices()
{
    static ChainedFilterServices services;
    return services;
}
