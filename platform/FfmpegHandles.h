#pragma once

#include <QString>

#include <memory>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

// Owners of FFmpeg's objects: every FFmpeg object in Marlow is held by one of these, so nothing
// frees one by hand.
struct AvFormatClose { void operator()(AVFormatContext *p) const; };
struct AvCodecFree { void operator()(AVCodecContext *p) const; };
struct AvFrameFree { void operator()(AVFrame *p) const; };
struct AvPacketFree { void operator()(AVPacket *p) const; };
struct SwsFree { void operator()(SwsContext *p) const; };
struct SwrFree { void operator()(SwrContext *p) const; };

using AvFormatHandle = std::unique_ptr<AVFormatContext, AvFormatClose>;
using AvCodecHandle = std::unique_ptr<AVCodecContext, AvCodecFree>;
using AvFrameHandle = std::unique_ptr<AVFrame, AvFrameFree>;
using AvPacketHandle = std::unique_ptr<AVPacket, AvPacketFree>;
using SwsHandle = std::unique_ptr<SwsContext, SwsFree>;
using SwrHandle = std::unique_ptr<SwrContext, SwrFree>;

// Drops a packet's data when a read iteration ends, whatever path it takes.
class AvPacketUnref
{
public:
    explicit AvPacketUnref(AVPacket *packet) : m_packet(packet) {}
    ~AvPacketUnref();
    AvPacketUnref(const AvPacketUnref &) = delete;
    AvPacketUnref &operator=(const AvPacketUnref &) = delete;

private:
    AVPacket *m_packet;
};

// FFmpeg's text for one of its error codes.
QString ffmpegErrorText(int code);
