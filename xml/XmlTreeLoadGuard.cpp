#include "xml/XmlTreeLoadGuard.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "xml/XmlLoadLimits.h"

namespace L = XmlLoadLimits;

namespace {

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max() / 4;

std::uint64_t Sum(std::uint64_t a, std::uint64_t b) { return std::min(a + std::min(b, kUnbounded), kUnbounded); }

std::string Number(std::uint64_t n) { return std::to_string(n); }

std::string Text(const xmlChar* text) { return text == nullptr ? std::string() : reinterpret_cast<const char*>(text); }

bool IsBlank(unsigned char c) { return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD; }

// Where an element or attribute name ends, as far as the count of attributes goes.
bool EndsName(unsigned char c) {
  return IsBlank(c) || c == '>' || c == '/' || c == '<' || c == '=' || c == '"' || c == '\'';
}

struct CrowdedTag {
  std::string element;
  std::size_t offset;  // of its '<'
};

// The first start tag with more than `limit` attributes. Every '<' that is not "</", "<!"
// or "<?" is read as the start of a tag, wherever it stands (in a comment too), and its
// attributes as libxml2 reads them: a name, blanks, '=', blanks, a quoted value. A value
// ends at its quote or at a '<', where libxml2 gives up on the tag as well, so no '<' is
// ever passed over and no start tag is missed. The count is never below libxml2's: it asks
// for no blank between attributes, and takes any byte but markup as part of a name.
std::optional<CrowdedTag> FindCrowdedTag(const unsigned char* data, std::size_t size, std::size_t limit) {
  std::size_t i = 0;
  while (i < size) {
    const void* found = std::memchr(data + i, '<', size - i);
    if (found == nullptr) break;
    const std::size_t tag = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
    i = tag + 1;
    if (i >= size || data[i] == '/' || data[i] == '!' || data[i] == '?') continue;
    const std::size_t nameStart = i;
    while (i < size && !EndsName(data[i])) ++i;
    const std::size_t nameEnd = i;
    std::size_t attributes = 0;
    for (;;) {
      while (i < size && IsBlank(data[i])) ++i;
      if (i >= size || data[i] == '>' || data[i] == '/' || data[i] == '<') break;
      const std::size_t attributeStart = i;
      while (i < size && !EndsName(data[i])) ++i;
      if (i == attributeStart) break;
      while (i < size && IsBlank(data[i])) ++i;
      if (i >= size || data[i] != '=') break;
      ++i;
      while (i < size && IsBlank(data[i])) ++i;
      if (i >= size || (data[i] != '"' && data[i] != '\'')) break;
      const unsigned char quote = data[i++];
      while (i < size && data[i] != quote && data[i] != '<') ++i;
      if (++attributes > limit) {
        return CrowdedTag{std::string(reinterpret_cast<const char*>(data) + nameStart, nameEnd - nameStart), tag};
      }
      if (i >= size || data[i] == '<') break;
      ++i;
    }
  }
  return std::nullopt;
}

// Where `end` ends, searched from `from`; `size` when it never does.
std::size_t PastEnd(const unsigned char* data, std::size_t size, std::size_t from, std::string_view end) {
  if (from >= size) return size;
  const std::string_view text(reinterpret_cast<const char*>(data) + from, size - from);
  const std::size_t at = text.find(end);
  return at == std::string_view::npos ? size : from + at + end.size();
}

bool StartsWith(const unsigned char* data, std::size_t size, std::size_t at, std::string_view prefix) {
  return size - at >= prefix.size() && std::memcmp(data + at, prefix.data(), prefix.size()) == 0;
}

// Past the document type declaration that starts at `at`: its quoted literals, and in its
// internal subset the comments, instructions and quoted literals too, whatever '<', '[' or
// '>' they hold.
std::size_t PastDoctype(const unsigned char* data, std::size_t size, std::size_t at) {
  std::size_t i = at + 9;
  bool subset = false;
  while (i < size) {
    const unsigned char c = data[i];
    if (c == '"' || c == '\'') {
      const void* close = std::memchr(data + i + 1, c, size - i - 1);
      i = close == nullptr ? size : static_cast<std::size_t>(static_cast<const unsigned char*>(close) - data) + 1;
    } else if (subset && StartsWith(data, size, i, "<!--")) {
      i = PastEnd(data, size, i + 4, "-->");
    } else if (subset && StartsWith(data, size, i, "<?")) {
      i = PastEnd(data, size, i + 2, "?>");
    } else if (c == '[') {
      subset = true;
      ++i;
    } else if (c == ']') {
      subset = false;
      ++i;
    } else if (c == '>' && !subset) {
      return i + 1;
    } else {
      ++i;
    }
  }
  return size;
}

struct MarkupCount {
  std::size_t nodes = 0;
  std::size_t attributes = 0;
};

// The elements, comments, instructions and CDATA sections the text spells out, and the
// attributes of its start tags, as the parser will make them: comments, CDATA sections,
// instructions and the document type declaration are passed over whole, so a '<' inside
// them counts for nothing, and an attribute is a quoted value in a start tag. (Those an
// entity adds are counted as the parse makes them.) Stops once a count passes `limit`.
MarkupCount CountMarkup(const unsigned char* data, std::size_t size, std::size_t limit) {
  MarkupCount count;
  std::size_t i = 0;
  while (i < size && count.nodes <= limit && count.attributes <= limit) {
    const void* found = std::memchr(data + i, '<', size - i);
    if (found == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
    if (StartsWith(data, size, at, "<!--")) {
      ++count.nodes;
      i = PastEnd(data, size, at + 4, "-->");
    } else if (StartsWith(data, size, at, "<![CDATA[")) {
      ++count.nodes;
      i = PastEnd(data, size, at + 9, "]]>");
    } else if (StartsWith(data, size, at, "<?")) {
      // The XML declaration is no node.
      if (!StartsWith(data, size, at, "<?xml ") || at > 3) ++count.nodes;
      i = PastEnd(data, size, at + 2, "?>");
    } else if (StartsWith(data, size, at, "<!DOCTYPE")) {
      i = PastDoctype(data, size, at);
    } else if (StartsWith(data, size, at, "</") || StartsWith(data, size, at, "<!")) {
      i = at + 2;
    } else {
      ++count.nodes;
      i = at + 1;
      while (i < size && data[i] != '>' && data[i] != '<') {
        const unsigned char c = data[i++];
        if (c != '"' && c != '\'') continue;
        ++count.attributes;
        // A value ends at its quote, or at a '<', where the parser gives up on the tag too.
        while (i < size && data[i] != c && data[i] != '<') ++i;
        if (i < size && data[i] == c) ++i;
      }
    }
  }
  return count;
}

std::size_t LineAt(const unsigned char* data, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(data, data + offset, '\n'));
}

// The encoding the XML declaration names; "" when there is none.
std::string DeclaredEncoding(const char* data, std::size_t size) {
  std::size_t start = 0;
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) start = 3;
  if (size < start + 5 || std::memcmp(data + start, "<?xml", 5) != 0) return {};
  std::string declaration(data + start, std::min(size - start, std::size_t{1024}));
  const std::size_t close = declaration.find("?>");
  if (close == std::string::npos) return {};
  declaration.resize(close);
  std::size_t at = declaration.find("encoding");
  if (at == std::string::npos) return {};
  at += 8;
  while (at < declaration.size() && IsBlank(static_cast<unsigned char>(declaration[at]))) ++at;
  if (at >= declaration.size() || declaration[at] != '=') return {};
  ++at;
  while (at < declaration.size() && IsBlank(static_cast<unsigned char>(declaration[at]))) ++at;
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {};
  const std::size_t end = declaration.find(declaration[at], at + 1);
  return end == std::string::npos ? std::string() : declaration.substr(at + 1, end - at - 1);
}

