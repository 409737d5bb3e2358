/*
 * Builds the player's HTML page as bytes, writes it beside the media file, then copies the
 * player's files next to it from the data folder. pageBytes assembles the text and passes every
 * free text through htmlText; WithCrLf turns its line ends into CR LF last. SaveBytes and
 * CopyPlayerFile both write through XmlTreeTempFile::Save. write gathers one Result per page, with
 * a line for each player's file not copied. report merges the Results of a run into one message
 * and groups pages whose missing-file lines match exactly.
 */
#include "app/core/HtmlPageWriter.h"

#include "app/core/AppLinks.h"
#include "app/core/JobPaths.h"
#include "xml/XmlTreeTempFile.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stream.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Appended to kPlayerName and kToolbarSkinName by playerFiles; pageBytes writes the same two
// extensions literally, so a change here must be matched there.
const char kPlayerArchiveExtension[] = ".jar";
const char kSkinExtension[] = ".jpg";

fs::path FsPath(const wxString& path) { return fs::path(std::string(path.fn_str())); }

// The page text with every line end written as CR LF, as the player's pages always were.
std::string WithCrLf(const std::string& text) {
  std::string bytes;
  // Extra room for the CRs to be inserted; a page with more line ends than that only makes the
  // string grow.
  bytes.reserve(text.size() + text.size() / 20);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

bool SaveBytes(const wxString& path, const std::string& bytes) {
  // True only when Save succeeds and every byte went out; the callback's false reports a short
  // write to Save.
  return XmlTreeTempFile::Save(path, [&](wxOutputStream& out) {
    out.Write(bytes.data(), bytes.size());
    return out.LastWrite() == bytes.size();
  });
}

// Copies `from` over `to`; why it could not, for the user, or empty when the file is in
// place. A destination that already is the source (the media file was written into the
// data folder itself) is in place: copying a file onto itself would empty it.
wxString CopyPlayerFile(const wxString& from, const wxString& to) {
  std::error_code error;
  // With an error_code, exists and equivalent answer false instead of throwing, so a path that
  // cannot be checked is copied as usual.
  if (fs::exists(FsPath(to), error) && fs::equivalent(FsPath(from), FsPath(to), error)) return wxString();
  std::ifstream in(FsPath(from), std::ios::binary);
  if (!in) return _("it could not be read from the program's data folder");
  bool readFailed = false;
  const bool saved = XmlTreeTempFile::Save(to, [&](wxOutputStream& out) {
    std::vector<char> buffer(size_t{64} * 1024);
    // The last read usually fills only part of the buffer and sets eof; gcount still tells how
    // much arrived, so that tail is written before the loop ends.
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const size_t got = static_cast<size_t>(in.gcount());
      if (got == 0) continue;
      out.Write(buffer.data(), got);
      if (out.LastWrite() != got) return false;
    }
    // The loop also ends on a read error; only a stop at end of file counts as a full copy, and
    // readFailed lets the caller tell this case from a write failure.
    readFailed = !in.eof();
    return !readFailed;
  });
  if (saved) return wxString();
  // Save failed because reading stopped early, so the message blames the source rather than the
  // destination folder.
  if (readFailed) return _("it could not be read from the program's data folder");
  return wxString::Format(_("it could not be written in %s"), JobPaths::folderPart(to));
}

}  // namespace

wxString HtmlPageWriter::pagePath(const wxString& mediaPath) { return JobPaths::replaceExtension(mediaPath, "htm"); }

std::vector<wxString> HtmlPageWriter::playerFiles(bool graphicToolbar) {
  std::vector<wxString> names{wxString(kPlayerName) + kPlayerArchiveExtension};
  // The skin image comes only with the graphic toolbar, the same case in which pageBytes adds the
  // ToolbarSkinPath parameter.
  if (graphicToolbar) names.push_back(wxString(kToolbarSkinName) + kSkinExtension);
  return names;
}

