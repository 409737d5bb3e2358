/*
 * Builds the only supported encrypted stream, crx, over an inner stream the caller keeps.
 */
#include "engine/streams/CryptStreamFactory.h"

#include "engine/streams/aeCryptedCrxOutputStream.h"

const char* CryptStreamFactory::modeName(int mode) { return mode == kCrx ? "crx" : nullptr; }

std::unique_ptr<IOutputStream> CryptStreamFactory::createEncryptedStream(int mode, std::string_view hexKey,
                                                                         IOutputStream* inner) {
  if (mode != kCrx) return nullptr;
  auto stream = std::make_unique<aeCryptedCrxOutputStream>(inner);
  // When the stream refuses the key, the half-made stream is destroyed here and the caller gets
  // nullptr.
  if (!stream->setKey(hexKey)) return nullptr;
  return stream;
}
