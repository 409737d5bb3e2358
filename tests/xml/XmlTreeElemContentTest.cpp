/*
 * Checks XmlTreeElemContent, which wraps one libxml2 element content model. Create takes a name, a
 * content type and an occurrence, succeeds only for combinations the rows mark as made, and splits
 * a prefixed name into prefix and local name. Copies must hold their own model. IsEqual compares
 * name, prefix and type, but not occurrence.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>

#include "xml/XmlTreeElemContent.h"

namespace {

class XmlTreeElemContentTest : public ::testing::Test {
 protected:
  // Ignores Create's result; callers pass combinations that succeed.
  static XmlTreeElemContent Make(const wxString& name, int type, int occurrence = 1) {
    XmlTreeElemContent content;
    content.Create(name, type, occurrence);
    return content;
  }
  static std::string Text(const xmlChar* text) {
    return text == nullptr ? "<none>" : reinterpret_cast<const char*>(text);
  }
};

TEST_F(XmlTreeElemContentTest, CreateMakesOnlyModelsLibxmlTakes) {
  struct Row {
    const char* name;
    int type;
    int occurrence;
    bool made;
    const char* madeName;
    const char* prefix;
  };
  // Type 1 is the unnamed #PCDATA model, type 2 needs a valid name, and types 3 and 4 take no
  // name. Types and occurrences outside 1 to 4 are refused.
  const Row rows[] = {
      {"", 1, 1, true, "<none>", "<none>"},
      {"a", 2, 3, true, "a", "<none>"},
      {"p:a", 2, 4, true, "a", "p"},
      {"", 3, 2, true, "<none>", "<none>"},
      {"", 4, 1, true, "<none>", "<none>"},
      {"a", 1, 1, false, "", ""},  // #PCDATA has no name
      {"", 2, 1, false, "", ""},
      {"1a", 2, 1, false, "", ""},
      {"", 5, 1, false, "", ""},
      {"a", 2, 0, false, "", ""},
      {"a", 2, 5, false, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.name << " " << row.type << " " << row.occurrence);
    // Starts from a held model, so each refused Create shows that the wrapper ends up empty
    // instead of keeping the old model.
    XmlTreeElemContent content = Make("held", 2);
    EXPECT_EQ(row.made, content.Create(row.name, row.type, row.occurrence));
    ASSERT_EQ(row.made, content.IsNonEmpty());
    if (!row.made) continue;
    EXPECT_EQ(row.type, content.GetContentPtr()->type);
    EXPECT_EQ(row.occurrence, content.GetContentPtr()->ocur);
    EXPECT_EQ(row.madeName, Text(content.GetContentPtr()->name));
    EXPECT_EQ(row.prefix, Text(content.GetContentPtr()->prefix));
  }
}

TEST_F(XmlTreeElemContentTest, CopiesOwnTheirModelAndCompareNamesPrefixesAndTypes) {
  const XmlTreeElemContent original = Make("p:a", 2, 3);
  XmlTreeElemContent copy(original);
  XmlTreeElemContent assigned = Make("", 1);
  assigned = original;
  // Different pointers show that copy construction and assignment each duplicate the model.
  EXPECT_NE(original.GetContentPtr(), copy.GetContentPtr());
  EXPECT_NE(original.GetContentPtr(), assigned.GetContentPtr());
  EXPECT_TRUE(copy.IsEqual(original));
  EXPECT_TRUE(assigned.IsEqual(original));
  EXPECT_TRUE(original.IsEqual(Make("p:a", 2, 1)));  // occurrence is not compared
  EXPECT_FALSE(original.IsEqual(Make("a", 2, 3)));
  EXPECT_FALSE(original.IsEqual(Make("p:A", 2, 3)));
  EXPECT_FALSE(Make("", 3).IsEqual(Make("", 4)));
  // Two empty wrappers compare equal; empty against non-empty is false in either order.
  EXPECT_TRUE(XmlTreeElemContent().IsEqual(XmlTreeEmptyElemContent));
  EXPECT_FALSE(original.IsEqual(XmlTreeEmptyElemContent));
  EXPECT_FALSE(XmlTreeEmptyElemContent.IsEqual(original));
}

}  // namespace
