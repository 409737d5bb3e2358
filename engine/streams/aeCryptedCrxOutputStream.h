#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/streams/IOutputStream.h"

// Encrypts with the crx method on its way to an inner stream (not owned): the
// byte at stream position n is XORed with key byte (len - 1 - n mod len) of the
// decoded key, so a reader decrypts with the key stored in the file. The key
// position carries over between writes: the result does not depend on how the
// data is cut. Count, close and waiting belong to the inner stream.
class aeCryptedCrxOutputStream : public IOutputStream {
 public:
  explicit aeCryptedCrxOutputStream(IOutputStream* inner) : m_inner(inner) {}

  // `hexKey`: lower-case hex text. False, and no key, for an empty or odd text.
  bool setKey(std::string_view hexKey);

  void begin() override { m_inner->begin(); }
  std::int64_t bytesWritten() const override { return m_inner->bytesWritten(); }
  bool isClosed() const override { return m_inner->isClosed(); }
  void waitUntilClosed() override { m_inner->waitUntilClosed(); }
  bool waitUntilClosedFor(std::int64_t milliseconds) override { return m_inner->waitUntilClosedFor(milliseconds); }
  Status write(const void* data, std::size_t length) override;
  Status padTo(std::int64_t /*size*/) override { return Status::Ok(); }
  Status close() override { return m_inner->close(); }
  Status status() const override { return m_inner->status(); }

 private:
  IOutputStream* m_inner;
  std::vector<std::uint8_t> m_key;  // stored reversed
  std::size_t m_keyIndex = 0;
  std::array<std::uint8_t, 1024> m_work{};
};
