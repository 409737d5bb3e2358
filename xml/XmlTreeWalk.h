#pragma once

#include <libxml/tree.h>

// Visits the elements of the subtree below and including `top` in document
// order, never entering entities. Internal to the XML layer.
template <class Visit>
void ForEachElement(xmlNode* top, Visit visit) {
  xmlNode* current = top;
  while (current != nullptr) {
    if (current->type == XML_ELEMENT_NODE) visit(current);
    if (current->type == XML_ELEMENT_NODE && current->children != nullptr) {
      current = current->children;
      continue;
    }
    while (current != top && current->next == nullptr) current = current->parent;
    if (current == top) break;
    current = current->next;
  }
}
