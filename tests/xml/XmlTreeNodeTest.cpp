/*
 * Exercises the node wrapper: searching children, walking siblings and parents, comparing nodes,
 * and linking, moving, copying, replacing and wrapping them. It also covers the checks that keep a
 * built document loadable. Many tests save the tree to a temporary directory and load it again
 * through Reload. Reload reports parser errors into a string that starts as a sentinel, so an
 * empty string afterwards shows the errors were written and there were none. Saved returns the
 * written bytes so a failing check can show the file. ParseKeepingReferences bypasses the layer's
 * own load, so entity reference nodes and DTD nodes remain in the tree for the walk tests.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/xml/LibxmlHeapProbe.h"
#include "tests/xml/XmlTestDocuments.h"
#include "xml/XmlHelpers.h"

namespace {

class XmlTreeNodeTest : public ::testing::Test {
 protected:
  XmlTreeDocument Parse(const std::string& text) { return ParseFile(m_dir.file("in.xml"), text); }
  // As libxml2 parses a document without substituting entities: a reference to one of
  // the document's own entities stays in the tree as a reference node, linked to the
  // declaration. The layer's own load leaves no such node (the text stands there).
  static XmlTreeDocument ParseKeepingReferences(const std::string& text) {
    // XML_PARSE_NONET keeps the parser off the network. XML_PARSE_NODICT has names allocated per
    // node rather than shared from a dictionary. Without XML_PARSE_NOENT, entity references are
    // not substituted.
    xmlDoc* raw =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NODICT);
    EXPECT_NE(nullptr, raw);
    return XmlTreeDocument(raw);
  }
  XmlTreeDocument Reload(const XmlTreeDocument& doc, wxString* errors) {
    return SaveAndLoad(doc, m_dir.file("out.xml"), errors);
  }

  std::string Saved() {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(m_dir.file("out.xml"));
    return std::string(bytes.begin(), bytes.end());
  }

  TestTempDir m_dir;
};

TEST_F(XmlTreeNodeTest, FindChildFollowsTheSearchRules) {
  XmlTreeDocument doc = Parse(
      "<r>"
      "<VIDEO_SETTING/>"
      "<!-- c --><x><deep><target>1</target></deep></x>"
      "<row>a</row><row>b</row><row>c</row>"
      "<q><a><m>inner</m></a><m>second</m><m>third</m></q>"
      "<n xmlns=\"urn:n\"><spaced/></n>"
      "</r>");
  const XmlTreeNode root = doc.GetRoot();
  // Names match without case, so "video_setting" finds VIDEO_SETTING.
  EXPECT_EQ("VIDEO_SETTING", root.FindChild("video_setting", "", 0, true, true).GetName());
  // With the fifth argument true the search descends, finding target under x and deep; with it
  // false, only direct children are searched.
  EXPECT_EQ("1", XmlHelpers::getElementText(root.FindChild("target", "", 0, true, true)));
  EXPECT_TRUE(root.FindChild("target", "", 0, true, false).IsSame(XmlTreeEmptyNode));
  // The third argument skips that many matches: 1 passes over the first row and returns the one
  // holding b.
  EXPECT_EQ("b", XmlHelpers::getElementText(root.FindChild("row", "", 1, true, false)));
  EXPECT_EQ("b", XmlHelpers::getElementText(root.FindChildByName("row", 1)));
  // A match inside the first child's subtree does not lower the skip of its siblings.
  const XmlTreeNode q = root.FindChild("q", "", 0, true, true);
  // q's children are a, then m "second", then m "third". With skip 1, "second" is skipped and
  // "third" returned; "inner" under a does not use up the skip.
  EXPECT_EQ("third", XmlHelpers::getElementText(q.FindChild("m", "", 1, true, true)));
  // With the fourth argument true, an element in the default namespace urn:n is not found; with it
  // false it is.
  EXPECT_TRUE(root.FindChild("spaced", "", 0, true, true).IsSame(XmlTreeEmptyNode));
  EXPECT_EQ("spaced", root.FindChild("spaced", "", 0, false, true).GetName());
  EXPECT_TRUE(root.FindChild("absent", "", 0, true, true).IsSame(XmlTreeEmptyNode));
  // Searching from the empty node gives the empty node back.
  EXPECT_TRUE(XmlTreeEmptyNode.FindChild("row", "", 0, true, true).IsSame(XmlTreeEmptyNode));
}

TEST_F(XmlTreeNodeTest, WalksNeverHandOutDtdsOrEntities) {
  XmlTreeDocument doc = ParseKeepingReferences(
      "<!-- first --><!DOCTYPE r [<!ENTITY e \"<b>in entity</b>\">]>"
      "<r><a>x &e; y</a><b>outside</b></r>");
  // The comment comes before the DOCTYPE, so it is the document node's first child.
  const XmlTreeNode comment(xmlDocGetRootElement(doc.GetDocPtr())->parent->children);
  ASSERT_EQ(XML_COMMENT_NODE, comment.GetNodePtr()->type);
  EXPECT_EQ("r", comment.GetNext().GetName());  // the DTD between them is skipped
  const XmlTreeNode a = doc.GetRoot().FindChild("a", "", 0, true, true);
  // a's children are the text "x ", the reference to e, and the text " y"; GetNext from the first
  // reaches the reference.
  const XmlTreeNode reference = a.GetChildren().GetNext();
  ASSERT_EQ(XML_ENTITY_REF_NODE, reference.GetNodePtr()->type);
  // In libxml2 a reference node's children lead to the entity; the wrapper reports none, so a walk
  // stops there.
  EXPECT_TRUE(reference.GetChildren().IsSame(XmlTreeEmptyNode));
  EXPECT_EQ("outside", XmlHelpers::getElementText(doc.GetRoot().FindChild("b", "", 0, true, true)));
  // The root's parent is the document node, which the walk reports as the empty node.
  EXPECT_TRUE(doc.GetRoot().GetParent().IsSame(XmlTreeEmptyNode));
  EXPECT_EQ("r", a.GetParent().GetName());
}

TEST_F(XmlTreeNodeTest, EqualityComparesNamesIgnoringCaseAndContentExactly) {
  XmlTreeDocument doc;
  XmlTreeNode root = NewRoot(doc, "root");
  const XmlTreeNode row1 = root.AddElementChild("Row");
  const XmlTreeNode row2 = root.AddElementChild("row");
  const XmlTreeNode lowerA = row1.AddTextChild("", "a");
  const XmlTreeNode upperA = row2.AddTextChild("", "A");
  const XmlTreeNode otherA = row2.AddCommentChild("a");
  EXPECT_TRUE(XmlTreeNode().IsEqual(XmlTreeEmptyNode));
  EXPECT_FALSE(row1.IsEqual(XmlTreeEmptyNode));
  // Element names compare without case, so Row equals row. Text content compares exactly, so "a"
  // differs from "A".
  EXPECT_TRUE(row1.IsEqual(row2));
  EXPECT_FALSE(lowerA.IsEqual(upperA));
  EXPECT_FALSE(lowerA.IsEqual(otherA));  // same content, other type
  // IsSame holds for Row and row but not for an element in a namespace, while IsEqual ignores the
  // namespace.
  EXPECT_TRUE(row1.IsSame(row2));
  XmlTreeNode spaced = root.AddElementChild("row");
  spaced.SetNamespaceRecursively(root.AddNamespace("p", "urn:p"));
  EXPECT_TRUE(row1.IsEqual(spaced));
  EXPECT_FALSE(row1.IsSame(spaced));
}

// libxml2 merges a text appended next to a text and frees the appended node;
// held wrappers of it must stay valid, whichever way it was linked.
TEST_F(XmlTreeNodeTest, TextLinkedNextToTextStaysItsOwnNode) {
  // Covers three ways of linking (as last child, after the text, before it), each with two release
  // orders. In every case the new text "cd" sits next to the text "ab". copy2 must still read "cd"
  // after the others are released, including when the root, the element and the document wrapper
  // go first.
  for (int way = 0; way < 3; ++way) {
    for (bool parentFirst : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "way " << way << (parentFirst ? " parent first" : " text first"));
      XmlTreeDocument doc;
      std::optional<XmlTreeNode> root(NewRoot(doc, "root"));
      std::optional<XmlTreeNode> element(root->AddElementChild("e"));
      std::optional<XmlTreeNode> first(element->AddTextChild("", "ab"));
      std::optional<XmlTreeNode> added;
      added.emplace();
      added->CreateUnlinked(3, doc, "", "cd", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
      std::optional<XmlTreeNode> copy1(*added), copy2(*added);
      bool linked = false;
      if (way == 0) linked = element->AddChild(*added);
      if (way == 1) linked = first->AddNextSibling(*added);
      if (way == 2) linked = first->AddPrevSibling(*added);
      ASSERT_TRUE(linked);
      // Linking before the first text gives "cdab"; the other two ways give "abcd".
      EXPECT_EQ(way == 2 ? "cdab" : "abcd", XmlHelpers::getElementText(*element));
      EXPECT_EQ("cd", copy2->GetContent());
      if (parentFirst) {
        root.reset();
        element.reset();
        // The document wrapper is asked to release while wrappers of both texts are still held.
        doc.DestroyIfUnlinked();
      }
      added.reset();
      copy1.reset();
      first.reset();
      EXPECT_EQ("cd", copy2->GetContent());
      copy2.reset();
    }
  }
}

TEST_F(XmlTreeNodeTest, AddChildMovesANodeAndRefusesCycles) {
  XmlTreeDocument doc;
  XmlTreeNode root = NewRoot(doc, "root");
  XmlTreeNode left = root.AddElementChild("left");
  XmlTreeNode right = root.AddElementChild("right");
  XmlTreeNode item = left.AddElementChild("item");
  ASSERT_TRUE(right.AddChild(item));
  EXPECT_TRUE(left.GetChildren().IsSame(XmlTreeEmptyNode));
  EXPECT_EQ("item", right.GetChildren().GetName());
  EXPECT_EQ("right", item.GetParent().GetName());
  // Making root a child of its own descendant, or item a child of itself, is refused, as is the
  // empty node.
  EXPECT_FALSE(item.AddChild(root));
  EXPECT_FALSE(item.AddChild(item));
  EXPECT_FALSE(right.AddChild(XmlTreeEmptyNode));
  // The refused calls leave left, root's first child, with no children.
  EXPECT_FALSE(root.GetChildren().GetChildren().IsNonEmpty());
  EXPECT_EQ("right", left.GetNext().GetName());
  EXPECT_TRUE(right.GetNext().IsSame(XmlTreeEmptyNode));
  EXPECT_TRUE(XmlTreeEmptyNode.GetNext().IsSame(XmlTreeEmptyNode));
  // A second root element is refused.
  XmlTreeNode extra;
  extra.CreateUnlinked(1, doc, "extra", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  EXPECT_FALSE(root.AddNextSibling(extra));
  // A comment may stand beside the root: the one just made under root is moved there.
  EXPECT_TRUE(root.AddNextSibling(root.AddCommentChild("ok")));
}

TEST_F(XmlTreeNodeTest, BuildLinksTheGivenSiblingRightAfterTheNewNode) {
  XmlTreeDocument doc;
  XmlTreeNode root = NewRoot(doc, "root");
  root.AddElementChild("first");
  XmlTreeNode last = root.AddElementChild("last");
  XmlTreeNode sibling;
  sibling.CreateUnlinked(1, doc, "sibling", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  XmlTreeNode made;
  // The last argument, sibling, is linked right after made, and made itself goes after last.
  made.CreateChild(1, root, "made", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty, sibling);
  EXPECT_EQ("sibling", made.GetNext().GetName());
  EXPECT_EQ("made", last.GetNext().GetName());
}

TEST_F(XmlTreeNodeTest, AddChildGivesItsNamespaceToElementsThatHaveNone) {
  XmlTreeDocument doc;
  XmlTreeNode root = NewRoot(doc, "root");
  XmlTreeNode parent = root.AddElementChild("parent");
  parent.SetNamespaceRecursively(parent.AddNamespace("p", "urn:p"));
  XmlTreeNode child;
  child.CreateUnlinked(1, doc, "child", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  XmlTreeNode grandchild = child.AddElementChild("grandchild");
  XmlTreeNode own = child.AddElementChild("own");
  own.SetNamespaceRecursively(own.AddNamespace("o", "urn:o"));
  ASSERT_TRUE(parent.AddChild(child));
  // child and grandchild had no namespace and take the parent's urn:p; own keeps its urn:o. The
  // clean reload below shows the prefixes are declared where they are used.
  EXPECT_EQ("urn:p", child.GetNamespace().GetURI());
  EXPECT_EQ("urn:p", grandchild.GetNamespace().GetURI());
  EXPECT_EQ("urn:o", own.GetNamespace().GetURI());
  wxString errors = "sentinel";
  Reload(doc, &errors);
  EXPECT_EQ("", errors) << Saved();
}

TEST_F(XmlTreeNodeTest, BuildersNeverWriteAFileThatFailsToLoad) {
  XmlTreeDocument doc;
  XmlTreeNode root = NewRoot(doc, "root");
  root.AddProperty("k", "1");
  root.AddProperty("k", "2");
  // The second value wins, and the clean reload shows only one k attribute was written.
  EXPECT_EQ("2", root.GetPropertyValueOr("k", "none"));
  XmlTreeNode defaulted = root.AddElementChild("defaulted");
  XmlTreeNamespace ns = defaulted.AddNamespace("", "urn:default");
  ASSERT_TRUE(ns.IsNonEmpty());
  // A second default declaration, or a second declaration of prefix d on the same element, is
  // refused.
  EXPECT_FALSE(defaulted.AddNamespace("", "urn:again").IsNonEmpty());
  EXPECT_TRUE(defaulted.AddNamespace("d", "urn:d").IsNonEmpty());
  EXPECT_FALSE(defaulted.AddNamespace("d", "urn:d2").IsNonEmpty());
  // Texts that would break the markup are refused: "--" inside a comment or "-" at its end, "]]>"
  // in CDATA, a name with a space, the PI target "xml", and "?>" in PI data.
  EXPECT_FALSE(root.AddCommentChild("a--b").IsNonEmpty());
  EXPECT_FALSE(root.AddCommentChild("ends-").IsNonEmpty());
  EXPECT_FALSE(root.AddCDataChild("x]]>y").IsNonEmpty());
  EXPECT_FALSE(root.AddElementChild("two words").IsNonEmpty());
  EXPECT_FALSE(root.AddPIChild("xml", "x").IsNonEmpty());
  EXPECT_FALSE(root.AddPIChild("pi", "a?>b").IsNonEmpty());
  EXPECT_TRUE(root.AddCDataChild("<raw & data>").IsNonEmpty());
  EXPECT_TRUE(root.AddCommentChild("fine").IsNonEmpty());
  EXPECT_TRUE(root.AddPIChild("pi", "data").IsNonEmpty());
  EXPECT_TRUE(root.AddTextChild("count", "5").IsNonEmpty());
  // The text is stored literally, so "&foo;" is escaped when saved and reads back as the same five
  // characters.
  root.AddTextChild("literal", "&foo;");
  root.AddLineBreaks(2);
  wxString errors = "sentinel";
  XmlTreeDocument back = Reload(doc, &errors);
  EXPECT_EQ("", errors) << Saved();
  EXPECT_EQ("5", XmlHelpers::getElementText(back.GetRoot().FindChild("count", "", 0, true, true)));
  EXPECT_EQ("&foo;", XmlHelpers::getElementText(back.GetRoot().FindChild("literal", "", 0, true, true)));
  // The processing instruction added through root comes back as the node just before the root
  // element, at document level.
  EXPECT_EQ(XML_PI_NODE, xmlDocGetRootElement(back.GetDocPtr())->prev->type);
}

TEST_F(XmlTreeNodeTest, AddTextChildLinksAKnownEntityReference) {
  XmlTreeDocument doc;
  XmlTreeNode root = NewRoot(doc, "root");
  // "&amp;" names a known entity, so AddTextChild links a reference node rather than a text node,
  // unlike "&foo;" in the test above.
  const XmlTreeNode reference = root.AddTextChild("", "&amp;");
  ASSERT_TRUE(reference.IsNonEmpty());
  EXPECT_EQ(XML_ENTITY_REF_NODE, reference.GetNodePtr()->type);
  EXPECT_EQ("root", reference.GetParent().GetName());
  wxString errors = "sentinel";
  Reload(doc, &errors);
  EXPECT_EQ("", errors);
  // The reference is saved as written, not escaped a second time.
  EXPECT_NE(std::string::npos, Saved().find("<root>&amp;</root>"));
}

TEST_F(XmlTreeNodeTest, NodesMovedOrCopiedBetweenDocumentsSurviveTheSource) {
  XmlTreeDocument target;
  XmlTreeNode holder = NewRoot(target, "holder");
  XmlTreeNode moved, copied;
  {
    XmlTreeDocument source = ParseKeepingReferences(
        "<!DOCTYPE r [<!ENTITY e \"ent\">]>"
        "<r xmlns:p=\"urn:p\" xml:lang=\"en\"><p:a p:k=\"v\">x &e; y<p:b xml:space=\"preserve\"/></p:a></r>");
    const XmlTreeNode a = source.GetRoot().GetChildren();
    // DeepCopy builds a copy of a for target. The next lines move a's own node into holder, out of
    // source.
    copied = a.DeepCopy(target);
    moved = a;
    ASSERT_TRUE(holder.AddChild(moved));
    holder.AddChild(copied);
  }
  // Both still resolve urn:p after the source wrapper has gone at the end of the block.
  EXPECT_EQ("urn:p", moved.GetNamespace().GetURI());
  EXPECT_EQ("urn:p", copied.GetNamespace().GetURI());
  wxString errors = "sentinel";
  XmlTreeDocument back = Reload(target, &errors);
  // Both subtrees still hold a reference to e, whose declaration did not come along, so the reload
  // reports it.
  EXPECT_NE(wxString::npos, errors.find("Entity 'e' not defined")) << Saved();  // the DTD stayed behind
  const XmlTreeNode b = back.GetRoot().FindChild("b", "", 0, false, true);
  // The prefixed b deep inside the moved subtree still resolves its namespace after the reload.
  EXPECT_EQ("urn:p", b.GetNamespace().GetURI());
}

TEST_F(XmlTreeNodeTest, ReplaceAndWrapKeepTheTreeWhole) {
  XmlTreeDocument doc;
  XmlTreeNode root = NewRoot(doc, "root");
  XmlTreeNode old = root.AddElementChild("old");
  root.AddElementChild("after");
  XmlTreeNode fresh;
  fresh.CreateUnlinked(1, doc, "fresh", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  XmlTreeNode result = old.Replace(fresh);
  // Replace leaves old and its result referring to fresh, which takes old's place before after.
  EXPECT_EQ("fresh", old.GetName());
  EXPECT_EQ("fresh", result.GetName());
  EXPECT_EQ("fresh", root.GetChildren().GetName());
  EXPECT_EQ("after", root.GetChildren().GetNext().GetName());
  XmlTreeNode inner = root.GetChildren();
  XmlTreeNode outer = inner.WrapInNewElement("outer", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  // WrapInNewElement likewise points inner at the new outer element, which takes fresh as its
  // child and fresh's place before after.
  EXPECT_EQ("outer", inner.GetName());
  EXPECT_EQ("fresh", outer.GetChildren().GetName());
  EXPECT_EQ("after", outer.GetNext().GetName());
  // UpperCaseNames rewrites names through the subtree, and LowerCaseNames turns them back, root
  // included. The clean reload shows the rewritten tree still saves well-formed.
  root.UpperCaseNames();
  EXPECT_EQ("OUTER", outer.GetName());
  root.LowerCaseNames();
  EXPECT_EQ("root", doc.GetRoot().GetName());
  wxString errors = "sentinel";
  Reload(doc, &errors);
  EXPECT_EQ("", errors);
}

}  // namespace