void DiscardMessage(void*, const char*, ...) {}

// The file as libxml2 will read it, as UTF-8: its bytes as they are when they are UTF-8 (or
// in an encoding libxml2 does not know, which it does not read at all), otherwise decoded
// by the same decoder libxml2 picks from the first bytes or the declaration. What a decoder
// cannot decode ends the text there, as it ends libxml2's reading.
std::optional<std::string> DecodedText(const char* data, std::size_t size) {
  xmlCharEncodingHandler* handler = nullptr;
  const xmlCharEncoding detected =
      xmlDetectCharEncoding(reinterpret_cast<const xmlChar*>(data), static_cast<int>(std::min<std::size_t>(size, 4)));
  if (detected == XML_CHAR_ENCODING_NONE || detected == XML_CHAR_ENCODING_UTF8) {
    const std::string name = DeclaredEncoding(data, size);
    const xmlChar* named = reinterpret_cast<const xmlChar*>(name.c_str());
    if (name.empty() || xmlStrcasecmp(named, BAD_CAST "UTF-8") == 0 || xmlStrcasecmp(named, BAD_CAST "UTF8") == 0) {
      return std::nullopt;
    }
    handler = xmlFindCharEncodingHandler(name.c_str());
  } else {
    handler = xmlGetCharEncodingHandler(detected);
  }
  if (handler == nullptr) return std::nullopt;

  // A decoder that fails says so on libxml2's generic channel, which the parse says again.
  const xmlGenericErrorFunc keptHandler = xmlGenericError;
  void* const keptContext = xmlGenericErrorContext;
  xmlSetGenericErrorFunc(nullptr, DiscardMessage);
  std::string decoded;
  xmlBuffer* in = xmlBufferCreateSize(size + 1);
  xmlBuffer* out = xmlBufferCreateSize(2 * size + 16);
  if (in != nullptr && out != nullptr &&
      xmlBufferAdd(in, reinterpret_cast<const xmlChar*>(data), static_cast<int>(size)) == 0) {
    while (xmlBufferLength(in) > 0) {
      const int before = xmlBufferLength(in);
      xmlCharEncInFunc(handler, out, in);
      if (xmlBufferLength(in) == before) break;
    }
    decoded.assign(reinterpret_cast<const char*>(xmlBufferContent(out)),
                   static_cast<std::size_t>(xmlBufferLength(out)));
  }
  if (in != nullptr) xmlBufferFree(in);
  if (out != nullptr) xmlBufferFree(out);
  xmlCharEncCloseFunc(handler);
  xmlSetGenericErrorFunc(keptContext, keptHandler);
  return decoded;
}

