#pragma once
// An asset-list query of the request layer, run as a catalogue search.

#include "catalog/interface/CDBRecords.h"

class CDBAssetListQuery;
class CDBConnectionCore;

/// Adds the IDs of the assets that match every part of the query, in ascending order. Without
/// folders the search runs over the whole catalogue.
int SearchAssetList(CDBConnectionCore& core, const CDBAssetListQuery& query, CDBIDVector& assetIds);
