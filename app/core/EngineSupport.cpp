/*
 * Passes both calls straight to the engine's source-filter module registration functions.
 */
#include "app/core/EngineSupport.h"

#include "engine/sources/SourceFilterModules.h"

void EngineSupport::RegisterFilterModules() { registerSourceFilterDlls(); }

void EngineSupport::UnregisterFilterModule() { unregisterSourceFilterDll(); }
