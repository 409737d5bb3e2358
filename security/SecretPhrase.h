#pragma once

#include "security/SecretBytes.h"

#include <wx/string.h>

#include <cstddef>
#include <optional>
#include <string>

class ConfigStore;

// The user's secret phrase: the bytes every secured media file carries in its header
// (as "security-key") and every security file hashes into its match key. The phrase is
// the UTF-8 bytes of the text typed into the Secret Phrase dialog.
//
// Its only store is the configuration entry "/General/ID": the phrase's bytes through
// scrambleBytes, in lower-case hex (2n characters for n bytes, high nibble first). No
// entry, or an empty one, means no phrase. Nothing keeps a decoded copy between uses:
// each user reads it again through readSecretPhrase and lets the SecretBytes go.
//
// GUI thread (the configuration store is GUI-thread only).

// A phrase is at least 8 bytes long. It is at most 1024 bytes long, which keeps its
// header entry "security-key=<phrase>" far below the 65535 bytes an entry may have.
inline constexpr std::size_t kMinPhraseBytes = 8;
inline constexpr std::size_t kMaxPhraseBytes = 1024;

// Whether a phrase may be stored. A phrase may be stored exactly when the read path
// accepts it again: every byte passes hasOnlyAllowedChars, its length is within the
// bounds above and it is valid UTF-8 (so the dialog can show it).
enum class PhraseCheck { kOk, kIllegalChars, kTooShort, kTooLong, kNotText };
PhraseCheck checkSecretPhrase(const SecretBytes& phrase);

// The stored form of a phrase: lower-case hex of its scrambled bytes.
std::string encodeStoredPhrase(const SecretBytes& phrase);
// The phrase a stored text holds, or nothing when the text is not one that
// encodeStoredPhrase gives for a phrase checkSecretPhrase accepts: empty, an odd number
// of characters, a character that is not a hex digit (upper-case digits are accepted),
// or a decoded phrase that fails the check. A corrupt entry is "no phrase": used as it
// came out it would give a media header key and a security-file key that never match.
std::optional<SecretBytes> decodeStoredPhrase(const wxString& stored);

// THE read path of the secret phrase: the job builder (the key for a secured video), the
// security file writer (the match key) and the Secret Phrase dialog all read it here and
// nowhere else, so the header key and the match key are always the same bytes. Nothing
// when no valid phrase is stored; each caller says so in its own words.
std::optional<SecretBytes> readSecretPhrase(const ConfigStore& config);

// Stores the phrase under "/General/ID". True only once the new configuration file is
// on disk; a phrase checkSecretPhrase refuses is not stored and gives false.
bool storeSecretPhrase(ConfigStore& config, const SecretBytes& phrase);
