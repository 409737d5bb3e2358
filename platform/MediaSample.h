#pragma once

#include <cstdint>

#include "platform/DsTypes.h"

namespace dsl {

class MediaType;

// One block of media handed to a renderer's Receive: the bytes, their times and
// the connected media type. It only points at memory the streaming thread owns;
// the bytes are valid for the duration of the Receive call.
class MediaSample {
 public:
  MediaSample(uint8_t* data, int32_t length, REFERENCE_TIME start, REFERENCE_TIME stop, const MediaType* type)
      : m_data(data), m_length(length), m_start(start), m_stop(stop), m_type(type) {}

  HRESULT GetPointer(uint8_t** data) const {
    if (!data) return E_POINTER;
    *data = m_data;
    return S_OK;
  }
  int32_t GetActualDataLength() const { return m_length; }
  // Times relative to the start of the delivered window, 100-ns units.
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) const {
    if (!start || !stop) return E_POINTER;
    *start = m_start;
    *stop = m_stop;
    return S_OK;
  }
  const MediaType* GetMediaType() const { return m_type; }
  // The times the stream's own stamps give the sample, from the file's
  // start, where its time above is where it was placed on the stream's
  // timeline; VFW_E_MEDIA_TIME_NOT_SET when none were set.
  HRESULT GetMediaTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) const {
    if (!start || !stop) return E_POINTER;
    if (!m_hasMediaTime) return VFW_E_MEDIA_TIME_NOT_SET;
    *start = m_mediaStart;
    *stop = m_mediaStop;
    return S_OK;
  }
  void SetMediaTime(REFERENCE_TIME start, REFERENCE_TIME stop) {
    m_mediaStart = start;
    m_mediaStop = stop;
    m_hasMediaTime = true;
  }
  // A picture that is no new one: the picture on show stays on show up to the
  // sample's stop (this one, where none is shown yet). A branch hands these on
  // across a hole, so that what follows the hole is never waited for in one
  // piece.
  bool IsHoldOver() const { return m_holdOver; }
  void SetHoldOver() { m_holdOver = true; }

 private:
  uint8_t* m_data;
  int32_t m_length;
  REFERENCE_TIME m_start;
  REFERENCE_TIME m_stop;
  const MediaType* m_type;
  bool m_hasMediaTime = false;
  REFERENCE_TIME m_mediaStart = 0;
  REFERENCE_TIME m_mediaStop = 0;
  bool m_holdOver = false;
};

}  // namespace dsl
