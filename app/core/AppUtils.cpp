/*
 * Offers validation and formatting helpers, opens addresses through the browser seam and locates
 * the program's folder. Validation reports its failures through the prompt seam, so
 * checkIntegerOnly both decides and tells the user. The two references given at construction must
 * outlive the instance.
 */
#include "app/core/AppUtils.h"

#include "app/core/WebBrowser.h"
#include "frameWellCommon/desktop/UserPrompts.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace {

// Everything before the last "/"; "/" itself for a path directly in the root folder, so
// that the root is not mistaken for "no folder".
wxString FolderPart(const wxString& path) {
  const int slash = path.Find('/', true);
  if (slash == wxNOT_FOUND) return wxString();
  return slash == 0 ? wxString("/") : path.Left(static_cast<size_t>(slash));
}

}  // namespace

// Compares in reverse, returning -1 when `a` is larger, so sorting with it puts larger values
// first.
int compareDescending(const std::int32_t& a, const std::int32_t& b) {
  if (b < a) return -1;
  return a == b ? 0 : 1;
}

AppUtils::AppUtils(UserPrompts& prompts, WebBrowser& browser) : m_prompts(prompts), m_browser(browser) {}

bool AppUtils::checkIntegerOnly(const wxString& name, const wxString& text) const {
  // A leading sign is not a digit, so "-5" gets the "only integer" message. "2147483648" is all
  // digits but overflows, so it gets the "at most" message. Empty text is not all digits either.
  if (wholeNumber(text)) return true;
  // A run of digits is an integer all the same: what is wrong with it is its size.
  const bool digitsOnly =
      !text.empty() && std::all_of(text.begin(), text.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; });
  if (digitsOnly) {
    m_prompts.ShowPlain(name + wxString::Format(" value must be at most %d", std::numeric_limits<int>::max()), nullptr);
  } else {
    m_prompts.ShowPlain(name + " only integer value", nullptr);
  }
  return false;
}

std::optional<int> AppUtils::wholeNumber(const wxString& text) {
  if (text.empty()) return std::nullopt;
  std::string digits;
  digits.reserve(text.length());
  for (wxUniChar c : text) {
    // Signs, blanks and non-ASCII digits are all rejected before conversion.
    if (c < '0' || c > '9') return std::nullopt;
    digits.push_back(static_cast<char>(c.GetValue()));
  }
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // An overflowing value comes back from from_chars as out of range, so it becomes nullopt.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

wxString AppUtils::formatSeconds(int seconds) {
  const int s = seconds < 0 ? 0 : seconds;
  // Example: 3725 gives "01:02:05". Hours are not limited to two digits, so 360000 gives
  // "100:00:00".
  return wxString::Format("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

bool AppUtils::openUrlInBrowser(const wxString& urlOrPath) const {
  // An absolute path becomes a file URL; any other text goes to the browser as given.
  const wxString url = urlOrPath.StartsWith("/") ? wxFileName::FileNameToURL(wxFileName(urlOrPath)) : urlOrPath;
  return m_browser.OpenUrl(url);
}

wxString AppUtils::findAppPath(const wxString& argv0, const wxString& cwd, const wxString& envVar) {
  wxString value;
  // The variable's value is returned without checking that the folder exists.
  if (!envVar.empty() && wxGetEnv(envVar, &value) && !value.empty()) return value;

  if (argv0.StartsWith("/")) return FolderPart(argv0);

  // With cwd "/home/u" and argv0 "bin/fw", the candidate is "/home/u/bin/fw" and the result is
  // "/home/u/bin".
  const wxString inCwd = (cwd.EndsWith("/") ? cwd : cwd + "/") + argv0;
  if (wxFileName::FileExists(inCwd)) return FolderPart(inCwd);

  wxString path;
  if (wxGetEnv("PATH", &path)) {
    wxStringTokenizer folders(path, ":", wxTOKEN_STRTOK);
    while (folders.HasMoreTokens()) {
      wxFileName candidate(folders.GetNextToken(), argv0);
      // A relative PATH entry is resolved against `cwd`, not the process's current directory.
      if (!candidate.IsAbsolute()) candidate.MakeAbsolute(cwd);
      if (candidate.FileExists()) return FolderPart(candidate.GetFullPath());
    }
  }
  // The empty text means the program's folder was not found.
  return wxString();
}

wxString AppUtils::programPath() { return wxStandardPaths::Get().GetExecutablePath(); }
