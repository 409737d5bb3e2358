#include "xml/XmlTreeDTD.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include <climits>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>

#include "xml/XmlTreeAttrDecl.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeDtdLinker.h"
#include "xml/XmlTreeDtdText.h"
#include "xml/XmlTreeElemDecl.h"
#include "xml/XmlTreeEntityDecl.h"
#include "xml/XmlTreeLifetime.h"
#include "xml/XmlTreeTempFile.h"
#include "xml/XmlTreeText.h"
#include "xml/wxNativeNewlinesFilterStream.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeDTD, XmlTreeWrapper);

namespace {

const xmlChar* AsXml(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

bool Present(const xmlChar* text) { return text != nullptr && text[0] != '\0'; }

// The warning, error and fatal-error callback of a DTD parse. libxml2 gives the
// parser context, whose own private data it leaves unset for a DTD parse: the
// caller's text hangs on the handler instead.
void collectDtdParserMessage(void* context, const char* format, ...) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  if (parser == nullptr || parser->sax == nullptr || parser->sax->_private == nullptr || format == nullptr) return;
  va_list args;
  va_start(args, format);
  *static_cast<wxString*>(parser->sax->_private) += XmlTreeText::FromFormat(format, args);
  va_end(args);
}

// The read callback of a DTD parse: the count actually read, -1 on a read error.
int readFromInputStream(void* context, char* buffer, int length) {
  if (length <= 0) return 0;
  auto* stream = static_cast<wxInputStream*>(context);
  stream->Read(buffer, static_cast<size_t>(length));
  const size_t got = stream->LastRead();
  if (got == 0 && stream->GetLastError() != wxSTREAM_NO_ERROR && stream->GetLastError() != wxSTREAM_EOF) return -1;
  return static_cast<int>(got);
}

// While a DTD is parsed, the external parameter entities it names come from local
// files only: a file of declarations must not make the program reach the network.
class LocalEntitiesOnly {
 public:
  LocalEntitiesOnly() : m_kept(xmlGetExternalEntityLoader()) {
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
  }
  ~LocalEntitiesOnly() { xmlSetExternalEntityLoader(m_kept); }
  LocalEntitiesOnly(const LocalEntitiesOnly&) = delete;
  LocalEntitiesOnly& operator=(const LocalEntitiesOnly&) = delete;

 private:
  xmlExternalEntityLoader m_kept;
};

void ReplaceText(const xmlChar** field, const xmlChar* value) {
  if (*field != nullptr) xmlFree(const_cast<xmlChar*>(*field));
  *field = value == nullptr ? nullptr : xmlStrdup(value);
}

// libxml2 writes a DTD as a DOCTYPE declaration around its declarations. It
// writes a view of it with a fixed name and no identifiers, so the head is known
// exactly (a "[" in a system identifier cannot be taken for the opening bracket)
// and the whole text is cut once, whatever chunks libxml2 would write it in.
std::string DeclarationsOf(const xmlDtd* dtd) {
  xmlDtd view = *dtd;
  view.name = reinterpret_cast<const xmlChar*>("x");
  view.ExternalID = nullptr;
  view.SystemID = nullptr;
  view.doc = nullptr;
  xmlOutputBuffer* buffer = xmlAllocOutputBuffer(nullptr);
  if (buffer == nullptr) return std::string();
  xmlNodeDumpOutput(buffer, nullptr, reinterpret_cast<xmlNode*>(&view), 1, 0, nullptr);
  xmlOutputBufferFlush(buffer);
  const std::string dump(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)),
                         xmlOutputBufferGetSize(buffer));
  xmlOutputBufferClose(buffer);
  static const std::string kHead = "<!DOCTYPE x [\n";
  static const std::string kTail = "]>";
  // Without declarations libxml2 writes "<!DOCTYPE x>": there is nothing to save.
  if (dump.size() < kHead.size() + kTail.size() || dump.compare(0, kHead.size(), kHead) != 0 ||
      dump.compare(dump.size() - kTail.size(), kTail.size(), kTail) != 0)
    return std::string();
  return dump.substr(kHead.size(), dump.size() - kHead.size() - kTail.size());
}

}  // namespace

XmlTreeDTD::XmlTreeDTD(xmlDtd* dtd) {
  if (dtd != nullptr && dtd->type == XML_DTD_NODE) {
    m_dtd = dtd;
    AddCount(GetWrapperCountPtr());
  }
}

XmlTreeDTD::XmlTreeDTD(const XmlTreeDTD& other) : XmlTreeWrapper(other), m_dtd(other.m_dtd) {
  AddCount(GetWrapperCountPtr());
}

XmlTreeDTD& XmlTreeDTD::operator=(const XmlTreeDTD& other) {
  if (this != &other) Copy(other);
  return *this;
}

