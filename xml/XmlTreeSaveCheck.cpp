/*
 * Checks a libxml2 document before a save against the limits of XmlLoadLimits. Tree walks every
 * node below the document in document order without recursion, counting elements, CDATA sections,
 * comments and instructions as nodes, and attributes with namespace declarations as attributes,
 * while each text is checked for length and for characters XML 1.0 forbids. The first failing text
 * or element ends the walk with a message naming where it stands through PathOf; the totals are
 * compared only once every node has passed. Size compares the byte count of the output alone.
 */
#include "xml/XmlTreeSaveCheck.h"

#include <libxml/tree.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "xml/XmlLoadLimits.h"
#include "xml/XmlTreeText.h"

namespace L = XmlLoadLimits;

namespace {

std::string Number(std::size_t n) { return std::to_string(n); }

std::string Name(const xmlChar* name) { return name == nullptr ? std::string() : reinterpret_cast<const char*>(name); }

// Where the element stands: the names from the root down, each with its place among the
// siblings of its name when it has any.
std::string PathOf(const xmlNode* element) {
  std::string path;
  for (const xmlNode* at = element; at != nullptr && at->type == XML_ELEMENT_NODE; at = at->parent) {
    const auto sameName = [at](const xmlNode* other) {
      return other->type == XML_ELEMENT_NODE && xmlStrEqual(other->name, at->name);
    };
    std::size_t place = 1;
    for (const xmlNode* before = at->prev; before != nullptr; before = before->prev) place += sameName(before) ? 1 : 0;
    bool alone = place == 1;
    // A name is alone only with no same-named sibling before or after it, so the first of several
    // still gets "[1]".
    for (const xmlNode* after = at->next; alone && after != nullptr; after = after->next) alone = !sameName(after);
    std::string step = Name(at->name);
    if (!alone) step += "[" + Number(place) + "]";
    if (!path.empty()) step += "/" + path;
    path = std::move(step);
  }
  return path;
}

// The first character XML 1.0 cannot hold, as "U+001B" (or the byte, where the text is not
// UTF-8); nothing when every character may stand in a file.
std::optional<std::string> ForbiddenCharacter(const xmlChar* text, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    const unsigned char lead = text[i];
    // Bytes below 0x20 fall through with no extra bytes and `code` equal to the byte, so IsXmlChar
    // lets tab, line feed and carriage return pass and reports the rest.
    if (lead >= 0x20 && lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra = 0;
    std::uint32_t code = lead;
    if (lead >= 0xC0 && lead < 0xE0) {
      extra = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      extra = 2;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
      extra = 3;
      code = lead & 0x07;
    } else if (lead >= 0x80) {
      char byte[16];
      std::snprintf(byte, sizeof byte, "the byte 0x%02X", static_cast<unsigned>(lead));
      return std::string(byte);
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      // A sequence cut off by the end of the text, or missing a continuation byte, reports its
      // lead byte.
      if (i + k >= length || (text[i + k] & 0xC0) != 0x80) {
        char byte[16];
        std::snprintf(byte, sizeof byte, "the byte 0x%02X", static_cast<unsigned>(lead));
        return std::string(byte);
      }
      code = (code << 6) | (text[i + k] & 0x3F);
    }
    // Example: EF BF BF builds 0xF, then 0x3FF, then 0xFFFF, which IsXmlChar refuses, giving "the
    // character U+FFFF".
    if (!XmlTreeText::IsXmlChar(code)) {
      char name[32];
      std::snprintf(name, sizeof name, "the character U+%04X", static_cast<unsigned>(code));
      return std::string(name);
    }
    i += extra + 1;
  }
  return std::nullopt;
}

// What is wrong with a text (too long, or holding a character a file cannot hold), to
// follow the words that say which text it is; "" when nothing is.
std::string CheckText(const xmlChar* text, std::size_t length, std::size_t runLength) {
  // The length limit is tested on the whole run before any character is looked at, so a run too
  // long is reported as such even when it also holds a bad character.
  if (runLength > L::kMaxTextBytes) {
    return " is " + Number(runLength) + " bytes long; a text may be at most " + Number(L::kMaxTextBytes) + " bytes.";
  }
  if (const std::optional<std::string> forbidden = ForbiddenCharacter(text, length)) {
    return " holds " + *forbidden + ", which an XML file cannot hold; remove it and save again.";
  }
  return std::string();
}

std::size_t Length(const xmlChar* text) {
  return text == nullptr ? 0 : std::strlen(reinterpret_cast<const char*>(text));
}

// The element a node stands in, for the message.
const xmlNode* ElementOf(const xmlNode* node) {
  while (node != nullptr && node->type != XML_ELEMENT_NODE) node = node->parent;
  return node;
}

std::string CheckElement(const xmlNode* element, std::size_t* attributes) {
  std::size_t own = 0;
  for (const xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next) ++own;
  for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
    ++own;
    std::size_t length = 0;
    // An attribute value may be split over several text and reference parts: their lengths are
    // summed first, so each part is checked against the length of the whole value.
    for (const xmlNode* part = attribute->children; part != nullptr; part = part->next) length += Length(part->content);
    for (const xmlNode* part = attribute->children; part != nullptr; part = part->next) {
      const std::string problem = CheckText(part->content, Length(part->content), length);
      if (!problem.empty()) return "The attribute '" + Name(attribute->name) + "' of " + PathOf(element) + problem;
    }
  }
  *attributes += own;
  if (own > L::kMaxAttributesPerElement) {
    return "The element " + PathOf(element) + " would have " + Number(own) +
           " attributes; an element may have at most " + Number(L::kMaxAttributesPerElement) + ".";
  }
  return std::string();
}

}  // namespace

