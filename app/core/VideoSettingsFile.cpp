/*
 * Writes and reads the settings form and holds the rules a loaded form goes through before the
 * page shows it. save goes through createDocument and buildElements; read fills a VideoSettings
 * from any element, with parseAudioGain and parseExpireDate turning its texts into checked values.
 * normalizeLoaded and interlockState then make the loaded ticks agree with the streams interlocks.
 * The equality operator of VideoSettings also lives here, because its expiry comparison follows
 * the same rule as saving.
 */
#include "app/core/VideoSettingsFile.h"

#include "app/core/JobPaths.h"
#include "app/core/StreamProfilesFile.h"
#include "xml/XmlHelpers.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <cstdint>

namespace {

// The first element named `name` anywhere below `node`, found by the XML layer's search; an empty
// node when there is none.
XmlTreeNode FirstBelow(const XmlTreeNode& node, const wxString& name) {
  return node.FindChild(name, wxString(), 0, true, true);
}

wxString TextOf(const XmlTreeNode& root, const char* name) {
  return XmlHelpers::getElementText(FirstBelow(root, name));
}

bool BoolOf(const XmlTreeNode& root, const char* name) { return XmlHelpers::getElementBool(FirstBelow(root, name)); }

// Appends a new element named `name` under `parent` and returns it, so the caller can add further
// elements into it.
XmlTreeNode Child(const XmlTreeNode& parent, const char* name) {
  XmlTreeNode child;
  child.CreateChild(1, parent, name, wxString(), XmlTreeEmptyNamespace, XmlTreeEmptyProperty, XmlTreeEmptyNode);
  return child;
}

// A run of 1 to `most` decimal digits at `pos`; its value, with `pos` moved past it.
std::optional<int> Digits(const wxString& text, size_t& pos, size_t least, size_t most) {
  // Reads digits greedily up to `most`. When fewer than `least` are found it gives nothing, yet
  // `pos` has still moved past the digits it read. With at most four digits the value cannot
  // overflow.
  int value = 0;
  size_t count = 0;
  while (pos < text.length() && count < most && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + static_cast<int>(text[pos] - '0');
    ++pos;
    ++count;
  }
  if (count < least) return std::nullopt;
  return value;
}

}  // namespace

bool VideoSettings::operator==(const VideoSettings& o) const {
  // The date is compared only while the expiry is enabled, and then by calendar day alone. While
  // enabled, an invalid date on either side makes the two unequal.
  const bool sameExpiry =
      expireEnabled == o.expireEnabled &&
      (!expireEnabled || (expireDate.IsValid() && o.expireDate.IsValid() && expireDate.IsSameDate(o.expireDate)));
  return input == o.input && output == o.output && start == o.start && end == o.end && cropTop == o.cropTop &&
         cropRight == o.cropRight && cropBottom == o.cropBottom && cropLeft == o.cropLeft &&
         deinterlace == o.deinterlace && audioOnly == o.audioOnly && keepAspect == o.keepAspect &&
         keepSourceSize == o.keepSourceSize && generateHtml == o.generateHtml && showVideo == o.showVideo &&
         graphicToolbar == o.graphicToolbar && secureVideo == o.secureVideo && manageIIS == o.manageIIS &&
         audioGain == o.audioGain && sameExpiry && streams == o.streams;
}

void VideoSettingsFile::buildElements(const XmlTreeNode& root, const VideoSettings& s) {
  const XmlTreeNode video = Child(root, "VIDEO");
  // Pointers into `s`, valid for this call; the element names are the exact ones read looks up.
  const std::pair<const char*, const wxString*> texts[] = {{"input", &s.input},
                                                           {"output", &s.output},
                                                           {"start", &s.start},
                                                           {"end", &s.end},
                                                           {"crop_top", &s.cropTop},
                                                           {"crop_right", &s.cropRight},
                                                           {"crop_bottom", &s.cropBottom},
                                                           {"crop_left", &s.cropLeft}};
  for (const auto& [name, text] : texts) XmlHelpers::addTextElement(video, name, *text);

  const XmlTreeNode features = Child(root, "FEATURES");
  const std::pair<const char*, bool> flags[] = {{"deInterlace", s.deinterlace},
                                                {"encodeAudioOnly", s.audioOnly},
                                                {"aspectRatio", s.keepAspect},
                                                {"mantain_souce_dimension", s.keepSourceSize},
                                                {"generate_HTML", s.generateHtml},
                                                {"show_video", s.showVideo},
                                                {"generate_toolbar", s.graphicToolbar},
                                                {"secure_video", s.secureVideo},
                                                {"menage_iis", s.manageIIS}};
  for (const auto& [name, value] : flags) XmlHelpers::addBoolElement(features, name, value);
  // The gain is written as a plain signed decimal, such as "-12", which parseAudioGain reads back
  // unchanged.
  XmlHelpers::addTextElement(features, "audio_gain", wxString::Format("%d", s.audioGain));
  // Without a valid enabled date the element still exists but holds "false". parseExpireDate
  // rejects that text, so reading it back gives no expiry.
  if (s.expireEnabled && s.expireDate.IsValid()) {
    XmlHelpers::addTextElement(features, "video_expire", expireDateText(s.expireDate));
  } else {
    XmlHelpers::addBoolElement(features, "video_expire", false);
  }

  // Written after VIDEO and FEATURES, which keeps the order VIDEO, FEATURES, STREAMS.
  StreamProfilesFile::buildStreamsElement(root, s.streams);
}