XmlTreeDTD::~XmlTreeDTD() { DestroyIfUnlinked(); }

void XmlTreeDTD::Copy(const XmlTreeDTD& other) { Refer(other.m_dtd); }

void XmlTreeDTD::Refer(xmlDtd* dtd) {
  if (dtd != nullptr) AddCount(&dtd->_private);
  DestroyIfUnlinked();
  m_dtd = dtd;
}

void XmlTreeDTD::AddWrapperRef() { AddCount(GetWrapperCountPtr()); }

bool XmlTreeDTD::Create(const XmlTreeDocument& document, const wxString& name, const wxString& publicId,
                        const wxString& systemId) {
  const XmlTreeDocument documentHeld(document);
  DestroyIfUnlinked();
  std::string xmlName;
  const std::string xmlPublic = XmlTreeText::ToXml(publicId);
  const std::string xmlSystem = XmlTreeText::ToXml(systemId);
  if (!XmlTreeText::ToXmlName(name, &xmlName) || !XmlTreeDtdText::IsPublicId(xmlPublic) ||
      !XmlTreeDtdText::IsSystemId(xmlSystem))
    return false;
  // libxml2 makes no second external subset; such a DTD waits to be linked instead.
  xmlDoc* doc = documentHeld.GetDocPtr();
  if (doc != nullptr && doc->extSubset != nullptr) doc = nullptr;
  xmlDtd* made = xmlNewDtd(doc, AsXml(xmlName), xmlPublic.empty() ? nullptr : AsXml(xmlPublic),
                           xmlSystem.empty() ? nullptr : AsXml(xmlSystem));
  if (made == nullptr) return false;
  Refer(made);
  return true;
}

bool XmlTreeDTD::IsOk() const {
  return m_dtd != nullptr && Present(m_dtd->name) &&
         (m_dtd->children != nullptr || Present(m_dtd->SystemID) || Present(m_dtd->ExternalID));
}

bool XmlTreeDTD::IsPublic() const { return m_dtd != nullptr && Present(m_dtd->ExternalID) && Present(m_dtd->SystemID); }

bool XmlTreeDTD::IsSystem() const {
  return m_dtd != nullptr && !Present(m_dtd->ExternalID) && Present(m_dtd->SystemID);
}

wxString XmlTreeDTD::GetName() const { return m_dtd == nullptr ? wxString() : XmlTreeText::FromXml(m_dtd->name); }

wxString XmlTreeDTD::GetExternalID() const { return IsPublic() ? XmlTreeText::FromXml(m_dtd->ExternalID) : wxString(); }

wxString XmlTreeDTD::GetSystemID() const { return IsSystem() ? XmlTreeText::FromXml(m_dtd->SystemID) : wxString(); }

bool XmlTreeDTD::SetName(const wxString& name) {
  std::string xmlName;
  if (m_dtd == nullptr || !XmlTreeText::ToXmlName(name, &xmlName)) return false;
  ReplaceText(&m_dtd->name, AsXml(xmlName));
  return true;
}

bool XmlTreeDTD::SetExternalID(const wxString& id) {
  const std::string xmlId = XmlTreeText::ToXml(id);
  if (m_dtd == nullptr || !XmlTreeDtdText::IsPublicId(xmlId)) return false;
  ReplaceText(&m_dtd->ExternalID, xmlId.empty() ? nullptr : AsXml(xmlId));
  return true;
}

bool XmlTreeDTD::SetSystemID(const wxString& id) {
  const std::string xmlId = XmlTreeText::ToXml(id);
  if (m_dtd == nullptr || !XmlTreeDtdText::IsSystemId(xmlId)) return false;
  ReplaceText(&m_dtd->SystemID, xmlId.empty() ? nullptr : AsXml(xmlId));
  return true;
}

bool XmlTreeDTD::IsEqual(const XmlTreeDTD& other) const {
  if (m_dtd == nullptr || other.m_dtd == nullptr) return m_dtd == other.m_dtd;
  return GetName() == other.GetName() && GetSystemID() == other.GetSystemID() &&
         GetExternalID() == other.GetExternalID();
}

bool XmlTreeDTD::LoadFile(const wxString& path, wxString* errors) {
  wxLogNull quiet;  // a failed open must not turn into a message box
  if (!wxFileName::FileExists(path)) return false;
  wxFileInputStream stream(path);
  if (!stream.IsOk()) return false;
  return LoadStream(stream, errors);
}

