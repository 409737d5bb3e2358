#pragma once

#include <cstdint>

namespace dsl {

// SDL counts the users of each of its subsystems without a lock of its own, and the
// capture preview's window and the sound preview start and stop theirs on different
// threads (the preview's, a stream branch's, whoever stops the graph). Every start and
// stop of an SDL subsystem in the program goes through these two, under one lock.
// `subsystems` is SDL's own SDL_INIT_* mask. Any thread.
bool SdlStartSubsystems(uint32_t subsystems);  // false, with SDL's error set, when it cannot start
void SdlStopSubsystems(uint32_t subsystems);

}  // namespace dsl
