/*
 * Reads, builds, searches and edits libxml2 nodes through counted wrappers. Reading methods turn
 * raw pointers into new wrappers, passing over siblings that XmlTreeLinker does not treat as tree
 * nodes. Every builder runs through Build: MakeNode checks the input and makes an unparented node,
 * Adopt points the wrapper at it and registers it with XmlTreeLifetime while it has no parent, and
 * XmlTreeLinker then links it. Searching uses Search with a skip count local to each level, and
 * comparing uses RawEqual and RawNamespaceEqual. Arguments that may be this wrapper, or live only
 * through it, are copied into locals before the held node is let go.
 */
#include "xml/XmlTreeNode.h"

#include <libxml/entities.h>
#include <libxml/tree.h>

#include <string>

#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeLifetime.h"
#include "xml/XmlTreeLinker.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeProperty.h"
#include "xml/XmlTreeText.h"
#include "xml/XmlTreeWalk.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeNode, XmlTreeBaseNode);

namespace {

// The values equal libxml2's xmlElementType numbers for those kinds, so a build type can be
// compared with node->type.
enum NodeType { kElement = 1, kText = 3, kCData = 4, kPI = 7, kComment = 8 };

const xmlChar* OrEmpty(const xmlChar* text) { return text == nullptr ? reinterpret_cast<const xmlChar*>("") : text; }

// The pointer is valid only while the string lives and is unchanged.
const xmlChar* AsXml(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// ASCII-only folding: the process locale must not decide whether VIDEO_SETTING
// matches video_setting.
bool NamesMatch(const xmlChar* a, const xmlChar* b) { return xmlStrcasecmp(OrEmpty(a), OrEmpty(b)) == 0; }

// Only these kinds report content; elements, entity references and any other kind give null, so
// GetContent returns "" for them.
const xmlChar* OwnContent(const xmlNode* node) {
  switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return node->content;
    default: return nullptr;
  }
}

// Two nulls are equal. Names compare ignoring ASCII case, content exactly, and the node kinds must
// match.
bool RawEqual(const xmlNode* a, const xmlNode* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (!NamesMatch(a->name, b->name)) return false;
  if (!xmlStrEqual(OrEmpty(OwnContent(a)), OrEmpty(OwnContent(b)))) return false;
  return a->type == b->type;
}

// Same rule as XmlTreeNamespace::IsEqual: exact prefixes, URIs ignoring ASCII case.
bool RawNamespaceEqual(const xmlNs* a, const xmlNs* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return xmlStrEqual(OrEmpty(a->prefix), OrEmpty(b->prefix)) && xmlStrcasecmp(OrEmpty(a->href), OrEmpty(b->href)) == 0;
}

// Only elements are treated as having a namespace here.
xmlNs* NamespaceOf(const xmlNode* node) { return node->type == XML_ELEMENT_NODE ? node->ns : nullptr; }

xmlNode* FirstTreeNode(xmlNode* node) {
  while (node != nullptr && !XmlTreeLinker::IsTreeNode(node)) node = node->next;
  return node;
}

xmlNode* FirstChild(const xmlNode* node) {
  // Nodes other than elements are treated as having no children.
  return node->type == XML_ELEMENT_NODE ? FirstTreeNode(node->children) : nullptr;
}

// The skip count is local to each level: matches inside a child's subtree do not
// lower it for the child's following siblings.
template <class Match>
xmlNode* Search(const xmlNode* parent, const Match& match, int skip, bool recursive) {
  // Worked example with skip 2: A matches (skip becomes 1); the recursion into A gets its own copy
  // of 1, so a match B inside A lowers only that copy; back at this level, C matches (skip becomes
  // 0) and the next match D is returned, not C.
  for (xmlNode* child = FirstChild(parent); child != nullptr; child = FirstTreeNode(child->next)) {
    if (match(child)) {
      if (skip == 0) return child;
      --skip;
    }
    if (recursive && child->type == XML_ELEMENT_NODE) {
      if (xmlNode* found = Search(child, match, skip, true)) return found;
    }
  }
  return nullptr;
}

void ChangeNameCase(xmlNode* top, bool upper) {
  // Only ASCII letters change; other bytes, including multi-byte UTF-8, are kept, and
  // xmlNodeSetName stores the new name.
  ForEachElement(top, [upper](xmlNode* element) {
    std::string name(reinterpret_cast<const char*>(OrEmpty(element->name)));
    for (char& c : name) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    xmlNodeSetName(element, AsXml(name));
  });
}

// "&name;" naming an entity the document knows (the predefined ones included).
bool IsKnownEntityReference(xmlDoc* doc, const std::string& content) {
  // The shortest reference is three characters, as in "&a;".
  if (content.size() < 3 || content.front() != '&' || content.back() != ';') return false;
  const std::string name = content.substr(1, content.size() - 2);
  // The part between "&" and ";" must be a valid XML name; for example "&a b;" fails here and
  // stays plain text.
  if (xmlValidateName(AsXml(name), 0) != 0) return false;
  // xmlGetDocEntity also finds the predefined entities, so "&amp;" becomes a reference node.
  return xmlGetDocEntity(doc, AsXml(name)) != nullptr;
}

bool FitsComment(const std::string& text) {
  // "--" is refused, and so is a trailing "-" because it would run into the closing "-->".
  return text.find("--") == std::string::npos && (text.empty() || text.back() != '-');
}

// Makes the node of the build table, outside any tree; the element named for a
// type-3 build carries its text (or entity reference) already.
xmlNode* MakeNode(int type, xmlDoc* doc, bool hasParent, const wxString& name, const wxString& content) {
  const std::string text = XmlTreeText::ToXml(content);
  std::string xmlName;
  switch (type) {
    case kElement:
      // An invalid element name gives null.
      if (!XmlTreeText::ToXmlName(name, &xmlName)) return nullptr;
      return xmlNewDocNode(doc, nullptr, AsXml(xmlName), nullptr);
    case kText: {
      xmlNode* inner = IsKnownEntityReference(doc, text)
                           ? xmlNewReference(doc, AsXml(text))
                           : xmlNewDocTextLen(doc, AsXml(text), static_cast<int>(text.size()));
      // An unnamed type-3 build is the bare text or reference itself.
      if (name.empty()) return inner;
      xmlNode* element = nullptr;
      if (XmlTreeText::ToXmlName(name, &xmlName)) element = xmlNewDocNode(doc, nullptr, AsXml(xmlName), nullptr);
      // If the element cannot be made, the inner node is freed and null returned; if only the
      // inner node failed, the element is returned empty.
      if (element == nullptr || inner == nullptr) {
        if (inner != nullptr) xmlFreeNode(inner);
        return element;
      }
      if (text.empty()) {
        xmlFreeNode(inner);  // an empty text is no text at all
      } else {
        XmlTreeLinker::AppendChild(element, inner);
      }
      return element;
    }
    case kCData:
      // CDATA is made only under a parent, and "]]>" would end the section early.
      if (!hasParent || text.find("]]>") != std::string::npos) return nullptr;
      return xmlNewCDataBlock(doc, AsXml(text), static_cast<int>(text.size()));
    case kPI:
      // An instruction needs a document and a valid target name.
      if (doc == nullptr || !XmlTreeText::ToXmlName(name, &xmlName)) return nullptr;
      // The target "xml" in any letter case is refused.
      if (xmlStrcasecmp(AsXml(xmlName), reinterpret_cast<const xmlChar*>("xml")) == 0) return nullptr;
      if (text.find("?>") != std::string::npos) return nullptr;
      // Empty data is passed as null.
      return xmlNewDocPI(doc, AsXml(xmlName), text.empty() ? nullptr : AsXml(text));
    case kComment:
      if (!FitsComment(text)) return nullptr;
      return xmlNewDocComment(doc, AsXml(text));
    default: return nullptr;
  }
}

}  // namespace

