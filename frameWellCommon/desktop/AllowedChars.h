#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

// The allowed-character test for file paths and the secret phrase, byte by byte:
// refused are the control bytes 0x00-0x1F, ! " # $ % & ' ( ) * + and the comma
// (0x21-0x2C), < = > ? @ (0x3C-0x40), [ ^ ` and { | } ~ DEL (0x7B-0x7F). Allowed are the
// blank, - . / the digits : ; A-Z \ ] _ a-z and every byte from 0x80 up, so every byte of
// a UTF-8 sequence passes. The empty text passes.
bool hasOnlyAllowedChars(std::string_view bytes);
inline bool hasOnlyAllowedChars(const std::string& bytes) { return hasOnlyAllowedChars(std::string_view(bytes)); }
inline bool hasOnlyAllowedChars(const char* bytes) { return hasOnlyAllowedChars(std::string_view(bytes)); }
// The same test on the text's UTF-8 bytes: a non-ASCII character passes.
bool hasOnlyAllowedChars(const wxString& text);
