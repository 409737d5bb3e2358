/*
 * Defines AvFree's overloads, each passing the held pointer to the decoding library's matching
 * release call, so AvPtr holders free these objects without including the library's headers.
 */
#include "platform/AvHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace dsl {

void AvFree::operator()(AVFormatContext* p) const { avformat_close_input(&p); }
void AvFree::operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
void AvFree::operator()(AVFrame* p) const { av_frame_free(&p); }
void AvFree::operator()(AVPacket* p) const { av_packet_free(&p); }
// Unlike the others, this call takes the pointer itself rather than its address.
void AvFree::operator()(SwsContext* p) const { sws_freeContext(p); }
void AvFree::operator()(SwrContext* p) const { swr_free(&p); }
void AvFree::operator()(uint8_t* p) const { av_free(p); }

}  // namespace dsl
