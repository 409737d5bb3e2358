/*
 * Tests attribute wrappers on elements under the fixture's root: how they compare, that values are
 * literal text read whole, and that renaming or linking never gives one element two attributes of
 * one name. Attribute adds a fresh element on each call, so the two attributes compared sit on
 * different elements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xml/XmlTestDocuments.h"

namespace {

class XmlTreePropertyTest : public XmlRootTest {
 protected:
  XmlTreeProperty Attribute(const wxString& name, const wxString& value) {
    return m_root.AddElementChild("e").AddProperty(name, value);
  }
};

TEST_F(XmlTreePropertyTest, EqualityIgnoresNameCaseButNotValueCase) {
  EXPECT_TRUE(Attribute("Expire", "x").IsEqual(Attribute("expire", "x")));
  EXPECT_FALSE(Attribute("expire", "x").IsEqual(Attribute("expire", "X")));
  EXPECT_TRUE(XmlTreeProperty().IsEqual(XmlTreeEmptyProperty));
  EXPECT_FALSE(Attribute("expire", "x").IsEqual(XmlTreeEmptyProperty));
  const XmlTreeNode element = m_root.AddElementChild("host");
  element.AddProperty("expire", "x");
  // Lookup by name on an element is case sensitive, unlike IsEqual, and a failed GetPropertyValue
  // leaves the output value untouched.
  EXPECT_FALSE(element.HasProperty("Expire"));
  EXPECT_TRUE(element.HasProperty("expire"));
  wxString value = "untouched";
  EXPECT_FALSE(element.GetPropertyValue("Expire", &value));
  EXPECT_EQ("untouched", value);
}

TEST_F(XmlTreePropertyTest, ValuesAreLiteralAndReadWhole) {
  XmlTreeProperty p = Attribute("k", "&amp; \"q\" <t>");
  // The value is held as given, so "&amp;" stays five characters rather than becoming "&".
  EXPECT_EQ("&amp; \"q\" <t>", p.GetValue());
  ASSERT_TRUE(p.SetValue("&lt;"));
  EXPECT_EQ("&lt;", p.GetValue());
  ASSERT_TRUE(m_doc.SaveFile(m_dir.file("a.xml"), "UTF-8", 3, 4));

  WriteFileBytes(m_dir.file("b.xml"), [] {
    const std::string s = "<!DOCTYPE r [<!ENTITY e \"mid\">]><r k=\"a&e;b &amp; c\"/>";
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }());
  XmlTreeDocument loaded;
  ASSERT_TRUE(loaded.LoadFile(m_dir.file("b.xml"), nullptr));
  // Loading substitutes the references in the attribute, &e; with "mid" and &amp; with "&".
  // GetValue returns the whole value, not only its first part.
  EXPECT_EQ("amidb & c", loaded.GetRoot().GetProperties().GetValue());
}

TEST_F(XmlTreePropertyTest, RenamingAndLinkingNeverMakeTwoAttributesOfOneName) {
  const XmlTreeNode element = m_root.AddElementChild("e");
  XmlTreeProperty a = element.AddProperty("a", "1");
  XmlTreeProperty b = element.AddProperty("b", "2");
  // Renaming b to a name the element already has, or to text that is not a name, is refused.
  EXPECT_FALSE(b.SetName("a"));
  EXPECT_FALSE(b.SetName("not a name"));
  EXPECT_TRUE(b.SetName("c"));
  XmlTreeProperty loose;
  ASSERT_TRUE(loose.Create("a", "3", XmlTreeEmptyNode));
  // Linking loose, also named a, after b is refused because the element already has an a.
  EXPECT_FALSE(b.SetNext(loose));
  XmlTreeProperty other;
  ASSERT_TRUE(other.Create("d", "4", XmlTreeEmptyNode));
  // other is linked right after a, ahead of c, the renamed b.
  ASSERT_TRUE(a.SetNext(other));
  EXPECT_EQ("d", a.GetNext().GetName());
  EXPECT_EQ("c", a.GetNext().GetNext().GetName());
  EXPECT_EQ("a", other.GetPrevious().GetName());
  XmlTreeProperty copy = a;
  // CopyInto puts a copy of a on the root, which then reads value 1.
  ASSERT_TRUE(copy.CopyInto(m_root));
  EXPECT_EQ("1", m_root.GetPropertyValueOr("a", "none"));
  EXPECT_EQ("none", m_root.GetPropertyValueOr("zz", "none"));
}

}  // namespace
