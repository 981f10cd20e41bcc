/*
 * Deleters for the ffmpeg owning pointers. The free functions that take a pointer to a pointer get
 * the address of a local copy, so only the object is released. PacketUnref unreferences a packet's
 * data at scope end, and the packet itself is kept.
 */
#include "platform/FFmpegPointers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace ffmpeg {

void FormatClose::operator()(AVFormatContext *p) const { avformat_close_input(&p); }
void CodecFree::operator()(AVCodecContext *p) const { avcodec_free_context(&p); }
void FrameFree::operator()(AVFrame *p) const { av_frame_free(&p); }
void PacketFree::operator()(AVPacket *p) const { av_packet_free(&p); }
void ScalerFree::operator()(SwsContext *p) const { sws_freeContext(p); }
void ResamplerFree::operator()(SwrContext *p) const { swr_free(&p); }

PacketUnref::~PacketUnref() { av_packet_unref(m_packet); }

} // namespace ffmpeg
