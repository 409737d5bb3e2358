#pragma once

#include "app/core/StreamsInterlocks.h"
#include "app/core/VideoSettings.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstddef>
#include <optional>

#include "xml/XmlSaveResult.h"

class XmlTreeDocument;
class XmlTreeNode;

// The single-video settings form, root `video_setting` with exactly `VIDEO`, `FEATURES`
// and `STREAMS`, as the settings file, every batch row and each `video_setting` of a batch
// file hold it. Written through the XML layer (version "1.0", UTF-8, native line ends,
// indent 4; booleans "true"/"false"; an empty text gives an empty element). Read
// leniently: each value is the first element of its name anywhere below the root, names
// compared ignoring letter case; a missing element reads as the empty text or false. The
// misspelt names `mantain_souce_dimension` and `menage_iis` are the ones files carry.
//
// Reading is safe on any input: the gain is clamped to its range, an expiry that is not a
// real date reads as no expiry, so a file never switches on an expiry nobody chose.
//
// Its maximum, which saving and loading keep alike: the form's shape (at most
// kMostElements elements), each text at most XmlLoadLimits::kMaxTextBytes bytes of UTF-8
// holding only characters XML 1.0 allows, and the file at most XmlLoadLimits::kMaxFileBytes
// bytes. A form past it is refused before anything is written, the reason naming the text.
// Stateless; GUI thread only (the XML layer's rule).
class VideoSettingsFile {
 public:
  static constexpr const char* kRootName = "video_setting";
  static constexpr int kMinGain = -36;
  static constexpr int kMaxGain = 36;
  // The elements of one form: the root, `VIDEO` with its 8 texts, `FEATURES` with its 9
  // booleans, the gain and the expiry, and `STREAMS` with at most nine `STREAM` of 7 cells.
  static constexpr std::size_t kMostElements = 1 + (1 + 8) + (1 + 9 + 2) + (1 + 9 * (1 + 7));

  // Appends `VIDEO`, `FEATURES` and `STREAMS` to the element; only named rows of the
  // streams table are written, in row order.
  static void buildElements(const XmlTreeNode& root, const VideoSettings& settings);
  // A new document whose root `video_setting` holds the settings.
  static XmlTreeDocument createDocument(const VideoSettings& settings);
  // Writes the settings file whole, or leaves any earlier file as it was and gives false
  // (with the reason, when the settings are past the file's maximum).
  static XmlSaveResult save(const wxString& path, const VideoSettings& settings);

  // The document's root is `video_setting` in any letter case.
  static bool isSettingsDocument(const XmlTreeDocument& document);
  // The settings below an element, read leniently. The rows of the streams table are the
  // named `STREAM` elements from the first one on, closed up, at most nine.
  static VideoSettings read(const XmlTreeNode& root);

  // "%d-%m-%Y" with day and month of two digits: 05-03-2009.
  static wxString expireDateText(const wxDateTime& date);
  // A real calendar date written as day-month-year (one or two digits each for day and
  // month, four for the year), nothing else around it; nothing otherwise.
  static std::optional<wxDateTime> parseExpireDate(const wxString& text);
  // Leading blanks, an optional sign and the decimal digits up to the first other
  // character, clamped to -36..36 (so a huge number cannot overflow); 0 without digits.
  static int parseAudioGain(const wxString& text);

  // The media file extension a file's "Manage IIS" stands for.
  static wxString mediaExtension(bool manageIIS) { return manageIIS ? "jpg" : "fwf"; }
  // What a loaded file means for the page, beyond its values: the output takes the
  // extension of "Manage IIS" (on its file name only; an empty output stays empty), an
  // expiry counts only on a secured video, and "Maintain Aspect Ratio" and "Maintain
  // Source Dimension" keep their values as far as the interlocks allow (audio only clears
  // both; source dimension clears aspect ratio).
  static void normalizeLoaded(VideoSettings& settings);
  // The interlock state the page shows for those three boxes after a load.
  static StreamsInterlocks::State interlockState(bool audioOnly, bool keepAspect, bool keepSourceSize);

  // The name a save chooser offers: the last file saved when there is one, otherwise the
  // output's base name with ".xml" (nothing when the output has no name).
  static wxString defaultSaveName(const wxString& lastFile, const wxString& output);
  // A chosen path whose file name has no extension gets ".xml": the desktop's save chooser
  // adds none of its own.
  static wxString withXmlExtension(const wxString& path);
};
