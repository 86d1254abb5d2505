#pragma once
// The geometry pages' helpers for titles, factory presets and parameter texts: those of every
// filter page, reached under the geometry namespace.

#include "edit/pages/PageSupport.h"

namespace orquil::geometry {

using orquil::pages::CopyTitle;
using orquil::pages::HandPreset;
using orquil::pages::ReadIntOr;
using orquil::pages::WriteParameters;

} // namespace orquil::geometry