XmlTreeNode::XmlTreeNode(xmlNode* node) : XmlTreeBaseNode(node) {}

XmlTreeNode::XmlTreeNode(const XmlTreeNode& other) : XmlTreeBaseNode(other) {}

XmlTreeNode& XmlTreeNode::operator=(const XmlTreeNode& other) {
  Copy(other);
  return *this;
}

XmlTreeNode::~XmlTreeNode() { DestroyIfUnlinked(); }

void XmlTreeNode::Copy(const XmlTreeNode& other) { XmlTreeBaseNode::Copy(other); }

// A node with no parent is registered with XmlTreeLifetime as loose.
void XmlTreeNode::Adopt(xmlNode* made) {
  Refer(made);
  if (made != nullptr && made->parent == nullptr) XmlTreeLifetime::MadeLoose(made);
}

// ---- reading ----

wxString XmlTreeNode::GetName() const {
  xmlNode* node = GetNodePtr();
  return node == nullptr ? wxString() : XmlTreeText::FromXml(node->name);
}

wxString XmlTreeNode::GetContent() const {
  xmlNode* node = GetNodePtr();
  return node == nullptr ? wxString() : XmlTreeText::FromXml(OwnContent(node));
}

XmlTreeNode XmlTreeNode::GetNext() const {
  xmlNode* node = GetNodePtr();
  return node == nullptr ? XmlTreeEmptyNode : XmlTreeNode(FirstTreeNode(node->next));
}

