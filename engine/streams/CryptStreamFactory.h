#pragma once

#include <memory>
#include <string_view>

#include "engine/streams/IOutputStream.h"

// Maps an encryption mode to its stream. Mode 0 is "crx"; there is no other.
class CryptStreamFactory {
 public:
  static constexpr int kCrx = 0;

  // "crx" for mode 0, nullptr for any other mode.
  static const char* modeName(int mode);
  // No caller in the program.
  static int modeCount() { return 1; }
  // A crx stream over `inner` (not owned) keyed with `hexKey`; nullptr for an
  // unknown mode or a key that is empty or not of even length.
  static std::unique_ptr<IOutputStream> createEncryptedStream(int mode, std::string_view hexKey, IOutputStream* inner);
};