XmlTreeDocument VideoSettingsFile::createDocument(const VideoSettings& settings) {
  XmlTreeDocument document;
  document.Create("1.0");
  XmlTreeNode root;
  // The root is named kRootName, which isSettingsDocument checks when reading back.
  root.CreateRootElement(document, kRootName, XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  buildElements(root, settings);
  document.SetRoot(root);
  return document;
}

XmlSaveResult VideoSettingsFile::save(const wxString& path, const VideoSettings& settings) {
  const XmlTreeDocument document = createDocument(settings);
  // wxLogNull silences wx logging only for the rest of this scope.
  wxLogNull quiet;  // a failure is the result, never a log window
  // A bare false carries no reason; only a refused save below carries the XML layer's reason.
  if (!document.IsOk()) return false;
  wxString refusal;
  // `refusal` is filled only when the save is refused, for example for a text past the form's
  // limits.
  if (document.SaveFile(path, "UTF-8", XmlTreeDocument::kNativeLineEnds | XmlTreeDocument::kIndent, 4, &refusal)) {
    return true;
  }
  return XmlSaveResult::Refused(refusal);
}

bool VideoSettingsFile::isSettingsDocument(const XmlTreeDocument& document) {
  // Letter case is ignored, so a root named "VIDEO_SETTING" is accepted too.
  return document.IsOk() && document.GetRoot().GetName().CmpNoCase(kRootName) == 0;
}

VideoSettings VideoSettingsFile::read(const XmlTreeNode& root) {
  // The defaults of VideoSettings are overwritten below. A file without `start`, for example,
  // gives an empty start rather than "0".
  VideoSettings s;
  s.input = TextOf(root, "input");
  s.output = TextOf(root, "output");
  s.start = TextOf(root, "start");
  s.end = TextOf(root, "end");
  s.cropTop = TextOf(root, "crop_top");
  s.cropRight = TextOf(root, "crop_right");
  s.cropBottom = TextOf(root, "crop_bottom");
  s.cropLeft = TextOf(root, "crop_left");
  s.deinterlace = BoolOf(root, "deInterlace");
  s.audioOnly = BoolOf(root, "encodeAudioOnly");
  s.keepAspect = BoolOf(root, "aspectRatio");
  s.keepSourceSize = BoolOf(root, "mantain_souce_dimension");
  s.generateHtml = BoolOf(root, "generate_HTML");
  s.showVideo = BoolOf(root, "show_video");
  s.graphicToolbar = BoolOf(root, "generate_toolbar");
  s.secureVideo = BoolOf(root, "secure_video");
  s.manageIIS = BoolOf(root, "menage_iis");
  // An empty or missing gain reads as 0.
  s.audioGain = parseAudioGain(TextOf(root, "audio_gain"));
  // Only a real date switches the expiry on: a missing, "false" or garbled text must not
  // stamp the video with whatever date the picker happens to show.
  if (const std::optional<wxDateTime> date = parseExpireDate(TextOf(root, "video_expire"))) {
    s.expireEnabled = true;
    s.expireDate = *date;
  }
  s.streams = StreamProfilesFile::readStreamRows(root);
  return s;
}

// Day and month with two digits and a four-digit year, the form parseExpireDate accepts.
wxString VideoSettingsFile::expireDateText(const wxDateTime& date) { return date.Format("%d-%m-%Y"); }

std::optional<wxDateTime> VideoSettingsFile::parseExpireDate(const wxString& text) {
  size_t pos = 0;
  const std::optional<int> day = Digits(text, pos, 1, 2);
  // Each separator must be a single '-' directly after the digits. `pos++` consumes it only after
  // the bounds check has passed.
  if (!day || pos >= text.length() || text[pos++] != '-') return std::nullopt;
  const std::optional<int> month = Digits(text, pos, 1, 2);
  if (!month || pos >= text.length() || text[pos++] != '-') return std::nullopt;
  // The year needs exactly four digits and nothing may follow it: "05-03-09" and "05-03-2009x"
  // both fail.
  const std::optional<int> year = Digits(text, pos, 4, 4);
  if (!year || pos != text.length()) return std::nullopt;
  // A year of 0000 is rejected, as is a month outside 1 to 12.
  if (*month < 1 || *month > 12 || *year < 1) return std::nullopt;
  const auto wxMonth = static_cast<wxDateTime::Month>(*month - 1);
  // The day is checked against that month's length in that year: "31-02-2009" fails (28 days), and
  // "29-02-2008" passes.
  if (*day < 1 || *day > wxDateTime::GetNumberOfDays(wxMonth, *year)) return std::nullopt;
  // wxDateTime months are zero-based, hence the `*month - 1` above. Only day, month and year are
  // given here.
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(*day), wxMonth, *year);
}

