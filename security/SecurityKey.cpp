#include "security/SecurityKey.h"

#include "security/SecretPhrase.h"

#include <string.h>  // explicit_bzero

#include <string_view>
#include <vector>

std::optional<SecretBytes> securityKeyFromStoredPhrase(const ConfigStore& config) {
  const std::optional<SecretBytes> phrase = readSecretPhrase(config);
  if (!phrase) return std::nullopt;
  // A phrase holds no NUL of its own (checkSecretPhrase allows none), so the key reads
  // back as exactly the phrase.
  std::vector<char> terminated(phrase->size() + 1, '\0');
  memcpy(terminated.data(), phrase->data(), phrase->size());
  SecretBytes key(std::string_view(terminated.data(), terminated.size()));
  explicit_bzero(terminated.data(), terminated.size());
  return key;
}
