/*
 * Turns one content of an HFrame file into an Ogg file and decodes it with the ffmpeg tools: the
 * content's bytes are sliced out, XOR-decrypted with the key in its own "encryption-key" metadata,
 * written out and probed.
 */
#include "tests/support/HFrameProfiles.h"

#include "tests/support/TestFiles.h"

std::string DecodeContent(const HFrameTestFile& file, const HFrameTestContent& content, const std::string& oggPath,
                          std::vector<ProbedStream>* streams) {
  WriteFileBytes(oggPath, DecryptCrx(file.data(content), content.value("encryption-key")));
  return DecodeStreams(oggPath, streams);
}

std::string DecodeProfile(const std::string& path, int id, const std::string& oggPath, HFrameTestFile* file,
                          std::vector<ProbedStream>* streams) {
  const std::string read = ReadHFrameFile(path, file);
  if (!read.empty()) return read;
  const HFrameTestContent* content = file->byId(id);
  if (!content) return "no profile " + std::to_string(id) + " in " + path;
  return DecodeContent(*file, *content, oggPath, streams);
}