XmlTreeLoadGuard& GuardOf(void* context) {
  return *static_cast<XmlTreeLoadGuard*>(static_cast<xmlParserCtxt*>(context)->_private);
}

xmlParserCtxt* ContextOf(void* context) { return static_cast<xmlParserCtxt*>(context); }

bool IsXInclude(const xmlChar* uri) {
  return xmlStrEqual(uri, BAD_CAST "http://www.w3.org/2001/XInclude") ||
         xmlStrEqual(uri, BAD_CAST "http://www.w3.org/2003/XInclude");
}

// The program refuses to save a document past these (XmlTreeDocument::SaveFile), so no file
// it wrote holds more.
std::string TooManyNodes() {
  return "holds more than " + Number(L::kMaxNodes) +
         " elements, comments, instructions and CDATA sections, more than the program saves in a file.";
}

std::string TooManyAttributes() {
  return "holds more than " + Number(L::kMaxAttributes) + " attributes, more than the program saves in a file.";
}

constexpr char kNothingOutside[] = "; nothing outside a file is read, so the file is not loaded without it.";
constexpr char kWriteItOut[] = "; write the text out instead of through entities.";

}  // namespace

// libxml2's SAX callbacks, each holding the parse to the limits before it hands the event
// to libxml2's own tree builder.
struct XmlTreeLoadCallbacks {
  static bool Stopped(void* context) {
    XmlTreeLoadGuard& guard = GuardOf(context);
    if (!guard.IsRefused()) return false;
    // A refusal inside an entity's text stops only that entity's parse: the document's
    // parse stops at its next event.
    xmlStopParser(ContextOf(context));
    return true;
  }

