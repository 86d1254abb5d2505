#pragma once
// The images the category menus put beside their items: how far the selection carries a
// category, and the item that makes a new one. Every window's category menu draws these.

#include <QIcon>

enum class CategoryMenuImage { Partly = 1, Fully = 2, NewCategory = 3 };

/// The 16 × 16 image of the kind.
QIcon PaintCategoryMenuImage(CategoryMenuImage kind);
