#pragma once

#include <cstddef>

// What one load of an XML file may ask of the program (XmlTreeDocument::LoadStream holds
// every load to these). A file that asks for more is refused whole, with the reason, before
// it can take seconds or gigabytes; a file within them is read in under two seconds.
//
// The limits come from what the program itself writes. Its largest file is a security
// project: one of a million hosts, each with an expiry date, is about 70 MB with host names
// of twenty characters, holds 1,000,004 elements and 1,000,001 attributes, and it loads.
// Every text the program writes is a path, a number, a date or a host, and no element gets
// more than one attribute. It writes no DOCTYPE, no entity and no reference to anything
// outside the file: a file's own entities (a hand edit, another tool) are read, within a
// budget of their own.
namespace XmlLoadLimits {

// The file's size: the million-host project with host names of thirty-odd characters.
inline constexpr std::size_t kMaxFileBytes = std::size_t{80} << 20;
// Elements, comments, processing instructions and CDATA sections, counted as the parser
// makes them (those an entity repeats are held by kMaxEntityBytes).
inline constexpr std::size_t kMaxNodes = std::size_t{1} << 20;
// Attributes, those a DTD gives by default included.
inline constexpr std::size_t kMaxAttributes = std::size_t{1} << 20;
// Attributes of one element, and attributes a DTD declares for one element: libxml2 compares
// each attribute of an element with every other one, so this is what keeps a start tag from
// taking minutes.
inline constexpr std::size_t kMaxAttributesPerElement = 100;
// One text: what libxml2 itself allows a text node, so that it never has to stop a parse
// half-way on its own.
inline constexpr std::size_t kMaxTextBytes = 10000000;
// The text a file's own entities may add, in element text and attribute values together
// (and the text a DTD's default attribute values add), counted at every reference as the
// whole of what the entity stands for, nested entities included.
inline constexpr std::size_t kMaxEntityBytes = std::size_t{1} << 20;
// References to the file's own entities, each nested reference counted every time the
// reference around it is.
inline constexpr std::size_t kMaxEntityReferences = 100000;
// libxml2 joins an entity's text to the text before it by measuring that text again; the
// lengths so measured may add up to this much (a tenth of a second or so).
inline constexpr std::size_t kMaxEntityJoinBytes = std::size_t{1} << 30;

}  // namespace XmlLoadLimits
