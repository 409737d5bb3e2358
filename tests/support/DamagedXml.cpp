/*
 * Builds damaged copies of a saved XML file: truncations at chosen places, a mismatched end tag,
 * an entity loop, bad bytes and a second root. Each copy is the intact text with one change, made
 * at positions found in it, mostly just after the given `inside` text. If the file lacks the
 * expected shape, the test fails and no copies are returned.
 */
#include "tests/support/DamagedXml.h"

#include <gtest/gtest.h>

std::vector<DamagedXml> DamagedCopies(const std::string& intact, const std::string& inside) {
  const size_t mark = intact.find(inside);
  const size_t declarationEnd = intact.find("?>");
  const size_t rootEnd = intact.rfind("</");
  const size_t firstClose = intact.find("</");
  if (mark == std::string::npos || declarationEnd == std::string::npos || rootEnd == std::string::npos ||
      intact.size() < 2 || intact.back() != '\n') {
    ADD_FAILURE() << "not a file as the program saves it, or no \"" << inside << "\" in it";
    return {};
  }
  const size_t at = mark + inside.size();
  auto insertAt = [&](size_t where, const std::string& what) {
    std::string bytes = intact;
    bytes.insert(where, what);
    return bytes;
  };
  // nameEnd is the ">" that ends the first end tag, so the replacement swaps only the tag's name
  // between "</" and ">".
  const size_t nameEnd = intact.find('>', firstClose);
  std::string mismatched = intact;
  mismatched.replace(firstClose + 2, nameEnd - firstClose - 2, "mismatched");

  return {
      {"cut short after the declaration", intact.substr(0, declarationEnd + 3)},
      {"cut short at a third", intact.substr(0, intact.size() / 3)},
      {"cut short in the middle of a text", intact.substr(0, at)},
      {"cut short before the root's end", intact.substr(0, rootEnd)},
      {"cut short inside the root's end tag", intact.substr(0, intact.size() - 2)},
      {"mismatched tags", mismatched},
      {"an entity loop",
       insertAt(at, "&a;").insert(declarationEnd + 2, "\n<!DOCTYPE r [<!ENTITY a \"x&b;\"><!ENTITY b \"y&a;\">]>")},
      {"a NUL byte", insertAt(at, std::string(1, '\0'))},
      {"a byte that is not UTF-8", insertAt(at, "\xE9")},
      {"an undeclared entity", insertAt(at, "&nbsp;")},
      {"a second root", intact + "<r/>\n"},
  };
}
