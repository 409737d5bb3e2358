#pragma once

#include <cstddef>

// What one XML file of the program may hold, on both sides: XmlTreeDocument::LoadStream
// refuses a file that asks for more, whole, with the reason, before it can take seconds or
// gigabytes, and SaveFile/SaveStream refuse to write a document that holds more, before a
// byte is written, so every file the program saves loads again. A file within them is
// read in a few seconds.
//
// The file kinds state their own maxima within these (the batch's rows, the security
// project's hosts: BatchSettingsFile.h, SecurityProjectFile.h); every text the program
// writes is a path, a number, a date, a name or a host, and no element gets more than one
// attribute. It writes no DOCTYPE, no entity and no reference to anything outside the file:
// a file's own entities and attribute defaults (a hand edit, another tool) are read, within
// a budget of their own; a DTD outside the file is refused.
namespace XmlLoadLimits {

// The file's size. A load holds the file's bytes twice while the parser starts, so this is
// what keeps a refused file within a few hundred megabytes.
inline constexpr std::size_t kMaxFileBytes = std::size_t{80} << 20;
// Elements, comments, processing instructions and CDATA sections, counted as the parser
// makes them (those an entity repeats are held by kMaxEntityBytes). Those the file spells
// out are counted before the parse, so a file with too many builds no tree.
inline constexpr std::size_t kMaxNodes = std::size_t{1} << 20;
// Attributes, those a DTD gives by default included (namespace declarations too).
inline constexpr std::size_t kMaxAttributes = std::size_t{1} << 20;
// Attributes of one element, and attributes a DTD declares for one element: libxml2 compares
// each attribute of an element with every other one, so this is what keeps a start tag from
// taking minutes.
inline constexpr std::size_t kMaxAttributesPerElement = 100;
// One text (an attribute value too): what libxml2 itself allows a text node, so that it
// never has to stop a parse half-way on its own.
inline constexpr std::size_t kMaxTextBytes = 10000000;
// The text a file's own entities may add, in element text and attribute values together
// (and the text a DTD's default attributes add, each counted as written out: name="value"),
// counted at every reference as the whole of what the entity stands for, nested entities
// included.
inline constexpr std::size_t kMaxEntityBytes = std::size_t{1} << 20;
// References to the file's own entities, each nested reference counted every time the
// reference around it is.
inline constexpr std::size_t kMaxEntityReferences = 100000;
// Entities within entities: libxml2 stops expanding entities nested deeper than this
// (without XML_PARSE_HUGE), so a deeper one is refused before it gets there.
inline constexpr int kMaxEntityNesting = 40;
// libxml2 joins an entity's text to the text before it by measuring that text again; the
// lengths so measured may add up to this much (a tenth of a second or so).
inline constexpr std::size_t kMaxEntityJoinBytes = std::size_t{1} << 30;

}  // namespace XmlLoadLimits
