/*
 * Builds every engine object on the DirectShow-based sources, the HFrame and Ogg outputs and the
 * encoder, and passes each one a raw pointer to the one context the factory owns. The created
 * objects therefore depend on the factory staying alive.
 */
#include "engine/aeEngineFactory.h"

#include "engine/container/HFrameOutput.h"
#include "engine/container/aeSimpleOggOutput.h"
#include "engine/encoders/NorvaleAvEncoder.h"
#include "engine/sources/DirectShowFileSource.h"
#include "engine/sources/MediaFileInfo.h"
#include "engine/sources/aeDirectShowAVCaptureSource.h"
#include "engine/sources/aeDirectShowCaptureSourceEnumerator.h"
#include "engine/streams/CryptStreamFactory.h"
#include "engine/streams/IOutputStream.h"

// The context is made once here and never replaced, so every object created later shares it.
aeEngineFactory::aeEngineFactory() : m_context(std::make_unique<aeEngineContext>()) {}

std::unique_ptr<aeAVFileSource> aeEngineFactory::createFileSource(const std::string& path) {
  return std::make_unique<DirectShowFileSource>(m_context.get(), path);
}

std::unique_ptr<aeAVCaptureSource> aeEngineFactory::createCaptureSource() {
  return std::make_unique<aeDirectShowAVCaptureSource>(m_context.get());
}

std::unique_ptr<aeAVCaptureSourceEnumerator> aeEngineFactory::createCaptureSourceEnumerator() {
  return std::make_unique<aeDirectShowCaptureSourceEnumerator>(m_context.get());
}

std::unique_ptr<MediaFileInfo> aeEngineFactory::createMediaFileInfo(const std::string& path) {
  return std::make_unique<MediaFileInfo>(m_context.get(), path);
}

std::unique_ptr<HFrameOutput> aeEngineFactory::createHFrameFileOutput(const std::string& path) {
  std::string::size_type separator = path.rfind('/');
  // The kept component starts at the last slash itself, so "/out/a.hf" gives "/a.hf"; a path with
  // no slash is kept whole.
  m_context->outputName = separator == std::string::npos ? path : path.substr(separator);
  return std::make_unique<HFrameOutput>(m_context.get(), path);
}

std::unique_ptr<HFrameOutput> aeEngineFactory::createHFrameOutput(std::unique_ptr<IOutputStream> stream) {
  return std::make_unique<HFrameOutput>(m_context.get(), std::move(stream));
}

std::unique_ptr<aeSimpleOggOutput> aeEngineFactory::createOggOutput(const std::string& fileName,
                                                                    std::unique_ptr<NorvaleAvEncoder> encoder) {
  // The encoder's ownership moves into the Ogg output.
  return std::make_unique<aeSimpleOggOutput>(m_context.get(), fileName, std::move(encoder));
}

std::unique_ptr<aeSimpleOggOutput> aeEngineFactory::createOggOutput(std::unique_ptr<IOutputStream> stream,
                                                                    std::unique_ptr<NorvaleAvEncoder> encoder) {
  return std::make_unique<aeSimpleOggOutput>(m_context.get(), std::move(stream), std::move(encoder));
}

std::unique_ptr<NorvaleAvEncoder> aeEngineFactory::createAvEncoder() {
  return std::make_unique<NorvaleAvEncoder>(m_context.get());
}

// This overload compiles because get() on the const unique_ptr still yields a non-const context
// pointer.
std::unique_ptr<NorvaleAvEncoder> aeEngineFactory::createAvEncoder() const {
  return std::make_unique<NorvaleAvEncoder>(m_context.get());
}

// Unlike every other product of the factory, this one receives no context.
std::unique_ptr<CryptStreamFactory> aeEngineFactory::createCryptStreamFactory() {
  return std::make_unique<CryptStreamFactory>();
}