XmlTreeNode XmlTreeNode::GetChildren() const {
  xmlNode* node = GetNodePtr();
  return node == nullptr ? XmlTreeEmptyNode : XmlTreeNode(FirstChild(node));
}

XmlTreeNode XmlTreeNode::GetParent() const {
  xmlNode* node = GetNodePtr();
  // A parent that is not an element (for a root, the document node) gives the empty node.
  if (node == nullptr || node->parent == nullptr || node->parent->type != XML_ELEMENT_NODE) return XmlTreeEmptyNode;
  return XmlTreeNode(node->parent);
}

XmlTreeDocument XmlTreeNode::GetDocument() const {
  xmlNode* node = GetNodePtr();
  return node == nullptr ? XmlTreeEmptyDocument : XmlTreeDocument(node->doc);
}

XmlTreeProperty XmlTreeNode::GetProperties() const {
  xmlNode* node = GetNodePtr();
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return XmlTreeEmptyProperty;
  return XmlTreeProperty(node->properties);
}

XmlTreeNamespace XmlTreeNode::GetNamespace() const {
  xmlNode* node = GetNodePtr();
  if (node == nullptr) return XmlTreeEmptyNamespace;
  // For a non-element, NamespaceOf gives null, and the namespace constructor then makes an empty
  // wrapper and does not hold the owner.
  return XmlTreeNamespace(NamespaceOf(node), *this);
}

XmlTreeNamespace XmlTreeNode::GetDeclaredNamespace() const {
  xmlNode* node = GetNodePtr();
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return XmlTreeEmptyNamespace;
  // Only the first declaration on the element is wrapped.
  return XmlTreeNamespace(node->nsDef, *this);
}

bool XmlTreeNode::HasProperty(const wxString& name) const {
  wxString ignored;
  return GetPropertyValue(name, &ignored);
}

bool XmlTreeNode::GetPropertyValue(const wxString& name, wxString* value) const {
  xmlNode* node = GetNodePtr();
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return false;
  const std::string wanted = XmlTreeText::ToXml(name);
  for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    // Names compare byte for byte against the attribute's local name.
    if (!xmlStrEqual(a->name, AsXml(wanted))) continue;
    if (value != nullptr) *value = XmlTreeProperty(a).GetValue();
    return true;
  }
  return false;
}

