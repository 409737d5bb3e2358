/*
 * Checks JobValidator::validate against a table of jobs, each one a valid job with a single
 * change, expecting either acceptance with no message box or refusal with the one box the case
 * scripts. The fixture builds a temporary folder holding an input file and the output and
 * temporary folders. It wires AppUtils to scripted prompts and a recording browser, so boxes are
 * compared rather than shown. Further tests cover an existing output, where the overwrite question
 * is asked and the file's bytes must survive. They also cover canOpenForWriting, which must not
 * truncate, must not leave behind a file it created, and must not block on a pipe.
 */
#include "app/core/JobValidator.h"

#include "app/core/AppUtils.h"
#include "app/core/ProbeDecision.h"
#include "app/core/StreamsTable.h"
#include "tests/app/PrintWxString.h"
#include "tests/app/RecordingWebBrowser.h"
#include "tests/app/ScriptedPrompts.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Kind = UserPrompts::Kind;
// Caption expected on the error, info and question boxes below; the crop, time-format, stream-cell
// and illegal-character boxes use "Message" instead, and the missing audio-only data uses "Error".
const char kTitle[] = "Framewell Professional Edition v.3";

class JobValidatorTest : public ::testing::Test {
 protected:
  // Every case starts from this layout: an input that exists as a regular file, and output and
  // temporary folders that pass the folder checks.
  void SetUp() override {
    WriteFileText(m_dir.file("in.avi"), "media");
    fs::create_directory(m_dir.file("out"));
    fs::create_directory(m_dir.file("tmp"));
  }

  // A job that passes every check: an existing input, an output in an existing folder,
  // the factory profiles (ADSL1 ticked) with "Maintain Aspect Ratio".
  JobSettings ValidJob() const {
    JobSettings job;
    job.video.input = m_dir.file("in.avi");
    job.video.output = m_dir.file("out/clip.fwf");
    job.video.keepAspect = true;
    job.video.streams = StreamsTable::factoryStreamProfiles();
    return job;
  }
  // Only tempDir is set, so the probe facts (unusableInput, sourceEnd, source size and frame rate,
  // mediaExtension) keep the Context defaults unless a case changes them.
  JobValidator::Context ValidContext() const {
    JobValidator::Context context;
    context.tempDir = m_dir.file("tmp");
    return context;
  }
  bool Validate(const JobSettings& job, const JobValidator::Context& context) {
    return JobValidator::validate(job, context, m_utils, m_prompts, nullptr);
  }

  TestTempDir m_dir;
  ScriptedPrompts m_prompts;
  RecordingWebBrowser m_browser;
  // Declared after m_prompts and m_browser so both are constructed before AppUtils takes them.
  AppUtils m_utils{m_prompts, m_browser};
};

// One row of the table: a change applied to a fresh valid job and context, and the box it must
// cause.
struct Case {
  const char* what;
  std::function<void(JobSettings&, JobValidator::Context&, const TestTempDir&)> change;
  Kind kind = Kind::kPlain;
  // When caption is set but text is null, the expected text is ProbeDecision::codecMessage().
  const char* caption = nullptr;  // null: the job passes without a box
  const char* text = nullptr;
};

// Replaces the stream table with StreamsTable::Rows() and fills row 6 from `cells`, one entry per
// column. The cases show the column order: tick, name, width, height, frame rate, video bit rate,
// audio bit rate.
void Ticked(JobSettings& job, std::vector<const char*> cells) {
  job.video.streams = StreamsTable::Rows();
  for (int column = 0; column < streamProfile::kColumnCount; ++column)
    job.video.streams[6].cells[column] = cells[column];
}

// A clip window of a probed input that ends at `sourceEnd` (< 0: not measured).
void Window(JobSettings& job, JobValidator::Context& context, const char* start, const char* end, double sourceEnd,
            double frameRate) {
  job.video.start = start;
  job.video.end = end;
  context.sourceEnd = sourceEnd;
  context.sourceFrameRate = frameRate;
}

}  // namespace

