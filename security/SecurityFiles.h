#pragma once

#include "security/SecurityForm.h"
#include "security/textLineList.h"

#include <optional>
#include <vector>

class SecretBytes;

// The lines of the SECURITY and AUTH files for a form (the layouts are securityFile's and
// documentBaseList's). Hosts go in the order given, each with its date when its date cell
// is not empty; a row without a host is no host and is passed over. Nothing when a host
// cannot become a line or a date does not read: callers check the form first
// (firstBadDate, firstBadHost) so they can say which row is wrong. Pure functions; any
// thread.

// The security file: the code-base hosts, the document-base hosts attached when the form
// says kSameSecurityFile (otherwise the note that the list is external), the form's
// expiry date, and the match key over `phrase` and the content lines. Nothing without a
// phrase: a key over the content alone would prove nothing.
std::optional<textLineList> composeSecurityFile(const SecretBytes& phrase, const SecurityForm& form);

// The auth file: the document-base section alone.
std::optional<textLineList> composeAuthFile(const std::vector<SecurityHostRow>& documentBase);
