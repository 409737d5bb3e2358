#include "xml/XmlHelpers.h"

#include <libxml/tree.h>

#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeLifetime.h"
#include "xml/XmlTreeLinker.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"
#include "xml/XmlTreeText.h"

namespace XmlHelpers {

namespace {

XmlTreeNode appendElement(const XmlTreeNode& parent, const wxString& name) {
  XmlTreeNode element;
  element.CreateChild(1, parent, name, wxString(), XmlTreeEmptyNamespace, XmlTreeEmptyProperty, XmlTreeEmptyNode);
  return element;
}

// Letter case folded for A to Z only, as getElementBool does, so the answer
// does not depend on the user's locale.
bool equalIgnoringAsciiCase(const wxString& a, const wxString& b) {
  if (a.length() != b.length()) return false;
  auto fold = [](wxUniChar c) { return c >= 'A' && c <= 'Z' ? wxUniChar(c.GetValue() + ('a' - 'A')) : c; };
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (fold(*i) != fold(*j)) return false;
  return true;
}

// A CDATA section is text spelled another way: another tool or a hand edit may write
// one where this system writes plain text.
bool isText(const xmlNode* node) { return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE; }

xmlNode* nextElement(xmlNode* node) {
  for (node = node->next; node != nullptr; node = node->next)
    if (node->type == XML_ELEMENT_NODE) return node;
  return nullptr;
}

}  // namespace

void addTextElement(const XmlTreeNode& parent, const wxString& name, const wxString& text) {
  const XmlTreeNode element = appendElement(parent, name);
  if (!text.empty()) XmlTreeLinker::AppendText(element.GetNodePtr(), text);
}

void addBoolElement(const XmlTreeNode& parent, const wxString& name, bool value) {
  addTextElement(parent, name, value ? "true" : "false");
}

void addTextElementWithAttribute(const XmlTreeNode& parent, const wxString& name, const wxString& text,
                                 const wxString& attributeName, const wxString& attributeValue) {
  const XmlTreeNode element = appendElement(parent, name);
  if (!attributeValue.empty()) element.AddProperty(attributeName, attributeValue);
  if (!text.empty()) XmlTreeLinker::AppendText(element.GetNodePtr(), text);
}

void addElementList(const wxArrayString& texts, const wxString& tag, const wxArrayString& attributeValues,
                    const wxString& attributeName, const XmlTreeNode& parent) {
  for (size_t i = 0; i < texts.size(); ++i) {
    const wxString value = i < attributeValues.size() ? attributeValues[i] : wxString();
    addTextElementWithAttribute(parent, tag, texts[i], attributeName, value);
  }
}

wxString getElementText(const XmlTreeNode& node) {
  xmlNode* element = node.GetNodePtr();
  if (element == nullptr || element->type != XML_ELEMENT_NODE) return wxString();
  // What the system writes: one text child, converted straight into the result.
  xmlNode* only = element->children;
  if (only != nullptr && only->next == nullptr && isText(only)) return XmlTreeText::FromXml(only->content);
  wxString text;
  for (xmlNode* child = element->children; child != nullptr; child = child->next)
    if (isText(child)) text += XmlTreeText::FromXml(child->content);
  return text;
}

bool getElementBool(const XmlTreeNode& node) {
  const std::string text = XmlTreeText::ToXml(getElementText(node));
  return xmlStrcasecmp(reinterpret_cast<const xmlChar*>(text.c_str()), reinterpret_cast<const xmlChar*>("true")) == 0;
}

std::vector<XmlElementEntry> readElementList(const wxString& name, const XmlTreeDocument& document) {
  std::vector<XmlElementEntry> entries;
  const XmlTreeNode first = document.GetRoot().FindChild(name, wxString(), 0, true, true);
  // Every element sibling counts, whatever the text, comments or instructions
  // between them: compact and commented files read the same as indented ones.
  for (xmlNode* element = first.GetNodePtr(); element != nullptr; element = nextElement(element)) {
    const XmlTreeNode current(element);
    XmlElementEntry entry;
    for (XmlTreeProperty p = current.GetProperties(); p.IsNonEmpty(); p = p.GetNext())
      entry.attributes.emplace_back(p.GetName(), p.GetValue());
    entry.text = getElementText(current);
    entries.push_back(std::move(entry));
  }
  return entries;
}

wxString getElementName(const XmlTreeNode& node) { return node.GetName(); }

void setElementTextIfChanged(const XmlTreeNode& node, const wxString& text) {
  xmlNode* element = node.GetNodePtr();
  if (element == nullptr || element->type != XML_ELEMENT_NODE) return;
  if (equalIgnoringAsciiCase(getElementText(node), text)) return;
  xmlNode* child = element->children;
  while (child != nullptr) {
    xmlNode* following = child->next;
    if (isText(child)) {
      XmlTreeLinker::Unlink(child);
      XmlTreeLifetime::Detached(child);  // freed now unless a wrapper still holds it
    }
    child = following;
  }
  XmlTreeLinker::AppendText(element, text);
}

bool saveSubtree(const wxString& name, const XmlTreeNode& node, const wxString& path, wxString* refusal) {
  XmlTreeDocument document;
  document.Create("1.0");
  XmlTreeNode root;
  root.CreateRootElement(document, name, XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  // A copy, so a node that still belongs to the caller's document stays there.
  return root.IsNonEmpty() && root.AddChild(node.DeepCopy(document)) && document.SetRoot(root) &&
         document.SaveFile(path, "UTF-8", XmlTreeDocument::kNativeLineEnds, 4, refusal);
}

}  // namespace XmlHelpers
