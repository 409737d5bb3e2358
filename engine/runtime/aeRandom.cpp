#include "engine/runtime/aeRandom.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> g_reseedCount{0};

void FillRandom(std::uint8_t* out, std::size_t n) {
  g_reseedCount.fetch_add(1);
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = getrandom(out + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Without a random source no key can be made safely; nothing sound can
      // continue, and this only happens on a kernel older than 3.17.
      std::perror("getrandom");
      std::exit(1);  // NOLINT(concurrency-mt-unsafe): no key can be made; the process ends on purpose
    }
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace

std::vector<std::uint8_t> randomBytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  FillRandom(bytes.data(), n);
  return bytes;
}

std::uint64_t randomBytes8() {
  std::uint8_t bytes[8];
  FillRandom(bytes, sizeof bytes);
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

int randomReseedCount() { return g_reseedCount.load(); }
