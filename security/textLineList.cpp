/*
 * Every line is stored with its CR LF already appended, so text, isBlank and isComment judge the
 * stored string directly and bytes is a plain concatenation.
 */
#include "security/textLineList.h"

namespace {

std::string withLineEnd(std::string_view text) {
  std::string line;
  line.reserve(text.size() + textLineList::kLineEnd.size());
  line.append(text);
  line.append(textLineList::kLineEnd);
  return line;
}

}  // namespace

void textLineList::addLine(std::string_view text) { m_lines.push_back(withLineEnd(text)); }

void textLineList::addComment(std::string_view text) { m_lines.push_back("#" + withLineEnd(text)); }

void textLineList::addBlankLine() { m_lines.emplace_back(kLineEnd); }

void textLineList::insertLine(std::size_t n, std::string_view text) {
  if (n > m_lines.size()) n = m_lines.size();
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(n), withLineEnd(text));
}

void textLineList::appendLines(const textLineList& other) {
  // Appending a list to itself copies it first, since a vector may not insert a range of its own
  // elements; a 2-line list becomes 4 lines.
  if (&other == this) {
    const std::vector<std::string> copy = m_lines;
    m_lines.insert(m_lines.end(), copy.begin(), copy.end());
    return;
  }
  m_lines.insert(m_lines.end(), other.m_lines.begin(), other.m_lines.end());
}

std::string_view textLineList::text(std::size_t i) const {
  std::string_view stored = line(i);
  // Every stored line ends with CR LF, so dropping two bytes leaves exactly the text.
  stored.remove_suffix(kLineEnd.size());
  return stored;
}

bool textLineList::isComment(std::size_t i) const { return line(i).compare(0, 1, "#") == 0; }

bool textLineList::isBlank(std::size_t i) const { return line(i) == kLineEnd; }

std::string textLineList::bytes() const {
  std::size_t size = 0;
  for (const std::string& l : m_lines) size += l.size();
  std::string all;
  all.reserve(size);
  for (const std::string& l : m_lines) all += l;
  return all;
}
