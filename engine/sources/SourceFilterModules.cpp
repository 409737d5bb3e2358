/*
 * Both functions have empty bodies; calling them changes nothing.
 */
#include "engine/sources/SourceFilterModules.h"

void registerSourceFilterDlls() {}

void unregisterSourceFilterDll() {}