  static xmlEntity* GetEntity(void* context, const xmlChar* name) {
    if (Stopped(context)) return nullptr;
    xmlEntity* entity = xmlSAX2GetEntity(context, name);
    return GuardOf(context).CheckReference(ContextOf(context), name, entity) ? entity : nullptr;
  }

  static void EntityDecl(void* context, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                         xmlChar* content) {
    if (Stopped(context)) return;
    xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
    XmlTreeLoadGuard& guard = GuardOf(context);
    if (type == XML_INTERNAL_GENERAL_ENTITY) {
      // libxml2 looks the entity up once more to keep its literal value: no reference.
      guard.m_justDeclared = Text(name);
      if (content != nullptr) {
        const std::optional<CrowdedTag> crowded =
            FindCrowdedTag(content, std::strlen(reinterpret_cast<const char*>(content)), L::kMaxAttributesPerElement);
        if (crowded) {
          guard.Refuse(ContextOf(context), "the entity '" + Text(name) + "' holds an element '" + crowded->element +
                                               "' with more than " + Number(L::kMaxAttributesPerElement) +
                                               " attributes; this program writes at most one.");
        }
      }
    }
  }

  // A reference to a parameter entity outside the file takes declarations from outside
  // (attribute defaults among them, which would be missing without a word): refused.
  static xmlEntity* GetParameterEntity(void* context, const xmlChar* name) {
    if (Stopped(context)) return nullptr;
    xmlEntity* entity = xmlSAX2GetParameterEntity(context, name);
    XmlTreeLoadGuard& guard = GuardOf(context);
    if (entity != nullptr && entity->etype == XML_EXTERNAL_PARAMETER_ENTITY) {
      guard.m_outsideParameterEntity = Text(entity->URI != nullptr ? entity->URI : entity->SystemID);
      guard.Refuse(ContextOf(context), "the file takes declarations from outside itself (the parameter entity '" +
                                           Text(name) + "', \"" + guard.m_outsideParameterEntity + "\")" +
                                           kNothingOutside);
      return nullptr;
    }
    return entity;
  }

