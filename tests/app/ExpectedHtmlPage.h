/*
 * Gives a test the exact text that a written video page is compared with. The string is built in
 * page order: the fixed head, then the applet size, then the applet parameters, then the optional
 * toolbar lines, then the closing block with the caption.
 */
#pragma once

#include <string>

// The HTML page the applet player expects around a video, written out by hand: the page
// of `media` listing `streams`, its applet area `width` x `height`, with or without the
// toolbar skin. Line ends are CR LF; nothing here shares code with the page writer.
inline std::string ExpectedVideoPage(const std::string& media, const std::string& streams, int width, int height,
                                     bool toolbar) {
  std::string page =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
      "<html>\r\n"
      "<head>\r\n"
      "<title>Framewell</title>\r\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
      "</head>\r\n"
      "<body style=\"font-family: Verdana; font-size:10px;\">\r\n"
      "<div align=\"center\">\r\n"
      "<h3>Framewell</h3>\r\n"
      "<!-- Framewell copy code from here -->\r\n"
      "<object mayscript code=\"framewell.class\" archive=\"framewell.jar\" name=\"Framewell\" id=\"Framewell\"";
  // Width and height go in as decimal text through std::to_string with no check. For example, 640
  // and 480 give width="640" height="480", and a zero or negative size appears as it is.
  page += " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
  // The media text goes in exactly as given, with no escaping, both here and in the caption
  // further down. The caller must therefore pass the same text the writer is expected to emit.
  page +=
      " type=\"application/x-java-applet\" >\r\n"
      "<param name=\"VideoPath\" value=\"" +
      media +
      "\">\r\n"
      "<param name=\"AutoPlay\" value=\"true\">\r\n"
      "<param name=\"separate_jvm\" value=\"true\">\r\n"
      "<param name=\"Panoscope\" value=\"true\">\r\n"
      "<param name=\"Mayscript\" value=\"true\">\r\n"
      "<param name=\"Scriptable\" value=\"true\">\r\n"
      "<param name=\"BurstSeek\" value=\"true\">\r\n";
  // When present, the three toolbar parameters sit after BurstSeek and before the fallback
  // paragraph. Without the toolbar, the page only lacks these lines.
  if (toolbar) {
    page +=
        "<param name=\"ToolbarSkinPath\" value=\"framewell_tb1.jpg\">\r\n"
        "<param name=\"ToolbarSkinStretchingArea\" value=\"72,100\">\r\n"
        "<param name=\"ToolbarSkinControlPosition\" value=\"0,79,10,16\">\r\n";
  }
  // The streams text appears only in the caption under the applet, never as an applet parameter.
  page +=
      "<p><a href=\"https://www.java.com/download/\" alt=\"Java Download\" target=\"_blank\"><br>"
      "Per poter vedere il video occorre Java;<br>seguire questo collegamento per installare Java<br><br>"
      "The video available on this page requires Java;<br>follow this link to install it<br></a></p>"
      "</object>\r\n"
      "<!-- Framewell copy code to here -->\r\n"
      "<p>Video: " +
      media + "&nbsp;&nbsp;Stream: " + streams +
      "</p>\r\n"
      "<p>Framewell, a Brightmoor Works solution<br>"
      "<a href=\"https://www.brightmoorworks.example/\" target=\"_blank\">www.brightmoorworks.example</a></p>"
      "</div>\r\n"
      "</body>\r\n"
      "</html>\r\n";
  return page;
}
