#pragma once

#include <cstddef>
#include <string>

struct _xmlDoc;

// What a save must not write (internal to the layer): a document that a load of the file
// would refuse (XmlLoadLimits.h) or could not read back as it stands. Checked before a byte
// is written, so every file the layer saves loads again, holding what was saved.
//
// Each check gives "" when the document passes, otherwise the reason for the user, naming
// the limit, the number and, for a text, where it stands (`video_setting/VIDEO/input`,
// `security/SECTION_CODEBASE/codebase[3]`). GUI thread only, like the layer.
class XmlTreeSaveCheck {
 public:
  // Its nodes and attributes (all of them, and per element), every text's length, and every
  // character of its texts, attribute values, comments and instructions: XML 1.0 cannot hold
  // a control character other than tab and line ends, nor U+FFFE, U+FFFF or a surrogate.
  static std::string Tree(const _xmlDoc* doc);
  // The size of the bytes the save would write.
  static std::string Size(std::size_t bytes);
};
