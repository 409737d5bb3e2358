/*
 * Runs ffmpeg, ffprobe and md5sum through the shell and reads their text output, so tests can
 * check encoded files by their black frames, silences, digests and streams. RunCommand underlies
 * every query. DecodeStreams fills one ProbedStream per audio or video stream: it counts decoded
 * sample frames for audio and takes the latest packet end for video.
 */
#include "tests/support/FfmpegTools.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

// Returns the exit status, or -1 when the pipe cannot be opened or the command does not exit
// normally; all output is read before pclose waits for the command.
int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  std::string text;
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Audio length is frames over rate, for example 48000 frames at 48000 Hz give 1 second; streams
// without a rate use the end of their last video packet.
double ProbedStream::seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : videoEnd; }

namespace {

// The numbers that follow `key` in the detector's report, in order.
std::vector<double> Reported(const std::string& report, const std::string& key) {
  std::vector<double> values;
  // Each search resumes after the key just found, and strtod reads the number that follows the
  // key.
  for (std::size_t at = report.find(key); at != std::string::npos; at = report.find(key, at + key.size()))
    values.push_back(std::strtod(report.c_str() + at + key.size(), nullptr));
  return values;
}

}  // namespace

std::vector<double> BlackStarts(const std::string& path) {
  std::string report;
  // ffmpeg writes detector reports to stderr, hence 2>&1; its exit status is ignored, so a failed
  // run yields an empty list.
  RunCommand(
      "ffmpeg -nostdin -hide_banner -i '" + path + "' -map 0:v:0 -vf blackdetect=d=0.1:pix_th=0.1 -an -f null - 2>&1",
      &report);
  return Reported(report, "black_start:");
}

std::vector<double> SilenceStarts(const std::string& path) {
  std::string report;
  RunCommand(
      "ffmpeg -nostdin -hide_banner -i '" + path + "' -map 0:a:0 -af silencedetect=n=-40dB:d=0.2 -vn -f null - 2>&1",
      &report);
  return Reported(report, "silence_start: ");
}

std::string FileDigest(const std::string& path) {
  std::string listing;
  // Reading from stdin makes md5sum print the 32-digit hex digest first; a failure or short output
  // gives an empty string.
  if (RunCommand("md5sum < '" + path + "' 2>/dev/null", &listing) != 0 || listing.size() < 32) return "";
  return listing.substr(0, 32);
}

std::string DecodeStreams(const std::string& path, std::vector<ProbedStream>* streams) {
  streams->clear();
  std::string listing;
  const std::string quoted = "'" + path + "'";
  // The compact format gives one line per stream of key=value fields joined by "|"; nb_read_frames
  // is filled only because of -count_frames.
  if (RunCommand("ffprobe -v error -count_frames -show_entries "
                 "stream=index,codec_type,codec_name,width,height,channels,sample_rate,nb_read_frames "
                 "-of compact=p=0:nk=0 " +
                     quoted + " 2>&1",
                 &listing) != 0)
    return "ffprobe failed: " + listing;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    ProbedStream stream;
    std::string type, index;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '|')) {
      auto eq = field.find('=');
      if (eq == std::string::npos) continue;
      std::string key = field.substr(0, eq), value = field.substr(eq + 1);
      // Empty and "N/A" values count as 0, and stoll throws on any other text that is not a
      // number.
      auto number = [&] { return value.empty() || value == "N/A" ? 0 : std::stoll(value); };
      if (key == "index") index = value;
      if (key == "codec_type") type = value;
      if (key == "codec_name") stream.codec = value;
      if (key == "width") stream.width = static_cast<int>(number());
      if (key == "height") stream.height = static_cast<int>(number());
      if (key == "channels") stream.channels = static_cast<int>(number());
      if (key == "sample_rate") stream.sampleRate = static_cast<int>(number());
      if (key == "nb_read_frames") stream.frames = number();
    }
    if (type == "audio") {
      // Count decoded sample frames, not packets: decode to raw mono PCM.
      const std::string pcm = path + ".pcm";
      std::string message;
      if (RunCommand("ffmpeg -v error -y -i " + quoted + " -map 0:" + index + " -ac 1 -f s16le '" + pcm + "' 2>&1",
                     &message) != 0)
        return "ffmpeg could not decode the audio of " + path + ": " + message;
      std::error_code error;
      // Mono s16le has 2 bytes per sample frame, so a 96000-byte file means 48000 frames.
      stream.frames = static_cast<std::int64_t>(std::filesystem::file_size(pcm, error) / 2);
      std::filesystem::remove(pcm, error);
    }
    if (type == "video") {
      std::string packets;
      // Each row is "pts,duration", and the stream ends at the largest pts plus duration across
      // all packets.
      RunCommand("ffprobe -v error -select_streams " + index +
                     " -show_entries packet=pts_time,duration_time -of csv=p=0 " + quoted + " 2>/dev/null",
                 &packets);
      std::istringstream rows(packets);
      std::string row;
      while (std::getline(rows, row)) {
        const double at = std::strtod(row.c_str(), nullptr);
        const std::size_t comma = row.find(',');
        const double length = comma == std::string::npos ? 0.0 : std::strtod(row.c_str() + comma + 1, nullptr);
        stream.videoEnd = std::max(stream.videoEnd, at + length);
      }
    }
    // Streams of other types are left out.
    if (type == "audio" || type == "video") streams->push_back(stream);
  }
  // An empty message means every command succeeded.
  return "";
}