bool XmlTreeNode::GetPropertyValueIgnoringCase(const wxString& name, wxString* value) const {
  xmlNode* node = GetNodePtr();
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return false;
  const std::string wanted = XmlTreeText::ToXml(name);
  for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (!NamesMatch(a->name, AsXml(wanted))) continue;
    if (value != nullptr) {
      // A value of one text, as every loaded file's, is read without a wrapper around it.
      const xmlNode* only = a->children;
      wxString found = only != nullptr && only->next == nullptr && only->type == XML_TEXT_NODE
                           ? XmlTreeText::FromXml(only->content)
                           : XmlTreeProperty(a).GetValue();
      // The swap leaves value untouched until a match is found.
      value->swap(found);
    }
    return true;
  }
  return false;
}

wxString XmlTreeNode::GetPropertyValueOr(const wxString& name, const wxString& defaultValue) const {
  wxString value;
  return GetPropertyValue(name, &value) ? value : defaultValue;
}

// ---- building ----

void XmlTreeNode::Build(int type, const XmlTreeNode& parent, const XmlTreeDocument& document,
                        const XmlTreeNamespace& ns, const wxString& name, const wxString& content,
                        const XmlTreeProperty& property, const XmlTreeNode& next, const XmlTreeNode& previous,
                        const XmlTreeNode& children) {
  // The arguments may be this very wrapper, or live only through it: hold them
  // before letting go of the node held.
  const XmlTreeNode parentHeld(parent), nextHeld(next), previousHeld(previous), childrenHeld(children);
  const XmlTreeDocument documentHeld(document);
  const XmlTreeNamespace nsHeld(ns);
  const XmlTreeProperty propertyHeld(property);
  // Releasing the held node is safe now: all arguments are held by the locals above.
  DestroyIfUnlinked();

  xmlNode* parentNode = parentHeld.GetNodePtr();
  // A parent that is not an element leaves this wrapper empty.
  if (parentNode != nullptr && parentNode->type != XML_ELEMENT_NODE) return;
  // With a parent, the parent's document is used and the document argument is ignored.
  xmlDoc* doc = parentNode != nullptr ? parentNode->doc : documentHeld.GetDocPtr();
  // Instructions need a document of their own: a parent does not supply one.
  if (type == kPI && documentHeld.GetDocPtr() == nullptr) return;
  xmlNode* made = MakeNode(type, doc, parentNode != nullptr, name, content);
  if (made == nullptr) return;
  Adopt(made);

  if (type == kPI) {
    // An instruction goes before the document's first top-level node; in a document with no nodes
    // it stays unlinked.
    xmlNode* first = doc->children;
    if (first != nullptr) XmlTreeLinker::InsertBefore(first, made);
  } else if (parentNode != nullptr) {
    XmlTreeLinker::AppendChild(parentNode, made);
  }
  if (made->type == XML_ELEMENT_NODE) {
    if (nsHeld.IsNonEmpty()) {
      XmlTreeLinker::UseNamespace(made, nsHeld.GetNamespacePtr());
    } else if (parentNode != nullptr) {
      made->ns = parentNode->ns;  // a child made without a namespace takes its parent's
    }
  }
  // The attribute's name and value are copied through SetProperty; the given attribute itself is
  // not linked.
  if (propertyHeld.IsNonEmpty()) SetProperty(propertyHeld);
  // The previous node is inserted before the node made, the next node after it, and the children
  // last as its final child.
  if (previousHeld.IsNonEmpty()) AddPrevSibling(previousHeld);
  if (nextHeld.IsNonEmpty()) AddNextSibling(nextHeld);
  if (childrenHeld.IsNonEmpty()) AddChild(childrenHeld);
}

void XmlTreeNode::CreateRootElement(const XmlTreeDocument& document, const wxString& name, const XmlTreeNamespace& ns,
                                    const XmlTreeProperty& property) {
  const XmlTreeDocument documentHeld(document);
  Build(kElement, XmlTreeEmptyNode, documentHeld, ns, name, wxString(), property, XmlTreeEmptyNode, XmlTreeEmptyNode,
        XmlTreeEmptyNode);
  // The node becomes the root only after a successful build and only when a document was given.
  if (IsNonEmpty() && documentHeld.IsNonEmpty()) XmlTreeLinker::SetRoot(documentHeld.GetDocPtr(), GetNodePtr());
}

