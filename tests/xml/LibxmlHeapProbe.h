#pragma once

#include <cstddef>

// Counts libxml2's outstanding allocations, so a test can say exactly "freed now"
// or "still alive". Installed through xmlMemSetup before libxml2's first call;
// allocations made before that are ignored.
class LibxmlHeapProbe {
 public:
  static void Install();
  static std::size_t Live();
};
