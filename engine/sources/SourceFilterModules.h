#pragma once

// The two third-party source-filter modules the program once registered at
// start-up have no counterpart here: the media graph's own demuxers read every
// accepted input. Both calls stay, at the same places, and do nothing.
void registerSourceFilterDlls();
void unregisterSourceFilterDll();
