#include "xml/XmlTreeDocument.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "xml/XmlLoadLimits.h"
#include "xml/XmlTreeDTD.h"
#include "xml/XmlTreeDtdLinker.h"
#include "xml/XmlTreeLifetime.h"
#include "xml/XmlTreeLinker.h"
#include "xml/XmlTreeLoadGuard.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"
#include "xml/XmlTreeSaveCheck.h"
#include "xml/XmlTreeTempFile.h"
#include "xml/XmlTreeText.h"
#include "xml/wxNativeNewlinesFilterStream.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeDocument, XmlTreeWrapper);

namespace {

// The warning, error and fatal-error callback of a parse, and the channel libxml2's tree
// builder reports a text too long for it on (before stopping the parse).
void collectParserMessage(void* context, const char* format, ...) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  if (parser == nullptr || parser->_private == nullptr || format == nullptr) return;
  va_list args;
  va_start(args, format);
  static_cast<XmlTreeLoadGuard*>(parser->_private)->Messages() += XmlTreeText::FromFormat(format, args);
  va_end(args);
}

// The write callback of an output buffer. Anything short of the whole chunk is a
// failure: libxml2 counts any return of 0 or more as success.
int writeToOutputStream(void* context, const char* buffer, int length) {
  if (length <= 0) return 0;
  auto* stream = static_cast<wxOutputStream*>(context);
  stream->Write(buffer, static_cast<size_t>(length));
  if (stream->LastWrite() != static_cast<size_t>(length) || !stream->IsOk()) return -1;
  return length;
}

void discardSaveMessage(void*, const char*, ...) {}

// The bytes of a save, held before any is written. Grows as a string does: the toolkit's
// memory stream grows by what each write asks, which copies a large file over and over.
class SavedBytes : public wxOutputStream {
 public:
  const std::string& Bytes() const { return m_bytes; }
  std::string Take() { return std::move(m_bytes); }

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    m_bytes.append(static_cast<const char*>(buffer), size);
    return size;
  }

 private:
  std::string m_bytes;
};

// The error and warning callback of a validation; userData is the caller's text.
void collectValidationMessage(void* userData, const char* format, ...) {
  if (userData == nullptr || format == nullptr) return;
  va_list args;
  va_start(args, format);
  *static_cast<wxString*>(userData) += XmlTreeText::FromFormat(format, args);
  va_end(args);
}

// libxml2's keep-blanks default and tree indent string for the length of one save;
// put back however the save ends. libxml2's own report of a failed write would go
// to stderr; the save's result says it already.
class SaveFormatting {
 public:
  SaveFormatting(bool indentFlag, int width) { setSaveFormatting(indentFlag, width); }
  ~SaveFormatting() { restoreSaveFormatting(); }
  SaveFormatting(const SaveFormatting&) = delete;
  SaveFormatting& operator=(const SaveFormatting&) = delete;

 private:
  void setSaveFormatting(bool indentFlag, int width) {
    m_keptErrorHandler = xmlGenericError;
    m_keptErrorContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, discardSaveMessage);
    m_keptBlanks = xmlKeepBlanksDefault(indentFlag ? 0 : 1);
    if (indentFlag && width > 0 && width < 32) {
      static char indent[32];
      std::memset(indent, ' ', static_cast<size_t>(width));
      indent[width] = '\0';
      m_keptIndent = xmlTreeIndentString;
      xmlTreeIndentString = indent;
      m_replacedIndent = true;
    }
  }
  void restoreSaveFormatting() {
    xmlKeepBlanksDefault(m_keptBlanks);
    if (m_replacedIndent) xmlTreeIndentString = m_keptIndent;
    xmlSetGenericErrorFunc(m_keptErrorContext, m_keptErrorHandler);
  }

  int m_keptBlanks = 1;
  const char* m_keptIndent = nullptr;
  bool m_replacedIndent = false;
  xmlGenericErrorFunc m_keptErrorHandler = nullptr;
  void* m_keptErrorContext = nullptr;
};

// An external entity or DTD names another file or an address; a document never gets
// either read.
xmlParserInput* refuseExternalEntity(const char*, const char*, xmlParserCtxt*) { return nullptr; }