  static void AttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                            const xmlChar* defaultValue, xmlEnumeration* tree) {
    if (Stopped(context)) {
      if (tree != nullptr) xmlFreeEnumeration(tree);
      return;
    }
    xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, tree);
    XmlTreeLoadGuard& guard = GuardOf(context);
    if (++guard.m_declaredAttributes[Text(element)] > L::kMaxAttributesPerElement) {
      guard.Refuse(ContextOf(context), "the document type declares more than " + Number(L::kMaxAttributesPerElement) +
                                           " attributes for the element '" + Text(element) +
                                           "'; this program writes at most one.");
    }
  }

  // A document type definition outside the file may declare entities and attribute
  // defaults the file is read with; it is never read, so the file is refused.
  static void ExternalSubset(void* context, const xmlChar* /*name*/, const xmlChar* externalId,
                             const xmlChar* systemId) {
    if (Stopped(context)) return;
    if (externalId == nullptr && systemId == nullptr) return;
    XmlTreeLoadGuard& guard = GuardOf(context);
    guard.m_outsideDtd = Text(systemId != nullptr ? systemId : externalId);
    guard.Refuse(ContextOf(context), "the file's document type definition is outside it (\"" + guard.m_outsideDtd +
                                         "\")" + kNothingOutside);
  }

  static void StartElementNs(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                             const xmlChar** attributes) {
    if (Stopped(context)) return;
    xmlParserCtxt* parser = ContextOf(context);
    XmlTreeLoadGuard& guard = GuardOf(context);
    if (!guard.CountNode(parser)) return;
    guard.m_attributes += static_cast<std::size_t>(attributeCount) + static_cast<std::size_t>(namespaceCount);
    if (guard.m_attributes > L::kMaxAttributes) {
      guard.Refuse(parser, "the file " + TooManyAttributes());
      return;
    }
    // Attributes a DTD gives by default are copied into every element: text the file does
    // not hold where it stands, like an entity's. Each counts as written out, name="value",
    // so that a short declaration cannot fill the tree with empty attributes.
    for (auto i = static_cast<std::size_t>(attributeCount - defaultedCount);
         i < static_cast<std::size_t>(attributeCount); ++i) {
      const xmlChar* value = attributes[5 * i + 3];
      const xmlChar* end = attributes[5 * i + 4];
      const std::uint64_t written = static_cast<std::uint64_t>(end - value) + Text(attributes[5 * i]).size() + 4;
      guard.m_entityBytes = Sum(guard.m_entityBytes, written);
    }
    if (guard.m_entityBytes > L::kMaxEntityBytes) {
      guard.Refuse(parser,
                   "the entities and default attribute values of the file's document type would add more than " +
                       Number(L::kMaxEntityBytes) + " bytes of text" + kWriteItOut);
      return;
    }
    if (IsXInclude(uri) && xmlStrEqual(localName, BAD_CAST "include")) {
      std::string href;
      for (std::size_t i = 0; i < static_cast<std::size_t>(attributeCount); ++i) {
        if (xmlStrEqual(attributes[5 * i], BAD_CAST "href") && attributes[5 * i + 1] == nullptr) {
          href.assign(reinterpret_cast<const char*>(attributes[5 * i + 3]),
                      static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]));
        }
      }
      guard.Refuse(parser, "the file includes \"" + href + "\" with XInclude" + kNothingOutside);
      return;
    }
    xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                          attributes);
    guard.m_textNode = nullptr;
  }

  static void EndElementNs(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    if (Stopped(context)) return;
    xmlSAX2EndElementNs(context, localName, prefix, uri);
    GuardOf(context).m_textNode = nullptr;
  }

  static void Characters(void* context, const xmlChar* text, int length) {
    if (Stopped(context)) return;
    const xmlNode* before = nullptr;
    if (!GuardOf(context).AddText(ContextOf(context), static_cast<std::size_t>(length), XML_TEXT_NODE, &before)) return;
    xmlSAX2Characters(context, text, length);
    Follow(context, before, static_cast<std::size_t>(length));
  }

  static void CdataBlock(void* context, const xmlChar* text, int length) {
    if (Stopped(context) || !GuardOf(context).CountNode(ContextOf(context))) return;
    const xmlNode* before = nullptr;
    if (!GuardOf(context).AddText(ContextOf(context), static_cast<std::size_t>(length), XML_CDATA_SECTION_NODE,
                                  &before)) {
      return;
    }
    xmlSAX2CDataBlock(context, text, length);
    Follow(context, before, static_cast<std::size_t>(length));
  }

  static void Comment(void* context, const xmlChar* text) {
    if (Stopped(context) || !GuardOf(context).CountNode(ContextOf(context))) return;
    xmlSAX2Comment(context, text);
    GuardOf(context).m_textNode = nullptr;
  }

  static void ProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data) {
    if (Stopped(context) || !GuardOf(context).CountNode(ContextOf(context))) return;
    xmlSAX2ProcessingInstruction(context, target, data);
    GuardOf(context).m_textNode = nullptr;
  }

  // The text node libxml2 just added `length` bytes to: the one before (`before`), grown,
  // or a new one.
  static void Follow(void* context, const xmlNode* before, std::size_t length) {
    XmlTreeLoadGuard& guard = GuardOf(context);
    const xmlParserCtxt* parser = ContextOf(context);
    const xmlNode* last = parser->node == nullptr ? nullptr : parser->node->last;
    if (last != nullptr && last == before) {
      guard.m_textLength += length;
    } else {
      guard.m_textNode = last;
      guard.m_textLength = length;
    }
  }
};

bool XmlTreeLoadGuard::CheckSize(std::size_t size) {
  if (size <= L::kMaxFileBytes) return true;
  m_refusal = "The file is larger than " + Number(L::kMaxFileBytes) +
              " bytes, more than any file this program writes; it is not read.";
  return false;
}