void XmlTreeNode::CreateChild(int type, const XmlTreeNode& parent, const wxString& name, const wxString& content,
                              const XmlTreeNamespace& ns, const XmlTreeProperty& property, const XmlTreeNode& next) {
  // No document is passed, so a type-7 build here always gives the empty node, and without a
  // parent the node is made for no document.
  Build(type, parent, XmlTreeEmptyDocument, ns, name, content, property, next, XmlTreeEmptyNode, XmlTreeEmptyNode);
}

void XmlTreeNode::CreateUnlinked(int type, const XmlTreeDocument& document, const wxString& name,
                                 const wxString& content, const XmlTreeNamespace& ns, const XmlTreeProperty& property) {
  Build(type, XmlTreeEmptyNode, document, ns, name, content, property, XmlTreeEmptyNode, XmlTreeEmptyNode,
        XmlTreeEmptyNode);
}

XmlTreeNode XmlTreeNode::AddElementChild(const wxString& name) const {
  XmlTreeNode child;
  child.CreateChild(kElement, *this, name, wxString(), XmlTreeEmptyNamespace, XmlTreeEmptyProperty, XmlTreeEmptyNode);
  return child;
}

XmlTreeNode XmlTreeNode::AddTextChild(const wxString& name, const wxString& content) const {
  XmlTreeNode child;
  child.CreateChild(kText, *this, name, content, XmlTreeEmptyNamespace, XmlTreeEmptyProperty, XmlTreeEmptyNode);
  return child;
}

XmlTreeNode XmlTreeNode::AddCommentChild(const wxString& content) const {
  XmlTreeNode child;
  child.CreateChild(kComment, *this, wxString(), content, XmlTreeEmptyNamespace, XmlTreeEmptyProperty,
                    XmlTreeEmptyNode);
  return child;
}

XmlTreeNode XmlTreeNode::AddCDataChild(const wxString& content) const {
  XmlTreeNode child;
  child.CreateChild(kCData, *this, wxString(), content, XmlTreeEmptyNamespace, XmlTreeEmptyProperty, XmlTreeEmptyNode);
  return child;
}

