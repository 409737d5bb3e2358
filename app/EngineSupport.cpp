/*
 * Forwards the engine's start-up and shutdown module calls.
 */
#include "app/EngineSupport.h"

#include "engine/SourceFilterModules.h"

void EngineSupport::RegisterFilterModules() { registerSourceFilterDlls(); }

void EngineSupport::UnregisterFilterModule() { unregisterSourceFilterDll(); }
