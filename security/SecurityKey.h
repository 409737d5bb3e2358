#pragma once

#include "security/SecretBytes.h"

#include <optional>

class ConfigStore;

// The security key of a secured video: the stored secret phrase's bytes followed by a
// terminating NUL, the C string the job builder hands to the output, which keeps its own
// copy. Read through readSecretPhrase, so the key is always the bytes the security file's
// match key hashes. The key is wiped when it goes, and so is every copy made on the way.
// Nothing when no valid phrase is stored; the caller says so in its own words.
// GUI thread (the configuration store is GUI-thread only).
std::optional<SecretBytes> securityKeyFromStoredPhrase(const ConfigStore& config);
