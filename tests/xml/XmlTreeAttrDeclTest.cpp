/*
 * Checks attribute declarations made through XmlTreeAttrDecl by what a DTD saves afterwards. Each
 * row of a table is created in a fresh DTD and saved with SavedDeclarations; when it is accepted,
 * the text is read back with DeclarationsLibxmlReads, so only a declaration that loads again
 * counts as made. A second test hands one enumeration to several declarations, a refused duplicate
 * among them, and checks that the caller's list is never taken over. A third covers IsEqual and
 * GetParent, using the bare DTD named r that SetUp makes with no document.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>

#include "tests/xml/DtdTestSupport.h"
#include "xml/XmlTreeAttrDecl.h"
#include "xml/XmlTreeDTD.h"
#include "xml/XmlTreeEnumeration.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

namespace {

class XmlTreeAttrDeclTest : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops the test before its body runs when the DTD cannot be made, so no test
  // body works on an empty m_dtd.
  void SetUp() override { ASSERT_TRUE(m_dtd.Create(XmlTreeEmptyDocument, "r", "", "")); }

  // Turns a "|"-separated list into an enumeration; rows with an empty list pass the result
  // straight to Create, and for the enumerated type that row expects a refusal.
  static XmlTreeEnumeration Values(const wxString& list) {
    XmlTreeEnumeration values;
    values.FromList(list);
    return values;
  }

  XmlTreeDTD m_dtd;
};

// Each row is judged twice: Create must succeed exactly when saved is non-null, and the DTD must
// then hold that text alone, or nothing at all after a refusal, so a refused declaration leaves no
// trace.
TEST_F(XmlTreeAttrDeclTest, DeclaresOnlyWhatLoadsAgain) {
  struct Row {
    const char* element;
    const char* name;
    const char* prefix;
    int type;
    int defaultType;
    const char* value;
    const char* values;  // "|"-separated
    const char* saved;   // nullptr: refused
  };
  // Per the expected text, type 1 is written as CDATA, 9 as a value list and 7 as NMTOKEN, while
  // default types 3, 2, 1 and 4 give #IMPLIED, #REQUIRED, a plain quoted value and #FIXED; the
  // #REQUIRED row shows its given value dropped.
  const Row rows[] = {
      {"a", "k", "", 1, 3, "", "", "<!ATTLIST a k CDATA #IMPLIED>\n"},
      {"a", "k", "", 1, 2, "dropped", "", "<!ATTLIST a k CDATA #REQUIRED>\n"},
      {"a", "k", "", 1, 1, "", "", "<!ATTLIST a k CDATA \"\">\n"},
      {"a", "k", "", 1, 4, "v 'w'", "", "<!ATTLIST a k CDATA #FIXED \"v 'w'\">\n"},
      {"a", "k", "", 9, 1, "x", "x|y", "<!ATTLIST a k (x | y) \"x\">\n"},
      {"a", "k", "", 7, 3, "", "", "<!ATTLIST a k NMTOKEN #IMPLIED>\n"},
      {"a", "k", "p", 1, 3, "", "", "<!ATTLIST a p:k CDATA #IMPLIED>\n"},
      {"a", "k", "", 1, 1, "a<b", "", nullptr},
      {"a", "k", "", 1, 1, "a&b", "", nullptr},
      {"a", "k", "", 9, 3, "", "", nullptr},       // no values
      {"a", "k", "", 9, 3, "", "x|a b", nullptr},  // not a name token
      {"a", "k", "", 7, 1, "a b", "", nullptr},    // libxml2 would drop the value
      {"1a", "k", "", 1, 3, "", "", nullptr},
      {"a", "k", "", 0, 3, "", "", nullptr},
      {"a", "k", "", 1, 5, "", "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.name << " " << row.type << " " << row.defaultType << " " << row.value);
    // A fresh document and DTD per row keep one row's declaration from making the next a
    // duplicate; the document exists only so a namespace has an element to be declared on.
    XmlTreeDocument owner;
    owner.Create("1.0");
    XmlTreeNode element;
    element.CreateRootElement(owner, "a", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
    XmlTreeNamespace ns;
    // Only the prefixed row gets a namespace, and its prefix shows in the saved name as p:k.
    if (*row.prefix != '\0') ns.Create(row.prefix, "urn:p", element);
    XmlTreeDTD dtd;
    ASSERT_TRUE(dtd.Create(XmlTreeEmptyDocument, "r", "", ""));
    XmlTreeAttrDecl declaration;
    EXPECT_EQ(row.saved != nullptr, declaration.Create(dtd, row.element, row.name, ns, row.type, row.defaultType,
                                                       row.value, Values(row.values)));
    const std::string saved = SavedDeclarations(dtd);
    EXPECT_EQ(row.saved != nullptr ? row.saved : "", saved);
    if (row.saved != nullptr) {
      // Counting what libxml2 reads back proves the text is not only as expected but loads as
      // exactly one declaration.
      EXPECT_EQ(1, DeclarationsLibxmlReads(saved));
    }
  }
}

// libxml2 keeps the values of a declaration it makes and frees those of one it
// refuses: each declaration gets its own copy, so the caller's stay intact.
TEST_F(XmlTreeAttrDeclTest, ValuesGivenToSeveralDeclarationsStayTheCallers) {
  // One enumeration is shared by three Create calls; the middle one repeats k on a, so it is
  // refused.
  const XmlTreeEnumeration values = Values("x|y");
  XmlTreeAttrDecl first, duplicate, second;
  ASSERT_TRUE(first.Create(m_dtd, "a", "k", XmlTreeEmptyNamespace, 9, 3, "", values));
  EXPECT_FALSE(duplicate.Create(m_dtd, "a", "k", XmlTreeEmptyNamespace, 9, 3, "", values));
  ASSERT_TRUE(second.Create(m_dtd, "a", "q", XmlTreeEmptyNamespace, 9, 1, "y", values));
  // The first declaration's stored value tree is not the caller's list, so it was given its own
  // copy.
  EXPECT_NE(values.GetEnumerationPtr(), reinterpret_cast<xmlAttribute*>(first.GetNodePtr())->tree);
  // The caller's list still reads x then y after the refused duplicate, whose copy was freed
  // instead of the original.
  EXPECT_STREQ("y", reinterpret_cast<const char*>(values.GetEnumerationPtr()->next->name));
  EXPECT_EQ("<!ATTLIST a k (x | y) #IMPLIED>\n<!ATTLIST a q (x | y) \"y\">\n", SavedDeclarations(m_dtd));
}

TEST_F(XmlTreeAttrDeclTest, ComparesAndReachesItsDtd) {
  XmlTreeAttrDecl k, q;
  ASSERT_TRUE(k.Create(m_dtd, "a", "k", XmlTreeEmptyNamespace, 1, 3, "", XmlTreeEmptyEnumeration));
  ASSERT_TRUE(q.Create(m_dtd, "a", "q", XmlTreeEmptyNamespace, 1, 3, "", XmlTreeEmptyEnumeration));
  // A copy equals the original, a different attribute name does not, and two empty wrappers are
  // equal.
  EXPECT_TRUE(k.IsEqual(XmlTreeAttrDecl(k)));
  EXPECT_FALSE(k.IsEqual(q));
  EXPECT_FALSE(k.IsEqual(XmlTreeEmptyAttrDecl));
  EXPECT_TRUE(XmlTreeAttrDecl().IsEqual(XmlTreeEmptyAttrDecl));
  // GetParent returns the DTD the declaration was made in; an empty declaration gives an empty
  // DTD.
  EXPECT_EQ(m_dtd.GetDtdPtr(), k.GetParent().GetDtdPtr());
  EXPECT_FALSE(XmlTreeEmptyAttrDecl.GetParent().IsNonEmpty());
}

}  // namespace
