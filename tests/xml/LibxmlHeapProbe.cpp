/*
 * Replaces libxml2's allocator with wrappers around malloc, realloc and free that record each
 * block still held in one set, so Live counts libxml2's outstanding blocks at that moment. A
 * namespace-scope initialiser calls Install during static initialisation, and any later call does
 * nothing.
 */
#include "tests/xml/LibxmlHeapProbe.h"

#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace {

std::unordered_set<void*>& LivePointers() {
  static auto* live = new std::unordered_set<void*>();  // used until the process ends
  return *live;
}

void ProbeFree(void* p) {
  if (p != nullptr) LivePointers().erase(p);
  std::free(p);
}

void* ProbeMalloc(size_t size) {
  void* p = std::malloc(size);
  if (p != nullptr) LivePointers().insert(p);
  return p;
}

// When realloc fails it leaves p allocated, so p keeps its entry; when it succeeds the old address
// leaves and the new one enters, even if they are equal.
void* ProbeRealloc(void* p, size_t size) {
  void* moved = std::realloc(p, size);
  if (moved != nullptr) {
    if (p != nullptr) LivePointers().erase(p);
    LivePointers().insert(moved);
  }
  return moved;
}

char* ProbeStrdup(const char* text) {
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(ProbeMalloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

// Before any test, and before libxml2 allocates anything.
const bool kInstalled = (LibxmlHeapProbe::Install(), true);

}  // namespace

void LibxmlHeapProbe::Install() {
  static bool done = false;
  if (done) return;
  done = true;
  xmlMemSetup(ProbeFree, ProbeMalloc, ProbeRealloc, ProbeStrdup);
}

std::size_t LibxmlHeapProbe::Live() { return LivePointers().size(); }