std::string HtmlPageWriter::htmlText(const wxString& text) {
  std::string bytes;
  for (wxUniChar c : text) {
    const wxUint32 code = c.GetValue();
    switch (code) {
      case '&': bytes += "&amp;"; break;
      case '<': bytes += "&lt;"; break;
      case '>': bytes += "&gt;"; break;
      case '"': bytes += "&quot;"; break;
      default:
        // Below 0x100 a code point equals its ISO-8859-1 byte and is written as that single byte:
        // U+00E9 stays one byte, while U+20AC becomes "&#8364;".
        if (code < 0x100) {
          bytes += static_cast<char>(code);
        } else {
          bytes += "&#" + std::to_string(code) + ";";
        }
    }
  }
  return bytes;
}

wxString HtmlPageWriter::hostOf(const wxString& url) {
  wxString rest = url;
  const int scheme = rest.Find("://");
  if (scheme != wxNOT_FOUND) rest = rest.Mid(static_cast<size_t>(scheme) + 3);
  return rest.BeforeFirst('/');
}

std::string HtmlPageWriter::pageBytes(const Page& page) {
  const std::string title = page.audioOnly ? "Tonewright" : "Framewell";
  const std::string prefix = page.audioOnly ? "Audio: " : "Video: ";
  // Only the media file's name goes on the page, so the player looks for it in the page's own
  // folder, where write also puts the player's files.
  const std::string media = htmlText(JobPaths::namePart(page.mediaPath));
  std::string streams;
  for (const streamProfile& row : page.streams) {
    // Only ticked rows (a non-empty Encode cell) are listed, comma-separated and in table order;
    // with no ticked row the list is empty.
    if (row.cells[streamProfile::kEncode].empty()) continue;
    if (!streams.empty()) streams += ", ";
    streams += htmlText(row.cells[streamProfile::kName]);
  }
  // Applet area around the largest encoded frame: 320 x 240 gives 322 x 258 without the toolbar
  // and 322 x 267 with it.
  const int width = page.encodedWidth + 2;
  const int height = page.encodedHeight + (page.graphicToolbar ? 27 : 18);
  const std::string player = kPlayerName;

  std::string text;
  text += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n";
  text += "<html>\n<head>\n<title>" + title + "</title>\n";
  text += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n";
  text += "</head>\n<body style=\"font-family: Verdana; font-size:10px;\">\n";
  text += "<div align=\"center\">\n<h3>" + title + "</h3>\n";
  text += "<!-- Framewell copy code from here -->\n";
  text += "<object mayscript code=\"" + player + ".class\" archive=\"" + player +
          ".jar\" name=\"Framewell\" id=\"Framewell\"";
  text += " width=\"" + std::to_string(width) + "\"";
  text += " height=\"" + std::to_string(height) + "\"";
  text += " type=\"application/x-java-applet\" >\n";
  text += "<param name=\"VideoPath\" value=\"" + media + "\">\n";
  text += "<param name=\"AutoPlay\" value=\"true\">\n";
  text += "<param name=\"separate_jvm\" value=\"true\">\n";
  text += "<param name=\"Panoscope\" value=\"true\">\n";
  text += "<param name=\"Mayscript\" value=\"true\">\n";
  text += "<param name=\"Scriptable\" value=\"true\">\n";
  text += "<param name=\"BurstSeek\" value=\"true\">\n";
  if (page.graphicToolbar) {
    text += std::string("<param name=\"ToolbarSkinPath\" value=\"") + kToolbarSkinName + ".jpg\">\n";
    text += "<param name=\"ToolbarSkinStretchingArea\" value=\"72,100\">\n";
    text += "<param name=\"ToolbarSkinControlPosition\" value=\"0,79,10,16\">\n";
  }
  text +=
      "<p><a href=\"" + htmlText(AppLinks::getJavaDownloadUrl()) + "\" alt=\"Java Download\" target=\"_blank\"><br>";
  text += "Per poter vedere il video occorre Java;<br>seguire questo collegamento per installare Java<br><br>";
  text += "The video available on this page requires Java;<br>follow this link to install it<br>";
  text += "</a></p>";
  text += "</object>\n";
  text += "<!-- Framewell copy code to here -->\n";
  text += "<p>" + prefix + media + "&nbsp;&nbsp;Stream: " + streams + "</p>\n";
  const wxString home = AppLinks::getHomeUrl();
  text += "<p>" + title + ", a Brightmoor Works solution<br><a href=\"" + htmlText(home) + "\" target=\"_blank\">" +
          htmlText(hostOf(home)) + "</a></p>";
  text += "</div>\n";
  text += "</body>\n</html>\n";
  // Line ends are converted once, over the whole finished text, so every LF written above ends up
  // as CR LF.
  return WithCrLf(text);
}