// libxml2's process-wide defaults for the length of one parse, put back however it ends.
// The entities a document declares itself are read as the text they stand for, so a hand
// edit or another tool may spell a text that way; libxml2 substitutes them, and the load
// guard holds every reference to the limits of XmlLoadLimits.h before it does. Whatever an
// entity or a DTD names outside the file reaches only the loader above, so nothing but the
// file itself is ever read.
class DocumentOwnEntities {
 public:
  DocumentOwnEntities() : m_keptLoader(xmlGetExternalEntityLoader()) {
    xmlSetExternalEntityLoader(refuseExternalEntity);
    m_keptSubstitution = xmlSubstituteEntitiesDefault(1);
  }
  ~DocumentOwnEntities() {
    xmlSubstituteEntitiesDefault(m_keptSubstitution);
    xmlSetExternalEntityLoader(m_keptLoader);
  }
  DocumentOwnEntities(const DocumentOwnEntities&) = delete;
  DocumentOwnEntities& operator=(const DocumentOwnEntities&) = delete;

 private:
  xmlExternalEntityLoader m_keptLoader;
  int m_keptSubstitution = 0;
};

// Parses the buffer as xmlSAXParseMemoryWithData does (libxml2's SAX2 tree builder, in
// recovery mode), with the guard's callbacks in the handler and its messages collected.
// The buffer is let go of as soon as libxml2 has its own copy.
xmlDoc* parseGuarded(std::vector<char>& buffer, XmlTreeLoadGuard& guard) {
  xmlInitParser();
  xmlParserCtxt* parser = xmlCreateMemoryParserCtxt(buffer.data(), static_cast<int>(buffer.size()));
  std::vector<char>().swap(buffer);
  if (parser == nullptr) return nullptr;
  xmlSAXHandler* handler = parser->sax;
  std::memset(handler, 0, sizeof *handler);
  xmlSAX2InitDefaultSAXHandler(handler, 0);
  handler->warning = collectParserMessage;
  handler->error = collectParserMessage;
  handler->fatalError = collectParserMessage;
  XmlTreeLoadGuard::Install(handler);
  parser->_private = &guard;
  parser->recovery = 1;
  // The attributes the file's own DTD gives by default are in the tree, as XML says: a
  // security project's `expire` given that way is an expiry like any other.
  parser->loadsubset |= XML_COMPLETE_ATTRS;
  parser->vctxt.error = collectParserMessage;
  parser->vctxt.warning = collectParserMessage;
  parser->vctxt.userData = parser;
  xmlParseDocument(parser);
  guard.Finish(parser);
  xmlDoc* doc = parser->myDoc;
  parser->myDoc = nullptr;
  xmlFreeParserCtxt(parser);
  return doc;
}

}  // namespace

XmlTreeDocument::XmlTreeDocument(xmlDoc* doc) : m_doc(doc) { AddCount(GetWrapperCountPtr()); }

XmlTreeDocument::XmlTreeDocument(const XmlTreeDocument& other) : XmlTreeWrapper(other), m_doc(other.m_doc) {
  AddCount(GetWrapperCountPtr());
}

XmlTreeDocument& XmlTreeDocument::operator=(const XmlTreeDocument& other) {
  if (this != &other) Copy(other);
  return *this;
}

XmlTreeDocument::~XmlTreeDocument() { DestroyIfUnlinked(); }

void XmlTreeDocument::Copy(const XmlTreeDocument& other) { Refer(other.m_doc); }

void XmlTreeDocument::Refer(xmlDoc* doc) {
  if (doc != nullptr) AddCount(&doc->_private);
  DestroyIfUnlinked();
  m_doc = doc;
}

void XmlTreeDocument::AddWrapperRef() { AddCount(GetWrapperCountPtr()); }

bool XmlTreeDocument::Create(const wxString& version) {
  DestroyIfUnlinked();
  const std::string v = XmlTreeText::ToXml(version);
  xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>(v.c_str()));
  if (doc == nullptr) return false;
  Refer(doc);
  return IsOk();
}

bool XmlTreeDocument::IsOk() const { return m_doc != nullptr && xmlDocGetRootElement(m_doc) != nullptr; }

bool XmlTreeDocument::LoadFile(const wxString& path, wxString* errors) {
  wxLogNull quiet;  // a failed open must not turn into a message box
  if (!wxFileName::FileExists(path)) return false;
  wxFileInputStream stream(path);
  if (!stream.IsOk()) return false;
  return LoadStream(stream, errors);
}

bool XmlTreeDocument::LoadIntactFile(const wxString& path, wxString* errors) {
  wxString messages;
  const bool loaded = LoadFile(path, &messages);
  if (errors != nullptr) *errors = messages;
  return loaded && messages.empty();
}

