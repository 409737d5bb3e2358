#pragma once

#include <string_view>

// The fixed lines of the security and auth files, as the player reads them. The text
// after "#" of every separator is 43 characters long. "dd/m(m)/yyyy" in the second
// warning is what the player's users know, though the dates are written day-month-year.
namespace SecurityFileTexts {

inline constexpr std::string_view kWarningDoNotEdit = "# WARNING: DO NOT EDIT OR DELETE THIS SECURITY FILE!";
inline constexpr std::string_view kWarningDateFormat = "# WARNING: Date Format Is: dd/m(m)/yyyy";
inline constexpr std::string_view kMatchKeyTag = "$security-match-key";
inline constexpr std::string_view kKeyUpdateTag = "$start-security-key-update";

inline constexpr std::string_view kCodebaseComment = "------------- Codebase list ---------------";
inline constexpr std::string_view kCodebaseTag = "$code-base-list";
inline constexpr std::string_view kDocumentBaseComment = "------------ Document base list -----------";
inline constexpr std::string_view kDocumentBaseTag = "$document-base-list";
inline constexpr std::string_view kExternalDocumentBaseComment = "------ Document base list is external -----";
inline constexpr std::string_view kExternalDocumentBaseTag = "$external-document-base-list";
inline constexpr std::string_view kExpireDateComment = "-------------- Expire date ----------------";
inline constexpr std::string_view kExpireDateTag = "$security-expire-date";
inline constexpr std::string_view kClosingComment = "-------------------------------------------";

}  // namespace SecurityFileTexts
