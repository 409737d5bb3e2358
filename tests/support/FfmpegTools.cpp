#include "tests/support/FfmpegTools.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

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

std::string DecodeStreams(const std::string& path, std::vector<ProbedStream>* streams) {
  streams->clear();
  std::string listing;
  const std::string quoted = "'" + path + "'";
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
      stream.frames = static_cast<std::int64_t>(std::filesystem::file_size(pcm, error) / 2);
      std::filesystem::remove(pcm, error);
    }
    if (type == "audio" || type == "video") streams->push_back(stream);
  }
  return "";
}