int VideoSettingsFile::parseAudioGain(const wxString& text) {
  size_t pos = 0;
  // The same six blanks that std::isspace accepts in the C locale.
  while (pos < text.length() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r' ||
                                 text[pos] == '\f' || text[pos] == '\v')) {
    ++pos;
  }
  bool negative = false;
  // At most one sign is taken; "+-5" stops at the '-' and reads as 0.
  if (pos < text.length() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::int64_t value = 0;
  while (pos < text.length() && text[pos] >= '0' && text[pos] <= '9') {
    // Past the range the exact value no longer matters: stop growing it.
    if (value <= kMaxGain) value = value * 10 + static_cast<int>(text[pos] - '0');
    ++pos;
  }
  // Example: "  -120x" reads 120, turns negative and clamps to -36; "abc" or "+" gives 0.
  if (negative) value = -value;
  if (value < kMinGain) return kMinGain;
  if (value > kMaxGain) return kMaxGain;
  return static_cast<int>(value);
}

void VideoSettingsFile::normalizeLoaded(VideoSettings& s) {
  // The output's extension is replaced according to the file's "Manage IIS" tick, so the media
  // file and the page agree on it.
  s.output = JobPaths::replaceExtension(s.output, mediaExtension(s.manageIIS));
  if (!s.secureVideo) s.expireEnabled = false;
  // Example: audioOnly false with both boxes ticked ends with only keepSourceSize ticked.
  if (s.audioOnly) {
    s.keepAspect = false;
    s.keepSourceSize = false;
  } else if (s.keepSourceSize) {
    s.keepAspect = false;
  }
}

StreamsInterlocks::State VideoSettingsFile::interlockState(bool audioOnly, bool keepAspect, bool keepSourceSize) {
  // Starts from the State defaults, and each branch then runs the same operations the window runs.
  StreamsInterlocks::State state;
  if (audioOnly) {
    // Audio only wins over both boxes, whatever the file holds.
    StreamsInterlocks::applyAudioOnlyState(state, true);
    return state;
  }
  StreamsInterlocks::applyAudioOnlyState(state, false);
  // applyAudioOnlyState(false) leaves source dimension disabled, so both boxes are enabled again
  // before one interlock is replayed from the loaded ticks.
  state.aspectRatioEnabled = true;
  state.sourceDimensionEnabled = true;
  if (keepSourceSize) {
    state.aspectRatioTicked = false;
    state.sourceDimensionTicked = true;
    // Example: keepSourceSize ticked leaves aspect ratio unticked and disabled, with Width and
    // Height locked.
    StreamsInterlocks::applySourceDimensionState(state);
  } else {
    state.aspectRatioTicked = keepAspect;
    state.sourceDimensionTicked = false;
    // With keepAspect false, source dimension stays enabled and Height unlocked.
    StreamsInterlocks::applyAspectRatioState(state);
  }
  return state;
}

wxString VideoSettingsFile::defaultSaveName(const wxString& lastFile, const wxString& output) {
  // A name used before takes precedence over anything derived from the output.
  if (!lastFile.empty()) return lastFile;
  const wxString base = JobPaths::baseName(output);
  return base.empty() ? wxString() : base + ".xml";
}

wxString VideoSettingsFile::withXmlExtension(const wxString& path) {
  if (path.empty()) return path;
  const wxString name = JobPaths::namePart(path);
  // Find with `true` looks for the last dot, and only a dot after the first character counts:
  // "notes" and ".hidden" get ".xml", while "a.txt" stays as it is.
  return name.Find('.', true) > 0 ? path : path + ".xml";
}