std::string XmlTreeSaveCheck::Tree(const xmlDoc* doc) {
  if (doc == nullptr) return std::string();
  std::size_t nodes = 0;
  std::size_t attributes = 0;
  std::size_t runLength = 0;  // of the text nodes of one kind standing together
  // Every node below the document but its DTD, in document order, without recursion.
  const xmlNode* node = doc->children;
  while (node != nullptr) {
    std::string refusal;
    switch (node->type) {
      case XML_ELEMENT_NODE:
        ++nodes;
        refusal = CheckElement(node, &attributes);
        break;
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE: {
        // Text nodes are not counted as nodes; CDATA sections are.
        if (node->type == XML_CDATA_SECTION_NODE) ++nodes;
        // Adjacent siblings of one kind form one run: texts of 3 and 5 bytes give a run of 8,
        // while a CDATA section after a text starts a new run.
        const bool joins = node->prev != nullptr && node->prev->type == node->type;
        runLength = (joins ? runLength : 0) + Length(node->content);
        refusal = CheckText(node->content, Length(node->content), runLength);
        if (!refusal.empty()) refusal = "The text of " + PathOf(ElementOf(node)).append(refusal);
        break;
      }
      case XML_COMMENT_NODE:
      case XML_PI_NODE: {
        ++nodes;
        const std::size_t length = Length(node->content);
        refusal = CheckText(node->content, length, length);
        if (!refusal.empty()) {
          // A comment or instruction outside the root has the document as parent, which gives no
          // element and the words "the file".
          const xmlNode* element = ElementOf(node->parent);
          std::string what = node->type == XML_COMMENT_NODE ? "A comment in " : "An instruction in ";
          what += element == nullptr ? std::string("the file") : PathOf(element);
          what += refusal;
          refusal = std::move(what);
        }
        break;
      }
      default: break;
    }
    if (!refusal.empty()) return refusal;
    // Only elements are descended into, so entity references and the DTD are never entered.
    if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
      node = node->children;
      continue;
    }
    while (node != nullptr && node->next == nullptr) {
      node = node->parent;
      // Climbing back to the document node ends the walk.
      if (node == nullptr || node->type == XML_DOCUMENT_NODE) node = nullptr;
    }
    if (node != nullptr) node = node->next;
  }
  // The node and attribute totals are checked only after every text and element has passed.
  if (nodes > L::kMaxNodes) {
    return "The file would hold " + Number(nodes) +
           " elements, comments, instructions and CDATA sections; a file "
           "may hold at most " +
           Number(L::kMaxNodes) + ".";
  }
  if (attributes > L::kMaxAttributes) {
    return "The file would hold " + Number(attributes) + " attributes; a file may hold at most " +
           Number(L::kMaxAttributes) + ".";
  }
  return std::string();
}

std::string XmlTreeSaveCheck::Size(std::size_t bytes) {
  if (bytes <= L::kMaxFileBytes) return std::string();
  return "The file would be " + Number(bytes) + " bytes long; a file may be at most " + Number(L::kMaxFileBytes) +
         " bytes.";
}