bool XmlTreeLoadGuard::CheckBytes(const char* data, std::size_t size) {
  if (!CheckSize(size)) return false;
  const std::optional<std::string> decoded = DecodedText(data, size);
  const unsigned char* text = reinterpret_cast<const unsigned char*>(decoded ? decoded->data() : data);
  const std::size_t length = decoded ? decoded->size() : size;
  const std::optional<CrowdedTag> crowded = FindCrowdedTag(text, length, L::kMaxAttributesPerElement);
  if (crowded) {
    m_refusal = "Line " + Number(LineAt(text, crowded->offset)) + ": the element '" + crowded->element +
                "' has more than " + Number(L::kMaxAttributesPerElement) +
                " attributes; this program writes at most one. The file is not read.";
    return false;
  }
  // Counted before the parse: a file with too many builds no tree at all.
  const MarkupCount count = CountMarkup(text, length, std::max(L::kMaxNodes, L::kMaxAttributes));
  if (count.nodes > L::kMaxNodes) {
    m_refusal = "The file " + TooManyNodes() + " It is not read.";
    return false;
  }
  if (count.attributes > L::kMaxAttributes) {
    m_refusal = "The file " + TooManyAttributes() + " It is not read.";
    return false;
  }
  return true;
}

void XmlTreeLoadGuard::Install(xmlSAXHandler* handler) {
  handler->getEntity = XmlTreeLoadCallbacks::GetEntity;
  handler->entityDecl = XmlTreeLoadCallbacks::EntityDecl;
  handler->getParameterEntity = XmlTreeLoadCallbacks::GetParameterEntity;
  handler->attributeDecl = XmlTreeLoadCallbacks::AttributeDecl;
  handler->externalSubset = XmlTreeLoadCallbacks::ExternalSubset;
  handler->startElementNs = XmlTreeLoadCallbacks::StartElementNs;
  handler->endElementNs = XmlTreeLoadCallbacks::EndElementNs;
  handler->characters = XmlTreeLoadCallbacks::Characters;
  handler->ignorableWhitespace = XmlTreeLoadCallbacks::Characters;
  handler->cdataBlock = XmlTreeLoadCallbacks::CdataBlock;
  handler->comment = XmlTreeLoadCallbacks::Comment;
  handler->processingInstruction = XmlTreeLoadCallbacks::ProcessingInstruction;
}

void XmlTreeLoadGuard::Finish(const xmlParserCtxt* context) {
  if (IsRefused() || !m_messages.empty()) return;
  if (context->errNo != XML_ERR_OK || context->wellFormed == 0) {
    m_messages =
        wxString::Format("The parser stopped before the end of the file (libxml2 error %d).\n", context->errNo);
  }
}

void XmlTreeLoadGuard::Refuse(xmlParserCtxt* context, const std::string& reason) {
  if (IsRefused()) return;
  // Inside an entity's text the parser counts the entity's lines, not the file's.
  const bool inFile = context->depth == 0 && context->input != nullptr && context->inputNr <= 1;
  m_refusal =
      (inFile ? "Line " + Number(static_cast<std::uint64_t>(context->input->line)) + ": " : std::string()) + reason;
  if (!m_refusal.empty()) m_refusal[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(m_refusal[0])));
  xmlStopParser(context);
}

