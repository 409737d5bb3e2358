#pragma once

#include <memory>
#include <string>

#include "engine/runtime/aeEngineContext.h"

class CryptStreamFactory;
class HFrameOutput;
class IOutputStream;
class MediaFileInfo;
class NorvaleAvEncoder;
class aeAVCaptureSource;
class aeAVCaptureSourceEnumerator;
class aeSimpleOggOutput;
class aeAVFileSource;

// The application's entry point into the engine: one per job (or per probe of
// an input file, or per list of capture devices). Everything it creates
// belongs to the caller and keeps a pointer to the factory's context, so the
// factory must outlive it. The prefix "ae" marks the engine's own classes
// (ARCHITECTURE.md, "Names a newcomer meets").
class aeEngineFactory {
 public:
  aeEngineFactory();
  aeEngineFactory(const aeEngineFactory&) = delete;
  aeEngineFactory& operator=(const aeEngineFactory&) = delete;

  aeEngineContext* context() { return m_context.get(); }

  // A source that decodes the file at `path`; it probes the file at once.
  std::unique_ptr<aeAVFileSource> createFileSource(const std::string& path);
  // A source over capture devices, to be given its devices and built. The main
  // window never makes one; fwencode --capture does.
  std::unique_ptr<aeAVCaptureSource> createCaptureSource();
  // The capture devices by name; it lists them at once.
  std::unique_ptr<aeAVCaptureSourceEnumerator> createCaptureSourceEnumerator();
  // A probe of the file at `path`.
  std::unique_ptr<MediaFileInfo> createMediaFileInfo(const std::string& path);
  // Creates the file at once; the context keeps the path's last component.
  std::unique_ptr<HFrameOutput> createHFrameFileOutput(const std::string& path);
  std::unique_ptr<HFrameOutput> createHFrameOutput(std::unique_ptr<IOutputStream> stream);
  // A job writing the encoder's plain Ogg stream to a new file (created at
  // once) or to the given stream; the job owns the encoder.
  std::unique_ptr<aeSimpleOggOutput> createOggOutput(const std::string& fileName,
                                                     std::unique_ptr<NorvaleAvEncoder> encoder);
  std::unique_ptr<aeSimpleOggOutput> createOggOutput(std::unique_ptr<IOutputStream> stream,
                                                     std::unique_ptr<NorvaleAvEncoder> encoder);
  std::unique_ptr<NorvaleAvEncoder> createAvEncoder();
  // The same, for a holder of a const factory: the encoder shares the
  // factory's context all the same. No caller in the program.
  std::unique_ptr<NorvaleAvEncoder> createAvEncoder() const;
  std::unique_ptr<CryptStreamFactory> createCryptStreamFactory();

 private:
  // On the heap, so that what a const factory creates shares it too.
  std::unique_ptr<aeEngineContext> m_context;
};
