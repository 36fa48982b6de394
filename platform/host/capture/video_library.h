// FFmpeg's libraries as the video writer reaches them: loaded when a video is
// first recorded, looked up function by function.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace host::video {

// FFmpeg's libraries are loaded when a video is first recorded, not at
// start-up, where they and their codecs' libraries would slow every run
// (bench/HISTORY.md). These are the functions used.
#define PALETTE_DEMO_AV_FUNCTIONS(X) \
  X(av_dict_set)                     \
  X(av_dict_free)                    \
  X(av_strerror)                     \
  X(av_strdup)                       \
  X(av_malloc)                       \
  X(av_log_set_level)                \
  X(av_freep)                        \
  X(av_free)                         \
  X(av_frame_make_writable)          \
  X(av_frame_get_buffer)             \
  X(av_frame_free)                   \
  X(av_frame_alloc)                  \
  X(avutil_version)                  \
  X(av_packet_free)                  \
  X(av_packet_clone)                 \
  X(av_packet_alloc)                 \
  X(avcodec_send_frame)              \
  X(avcodec_receive_packet)          \
  X(avcodec_parameters_from_context) \
  X(avcodec_open2)                   \
  X(avcodec_free_context)            \
  X(avcodec_find_encoder_by_name)    \
  X(avcodec_alloc_context3)          \
  X(av_packet_unref)                 \
  X(av_packet_rescale_ts)            \
  X(av_packet_move_ref)              \
  X(avcodec_version)                 \
  X(avio_flush)                      \
  X(avio_context_free)               \
  X(avio_alloc_context)              \
  X(avformat_write_header)           \
  X(avformat_new_stream)             \
  X(avformat_free_context)           \
  X(avformat_alloc_output_context2)  \
  X(av_write_trailer)                \
  X(av_write_frame)

struct AvLibrary {
#define PALETTE_DEMO_AV_POINTER(name) decltype(&::name) name = nullptr;
  PALETTE_DEMO_AV_FUNCTIONS(PALETTE_DEMO_AV_POINTER)
#undef PALETTE_DEMO_AV_POINTER
};

extern AvLibrary g_av;

// Loads libavformat of the version the headers describe, and with it the
// libavcodec and libavutil it was built with; false with `error` set.
bool LoadAv(std::string& error);

// FFmpeg's text for an error code.
std::string AvError(int code);

}  // namespace host::video