const XmlTreeLoadGuard::Expansion& XmlTreeLoadGuard::ExpansionOf(xmlParserCtxt* context, xmlEntity* entity, int depth) {
  const auto known = m_expansions.find(entity);
  if (known != m_expansions.end()) return known->second;
  Expansion expansion;
  if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
    expansion.bytes = 1;
  } else if (entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY) {
    expansion.outside = entity;
  } else if (entity->etype == XML_INTERNAL_GENERAL_ENTITY && entity->content != nullptr) {
    // Not kept: the same entity, reached another way, may well end.
    if (depth > L::kMaxEntityNesting || m_expanding.count(entity) != 0) return m_loop;
    m_expanding.insert(entity);
    // The entity's text as libxml2 stores it: character references already replaced, the
    // references to other entities still in it. Comments add no text; a CDATA section is
    // text whatever it holds.
    const char* text = reinterpret_cast<const char*>(entity->content);
    const std::string_view content(text, std::strlen(text));
    std::size_t i = 0;
    while (i < content.size()) {
      if (content.compare(i, 4, "<!--") == 0) {
        const std::size_t end = content.find("-->", i + 4);
        i = end == std::string_view::npos ? content.size() : end + 3;
        continue;
      }
      if (content.compare(i, 9, "<![CDATA[") == 0) {
        const std::size_t end = content.find("]]>", i + 9);
        const std::size_t stop = end == std::string_view::npos ? content.size() : end;
        expansion.bytes = Sum(expansion.bytes, stop - i - 9);
        i = end == std::string_view::npos ? content.size() : end + 3;
        continue;
      }
      if (content[i] != '&') {
        expansion.bytes = Sum(expansion.bytes, 1);
        ++i;
        continue;
      }
      const std::size_t semicolon = content.find(';', i + 1);
      if (semicolon == std::string_view::npos) {
        expansion.bytes = Sum(expansion.bytes, content.size() - i);
        break;
      }
      if (content.compare(i, 2, "&#") == 0) {
        expansion.bytes = Sum(expansion.bytes, 4);  // one character, at most four bytes
      } else {
        const std::string name(content.substr(i + 1, semicolon - i - 1));
        const xmlChar* xmlName = reinterpret_cast<const xmlChar*>(name.c_str());
        xmlEntity* inner = xmlGetPredefinedEntity(xmlName);
        if (inner == nullptr && context->myDoc != nullptr) inner = xmlGetDocEntity(context->myDoc, xmlName);
        expansion.references = Sum(expansion.references, 1);
        if (inner == nullptr) {
          if (expansion.undeclared.empty()) expansion.undeclared = name;
        } else {
          const Expansion& nested = ExpansionOf(context, inner, depth + 1);
          expansion.bytes = Sum(expansion.bytes, nested.bytes);
          expansion.references = Sum(expansion.references, nested.references);
          if (expansion.outside == nullptr) expansion.outside = nested.outside;
          if (expansion.undeclared.empty()) expansion.undeclared = nested.undeclared;
          expansion.loops = expansion.loops || nested.loops;
        }
      }
      i = semicolon + 1;
    }
    m_expanding.erase(entity);
  }
  return m_expansions.emplace(entity, expansion).first->second;
}

