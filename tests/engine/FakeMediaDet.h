/*
 * Stands in for dsl::MediaDet in tests by answering each query from a scripted list of streams.
 * put_CurrentStream selects an entry, and every getter afterwards reads that entry. The selection
 * starts at stream 0. put_Filename succeeds or fails only according to the opens flag and does not
 * change which stream is selected.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/decoding/MediaDet.h"

// A media detector that answers from a script: for each stream its major type,
// media type, length (or a failed length query) and frame-rate answer.
class FakeMediaDet : public dsl::MediaDet {
 public:
  struct Stream {
    dsl::Guid major;
    dsl::MediaType type;
    double length = -1.0;  // negative: the query fails
    double rate = 0.0;
    // Returned by get_FrameRate, which still writes rate, so a caller can get a rate value
    // alongside a failure code.
    dsl::HRESULT rateAnswer = dsl::S_OK;
  };

  static Stream Audio(double length, int channels = 2, int rate = 44100) {
    // Audio streams report a rate of 0 and answer S_FALSE when asked for a frame rate.
    return Stream{dsl::MEDIATYPE_Audio, dsl::MediaType::AudioPcm(channels, rate), length, 0.0, dsl::S_FALSE};
  }
  static Stream Video(double length, double rate, dsl::HRESULT rateAnswer = dsl::S_OK, int width = 320,
                      int height = 240) {
    return Stream{dsl::MEDIATYPE_Video, dsl::MediaType::Video(dsl::MEDIASUBTYPE_IYUV, width, height, 400000), length,
                  rate, rateAnswer};
  }

  explicit FakeMediaDet(std::vector<Stream> streams, bool opens = true)
      : m_streams(std::move(streams)), m_opens(opens) {}

  dsl::HRESULT put_Filename(const std::string&) override { return m_opens ? dsl::S_OK : dsl::VFW_E_UNKNOWN_FILE_TYPE; }
  dsl::HRESULT get_OutputStreams(long* count) override {
    *count = static_cast<long>(m_streams.size());
    return dsl::S_OK;
  }
  dsl::HRESULT put_CurrentStream(long index) override {
    // An out-of-range index returns E_INVALIDARG and leaves the current selection where it was.
    if (index < 0 || static_cast<size_t>(index) >= m_streams.size()) return dsl::E_INVALIDARG;
    m_current = static_cast<size_t>(index);
    return dsl::S_OK;
  }
  dsl::HRESULT get_StreamType(dsl::Guid* major) override {
    *major = m_streams[m_current].major;
    return dsl::S_OK;
  }
  dsl::HRESULT get_StreamMediaType(dsl::MediaType* type) override {
    *type = m_streams[m_current].type;
    return dsl::S_OK;
  }
  dsl::HRESULT get_StreamLength(double* seconds) override {
    // A scripted length below zero makes the query fail without writing the output.
    if (m_streams[m_current].length < 0) return dsl::E_FAIL;
    *seconds = m_streams[m_current].length;
    return dsl::S_OK;
  }
  dsl::HRESULT get_FrameRate(double* rate) override {
    *rate = m_streams[m_current].rate;
    return m_streams[m_current].rateAnswer;
  }

 private:
  std::vector<Stream> m_streams;
  bool m_opens;
  size_t m_current = 0;
};
