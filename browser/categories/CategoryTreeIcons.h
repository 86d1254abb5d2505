#pragma once
// The icons of the category trees by resource number: the bundle's picture where it has one,
// else one drawn here in the same role (category roots, ratings, labels, check boxes, circles).

#include "platform/base/WinTypes.h"

#include <cstdint>

#include <QIcon>
#include <QImage>

/// The icon, read or drawn when first painted.
QIcon LoadCategoryTreeIcon(UINT id);
/// A 16 x 16 picture of the icon.
QImage CategoryTreeIconImage(UINT id);
/// The icon resource a category of the shared category tree shows: its root's. 0 when the tree
/// does not hold the category.
std::uint32_t SharedCategoryIconId(std::int64_t categoryId);
