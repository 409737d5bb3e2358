#pragma once

#include "platform/BaseFilter.h"

namespace dsl {

// The sink for a stream nobody wants: it takes any stream without decoding it
// and counts as ended as soon as the graph runs.
class NullRenderer : public BaseFilter {
 public:
  NullRenderer() : BaseFilter("Null Renderer") {}
};

}  // namespace dsl
