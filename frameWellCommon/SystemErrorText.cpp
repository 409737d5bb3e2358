#include "frameWellCommon/SystemErrorText.h"

#include <cstring>

std::string SystemErrorText(int error) {
  char text[256] = {};
  // The GNU strerror_r returns the text, in `text` or a constant of its own.
  return ::strerror_r(error, text, sizeof text);
}

std::string NotRegularFileText(const std::string& named) {
  return named + " is not a regular file (a pipe, a device or a folder)";
}