TEST_F(JobValidatorTest, TheFirstFailingCheckShowsItsMessageAndRefusesTheJob) {
  using J = JobSettings;
  using C = JobValidator::Context;
  using D = const TestTempDir;
  // The cases below imply a default source of 720 by 576: crops of 400 + 320 remove the whole
  // width, while 400 + 319 leave one column.
  const char* kWidth = "Crop reduce video source Width to zero";
  const char* kHeight = "Crop reduce video source Height to zero";
  // Each case runs alone on a fresh job. Where a case breaks two fields, its expected box shows
  // which check runs first.
  const Case cases[] = {
      {"a valid job", [](J&, C&, D&) {}},
      {"empty input", [](J& j, C&, D&) { j.video.input = ""; }, Kind::kError, kTitle, "Input file not found"},
      {"a folder as input", [](J& j, C&, D& d) { j.video.input = d.file("out"); }, Kind::kError, kTitle,
       "Input file not found"},
      {"an input whose probe failed", [](J& j, C& c, D&) { c.unusableInput = j.video.input; }, Kind::kInfo, kTitle,
       nullptr},
      {"another input than the one whose probe failed", [](J&, C& c, D& d) { c.unusableInput = d.file("x.avi"); }},
      {"a bare output name", [](J& j, C&, D&) { j.video.output = "clip.fwf"; }, Kind::kError, kTitle,
       "Output dir does not exist"},
      {"a missing output folder", [](J& j, C&, D& d) { j.video.output = d.file("none/clip.fwf"); }, Kind::kError,
       kTitle, "Output dir does not exist"},
      {"an upper-case extension", [](J& j, C&, D& d) { j.video.output = d.file("out/clip.FWF"); }, Kind::kError, kTitle,
       "Invalid output file name: e.g. mymedia.fwf"},
      {"no extension", [](J& j, C&, D& d) { j.video.output = d.file("out/clip"); }, Kind::kError, kTitle,
       "Invalid output file name: e.g. mymedia.fwf"},
      {"fwf while the extension is jpg", [](J&, C& c, D&) { c.mediaExtension = "jpg"; }, Kind::kError, kTitle,
       "Invalid output file name: e.g. mymedia.jpg"},
      {"audio only without its data file", [](J& j, C&, D&) { j.video.audioOnly = true; }, Kind::kError, "Error",
       "Some files are unavailable or corrupted\nAudioOnly feature not available\nReinstall the software"},
      {"a parenthesis in a folder name",
       [](J& j, C&, D& d) {
         // The folder is created so that only the parenthesis in its name, not a missing folder,
         // can fail the job.
         fs::create_directory(d.file("a(b)"));
         j.video.output = d.file("a(b)/clip.fwf");
       },
       Kind::kPlain, "Message", "Output file name contains illegal characters"},
      {"a tilde in the name", [](J& j, C&, D& d) { j.video.output = d.file("out/CLIP~1.fwf"); }, Kind::kPlain,
       "Message", "Output file name contains illegal characters"},
      {"an output that cannot be opened",
       [](J& j, C&, D& d) {
         // A directory sits at the output path, so the folder exists but the open for writing
         // fails.
         fs::create_directory(d.file("out/clip.fwf"));
         j.video.output = d.file("out/clip.fwf");
       },
       Kind::kError, kTitle, "Unable to open output file. (permission, writeable, ...)"},
      {"empty crop top", [](J& j, C&, D&) { j.video.cropTop = ""; }, Kind::kPlain, "Message",
       "Crop on top: only integer value"},
      {"negative crop right", [](J& j, C&, D&) { j.video.cropRight = "-5"; }, Kind::kPlain, "Message",
       "Crop on right: only integer value"},
      {"decimal crop bottom", [](J& j, C&, D&) { j.video.cropBottom = "2.5"; }, Kind::kPlain, "Message",
       "Crop on bottom: only integer value"},
      {"crop left beyond 32 bits", [](J& j, C&, D&) { j.video.cropLeft = "99999999999"; }, Kind::kPlain, "Message",
       "Crop on left: value must be at most 2147483647"},
      {"crop top checked before start",
       [](J& j, C&, D&) {
         // Both fields are bad, and the crop box is expected, so the crops are checked before the
         // times.
         j.video.start = "";
         j.video.cropTop = "x";
       },
       Kind::kPlain, "Message", "Crop on top: only integer value"},
      {"empty start", [](J& j, C&, D&) { j.video.start = ""; }, Kind::kPlain, "Message",
       "Start Time: only integer value"},
      {"blank in end", [](J& j, C&, D&) { j.video.end = " 5"; }, Kind::kPlain, "Message",
       "End Time: only integer value"},
      {"start 10, end 0", [](J& j, C&, D&) { j.video.start = "10"; }},
      {"start 10, end 10",
       [](J& j, C&, D&) {
         // An end equal to the start is an empty window; "start 10, end 0" above passes because an
         // end of 0 is accepted as running to the end.
         j.video.start = "10";
         j.video.end = "10";
       },
       Kind::kError, kTitle, "Start time or End time incorrect"},
      {"start 20, end 10",
       [](J& j, C&, D&) {
         j.video.start = "20";
         j.video.end = "10";
       },
       Kind::kError, kTitle, "Start time or End time incorrect"},
      {"a start at the measured end",
       [](J& j, C& c, D&) {
         // Start 3 s with the input measured to end at 3.0 s: nothing is left to encode.
         Window(j, c, "3", "0", 3.0, 25.0);
       },
       Kind::kError, kTitle, "Start time or End time incorrect"},
      {"a window past the measured end",
       [](J& j, C& c, D&) {
         Window(j, c, "5", "8", 3.0, 25.0);
       },
       Kind::kError, kTitle, "Start time or End time incorrect"},
      {"a start inside the measured end",
       [](J& j, C& c, D&) {
         // The start lies inside the measured 3.0 s, so an end of 5 s beyond it is still accepted.
         Window(j, c, "2", "5", 3.0, 25.0);
       }},
      {"a start inside the measured end, to the end",
       [](J& j, C& c, D&) {
         Window(j, c, "2", "0", 3.0, 25.0);
       }},
      {"any start when the end was not measured",
       [](J& j, C& c, D&) {
         // A sourceEnd below zero means the length was not measured, so even a start of 100 s
         // passes.
         Window(j, c, "100", "0", -1.0, 25.0);
       }},
      {"less than a frame of a slide show before its end",
       [](J& j, C& c, D&) {
         // At 1 frame per second a frame lasts 1 s, and from 2 s to 2.5 s only 0.5 s is left, so
         // no whole frame fits.
         Window(j, c, "2", "0", 2.5, 1.0);
       },
       Kind::kError, kTitle, "Start time or End time incorrect"},
      {"audio only: a frame of the black picture fits",
       [](J& j, C& c, D&) {
         // The same window passes with audio only, which also needs audioOnlyDataPath set, or the
         // "AudioOnly feature not available" box appears.
         Window(j, c, "2", "0", 2.5, 1.0);
         j.video.audioOnly = true;
         j.audioOnlyDataPath = "/prog/sync.bvs";
       }},
      {"crops take the default width",
       [](J& j, C&, D&) {
         j.video.cropLeft = "400";
         j.video.cropRight = "320";
       },
       Kind::kPlain, "Message", kWidth},
      {"crops just inside the default width",
       [](J& j, C&, D&) {
         j.video.cropLeft = "400";
         j.video.cropRight = "319";
       }},
      {"a probed sound file has no width", [](J&, C& c, D&) { c.sourceWidth = c.sourceHeight = 0; }, Kind::kPlain,
       "Message", kWidth},
      {"audio only skips the crops",
       [](J& j, C& c, D&) {
         // A sound file with zero width and height would fail the crop check, as the case above
         // shows, but audio only skips it.
         j.video.audioOnly = true;
         j.audioOnlyDataPath = "/prog/sync.bvs";
         c.sourceWidth = c.sourceHeight = 0;
       }},
      {"the whole height cropped with Maintain Aspect Ratio", [](J& j, C&, D&) { j.video.cropTop = "576"; },
       Kind::kPlain, "Message", kHeight},
      {"the whole height cropped",
       [](J& j, C&, D&) {
         // Without Maintain Aspect Ratio, 300 + 276 = 576 crops the whole default height.
         j.video.keepAspect = false;
         j.video.cropTop = "300";
         j.video.cropBottom = "276";
       },
       Kind::kPlain, "Message", kHeight},
      {"a row without anything: its name first",
       [](J& j, C&, D&) {
         // The row is ticked but empty, so the first stream check, the name, fails.
         Ticked(j, {"1", "", "", "", "", "", ""});
       },
       Kind::kPlain, "Message", "Stream: invalid stream name"},
      {"then its audio bit rate",
       [](J& j, C&, D&) {
         Ticked(j, {"1", "A", "", "", "", "", ""});
       },
       Kind::kPlain, "Message", "Audio BitRate: invalid value"},
      {"then its width",
       [](J& j, C&, D&) {
         Ticked(j, {"1", "A", "", "", "", "", "40"});
       },
       Kind::kPlain, "Message", "Width: invalid value"},
      {"then its height",
       [](J& j, C&, D&) {
         // Height is required only when Maintain Aspect Ratio is off; the next case with the same
         // cells but the aspect kept fails on frame rate instead.
         j.video.keepAspect = false;
         Ticked(j, {"1", "A", "320", "", "", "", "40"});
       },
       Kind::kPlain, "Message", "Height: invalid value"},
      {"then its frame rate",
       [](J& j, C&, D&) {
         Ticked(j, {"1", "A", "320", "", "", "", "40"});
       },
       Kind::kPlain, "Message", "Frame rate: invalid value"},
      {"then its video bit rate",
       [](J& j, C&, D&) {
         Ticked(j, {"1", "A", "320", "", "25", "", "40"});
       },
       Kind::kPlain, "Message", "Video BitRate: invalid value"},
      {"Maintain Source Dimension needs no size",
       [](J& j, C&, D&) {
         // With Maintain Source Dimension, the empty width and height pass while frame rate and
         // video bit rate are still needed.
         j.video.keepAspect = false;
         j.video.keepSourceSize = true;
         Ticked(j, {"1", "A", "", "", "25", "256", "40"});
       }},
      {"an audio-only row needs name, audio and width",
       [](J& j, C&, D&) {
         // Audio only needs name, width and audio bit rate in the row; the empty height, frame
         // rate and video bit rate pass.
         j.video.audioOnly = true;
         j.audioOnlyDataPath = "/prog/sync.bvs";
         Ticked(j, {"1", "A", "320", "", "", "", "40"});
       }},
      {"an audio-only row without width",
       [](J& j, C&, D&) {
         j.video.audioOnly = true;
         j.audioOnlyDataPath = "/prog/sync.bvs";
         Ticked(j, {"1", "A", "", "", "", "", "40"});
       },
       Kind::kPlain, "Message", "Width: invalid value"},
      {"an unticked row is not checked",
       [](J& j, C&, D&) {
         // An empty tick cell leaves the row unchecked, whatever its other cells hold.
         Ticked(j, {"", "", "", "", "", "", ""});
       }},
      {"no temporary-files directory", [](J&, C& c, D&) { c.tempDir = ""; }, Kind::kError, kTitle,
       "Temporary files directory not found or not writable"},
      {"a missing temporary-files directory", [](J&, C& c, D& d) { c.tempDir = d.file("gone"); }, Kind::kError, kTitle,
       "Temporary files directory not found or not writable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobSettings job = ValidJob();
    JobValidator::Context context = ValidContext();
    c.change(job, context, m_dir);
    // Only a case with a caption scripts a box; a null text stands for the codec message used by
    // the failed-probe case.
    if (c.caption) m_prompts.Expect(c.kind, c.caption, c.text ? wxString(c.text) : ProbeDecision::codecMessage());
    // The job must be accepted exactly when no box is expected.
    EXPECT_EQ(Validate(job, context), c.caption == nullptr);
    m_prompts.VerifyAllShown();
    // A directory left by the "cannot be opened" case is allowed here, but a regular file would
    // mean the write test created the output and did not remove it.
    EXPECT_FALSE(FileExists(m_dir.file("out/clip.fwf")) && !fs::is_directory(m_dir.file("out/clip.fwf")))
        << "checking the output leaves no file behind";
    // Clears that directory so the next case's output path is free.
    fs::remove_all(m_dir.file("out/clip.fwf"));
  }
}

TEST_F(JobValidatorTest, AnExistingOutputIsAskedAboutAndNeverHarmedByTheChecks) {
  const std::string output = m_dir.file("out/clip.fwf");
  // The zero byte and binary content make any truncation or rewrite show up in the byte
  // comparison.
  const std::vector<std::uint8_t> old = {'o', 'l', 'd', 0, 1, 2};
  WriteFileBytes(output, old);
  JobSettings job = ValidJob();

  // Answering No refuses the job, and no further box may follow.
  m_prompts.Expect(Kind::kQuestion, kTitle, "Output file already exists: overwrite it ?").Answer(false);
  EXPECT_FALSE(Validate(job, ValidContext())) << "No refuses the job without a further box";
  m_prompts.VerifyAllShown();
  EXPECT_EQ(ReadFileBytes(output), old);

  // Yes, but a later check fails: the old media file must still be there, whole.
  job.video.cropTop = "";
  // Yes lets the checks go on. The crop box then refuses the job, and the old file must stay as it
  // was.
  m_prompts.Expect(Kind::kQuestion, kTitle, "Output file already exists: overwrite it ?").Answer(true);
  m_prompts.Expect(Kind::kPlain, "Message", "Crop on top: only integer value");
  EXPECT_FALSE(Validate(job, ValidContext()));
  m_prompts.VerifyAllShown();
  EXPECT_EQ(ReadFileBytes(output), old);

  // Yes and every check passes: the file stays as it is until the job replaces it.
  job.video.cropTop = "0";
  // Even with every check passing, the validator leaves the existing output unchanged.
  m_prompts.Expect(Kind::kQuestion, kTitle, "Output file already exists: overwrite it ?").Answer(true);
  EXPECT_TRUE(Validate(job, ValidContext()));
  m_prompts.VerifyAllShown();
  EXPECT_EQ(ReadFileBytes(output), old);
}

TEST_F(JobValidatorTest, TheWriteTestOpensWithoutTruncatingAndRemovesOnlyWhatItCreated) {
  const std::string existing = m_dir.file("out/old.fwf");
  WriteFileText(existing, "keep me");
  // Opening an existing file must not truncate it; its text is read back unchanged.
  EXPECT_TRUE(JobValidator::canOpenForWriting(existing));
  EXPECT_EQ(ReadFileText(existing), "keep me");
  // A file the test creates must be removed again, so none is left after a true answer.
  EXPECT_TRUE(JobValidator::canOpenForWriting(m_dir.file("out/new.fwf")));
  EXPECT_FALSE(FileExists(m_dir.file("out/new.fwf")));
  EXPECT_FALSE(JobValidator::canOpenForWriting(m_dir.file("none/new.fwf")));
  // A directory is refused and must still exist afterwards.
  EXPECT_FALSE(JobValidator::canOpenForWriting(m_dir.file("out")));
  EXPECT_TRUE(fs::is_directory(m_dir.file("out")));
}

TEST_F(JobValidatorTest, TheWriteTestRefusesALinkToAPipeNobodyReadsAtOnce) {
  const std::string pipe = m_dir.file("out/pipe");
  // A FIFO with no reader: a plain open for writing on it would block until a reader appears.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string link = m_dir.file("out/clip.fwf");
  // The output name is a link to the pipe, so the pipe is reached only through the link.
  fs::create_symlink(pipe, link);
  // Run on another thread so a blocking open can be detected instead of hanging the test.
  auto check = std::async(std::launch::async, [&] { return JobValidator::canOpenForWriting(link); });
  if (check.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Give the stuck open its reader, so the test ends instead of hanging.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    // The reader lets a blocked open return; the test waits for the call to finish before closing
    // the reader and failing.
    check.wait();
    ::close(reader);
    FAIL() << "the write test blocked on a pipe";
  }
  // Reached only if the call returned in time; a pipe must not count as a writable output.
  EXPECT_FALSE(check.get());
}
