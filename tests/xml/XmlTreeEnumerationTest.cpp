/*
 * Checks the enumeration wrapper around libxml2's linked list of enumeration values. It covers
 * building the list from a bar-separated text, putting a name in front of a copy of another list,
 * appending loose values, and copying and comparing wrappers. Values walks the raw list through
 * GetEnumerationPtr and next, so each expectation is on the exact order of the names held. List
 * starts an empty wrapper and fills it with FromList; the FromList test starts from List("held")
 * so that a text without values can be seen to leave the list alone.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <string>
#include <vector>

#include "xml/XmlTreeEnumeration.h"

namespace {

class XmlTreeEnumerationTest : public ::testing::Test {
 protected:
  // Follows next from the head until null, so an empty wrapper gives an empty vector.
  static std::vector<std::string> Values(const XmlTreeEnumeration& enumeration) {
    std::vector<std::string> values;
    for (const xmlEnumeration* e = enumeration.GetEnumerationPtr(); e != nullptr; e = e->next)
      values.emplace_back(reinterpret_cast<const char*>(e->name));
    return values;
  }
  static XmlTreeEnumeration List(const wxString& text) {
    XmlTreeEnumeration enumeration;
    enumeration.FromList(text);
    return enumeration;
  }
};

using Strings = std::vector<std::string>;

TEST_F(XmlTreeEnumerationTest, FromListGivesTheValuesInOrderWithoutEmptyOnes) {
  struct Row {
    const char* text;
    Strings values;
  };
  // Empty pieces before, between or after bars are dropped: "a||b" gives a and b, "|a|" gives only
  // a. The texts "" and "||" give no value at all, so the held list stays.
  const Row rows[] = {{"a|b|c", {"a", "b", "c"}}, {"a||b", {"a", "b"}}, {"|a|", {"a"}},
                      {"one", {"one"}},           {"", {"held"}},       {"||", {"held"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    XmlTreeEnumeration enumeration = List("held");
    enumeration.FromList(row.text);  // a text without values changes nothing
    EXPECT_EQ(row.values, Values(enumeration));
  }
}

TEST_F(XmlTreeEnumerationTest, CreateFollowsTheNameWithACopyOfTheNextValues) {
  XmlTreeEnumeration next = List("b|c");
  XmlTreeEnumeration enumeration;
  ASSERT_TRUE(enumeration.Create("a", next));
  EXPECT_EQ((Strings{"a", "b", "c"}), Values(enumeration));
  // Create links a copy of next's values after "a", not next's own list. That is why next still
  // holds b and c afterwards.
  EXPECT_NE(next.GetEnumerationPtr(), enumeration.GetEnumerationPtr()->next);  // each frees its own
  EXPECT_EQ((Strings{"b", "c"}), Values(next));

  // With the wrapper itself passed as next, the result is z followed by a copy of its earlier
  // values a, b, c.
  ASSERT_TRUE(enumeration.Create("z", enumeration));  // its own values follow
  EXPECT_EQ((Strings{"z", "a", "b", "c"}), Values(enumeration));
  // An empty name is refused, and the check after it shows the wrapper is left empty, not holding
  // its earlier values.
  EXPECT_FALSE(enumeration.Create("", next));
  EXPECT_FALSE(enumeration.IsNonEmpty());
}

TEST_F(XmlTreeEnumerationTest, AppendTakesNewValuesAndRefusesItsOwn) {
  XmlTreeEnumeration enumeration = List("a|b");
  // The wrapper takes the value made by xmlCreateEnumeration. Null is refused, and so is any entry
  // already in its own list, including the second one, which is not the head.
  EXPECT_TRUE(enumeration.Append(xmlCreateEnumeration(reinterpret_cast<const xmlChar*>("c"))));
  EXPECT_FALSE(enumeration.Append(nullptr));
  EXPECT_FALSE(enumeration.Append(enumeration.GetEnumerationPtr()));
  EXPECT_FALSE(enumeration.Append(enumeration.GetEnumerationPtr()->next));
  EXPECT_EQ((Strings{"a", "b", "c"}), Values(enumeration));

  XmlTreeEnumeration empty;
  EXPECT_TRUE(empty.Append(xmlCreateEnumeration(reinterpret_cast<const xmlChar*>("x"))));
  EXPECT_EQ((Strings{"x"}), Values(empty));
}

TEST_F(XmlTreeEnumerationTest, CopiesOwnTheirValuesAndCompareByTheFirst) {
  const XmlTreeEnumeration original = List("a|b");
  XmlTreeEnumeration copy(original);
  XmlTreeEnumeration assigned = List("z");
  assigned = original;
  for (const XmlTreeEnumeration* e : {&copy, &assigned}) {
    EXPECT_EQ((Strings{"a", "b"}), Values(*e));
    EXPECT_NE(original.GetEnumerationPtr(), e->GetEnumerationPtr());
  }
  // Only the first value is compared, and its case counts: "a|b" equals "a|x" but not "A|b". Two
  // empty wrappers are equal, and an empty one differs from a filled one in either order.
  EXPECT_TRUE(XmlTreeEnumeration().IsEqual(XmlTreeEmptyEnumeration));
  EXPECT_FALSE(original.IsEqual(XmlTreeEmptyEnumeration));
  EXPECT_FALSE(XmlTreeEmptyEnumeration.IsEqual(original));
  EXPECT_TRUE(original.IsEqual(List("a|x")));
  EXPECT_FALSE(original.IsEqual(List("A|b")));
}

}  // namespace
