#pragma once
// The application object as the tray window's host.

#include "shell/services/ITrayHost.h"

#include <memory>

class COrquilApp;

std::unique_ptr<ITrayHost> CreateAppTrayHost(COrquilApp& application);
