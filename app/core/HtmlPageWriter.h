#pragma once

#include "app/core/StreamsTable.h"

#include <wx/string.h>

#include <string>
#include <vector>

// The HTML page written beside a finished media file: it embeds the applet player for
// that file, and the player's archive (with "Graphic Toolbar" also its toolbar skin
// image) is copied beside it from the program's data folder. The page is the contract
// with the player: the applet class and archive names, the parameter names and values
// and the size of the applet area are fixed.
//
// The page is ISO-8859-1 text with CR LF line ends, as it declares. Stream names are free
// text: every text put on the page has its markup characters (& < > ") written as entities
// and any character beyond ISO-8859-1 as a numeric character reference, so no name can
// break the page or its declared character set.
//
// The player's files are not part of this program: the user installs them in the
// program's data folder, or already has them on the web server. So the page is always
// written, and the player's files found in the data folder are copied beside it; the
// result names every file that was not copied and why, and says when the page itself
// could not be written. The page and every copied file replace what was there only once
// they are completely written (a temporary file in the same folder, then renamed), so a
// failure never leaves a half-written file.
//
// Stateless; any thread (no boxes: the caller reports the result).
class HtmlPageWriter {
 public:
  // The applet's class and archive base name, and the toolbar skin image's.
  static constexpr const char* kPlayerName = "framewell";
  static constexpr const char* kToolbarSkinName = "framewell_tb1";

  // What the page shows: the media file, whether it holds sound only (the page is then
  // titled "Tonewright"), the streams table of the job (its ticked rows, in table order,
  // are listed) and the largest encoded frame (the applet area is 2 pixels wider and 18
  // taller, 27 with the toolbar).
  struct Page {
    wxString mediaPath;
    bool audioOnly = false;
    StreamsTable::Rows streams;
    int encodedWidth = 0;
    int encodedHeight = 0;
    bool graphicToolbar = false;
  };

  struct Result {
    bool written = false;  // the page is beside the media file (its player's files may not be)
    wxString pagePath;
    wxString problem;    // for the user: what was not written or copied, and why; empty when all is in place
    wxString notCopied;  // of that, a line for each player's file not copied: its name and why
  };

  // The media path with its file name's extension replaced by "htm".
  static wxString pagePath(const wxString& mediaPath);
  // The page's bytes.
  static std::string pageBytes(const Page& page);
  // The names of the player's files the page needs.
  static std::vector<wxString> playerFiles(bool graphicToolbar);
  // Writes the page beside the media file and copies the player's files there from
  // `playerFolder` (a file already in place as the very same file is left alone); a copy
  // that fails leaves the older file at its place as it was.
  static Result write(const Page& page, const wxString& playerFolder);
  // What the pages of one run (a single encoding, or a whole batch) could not do, for
  // its closing report: for one page its problem; for several, the pages not written in
  // one paragraph, and the player's files not copied told once for all the pages that
  // lack them for the same reasons. Empty when every page is in place.
  static wxString report(const std::vector<Result>& results);

  // `text` as page bytes: markup characters as entities, ISO-8859-1 where possible,
  // numeric character references beyond it.
  static std::string htmlText(const wxString& text);
  // The host name of a web address ("https://host/path" gives "host").
  static wxString hostOf(const wxString& url);
};
