#pragma once
// The fields a metadata view may hold, their canonical order and the rows of the built-in views.

#include "metadata/MetadataField.h"
#include "options/GeneralOptions.h"

#include <vector>

class CDataManager;

/// Whether a field may stand in a metadata view: catalogue, EXIF and IPTC fields.
bool IsMetadataViewTag(METADATA_TAG tag);
/// Whether a group shows as a sub-group of the view's field tree.
bool IsMetadataViewGroup(int group);
/// The order every stored view keeps its rows in: the 162 tags IsMetadataViewTag accepts.
const std::vector<METADATA_TAG>& MetadataViewFieldOrder();

/// Appends one row.
void AddViewField(std::vector<CCustomPropertyData>& rows, METADATA_TAG tag, int group, bool isTitle,
                  const std::u16string& title);
/// Appends the rows of the built-in view: IPTC, EXIF and catalogue fields under their titles.
void FillDefaultMetadataView(std::vector<CCustomPropertyData>& rows);
/// Replaces the rows by every view field of the group and its sub-groups, in the canonical order.
void FillAllFieldsMetadataView(std::vector<CCustomPropertyData>& rows, CDataManager* data, int group);
