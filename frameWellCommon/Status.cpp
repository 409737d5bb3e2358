#include "frameWellCommon/Status.h"

// Replaces an ok status with any non-ok one, cancellation included; otherwise keeps this.
void Status::KeepFirst(const Status& other) {
  if (ok() && !other.ok()) *this = other;
}