HtmlPageWriter::Result HtmlPageWriter::write(const Page& page, const wxString& playerFolder) {
  Result result;
  result.pagePath = pagePath(page.mediaPath);
  // A failure to save the page is only recorded here; the player's files are still copied
  // afterwards.
  result.written = SaveBytes(result.pagePath, pageBytes(page));

  // The page is written even without its player: the player may be on the web server
  // already. What could not be put beside it is named.
  const wxString folder = JobPaths::folderPart(page.mediaPath);
  // The copies go to the media file's folder; when the media path has no '/', join gives the bare
  // name, taken relative to the current folder.
  wxString notCopied;
  for (const wxString& name : playerFiles(page.graphicToolbar)) {
    const wxString source = JobPaths::join(playerFolder, name);
    wxString why;
    // The reasons are tried in order, so a file missing from an unknown folder reports only that
    // the folder is not known.
    if (playerFolder.empty()) {
      why = _("the program's data folder is not known");
    } else if (!wxFileName::FileExists(source)) {
      why = wxString::Format(_("it is not in the program's data folder %s"), playerFolder);
    } else {
      why = CopyPlayerFile(source, JobPaths::join(folder, name));
    }
    // Each line starts with a line end, so notCopied reads as a list under the heading that is put
    // before it below.
    if (!why.empty()) notCopied += "\n" + name + ": " + why;
  }

  result.notCopied = notCopied;
  if (!result.written) result.problem = _("The HTML page could not be written:") + "\n" + result.pagePath;
  if (!notCopied.empty()) {
    if (!result.problem.empty()) result.problem += "\n\n";
    result.problem +=
        wxString::Format(_("The player's files were not copied beside the HTML page %s:"), result.pagePath) + notCopied;
  }
  return result;
}

wxString HtmlPageWriter::report(const std::vector<Result>& results) {
  std::vector<const Result*> withProblems;
  for (const Result& result : results) {
    if (!result.problem.empty()) withProblems.push_back(&result);
  }
  // A single page's problem is shown as write composed it; with none, nothing is collected below
  // and the result is empty.
  if (withProblems.size() == 1) return withProblems.front()->problem;

  wxString notWritten;
  // The reasons, in the order first met, each with the pages that lack the files for it.
  std::vector<std::pair<wxString, std::vector<wxString>>> reasons;
  for (const Result* result : withProblems) {
    if (!result->written) notWritten += "\n" + result->pagePath;
    if (result->notCopied.empty()) continue;
    // Pages are grouped only when their notCopied texts match exactly, so failures that name
    // different folders stay in separate paragraphs.
    auto same =
        std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == result->notCopied; });
    if (same == reasons.end()) {
      reasons.emplace_back(result->notCopied, std::vector<wxString>{result->pagePath});
    } else {
      same->second.push_back(result->pagePath);
    }
  }
  wxString text;
  const auto paragraph = [&text](const wxString& words) { text += (text.empty() ? "" : "\n\n") + words; };
  if (!notWritten.empty()) paragraph(_("The HTML pages could not be written:") + notWritten);
  for (const auto& [lines, pages] : reasons) {
    // A group of one names its page; a larger group gives only its count, as in "beside 3 HTML
    // pages".
    paragraph((pages.size() == 1
                   ? wxString::Format(_("The player's files were not copied beside the HTML page %s:"), pages.front())
                   : wxString::Format(_("The player's files were not copied beside %zu HTML pages:"), pages.size())) +
              lines);
  }
  return text;
}
