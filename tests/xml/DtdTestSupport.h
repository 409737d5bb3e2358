#pragma once

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <wx/mstream.h>

#include <string>

#include "xml/XmlTreeDTD.h"
#include "xml/XmlTreeDocument.h"

// What a DTD saves: its declarations alone.
inline std::string SavedDeclarations(const XmlTreeDTD& dtd) {
  wxMemoryOutputStream out;
  if (dtd.SaveStream(out, 0) < 0) return "<failed>";
  std::string bytes(out.GetLength(), '\0');
  if (!bytes.empty()) out.CopyTo(&bytes[0], bytes.size());
  return bytes;
}

inline std::string SavedDocument(const XmlTreeDocument& doc) {
  wxMemoryOutputStream out;
  if (doc.SaveStream(out, "UTF-8", 3, 4) < 0) return "<failed>";
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(&bytes[0], bytes.size());
  return bytes;
}

// A document loaded by the layer from text (recovery mode, as the system reads).
inline XmlTreeDocument ParsedDocument(const std::string& text) {
  XmlTreeDocument doc;
  wxMemoryInputStream in(text.data(), text.size());
  doc.LoadStream(in, nullptr);
  return doc;
}

inline void IgnoreParserMessage(void*, const char*, ...) {}

// How many declarations (and comments) libxml2's own DTD parser reads from the
// text, without the layer; -1 when it does not load.
inline int DeclarationsLibxmlReads(const std::string& declarations) {
  xmlParserInputBuffer* input =
      xmlParserInputBufferCreateMem(declarations.data(), static_cast<int>(declarations.size()), XML_CHAR_ENCODING_NONE);
  xmlSAXHandler quiet;
  xmlSAXVersion(&quiet, 2);
  quiet.warning = nullptr;
  quiet.error = IgnoreParserMessage;
  quiet.fatalError = IgnoreParserMessage;
  xmlDtd* dtd = xmlIOParseDTD(&quiet, input, XML_CHAR_ENCODING_NONE);
  if (dtd == nullptr) return -1;
  int count = 0;
  for (xmlNode* child = dtd->children; child != nullptr; child = child->next) ++count;
  xmlFreeDtd(dtd);
  return count;
}
