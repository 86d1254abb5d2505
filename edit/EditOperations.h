#pragma once
// The editing operations an apply hands the viewer frame for its undo buffer and recipe: what was
// done, with its parameters, so that it can be shown by name and replayed.

#include "edit/operations/EditingOperations.h"
