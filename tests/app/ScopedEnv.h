#pragma once

#include <wx/string.h>
#include <wx/utils.h>

// Sets or clears one environment variable for the time of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    m_had = wxGetEnv(name, &m_old);
    if (value) {
      wxSetEnv(name, value);
    } else {
      wxUnsetEnv(name);
    }
  }
  ~ScopedEnv() {
    if (m_had) {
      wxSetEnv(m_name, m_old);
    } else {
      wxUnsetEnv(m_name);
    }
  }

 private:
  const char* m_name;
  wxString m_old;
  bool m_had = false;
};