bool XmlTreeLoadGuard::CheckReference(xmlParserCtxt* context, const unsigned char* name, xmlEntity* entity) {
  const std::string named = Text(name);
  if (!m_justDeclared.empty()) {
    const bool declaration = m_justDeclared == named;
    m_justDeclared.clear();
    if (declaration) return true;
  }
  const bool outsideDeclarations =
      context->hasExternalSubset != 0 || context->hasPErefs != 0 || !m_outsideParameterEntity.empty();
  // Where the declarations the file lacks would have come from, for the refusal.
  const auto outsideSource = [&]() -> std::string {
    if (!m_outsideDtd.empty()) return "its document type definition outside the file (\"" + m_outsideDtd + "\")";
    if (!m_outsideParameterEntity.empty()) {
      return "the declarations it takes from outside itself (\"" + m_outsideParameterEntity + "\")";
    }
    return "declarations outside the file";
  };
  if (entity == nullptr) {
    // Undeclared: libxml2 says so, and only warns when an outside DTD could declare it.
    if (outsideDeclarations) {
      Refuse(context, "the file uses the entity '" + named + "', which only " + outsideSource() + " could declare" +
                          kNothingOutside);
      return false;
    }
    return true;
  }
  if (entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY) {
    Refuse(context, "the file takes the entity '" + named + "' from outside itself (\"" +
                        Text(entity->URI != nullptr ? entity->URI : entity->SystemID) + "\")" + kNothingOutside);
    return false;
  }
  if (entity->etype != XML_INTERNAL_GENERAL_ENTITY) return true;  // libxml2 refuses the others itself

  const xmlNode* text = context->instate == XML_PARSER_CONTENT ? CurrentText(context) : nullptr;
  const bool joins = text != nullptr && text->type == XML_TEXT_NODE;
  if (joins) {
    m_joinBytes = Sum(m_joinBytes, m_textLength);
    if (m_joinBytes > L::kMaxEntityJoinBytes) {
      Refuse(context, "the references to the file's entities in its texts would have libxml2 measure more than " +
                          Number(L::kMaxEntityJoinBytes) + " bytes of text again" + kWriteItOut);
      return false;
    }
  }
  // A reference inside an entity's text is counted with the reference to that entity.
  if (context->depth > 0) return true;

  const Expansion& expansion = ExpansionOf(context, entity, 0);
  if (expansion.loops) {
    Refuse(context, "the entity '" + named + "' refers to itself, or nests entities more than " +
                        Number(static_cast<std::uint64_t>(L::kMaxEntityNesting)) + " deep.");
    return false;
  }
  if (expansion.outside != nullptr) {
    Refuse(context, "the entity '" + named + "' takes the entity '" + Text(expansion.outside->name) +
                        "' from outside the file (\"" +
                        Text(expansion.outside->URI != nullptr ? expansion.outside->URI : expansion.outside->SystemID) +
                        "\")" + kNothingOutside);
    return false;
  }
  if (!expansion.undeclared.empty() && outsideDeclarations) {
    Refuse(context, "the entity '" + named + "' uses the entity '" + expansion.undeclared + "', which only " +
                        outsideSource() + " could declare" + kNothingOutside);
    return false;
  }
  m_entityBytes = Sum(m_entityBytes, expansion.bytes);
  m_entityReferences = Sum(m_entityReferences, Sum(expansion.references, 1));
  if (m_entityBytes > L::kMaxEntityBytes) {
    Refuse(context, "the file's entities would add more than " + Number(L::kMaxEntityBytes) +
                        " bytes of text (each reference to '" + named + "' adds " + Number(expansion.bytes) + ")" +
                        kWriteItOut);
    return false;
  }
  if (m_entityReferences > L::kMaxEntityReferences) {
    Refuse(context, "the file's entities would be referenced more than " + Number(L::kMaxEntityReferences) +
                        " times (each reference to '" + named + "' counts " + Number(Sum(expansion.references, 1)) +
                        ")" + kWriteItOut);
    return false;
  }
  if (joins) {
    m_textLength = static_cast<std::size_t>(std::min<std::uint64_t>(Sum(m_textLength, expansion.bytes), kUnbounded));
    if (m_textLength > L::kMaxTextBytes) {
      Refuse(context, "a text is longer than " + Number(L::kMaxTextBytes) + " bytes.");
      return false;
    }
  }
  return true;
}

bool XmlTreeLoadGuard::CountNode(xmlParserCtxt* context) {
  if (++m_nodes <= L::kMaxNodes) return true;
  Refuse(context, "the file " + TooManyNodes());
  return false;
}

const xmlNode* XmlTreeLoadGuard::CurrentText(const xmlParserCtxt* context) {
  const xmlNode* last = context->node == nullptr ? nullptr : context->node->last;
  if (last == nullptr || (last->type != XML_TEXT_NODE && last->type != XML_CDATA_SECTION_NODE)) return nullptr;
  // A text node made by copying an entity's text: its length is learned once.
  if (last != m_textNode) {
    m_textNode = last;
    m_textLength = last->content == nullptr ? 0 : static_cast<std::size_t>(xmlStrlen(last->content));
  }
  return last;
}

bool XmlTreeLoadGuard::AddText(xmlParserCtxt* context, std::size_t length, int type, const xmlNode** grown) {
  const xmlNode* text = CurrentText(context);
  // libxml2 adds to the text before only when it is of the same kind.
  *grown = text != nullptr && text->type == type ? text : nullptr;
  const std::size_t total = *grown != nullptr ? m_textLength + length : length;
  if (total <= L::kMaxTextBytes) return true;
  Refuse(context, "a text is longer than " + Number(L::kMaxTextBytes) + " bytes.");
  return false;
}
