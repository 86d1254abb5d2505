#pragma once
// Stand-in for the catalogue's query builder until it lands: answers the folder part of an asset
// query (the assets of the listed folders, without sub-folder pseudo-assets, in folder order) and
// 1042 for phrases and date ranges, which need the builder.

#include "catalog/interface/CDBIDVector.h"

class CDBConnectionCore;
class CDBAssetListQuery;

int QueryAssetsStandIn(CDBConnectionCore& core, const CDBAssetListQuery& query, CDBIDVector& assetIds);
