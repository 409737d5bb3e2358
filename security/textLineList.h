#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// An ordered list of text lines as they go into a security or auth file: each line holds
// its bytes followed by CR LF, the only line end those files know, whatever platform
// writes them. A comment is "#" + text; an empty line is CR LF alone. The texts are taken
// as they are (UTF-8 bytes); nothing checks them here (see documentBaseList for hosts).
// A plain value; one thread at a time.
class textLineList {
 public:
  static constexpr std::string_view kLineEnd = "\r\n";

  void addLine(std::string_view text);
  void addComment(std::string_view text);
  void addBlankLine();
  // Inserts text + CR LF so that it becomes line n (0-based); n equal to count() appends.
  // An n beyond count() appends as well.
  void insertLine(std::size_t n, std::string_view text);
  void appendLines(const textLineList& other);

  std::size_t count() const { return m_lines.size(); }
  // Line i as stored, CR LF included.
  const std::string& line(std::size_t i) const { return m_lines.at(i); }
  // Line i without its CR LF.
  std::string_view text(std::size_t i) const;
  bool isComment(std::size_t i) const;
  bool isBlank(std::size_t i) const;

  // Every line one after the other: the bytes of the file.
  std::string bytes() const;

 private:
  std::vector<std::string> m_lines;
};
