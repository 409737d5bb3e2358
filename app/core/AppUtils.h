#pragma once

// The character rule lives in the base library, below the security package that uses it
// too; the job controller's files still find it here.
#include "frameWellCommon/desktop/AllowedChars.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>

class UserPrompts;
class WebBrowser;

// A three-way comparison for descending order: -1 when a comes first (b < a), 0 when
// equal, 1 when b comes first. For std::sort pass `compareDescending(a, b) < 0`: the
// result itself, taken as a truth value, is not an ordering.
int compareDescending(const std::int32_t& a, const std::int32_t& b);

// Small routines of the job controller, which creates one and keeps it for its life; it
// holds only the seams it talks through (the user prompts for the whole-number message,
// the browser). GUI thread only.
class AppUtils {
 public:
  AppUtils(UserPrompts& prompts, WebBrowser& browser);

  // True when `text` is a non-empty run of the digits 0-9 whose value fits a 32-bit
  // signed integer. Otherwise shows a plain box and returns false: `name` + " only integer
  // value" for signs, blanks, decimal points or any other character, and for an empty
  // text; `name` + " value must be at most 2147483647" for a run of digits too large to be
  // a 32-bit number, which later arithmetic on the value could not hold. The caller
  // translates the name; the rest is never translated.
  bool checkIntegerOnly(const wxString& name, const wxString& text) const;
  // The value of a text that checkIntegerOnly accepts; nothing for any other text.
  static std::optional<int> wholeNumber(const wxString& text);

  // "%02d:%02d:%02d": hours (not limited to two digits), minutes, seconds. A negative
  // count, which only a clock going backwards could give, shows as "00:00:00".
  static wxString formatSeconds(int seconds);

  // Opens a web address, or a local file given by its absolute path, in the desktop's
  // browser; true when a browser was started. Callers may ignore the result: a failure
  // shows nothing.
  bool openUrlInBrowser(const wxString& urlOrPath) const;

  // The folder of the running program, from (in this order): the environment variable
  // named `envVar` when it is set and not empty; the folder of `argv0` when it is an
  // absolute path, whether or not the file exists; the folder of `cwd`/`argv0` when that
  // file exists; the first folder of PATH holding a file `argv0`. Empty when none gives
  // one. A program directly in "/" gives "/".
  // Callers pass programPath() as `argv0`: the first program argument may be relative
  // to a current folder that has changed since.
  static wxString findAppPath(const wxString& argv0, const wxString& cwd, const wxString& envVar);
  // The absolute path of the running executable, as the system reports it (the real
  // file, whatever name or current folder the program was started with).
  static wxString programPath();

 private:
  UserPrompts& m_prompts;
  WebBrowser& m_browser;
};
