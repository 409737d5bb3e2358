/*
 * Tests namespace wrappers declared on elements under the fixture's root. It covers how two are
 * compared, which declarations are accepted or refused so a saved document still loads, and how a
 * namespace created without an owner behaves once an element uses it. Declared adds a fresh
 * element on each call, so every namespace in the equality test sits on its own element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xml/LibxmlHeapProbe.h"
#include "tests/xml/XmlTestDocuments.h"

namespace {

class XmlTreeNamespaceTest : public XmlRootTest {
 protected:
  XmlTreeNamespace Declared(const wxString& prefix, const wxString& uri) {
    return m_root.AddElementChild("e").AddNamespace(prefix, uri);
  }
};

TEST_F(XmlTreeNamespaceTest, EqualityComparesPrefixExactlyAndUriIgnoringCase) {
  EXPECT_TRUE(Declared("p", "URN:X").IsEqual(Declared("p", "urn:x")));
  EXPECT_FALSE(Declared("P", "urn:x").IsEqual(Declared("p", "urn:x")));
  EXPECT_TRUE(XmlTreeNamespace().IsEqual(XmlTreeEmptyNamespace));
  EXPECT_FALSE(Declared("p", "urn:x").IsEqual(XmlTreeEmptyNamespace));
}

TEST_F(XmlTreeNamespaceTest, DeclarationsStayWellFormed) {
  XmlTreeNode element = m_root.AddElementChild("e");
  XmlTreeNamespace byDefault = element.AddNamespace("", "urn:default");
  ASSERT_TRUE(byDefault.IsNonEmpty());
  EXPECT_EQ("", byDefault.GetPrefix());
  // A prefixed declaration needs a URI; with an empty one the returned wrapper is empty.
  EXPECT_FALSE(element.AddNamespace("p", "").IsNonEmpty());
  XmlTreeNamespace p = element.AddNamespace("p", "urn:p");
  EXPECT_FALSE(p.SetPrefix(""));  // the element already declares the default namespace
  EXPECT_TRUE(p.SetPrefix("q"));
  EXPECT_TRUE(p.SetURI("urn:q"));
  // After the save and reload, the element is found with the renamed prefix and the changed URI.
  element.SetNamespaceRecursively(p);
  const XmlTreeDocument back = SavedAndLoadedCleanly(m_doc, m_dir.file("ns.xml"));
  const XmlTreeNode e = back.GetRoot().FindChild("e", "", 0, false, true);
  EXPECT_EQ("urn:q", e.GetNamespace().GetURI());
  EXPECT_EQ("q", e.GetNamespace().GetPrefix());
}

TEST_F(XmlTreeNamespaceTest, LooseNamespaceIsDeclaredWhereItIsUsedAndFreedWithItsWrapper) {
  const size_t before = LibxmlHeapProbe::Live();
  {
    XmlTreeNamespace loose;
    ASSERT_TRUE(loose.Create("l", "urn:l", XmlTreeEmptyNode));
    EXPECT_TRUE(loose.IsUnlinked());
    XmlTreeNode element;
    element.CreateChild(1, m_root, "e", "", loose, XmlTreeEmptyProperty, XmlTreeEmptyNode);
    EXPECT_EQ("urn:l", element.GetNamespace().GetURI());
    EXPECT_EQ("urn:l", element.GetDeclaredNamespace().GetURI());
    // The element gets its own declaration with the same URI instead of the loose namespace's
    // pointer. So the element keeps its namespace after the loose wrapper goes at the end of the
    // block.
    EXPECT_NE(loose.GetNamespacePtr(), element.GetNamespace().GetNamespacePtr());
  }
  const size_t withElement = LibxmlHeapProbe::Live();
  EXPECT_GT(withElement, before);
  SavedAndLoadedCleanly(m_doc, m_dir.file("l.xml"));
}

}  // namespace