bool XmlTreeDocument::LoadStream(wxInputStream& stream, wxString* errors) {
  wxLogNull quiet;
  const size_t size = stream.GetSize();
  if (size < 1) {
    if (errors != nullptr) *errors = "Invalid size";
    return false;
  }
  XmlTreeLoadGuard guard;
  // A file larger than any load takes is not read at all.
  if (!guard.CheckSize(size)) {
    if (errors != nullptr) *errors = guard.Refusal();
    return false;
  }
  // Only what the read delivers is parsed: the file may have changed since (one byte past
  // the limit is enough to know it is too large).
  const size_t most = XmlLoadLimits::kMaxFileBytes + 1;
  std::vector<char> buffer;
  try {
    buffer.reserve(std::min(size, most));
    char chunk[65536];
    for (;;) {
      stream.Read(chunk, sizeof chunk);
      const size_t got = stream.LastRead();
      if (got == 0) break;
      buffer.insert(buffer.end(), chunk, chunk + std::min(got, most - buffer.size()));
      if (buffer.size() == most) break;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (buffer.empty()) {
    if (errors != nullptr) *errors = "Invalid size";
    return false;
  }

  DestroyIfUnlinked();
  if (!guard.CheckBytes(buffer.data(), buffer.size())) {
    if (errors != nullptr) *errors = guard.Refusal();
    return false;
  }
  // The tree is built without a name dictionary, so nodes can move between documents,
  // and keeps whitespace text, which the list reader needs.
  xmlDoc* doc = nullptr;
  {
    const DocumentOwnEntities entities;
    doc = parseGuarded(buffer, guard);
  }
  if (guard.IsRefused()) {
    // What the parse built before it stopped is never what the file says.
    if (doc != nullptr) xmlFreeDoc(doc);
    if (errors != nullptr) *errors = guard.Refusal();
    return false;
  }
  if (doc != nullptr) Refer(doc);
  if (errors != nullptr) *errors = guard.Messages();
  return IsOk();
}

bool XmlTreeDocument::SaveFile(const wxString& path, const wxString& encoding, int flags, int indent,
                               wxString* refusal) const {
  if (refusal != nullptr) refusal->clear();
  std::string bytes;
  if (!Serialize(&bytes, encoding, flags, indent, refusal)) return false;
  return XmlTreeTempFile::Save(path, [&](wxOutputStream& stream) {
    stream.Write(bytes.data(), bytes.size());
    return stream.LastWrite() == bytes.size() && stream.IsOk();
  });
}

int XmlTreeDocument::SaveStream(wxOutputStream& stream, const wxString& encoding, int flags, int indent) const {
  std::string bytes;
  if (!Serialize(&bytes, encoding, flags, indent, nullptr)) return -1;
  stream.Write(bytes.data(), bytes.size());
  if (stream.LastWrite() != bytes.size() || !stream.IsOk()) return -1;
  return static_cast<int>(bytes.size());
}

bool XmlTreeDocument::Serialize(std::string* out, const wxString& encoding, int flags, int indent,
                                wxString* refusal) const {
  if (m_doc == nullptr) return false;
  wxLogNull quiet;
  // Nothing a load would refuse, or could not read back as it stands, is written at all.
  const std::string treeRefusal = XmlTreeSaveCheck::Tree(m_doc);
  if (!treeRefusal.empty()) {
    if (refusal != nullptr) *refusal = wxString::FromUTF8(treeRefusal.c_str());
    return false;
  }
  const std::string encodingName = XmlTreeText::ToXml(encoding);
  xmlCharEncodingHandler* encoder = nullptr;
  if (!encodingName.empty()) {
    // An unknown name would be declared in the file over UTF-8 bytes.
    encoder = xmlFindCharEncodingHandler(encodingName.c_str());
    if (encoder == nullptr) return false;
  }
  SavedBytes bytes;
  std::unique_ptr<wxNativeNewlinesFilterStream> filter;
  wxOutputStream* target = &bytes;
  if ((flags & kNativeLineEnds) != 0) {
    filter = std::make_unique<wxNativeNewlinesFilterStream>(bytes);
    target = filter.get();
  }
  xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(writeToOutputStream, nullptr, target, encoder);
  if (buffer == nullptr) {
    xmlCharEncCloseFunc(encoder);
    return false;
  }
  {
    const SaveFormatting formatting((flags & kIndent) != 0, indent);
    xmlSubstituteEntitiesDefault(0);
    if (xmlSaveFormatFileTo(buffer, m_doc, encodingName.empty() ? nullptr : encodingName.c_str(), 1) < 0) return false;
  }
  const std::string sizeRefusal = XmlTreeSaveCheck::Size(bytes.Bytes().size());
  if (!sizeRefusal.empty()) {
    if (refusal != nullptr) *refusal = wxString::FromUTF8(sizeRefusal.c_str());
    return false;
  }
  *out = bytes.Take();
  return true;
}

XmlTreeNode XmlTreeDocument::GetRoot() const {
  if (m_doc == nullptr) return XmlTreeEmptyNode;
  return XmlTreeNode(xmlDocGetRootElement(m_doc));
}

bool XmlTreeDocument::SetRoot(const XmlTreeNode& node) {
  const XmlTreeNode held(node);
  if (m_doc == nullptr || !held.IsNonEmpty()) return false;
  return XmlTreeLinker::SetRoot(m_doc, held.GetNodePtr());
}

bool XmlTreeDocument::IsSame(const XmlTreeDocument& other) const { return m_doc == other.m_doc; }

XmlTreeDTD XmlTreeDocument::GetDtd() const { return m_doc == nullptr ? XmlTreeEmptyDTD : XmlTreeDTD(m_doc->intSubset); }

void XmlTreeDocument::LinkDtd(const XmlTreeDTD& dtd) {
  const XmlTreeDTD held(dtd);  // taken out of another document, it lives on here
  if (m_doc == nullptr || !held.IsNonEmpty()) return;
  XmlTreeDtdLinker::LinkInternal(m_doc, held.GetDtdPtr());
}

void XmlTreeDocument::UseDtd(const char* name, const char* publicId, const char* systemId) {
  XmlTreeDTD dtd;
  if (dtd.Create(*this, name, publicId, systemId)) LinkDtd(dtd);
}

void XmlTreeDocument::UseMathML2Dtd() {
  UseDtd("math", "-//W3C//DTD MathML 2.0//EN", "http://www.w3.org/Math/DTD/mathml2/mathml2.dtd");
}

void XmlTreeDocument::UseXhtml1StrictDtd() {
  UseDtd("html", "-//W3C//DTD XHTML 1.0 Strict//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd");
}

void XmlTreeDocument::UseXhtml1TransitionalDtd() {
  UseDtd("html", "-//W3C//DTD XHTML 1.0 Transitional//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd");
}

void XmlTreeDocument::UseXhtml1FramesetDtd() {
  UseDtd("html", "-//W3C//DTD XHTML 1.0 Frameset//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd");
}

bool XmlTreeDocument::AddXslStyleSheet(const wxString& href) {
  if (m_doc == nullptr || href.Contains("\"")) return false;
  // Made as an instruction from the start (an element turned into one would keep
  // an element's insides); the builder refuses data holding "?>".
  XmlTreeNode instruction;
  instruction.CreateUnlinked(7, *this, "xml-stylesheet", "type=\"text/xsl\" href=\"" + href + "\"",
                             XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  xmlNode* made = instruction.GetNodePtr();
  if (made == nullptr) return false;
  return made->parent != nullptr || XmlTreeLinker::AppendToDocument(m_doc, made);
}

bool XmlTreeDocument::ValidateDtd(wxString* errors, int which) const {
  if (m_doc == nullptr) return false;
  xmlDtd* subset = which == 1                    ? m_doc->intSubset
                   : which == 0                  ? m_doc->extSubset
                   : m_doc->intSubset != nullptr ? m_doc->intSubset
                                                 : m_doc->extSubset;
  if (subset == nullptr) return false;
  xmlValidCtxt* context = xmlNewValidCtxt();
  if (context == nullptr) return false;
  context->userData = errors;
  context->error = collectValidationMessage;
  context->warning = collectValidationMessage;
  const bool valid = xmlValidateDtd(context, m_doc, subset) == 1;
  xmlFreeValidCtxt(context);
  return valid;
}

void** XmlTreeDocument::GetWrapperCountPtr() const { return m_doc == nullptr ? nullptr : &m_doc->_private; }

bool XmlTreeDocument::IsUnlinked() const { return true; }

bool XmlTreeDocument::IsNonEmpty() const { return m_doc != nullptr; }

bool XmlTreeDocument::FreeObject() {
  xmlDoc* doc = m_doc;
  SetEmpty();
  return XmlTreeLifetime::ReleasedDocument(doc);
}

void XmlTreeDocument::SetEmpty() { m_doc = nullptr; }
