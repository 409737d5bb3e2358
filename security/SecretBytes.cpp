/*
 * Keeps phrase bytes in a vector that is zeroed with explicit_bzero, which the compiler may not
 * drop, before it is cleared on destruction and move-assignment; FromText also zeroes its
 * temporary UTF-8 buffer.
 */
#include "security/SecretBytes.h"

#include <wx/strconv.h>

#include <string.h>

SecretBytes::SecretBytes(std::string_view bytes) : m_bytes(bytes.begin(), bytes.end()) {}

SecretBytes SecretBytes::FromText(const wxString& text) {
  wxCharBuffer utf8 = text.utf8_str();
  SecretBytes bytes(std::string_view(utf8.data(), utf8.length()));
  explicit_bzero(utf8.data(), utf8.length());
  return bytes;
}

SecretBytes::~SecretBytes() { Wipe(); }

// Clearing the source leaves it certainly empty, so its destructor has nothing to wipe.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept : m_bytes(std::move(other.m_bytes)) { other.m_bytes.clear(); }

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    Wipe();
    m_bytes = std::move(other.m_bytes);
    other.m_bytes.clear();
  }
  return *this;
}

std::string_view SecretBytes::view() const {
  return std::string_view(reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size());
}

wxString SecretBytes::ToText() const {
  return wxString::FromUTF8(reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size());
}

bool SecretBytes::IsValidUtf8() const {
  if (m_bytes.empty()) return true;
  // Asking for the converted length with no output buffer only validates the bytes; empty bytes
  // count as valid without calling the converter.
  return wxConvUTF8.ToWChar(nullptr, 0, reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()) != wxCONV_FAILED;
}

void SecretBytes::Wipe() {
  if (!m_bytes.empty()) explicit_bzero(m_bytes.data(), m_bytes.size());
  m_bytes.clear();
}
