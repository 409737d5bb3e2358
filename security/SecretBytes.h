#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string_view>
#include <vector>

// Bytes of the secret phrase, or of a form of it, held only as long as one use needs
// them: the memory is wiped when the holder goes (and when it is assigned over), so no
// decoded copy of the phrase stays behind in the process. Not copyable; moving hands
// the one buffer over. Any thread, one at a time.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::string_view bytes);
  // The UTF-8 bytes of a text (the phrase field's text).
  static SecretBytes FromText(const wxString& text);
  ~SecretBytes();

  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  unsigned char* data() { return m_bytes.data(); }
  const unsigned char* data() const { return m_bytes.data(); }
  std::size_t size() const { return m_bytes.size(); }
  bool empty() const { return m_bytes.empty(); }
  std::string_view view() const;
  // The bytes read as UTF-8 text; empty when they are not valid UTF-8.
  wxString ToText() const;
  bool IsValidUtf8() const;

 private:
  void Wipe();

  std::vector<unsigned char> m_bytes;
};