XmlTreeNode XmlTreeNode::AddPIChild(const wxString& name, const wxString& content) const {
  XmlTreeNode instruction;
  // Built with this node's document, so Build places the instruction before the document's first
  // top-level node, not under this node.
  instruction.CreateUnlinked(kPI, GetDocument(), name, content, XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  return instruction;
}

XmlTreeNode XmlTreeNode::AddLineBreaks(int count) const {
  // For example, a count of 3 appends an unnamed text child holding three newlines.
  if (count <= 0) return XmlTreeEmptyNode;
  return AddTextChild(wxString(), wxString(static_cast<size_t>(count), '\n'));
}

XmlTreeProperty XmlTreeNode::AddProperty(const wxString& name, const wxString& value) const {
  XmlTreeProperty property;
  // For a non-element or empty node, the empty property is returned.
  if (GetNodePtr() != nullptr && GetNodePtr()->type == XML_ELEMENT_NODE) property.Create(name, value, *this);
  return property;
}

XmlTreeNamespace XmlTreeNode::AddNamespace(const wxString& prefix, const wxString& uri) const {
  XmlTreeNamespace ns;
  // On an empty node wrapper, Create has no owner and makes a loose namespace.
  ns.Create(prefix, uri, *this);
  return ns;
}

bool XmlTreeNode::SetProperty(const XmlTreeProperty& property) const {
  if (!property.IsNonEmpty()) return false;
  // A new attribute is set from the name and value; the given one is left as it is.
  return AddProperty(property.GetName(), property.GetValue()).IsNonEmpty();
}

bool XmlTreeNode::SetProperties(const XmlTreeProperty& property) const {
  xmlNode* node = GetNodePtr();
  xmlAttr* attribute = property.GetPropertyPtr();
  if (node == nullptr || attribute == nullptr || node->type != XML_ELEMENT_NODE) return false;
  // Accepted only for an element with no attributes and an attribute that is unlinked.
  if (node->properties != nullptr || !property.IsUnlinked()) return false;
  attribute->parent = node;
  attribute->doc = node->doc;
  // The value nodes take the element's document along with the attribute.
  for (xmlNode* c = attribute->children; c != nullptr; c = c->next) c->doc = node->doc;
  node->properties = attribute;
  return true;
}

bool XmlTreeNode::AddChild(const XmlTreeNode& child) const {
  xmlNode* node = GetNodePtr();
  const XmlTreeNode childHeld(child);
  xmlNode* added = childHeld.GetNodePtr();
  if (node == nullptr || added == nullptr || !XmlTreeLinker::AppendChild(node, added)) return false;
  // The element's own namespace, or else its first declaration.
  xmlNs* inherited = node->ns != nullptr ? node->ns : node->nsDef;
  if (inherited != nullptr) {
    // In scope here, so in scope below; elements with a namespace of their own keep it.
    ForEachElement(added, [inherited](xmlNode* element) {
      if (element->ns == nullptr) element->ns = inherited;
    });
  }
  return true;
}

bool XmlTreeNode::AddPrevSibling(const XmlTreeNode& node) const {
  const XmlTreeNode held(node);
  return GetNodePtr() != nullptr && XmlTreeLinker::InsertBefore(GetNodePtr(), held.GetNodePtr());
}

bool XmlTreeNode::AddNextSibling(const XmlTreeNode& node) const {
  const XmlTreeNode held(node);
  return GetNodePtr() != nullptr && XmlTreeLinker::InsertAfter(GetNodePtr(), held.GetNodePtr());
}

bool XmlTreeNode::SetNamespaceRecursively(const XmlTreeNamespace& ns) const {
  xmlNode* node = GetNodePtr();
  if (node == nullptr) return false;
  const XmlTreeNamespace held(ns);
  bool all = true;
  ForEachElement(node, [&](xmlNode* element) {
    // The walk goes on after a refusal; the result is false if any element refused.
    if (!XmlTreeLinker::UseNamespace(element, held.GetNamespacePtr())) all = false;
  });
  return all;
}

XmlTreeNode XmlTreeNode::DeepCopy(const XmlTreeDocument& into) const {
  xmlNode* node = GetNodePtr();
  if (node == nullptr) return XmlTreeEmptyNode;
  XmlTreeNode copy;
  // Recursive copy (third argument 1) for the target document; with no parent, Adopt registers it
  // as loose.
  copy.Adopt(xmlDocCopyNode(node, into.GetDocPtr(), 1));
  return copy;
}

// ---- searching, comparing, changing ----

XmlTreeNode XmlTreeNode::FindChild(const wxString& name, const wxString& /*content*/, int skip, bool compareNamespaces,
                                   bool recursive) const {
  // Compares directly with what a template element would hold: an element of that
  // name (ignoring case), no content and, with compareNamespaces, no namespace.
  xmlNode* node = GetNodePtr();
  if (node == nullptr) return XmlTreeEmptyNode;
  const std::string wanted = XmlTreeText::ToXml(name);
  auto match = [&](const xmlNode* child) {
    // With compareNamespaces, only elements without a namespace match; the content argument is not
    // used.
    return child->type == XML_ELEMENT_NODE && NamesMatch(child->name, AsXml(wanted)) &&
           (!compareNamespaces || child->ns == nullptr);
  };
  return XmlTreeNode(Search(node, match, skip, recursive));
}

void XmlTreeNode::ForEachElementBelow(const std::function<bool(const XmlTreeNode& element)>& visit) const {
  xmlNode* top = GetNodePtr();
  if (top == nullptr || top->type != XML_ELEMENT_NODE) return;
  const XmlTreeNode held(*this);  // the walk's top stays alive whatever visit does with wrappers
  xmlNode* current = top->children;
  // The walk uses parent and next pointers, not recursion, and ends on returning to top.
  while (current != nullptr && current != top) {
    bool enter = false;
    // Only elements are entered, and only when visit returns true and they have children.
    if (current->type == XML_ELEMENT_NODE) enter = visit(XmlTreeNode(current)) && current->children != nullptr;
    if (enter) {
      current = current->children;
      continue;
    }
    while (current != top && current->next == nullptr) current = current->parent;
    if (current == top) break;
    current = current->next;
  }
}

XmlTreeNode XmlTreeNode::FindMatchingChild(const XmlTreeNode& pattern, int skip, bool compareNamespaces,
                                           bool recursive) const {
  xmlNode* node = GetNodePtr();
  const xmlNode* wanted = pattern.GetNodePtr();
  if (node == nullptr || wanted == nullptr) return XmlTreeEmptyNode;
  auto match = [&](const xmlNode* child) {
    return RawEqual(child, wanted) &&
           (!compareNamespaces || RawNamespaceEqual(NamespaceOf(child), NamespaceOf(wanted)));
  };
  return XmlTreeNode(Search(node, match, skip, recursive));
}

XmlTreeNode XmlTreeNode::FindChildByName(const wxString& name, int skip) const {
  // Always compares namespaces and recurses, so only elements without a namespace are found, at
  // any depth.
  return FindChild(name, wxString(), skip, true, true);
}

bool XmlTreeNode::IsEqual(const XmlTreeNode& other) const { return RawEqual(GetNodePtr(), other.GetNodePtr()); }

bool XmlTreeNode::IsEqualWithNamespace(const XmlTreeNode& other) const {
  if (!IsEqual(other)) return false;
  // Two empty wrappers are equal.
  if (GetNodePtr() == nullptr) return true;
  return RawNamespaceEqual(NamespaceOf(GetNodePtr()), NamespaceOf(other.GetNodePtr()));
}

// Compares by value, as IsEqualWithNamespace does, not by node identity.
bool XmlTreeNode::IsSame(const XmlTreeNode& other) const { return IsEqualWithNamespace(other); }

void XmlTreeNode::UpperCaseNames() const {
  if (GetNodePtr() != nullptr) ChangeNameCase(GetNodePtr(), true);
}

void XmlTreeNode::LowerCaseNames() const {
  if (GetNodePtr() != nullptr) ChangeNameCase(GetNodePtr(), false);
}

XmlTreeNode XmlTreeNode::Replace(const XmlTreeNode& node) {
  const XmlTreeNode other(node);
  // If the linker refuses, the empty node is returned and this wrapper is unchanged.
  if (!XmlTreeLinker::Replace(GetNodePtr(), other.GetNodePtr())) return XmlTreeEmptyNode;
  Copy(other);  // the node taken out goes with its last wrapper
  // Returns the wrapper of the node put in, which this wrapper now refers to as well.
  return other;
}

XmlTreeNode XmlTreeNode::WrapInNewElement(const wxString& name, const wxString& content, const XmlTreeNamespace& ns,
                                          const XmlTreeProperty& property) {
  xmlNode* self = GetNodePtr();
  if (self == nullptr) return XmlTreeEmptyNode;
  XmlTreeNode wrapper;
  // The element branch of MakeNode does not use content, so the content argument has no effect.
  wrapper.CreateUnlinked(kElement, GetDocument(), name, content, ns, property);
  xmlNode* outer = wrapper.GetNodePtr();
  if (outer == nullptr) return XmlTreeEmptyNode;
  // A linked node is replaced in place by the new element; an unlinked one simply becomes its
  // child.
  if (self->parent != nullptr && !XmlTreeLinker::Replace(self, outer)) return XmlTreeEmptyNode;
  XmlTreeLinker::AppendChild(outer, self);
  // This wrapper now refers to the outer element, which is also the result.
  Copy(wrapper);
  return wrapper;
}
