#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/container/AbstractOutput.h"
#include "frameWellCommon/Status.h"

class AVContentEncoder;
class IOutputStream;
class aeEngineContext;
class aeFileOutputStream;

// The job that writes one stream profile as a plain Ogg file: the encoder's
// interleaved Ogg pages go, unencrypted, straight into the output stream. The
// caller builds the encoder and connects its source, creates the job (the file
// is opened at once, beside its final name), starts the source, then runs it.
// run() does the whole job on the calling thread: it starts the encoder's stream
// manager and waits until the manager has closed the stream after the last page.
//
// Every job that makes one takes that path: a plain Ogg EncodeJob (fwencode --ogg)
// calls run() on an "Ogg Output" stage thread per profile and reads result() when it
// returns. start() runs run() on a thread of the job's own, and its caller waits for
// "outputFinishedEvent"; it is kept for a caller that drives the output by itself,
// as the engine's tests do. No caller in the program.
//
// The job owns the stream and the encoder. The outcome is read through result()
// once run() has ended (the event is then set): Ok, Cancelled or the error that
// spoiled the file. After a cancel or a failure run() stops the stream manager
// before it sets the event. A file the job writes gets its name only once it is
// complete, so nothing half written ever stands under it and a previous file of
// that name stays until then; bytes already given to a stream the caller handed in
// stay with that stream.
//
// setCancelled() may come from any thread. The destructor cancels a job start()
// began and joins its thread; the caller stops the encoder's source before it
// destroys the job, since the source feeds the encoder the job deletes.
//
// The main window never makes one (its jobs write HFrame files); fwencode --ogg
// does.
class aeSimpleOggOutput : public AbstractOutput {
 public:
  // The engine context is not kept.
  aeSimpleOggOutput(aeEngineContext* context, std::unique_ptr<IOutputStream> stream,
                    std::unique_ptr<AVContentEncoder> encoder);
  aeSimpleOggOutput(aeEngineContext* context, const std::string& fileName, std::unique_ptr<AVContentEncoder> encoder);
  ~aeSimpleOggOutput() override;

  // False when the output file could not be created; result() says why.
  bool isOpen() const;
  void setCancelled(bool cancelled) override { m_cancelled.store(cancelled); }

  void start() override;
  void run() override;

  Status result() const;
  bool failed() const { return result().failed(); }

 private:
  static constexpr std::int64_t kWaitSliceMs = 50;

  Status waitForStream();

  std::unique_ptr<IOutputStream> m_stream;
  std::unique_ptr<AVContentEncoder> m_encoder;
  std::atomic<bool> m_cancelled{false};
};
