#pragma once

#include <cstdint>
#include <memory>

// The decoding library's objects, named without its headers: a header that only
// holds a handle stays free of them, and so do the files that include it.
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

// Owning handles for the decoding library's objects, shared by every library that
// holds one. Adopt a pointer only once the call that made it succeeded (a failed
// open frees its context itself). AvPtr<uint8_t> holds a buffer the library
// allocated (av_malloc, av_image_alloc). The deleters are defined beside the
// library's calls in fw_platform, so holders need neither its headers nor its link.
namespace dsl {

struct AvFree {
  void operator()(AVFormatContext* p) const;
  void operator()(AVCodecContext* p) const;
  void operator()(AVFrame* p) const;
  void operator()(AVPacket* p) const;
  void operator()(SwsContext* p) const;
  void operator()(SwrContext* p) const;
  void operator()(uint8_t* p) const;
};
template <class T>
using AvPtr = std::unique_ptr<T, AvFree>;

}  // namespace dsl
