#pragma once

#include <string>

#include "platform/CaptureTypes.h"
#include "platform/MediaType.h"
#include "platform/StreamConfig.h"

namespace dsl {

class CaptureFilter;

// One output of a capture filter: its category (capture or preview), the major
// type it carries (video or audio), its format, and whether the graph has
// connected it. The filter owns its pins; the graph sets the connected state
// while it is stopped.
class CapturePin : public StreamConfig {
 public:
  CapturePin(CaptureFilter* filter, std::string name, const Guid& category, const Guid& majorType, MediaType format)
      : m_filter(filter),
        m_name(std::move(name)),
        m_category(category),
        m_majorType(majorType),
        m_format(std::move(format)) {}

  CaptureFilter* filter() const { return m_filter; }
  const std::string& name() const { return m_name; }
  const Guid& category() const { return m_category; }
  const Guid& majorType() const { return m_majorType; }
  PinDirection direction() const { return PinDirection::Output; }
  bool isConnected() const { return m_connected; }
  void setConnected(bool connected) { m_connected = connected; }

  HRESULT GetFormat(MediaType* type) const override {
    if (!type) return E_POINTER;
    *type = m_format;
    return S_OK;
  }

 private:
  CaptureFilter* m_filter;
  std::string m_name;
  Guid m_category;
  Guid m_majorType;
  MediaType m_format;
  bool m_connected = false;
};

}  // namespace dsl
