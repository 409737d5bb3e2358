#pragma once

#include <string>

#include "platform/MediaType.h"
#include "platform/capture/CaptureTypes.h"
#include "platform/capture/StreamConfig.h"

namespace dsl {

class CaptureFilter;

// One output of a capture filter: its category (capture or preview), the major
// type it carries (video or audio), its format, and whether the graph has
// connected it. The filter owns its pins; the graph sets the connected state
// while it is stopped, and the capture graph builder notes the type it
// connected with.
//
// A tee is an output the filter adds to carry what another of its outputs
// carries (a preview of sound, which no device has an output of its own for):
// teeSource() names that output, null for the device's own outputs.
class CapturePin : public StreamConfig {
 public:
  CapturePin(CaptureFilter* filter, std::string name, const Guid& category, const Guid& majorType, MediaType format,
             CapturePin* teeSource = nullptr)
      : m_filter(filter),
        m_name(std::move(name)),
        m_category(category),
        m_majorType(majorType),
        m_format(std::move(format)),
        m_teeSource(teeSource) {}

  CaptureFilter* filter() const { return m_filter; }
  const std::string& name() const { return m_name; }
  const Guid& category() const { return m_category; }
  const Guid& majorType() const { return m_majorType; }
  PinDirection direction() const { return PinDirection::Output; }
  bool isConnected() const { return m_connected; }
  void setConnected(bool connected) { m_connected = connected; }
  CapturePin* teeSource() const { return m_teeSource; }
  // The type of the builder's last connection of this output; meaningful
  // while it is connected.
  const MediaType& connectedType() const { return m_connectedType; }
  void setConnectedType(MediaType type) { m_connectedType = std::move(type); }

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
  CapturePin* m_teeSource;
  MediaType m_connectedType;
  bool m_connected = false;
};

}  // namespace dsl
