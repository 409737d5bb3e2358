#pragma once

#include <cstddef>

// The engine's C-style allocation pair and the string join built on it. Every
// engine string or raw buffer handed out by these routines is released with
// engineFree, never with delete or free of another allocator. The engine's own
// classes hold std::string and std::vector instead; these routines serve callers
// that need a plain NUL-terminated string they free themselves.
//
// Thread-safe (the run-time allocator is).

// Like malloc: may return nullptr when memory is exhausted or size is 0.
void* engineMalloc(std::size_t size);
// Releases what engineMalloc (or concatStrings) returned; nullptr is ignored.
void engineFree(void* pointer);

// A new string holding a followed by b, to be released with engineFree; a null
// argument counts as the empty string. nullptr when memory is exhausted.
char* concatStrings(const char* a, const char* b);
