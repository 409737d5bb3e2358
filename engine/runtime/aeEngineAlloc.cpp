/*
 * Wraps malloc and free, and adds a string join whose result the caller releases with engineFree.
 */
#include "engine/runtime/aeEngineAlloc.h"

#include <cstdlib>
#include <cstring>

void* engineMalloc(std::size_t size) { return std::malloc(size); }

void engineFree(void* pointer) { std::free(pointer); }

char* concatStrings(const char* a, const char* b) {
  const std::size_t lengthA = a ? std::strlen(a) : 0;
  const std::size_t lengthB = b ? std::strlen(b) : 0;
  // The extra byte holds the NUL, so two null or empty inputs still yield a 1-byte empty string.
  char* joined = static_cast<char*>(engineMalloc(lengthA + lengthB + 1));
  if (!joined) return nullptr;
  if (lengthA) std::memcpy(joined, a, lengthA);
  if (lengthB) std::memcpy(joined + lengthA, b, lengthB);
  joined[lengthA + lengthB] = '\0';
  return joined;
}
