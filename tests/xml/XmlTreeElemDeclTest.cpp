/*
 * Checks XmlTreeElemDecl, which declares one element in an XmlTreeDTD made without a document for
 * root r. Each case creates a declaration and saves the DTD through SavedDeclarations. An accepted
 * declaration must be read back by libxml2 as exactly one declaration, and a refused one must
 * leave nothing saved. Further cases cover redeclaring a name, who owns the content model,
 * comparison, and reaching the DTD and the attribute declarations.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>

#include "tests/xml/DtdTestSupport.h"
#include "xml/XmlTreeAttrDecl.h"
#include "xml/XmlTreeDTD.h"
#include "xml/XmlTreeElemContent.h"
#include "xml/XmlTreeElemDecl.h"
#include "xml/XmlTreeEnumeration.h"
#include "xml/XmlTreeNamespace.h"

namespace {

class XmlTreeElemDeclTest : public ::testing::Test {
 protected:
  // The ASSERT here stops every test in the fixture if the shared DTD cannot be made.
  void SetUp() override { ASSERT_TRUE(m_dtd.Create(XmlTreeEmptyDocument, "r", "", "")); }

  static XmlTreeElemContent Content(const wxString& name, int type, int occurrence) {
    XmlTreeElemContent content;
    content.Create(name, type, occurrence);
    return content;
  }

  XmlTreeDTD m_dtd;
};

TEST_F(XmlTreeElemDeclTest, DeclaresOnlyWhatLoadsAgain) {
  enum { kNone = 0 };
  struct Row {
    const char* name;
    int type;
    const char* contentName;
    int contentType;  // kNone: no content model
    int occurrence;
    const char* saved;  // nullptr: refused
  };
  // Types 1 to 4 save as EMPTY, ANY, #PCDATA mixed content and an element model. EMPTY and ANY
  // take no model, while the other two need one the output syntax can express; types 0 and 5 and a
  // name with a space are refused.
  const Row rows[] = {
      {"a", 1, "", kNone, 1, "<!ELEMENT a EMPTY>\n"},
      {"a", 2, "", kNone, 1, "<!ELEMENT a ANY>\n"},
      {"a", 3, "", 1, 1, "<!ELEMENT a (#PCDATA)>\n"},
      {"a", 3, "", 1, 3, "<!ELEMENT a (#PCDATA)*>\n"},
      {"a", 4, "b", 2, 3, "<!ELEMENT a (b)*>\n"},
      {"p:a", 4, "p:b", 2, 4, "<!ELEMENT p:a (p:b)+>\n"},
      {"a", 3, "", 1, 2, nullptr},   // "(#PCDATA)?" is no DTD syntax
      {"a", 4, "", 3, 1, nullptr},   // a sequence without branches
      {"a", 1, "b", 2, 1, nullptr},  // EMPTY takes no model
      {"a", 3, "", kNone, 1, nullptr},
      {"a b", 1, "", kNone, 1, nullptr},
      {"a", 0, "", kNone, 1, nullptr},
      {"a", 5, "", kNone, 1, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.name << " " << row.type << " " << row.contentType << " "
                                      << row.occurrence);
    // A fresh DTD per row, so an earlier declaration of a cannot make later rows fail as
    // duplicates.
    XmlTreeDTD dtd;
    ASSERT_TRUE(dtd.Create(XmlTreeEmptyDocument, "r", "", ""));
    const XmlTreeElemContent content =
        row.contentType == kNone ? XmlTreeEmptyElemContent : Content(row.contentName, row.contentType, row.occurrence);
    XmlTreeElemDecl declaration;
    EXPECT_EQ(row.saved != nullptr, declaration.Create(dtd, row.name, row.type, content));
    EXPECT_EQ(row.saved != nullptr, declaration.IsNonEmpty());
    const std::string saved = SavedDeclarations(dtd);
    // A refused declaration must leave the DTD saving as nothing at all.
    EXPECT_EQ(row.saved != nullptr ? row.saved : "", saved);
    if (row.saved != nullptr) {
      EXPECT_EQ(1, DeclarationsLibxmlReads(saved));
    }
  }
}

TEST_F(XmlTreeElemDeclTest, SecondDeclarationIsRefusedAndTheModelStaysTheCallers) {
  const XmlTreeElemContent content = Content("b", 2, 3);
  XmlTreeElemDecl first;
  ASSERT_TRUE(first.Create(m_dtd, "a", 4, content));
  // The declaration holds its own model, not the caller's pointer.
  EXPECT_NE(content.GetContentPtr(), reinterpret_cast<xmlElement*>(first.GetNodePtr())->content);
  // second starts as a copy of first; the refused redeclaration must empty second, while first's
  // entry stays in the saved DTD.
  XmlTreeElemDecl second = first;
  EXPECT_FALSE(second.Create(m_dtd, "a", 1, XmlTreeEmptyElemContent));
  EXPECT_FALSE(second.IsNonEmpty());
  // The caller's model is still there after both the creation and the refusal.
  EXPECT_TRUE(content.IsNonEmpty());
  EXPECT_EQ("<!ELEMENT a (b)*>\n", SavedDeclarations(m_dtd));
}

TEST_F(XmlTreeElemDeclTest, ComparesAndReachesItsDtdAndAttributes) {
  XmlTreeElemDecl a, b;
  ASSERT_TRUE(a.Create(m_dtd, "a", 1, XmlTreeEmptyElemContent));
  ASSERT_TRUE(b.Create(m_dtd, "b", 1, XmlTreeEmptyElemContent));
  EXPECT_TRUE(a.IsEqual(XmlTreeElemDecl(a)));
  EXPECT_FALSE(a.IsEqual(b));
  EXPECT_FALSE(a.IsEqual(XmlTreeEmptyElemDecl));
  EXPECT_TRUE(XmlTreeElemDecl().IsEqual(XmlTreeEmptyElemDecl));

  // GetParent gives the DTD the declaration lives in; an empty declaration has none.
  EXPECT_EQ(m_dtd.GetDtdPtr(), a.GetParent().GetDtdPtr());
  EXPECT_FALSE(XmlTreeEmptyElemDecl.GetParent().IsNonEmpty());
  EXPECT_FALSE(a.GetAttributes().IsNonEmpty());
  // Once an attribute k is declared for a, GetAttributes on a's declaration reaches it.
  ASSERT_TRUE(m_dtd.AddAttrDecl("a", "k", XmlTreeEmptyNamespace, 1, 3, "", XmlTreeEmptyEnumeration));
  const XmlTreeAttrDecl attribute = a.GetAttributes();
  ASSERT_TRUE(attribute.IsNonEmpty());
  EXPECT_STREQ("k", reinterpret_cast<const char*>(attribute.GetNodePtr()->name));
  EXPECT_FALSE(XmlTreeEmptyElemDecl.GetAttributes().IsNonEmpty());
}

}  // namespace
