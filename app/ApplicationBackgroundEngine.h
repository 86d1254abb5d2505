#pragma once
// The application's one background engine: made at start-up once the data manager exists, with
// its saved tasks loaded, and destroyed (its tasks saved) at exit before the data manager goes.

class CBackgroundEngine;
class CDataManager;

/// With a widget application the engine gets its dialog.
void StartApplicationBackgroundEngine(CDataManager* dataManager);
void StopApplicationBackgroundEngine();
/// Null while there is none.
CBackgroundEngine* GetApplicationBackgroundEngine();
