#pragma once

#include <wx/arrstr.h>

// The streams table's fixed choices: frame sizes in pixels (Width and Height columns),
// frame rates in frames per second and audio bit rates in kilobits per second. Each text
// passes through the translation look-up once, when its list is first asked for; the
// lists never change afterwards. Any thread may read them once built; build them on the
// GUI thread.
class ChoiceLists {
 public:
  // 61 texts: every multiple of 16 from 992 down to 32.
  static const wxArrayString& frameSizeChoices();
  // 25 texts from "3" to "30", with "12.5" between "12" and "13".
  static const wxArrayString& frameRateChoices();
  // 15 texts from "8" to "196".
  static const wxArrayString& audioBitrateChoices();
};
