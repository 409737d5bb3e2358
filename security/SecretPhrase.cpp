/*
 * Checks, scrambles and hex-encodes the secret phrase for the configuration store, and reverses
 * those steps on reading. Every scrambled or hex form lives in a SecretBytes or WipedString, so it
 * is zeroed when it goes. A read is accepted only if the decoded phrase passes the same check that
 * storing requires.
 */
#include "security/SecretPhrase.h"

#include "frameWellCommon/aeHex.h"
#include "frameWellCommon/desktop/AllowedChars.h"
#include "frameWellCommon/desktop/ConfigStore.h"
#include "security/PhraseScrambler.h"

#include <string.h>

namespace {

bool IsHexDigit(wxUniChar c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A std::string that is wiped when it goes: for the phrase's scrambled and hex forms.
class WipedString {
 public:
  explicit WipedString(std::string text) : m_text(std::move(text)) {}
  ~WipedString() { explicit_bzero(m_text.data(), m_text.size()); }
  WipedString(const WipedString&) = delete;
  WipedString& operator=(const WipedString&) = delete;
  std::string& text() { return m_text; }

 private:
  std::string m_text;
};

}  // namespace

PhraseCheck checkSecretPhrase(const SecretBytes& phrase) {
  // The character check comes first, so a short phrase with a forbidden character reports
  // kIllegalChars.
  if (!hasOnlyAllowedChars(phrase.view())) return PhraseCheck::kIllegalChars;
  if (phrase.size() < kMinPhraseBytes) return PhraseCheck::kTooShort;
  if (phrase.size() > kMaxPhraseBytes) return PhraseCheck::kTooLong;
  if (!phrase.IsValidUtf8()) return PhraseCheck::kNotText;
  return PhraseCheck::kOk;
}

std::string encodeStoredPhrase(const SecretBytes& phrase) {
  SecretBytes scrambled(phrase.view());
  scrambleBytes(scrambled.data(), static_cast<std::ptrdiff_t>(scrambled.size()));
  return hexEncode(scrambled.data(), scrambled.size());
}

std::optional<SecretBytes> decodeStoredPhrase(const wxString& stored) {
  // The bound is checked before decoding: 2050 characters would decode to 1025 bytes, over
  // kMaxPhraseBytes, and are refused at once; "abc" fails as odd.
  if (stored.empty() || stored.length() % 2 != 0 || stored.length() / 2 > kMaxPhraseBytes) return std::nullopt;
  // Checked before decoding: the hex decoder reads any other character as 16.
  WipedString hex(std::string(stored.length(), '\0'));
  size_t i = 0;
  for (wxUniChar c : stored) {
    if (!IsHexDigit(c)) return std::nullopt;
    // Each character is a checked ASCII hex digit, so narrowing its code point to char keeps it.
    hex.text()[i++] = static_cast<char>(c.GetValue());
  }
  WipedString decoded(hexDecode(hex.text()));
  SecretBytes phrase(decoded.text());
  unscrambleBytes(phrase.data(), static_cast<std::ptrdiff_t>(phrase.size()));
  if (checkSecretPhrase(phrase) != PhraseCheck::kOk) return std::nullopt;
  return phrase;
}

std::optional<SecretBytes> readSecretPhrase(const ConfigStore& config) {
  return decodeStoredPhrase(config.SecretPhraseHex());
}

bool storeSecretPhrase(ConfigStore& config, const SecretBytes& phrase) {
  if (checkSecretPhrase(phrase) != PhraseCheck::kOk) return false;
  // The hex text is wrapped so the stored form is zeroed once handed to the configuration store.
  WipedString hex(encodeStoredPhrase(phrase));
  return config.SetSecretPhraseHex(wxString::FromAscii(hex.text().c_str()));
}
