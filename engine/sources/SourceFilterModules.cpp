#include "engine/SourceFilterModules.h"

void registerSourceFilterDlls() {}

void unregisterSourceFilterDll() {}
