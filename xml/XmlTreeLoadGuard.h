#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

// One load's watch over what a file asks of the program (internal to the layer): the
// limits of XmlLoadLimits.h, and nothing taken from outside the file.
//
// Before the parse, CheckBytes looks at the file's bytes: their size, every start tag in
// them (as UTF-8, decoded as libxml2 will decode them), since libxml2 compares each
// attribute of a start tag with every other one before any callback could stop it, and the
// nodes and attributes they spell out, so a file with too many builds no tree. During
// the parse, the callbacks Install puts in the handler count what the parser makes and
// look at every entity reference before libxml2 expands it, then hand each event to
// libxml2's own tree builder. The first limit passed, or the first thing the file would
// need from outside itself (an outside entity, an XInclude, a DTD or parameter entity
// outside the file), stops the parse; Refusal() says which, and the caller drops whatever was
// built.
//
// The parse context's _private must point to the guard; the parser's messages are
// collected in Messages(). GUI thread only, like the layer.
class XmlTreeLoadGuard {
 public:
  XmlTreeLoadGuard() = default;
  XmlTreeLoadGuard(const XmlTreeLoadGuard&) = delete;
  XmlTreeLoadGuard& operator=(const XmlTreeLoadGuard&) = delete;

  // False, with the reason in Refusal(), when a file of that size is more than a load takes.
  bool CheckSize(std::size_t size);
  // False, with the reason in Refusal(), when the bytes are more than a load takes.
  bool CheckBytes(const char* data, std::size_t size);
  // Puts the guard's callbacks into a handler libxml2's SAX2 tree builder filled.
  static void Install(xmlSAXHandler* handler);
  // After the parse: a parse libxml2 ended early on its own, with nothing said, gets a
  // message saying so.
  void Finish(const xmlParserCtxt* context);

  bool IsRefused() const { return !m_refusal.empty(); }
  // Why the file is refused, for the user; empty while it is not.
  wxString Refusal() const { return wxString::FromUTF8(m_refusal.c_str()); }
  wxString& Messages() { return m_messages; }

  // What the whole of an entity stands for: its text bytes (an upper bound), the
  // references made in expanding it, and what it would need from outside the file.
  struct Expansion {
    std::uint64_t bytes = 0;
    std::uint64_t references = 0;
    const xmlEntity* outside = nullptr;  // an outside entity it refers to
    std::string undeclared;              // the first name it uses that nothing declares
    bool loops = false;                  // it refers to itself, or nests too deep
  };

 private:
  friend struct XmlTreeLoadCallbacks;

  void Refuse(xmlParserCtxt* context, const std::string& reason);
  const Expansion& ExpansionOf(xmlParserCtxt* context, xmlEntity* entity, int depth);
  bool CheckReference(xmlParserCtxt* context, const unsigned char* name, xmlEntity* entity);
  bool CountNode(xmlParserCtxt* context);
  // The text node the parser adds to next (the last child of the element being built, when
  // it is text or CDATA), its length known; null when it makes a new one.
  const xmlNode* CurrentText(const xmlParserCtxt* context);
  // Text of the node type `type` (3 text, 4 CDATA) about to be added to the element being
  // built; *grown is the node it will be added to, null when it makes a new one.
  bool AddText(xmlParserCtxt* context, std::size_t length, int type, const xmlNode** grown);

  std::string m_refusal;
  wxString m_messages;
  std::size_t m_nodes = 0;
  std::size_t m_attributes = 0;
  std::uint64_t m_entityBytes = 0;
  std::uint64_t m_entityReferences = 0;
  std::uint64_t m_joinBytes = 0;
  // The text node the parser is adding to, and its length so far.
  const xmlNode* m_textNode = nullptr;
  std::size_t m_textLength = 0;
  std::map<const xmlEntity*, Expansion> m_expansions;
  const Expansion m_loop{0, 0, nullptr, std::string(), true};
  std::set<const xmlEntity*> m_expanding;
  std::map<std::string, std::size_t> m_declaredAttributes;
  // The entity whose declaration libxml2 looks up once more right after making it.
  std::string m_justDeclared;
  std::string m_outsideDtd;
  std::string m_outsideParameterEntity;
};
