/*
 * Deleters that let std::unique_ptr own FFmpeg's contexts, frames and packets, a guard that
 * unreferences a packet when its scope ends, and FFmpeg error codes turned into text.
 */
#include "platform/FfmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
#include <libavutil/error.h>
}

// FFmpeg's free functions take the pointer's address and null it; only the local copy gets nulled.
void AvFormatClose::operator()(AVFormatContext *p) const { avformat_close_input(&p); }
void AvCodecFree::operator()(AVCodecContext *p) const { avcodec_free_context(&p); }
void AvFrameFree::operator()(AVFrame *p) const { av_frame_free(&p); }
void AvPacketFree::operator()(AVPacket *p) const { av_packet_free(&p); }
void SwsFree::operator()(SwsContext *p) const { sws_freeContext(p); }
void SwrFree::operator()(SwrContext *p) const { swr_free(&p); }

AvPacketUnref::~AvPacketUnref() { av_packet_unref(m_packet); }

QString ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}
