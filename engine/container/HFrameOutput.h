#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/AbstractOutput.h"
#include "engine/streams/IOutputStream.h"

class AVContentEncoder;
class HFrameAVContent;
class aeEngineContext;
class aeHFrameWriter;

// The job that produces one HFrame file. Its owner creates it (the file is opened at
// once beside its final name, which it takes only once complete: a cancelled or failed
// job leaves any previous file of that name as it was), adds the file metadata, the
// security key, the expiry date and one content per stream profile, then runs it. run()
// does the whole job on the calling thread: it starts every profile's stream manager,
// waits for their data, writes the header, copies the contents and pads the file.
//
// The program takes that path: EncodeJob calls run() on its "HFrame Output" stage
// thread and reads result() when it returns. start() runs run() on a thread of the
// output's own, and its caller waits for "outputFinishedEvent"; it is kept for a caller
// that drives the output by itself, as the engine's tests do. No caller in the program.
//
// The outcome is read through result() once run() has ended (the event is then set):
// Ok, Cancelled or the error that spoiled the file. Before that, result() is Ok unless
// the job cannot even begin: an output file that did not open is reported at once.
// After a cancel or a failure run() stops every stream manager it started and removes
// the temporary files before it sets the event, so the job may then be destroyed at
// once. setCancelled() may come from any thread. The destructor cancels and joins the
// thread start() made.
class HFrameOutput : public AbstractOutput {
 public:
  // The engine context is not kept.
  HFrameOutput(aeEngineContext* context, const std::string& path);
  HFrameOutput(aeEngineContext* context, std::unique_ptr<IOutputStream> stream);
  ~HFrameOutput() override;

  // False when the output file could not be created; result() says why.
  bool isOpen() const;

  int addMetadata(const std::string& key, const std::string& value);
  void setSecurityKey(const char* key);
  void setExpireDate(const char* date);
  // Adds the content of one stream profile whose temporary file goes into
  // `temporaryDirectory`; returns the new number of contents.
  int addContent(AVContentEncoder* encoder, const std::string& temporaryDirectory);
  void setCancelled(bool cancelled) override;
  // Every content added from now on tells `listener` the first failure to
  // write its temporary data, as it happens.
  void setContentFailureListener(std::function<void(const Status&)> listener);
  // Before start: Ok when the output file and every content's temporary file
  // are open; otherwise the first that is not, for the user.
  Status openStatus() const;

  void start() override;
  void run() override;

  Status result() const;
  bool failed() const { return result().failed(); }

 private:
  std::unique_ptr<IOutputStream> m_stream;
  std::unique_ptr<aeHFrameWriter> m_writer;
  std::vector<HFrameAVContent*> m_avContents;  // owned by the writer
  std::function<void(const Status&)> m_contentFailureListener;
};