bool XmlTreeDTD::LoadStream(wxInputStream& stream, wxString* errors) {
  wxLogNull quiet;
  if (stream.GetSize() == 0) {
    if (errors != nullptr) *errors = "Invalid size";
    return false;
  }
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  xmlSAX2InitDefaultSAXHandler(&handler, 0);
  handler.warning = collectDtdParserMessage;
  handler.error = collectDtdParserMessage;
  handler.fatalError = collectDtdParserMessage;
  handler._private = errors;
  xmlParserInputBuffer* input =
      xmlParserInputBufferCreateIO(readFromInputStream, nullptr, &stream, XML_CHAR_ENCODING_NONE);
  if (input == nullptr) return false;
  xmlDtd* parsed = nullptr;
  {
    const LocalEntitiesOnly guard;
    parsed = xmlIOParseDTD(&handler, input, XML_CHAR_ENCODING_NONE);  // frees input
  }
  if (parsed == nullptr) return false;
  // Held here, the new DTD is freed on any way out until this wrapper takes it.
  const XmlTreeDTD loaded(parsed);

  // libxml2 names what it parsed "none", with "none" for both identifiers; it
  // takes the name and identifiers of the DTD it replaces, or none at all.
  const xmlDtd* old = m_dtd;
  ReplaceText(&parsed->ExternalID, old != nullptr ? old->ExternalID : nullptr);
  ReplaceText(&parsed->SystemID, old != nullptr ? old->SystemID : nullptr);
  if (old != nullptr && old->name != nullptr) ReplaceText(&parsed->name, old->name);
  if (!loaded.IsOk()) return false;

  // The document the old DTD belongs to is held across the swap: the old DTD may
  // have been all that kept it.
  const XmlTreeDocument owner(XmlTreeLifetime::OwnerOf(m_dtd));
  xmlDoc* doc = owner.GetDocPtr();
  const bool wasInternal = doc != nullptr && doc->intSubset == m_dtd;
  const bool wasExternal = doc != nullptr && doc->extSubset == m_dtd;
  if (doc != nullptr) XmlTreeDtdLinker::Detach(m_dtd);
  Copy(loaded);
  if (wasInternal) XmlTreeDtdLinker::LinkInternal(doc, parsed);
  if (wasExternal) XmlTreeDtdLinker::LinkExternal(doc, parsed);
  return true;
}

bool XmlTreeDTD::LoadExternal(wxString* errors) {
  if (!IsSystem()) {
    if (errors != nullptr) *errors = "PUBLIC DTD loading not supported.";
    return false;
  }
  return LoadFile(GetSystemID(), errors);
}

bool XmlTreeDTD::SaveFile(const wxString& path, int flags) const {
  if (m_dtd == nullptr) return false;
  return XmlTreeTempFile::Save(path, [&](wxOutputStream& stream) { return SaveStream(stream, flags) >= 0; });
}

int XmlTreeDTD::SaveStream(wxOutputStream& stream, int flags) const {
  if (m_dtd == nullptr) return -1;
  const std::string declarations = DeclarationsOf(m_dtd);
  if (declarations.size() > static_cast<size_t>(INT_MAX)) return -1;
  std::unique_ptr<wxNativeNewlinesFilterStream> filter;
  wxOutputStream* target = &stream;
  if ((flags & XmlTreeDocument::kNativeLineEnds) != 0) {
    filter = std::make_unique<wxNativeNewlinesFilterStream>(stream);
    target = filter.get();
  }
  if (!declarations.empty()) {
    target->Write(declarations.data(), declarations.size());
    if (target->LastWrite() != declarations.size() || !target->IsOk() || !stream.IsOk()) return -1;
  }
  return static_cast<int>(declarations.size());
}

bool XmlTreeDTD::AddElemDecl(const wxString& name, int type, const XmlTreeElemContent& content) {
  XmlTreeElemDecl declaration;
  return declaration.Create(*this, name, type, content);
}

bool XmlTreeDTD::AddAttrDecl(const wxString& element, const wxString& name, const XmlTreeNamespace& ns, int type,
                             int defaultType, const wxString& defaultValue, const XmlTreeEnumeration& enumeration) {
  XmlTreeAttrDecl declaration;
  return declaration.Create(*this, element, name, ns, type, defaultType, defaultValue, enumeration);
}

bool XmlTreeDTD::AddEntityDecl(const wxString& name, int type, const wxString& publicId, const wxString& systemId,
                               const wxString& content) {
  XmlTreeEntityDecl declaration;
  return declaration.Create(*this, name, type, publicId, systemId, content);
}

void** XmlTreeDTD::GetWrapperCountPtr() const { return m_dtd == nullptr ? nullptr : &m_dtd->_private; }

bool XmlTreeDTD::IsUnlinked() const { return XmlTreeLifetime::OwnerOf(m_dtd) == nullptr; }

bool XmlTreeDTD::IsNonEmpty() const { return m_dtd != nullptr; }

bool XmlTreeDTD::FreeObject() {
  xmlDtd* dtd = m_dtd;
  SetEmpty();
  return XmlTreeLifetime::ReleasedDtd(dtd);
}

void XmlTreeDTD::SetEmpty() { m_dtd = nullptr; }
