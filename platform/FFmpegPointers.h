#pragma once

#include <memory>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

// Owners of FFmpeg objects. Every FFmpeg object in Marlow is held by one of these; nothing frees
// one by hand.
namespace ffmpeg {

struct FormatClose { void operator()(AVFormatContext *p) const; };
struct CodecFree { void operator()(AVCodecContext *p) const; };
struct FrameFree { void operator()(AVFrame *p) const; };
struct PacketFree { void operator()(AVPacket *p) const; };
struct ScalerFree { void operator()(SwsContext *p) const; };
struct ResamplerFree { void operator()(SwrContext *p) const; };

using FormatPtr = std::unique_ptr<AVFormatContext, FormatClose>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFree>;

// Drops a packet's data when a scope ends, whatever path it takes.
class PacketUnref
{
public:
    explicit PacketUnref(AVPacket *packet) : m_packet(packet) {}
    ~PacketUnref();
    PacketUnref(const PacketUnref &) = delete;
    PacketUnref &operator=(const PacketUnref &) = delete;

private:
    AVPacket *m_packet;
};

} // namespace ffmpeg
