// The music codec over FFmpeg's libraries, the module the programs open for it.

#include "output/presentations/SlideshowAudioCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace orquil::presentations {

namespace {

struct InputDeleter {
    // Closes the file as well as freeing the context. The call clears the pointer it is given,
    // which here is only the parameter's copy.
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct SwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct OutputDeleter {
    void operator()(AVFormatContext* context) const
    {
        // Freeing an output context does not close its file. After a successful Sink::Finish pb is
        // already null, so the file is not closed twice.
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using Input = std::unique_ptr<AVFormatContext, InputDeleter>;
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

/// An opened sound file with its decoder.
struct Source {
    Input input;
    Codec decoder;
    // Stays -1 until Open finds an audio stream. DurationMs uses it as an index, so call that only
    // after Open has returned true.
    int stream = -1;

    bool Open(const std::string& path)
    {
        AVFormatContext* context = nullptr;
        if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
            return false;
        // Ownership starts only here because avformat_open_input frees the context itself when it
        // fails.
        input.reset(context);
        if (avformat_find_stream_info(context, nullptr) < 0)
            return false;
        const AVCodec* codec = nullptr;
        // Picks the audio stream and its decoder together, passing over others such as an embedded
        // cover picture.
        stream = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream < 0 || !codec)
            return false;
        decoder.reset(avcodec_alloc_context3(codec));
        if (!decoder || avcodec_parameters_to_context(decoder.get(), context->streams[stream]->codecpar) < 0)
            return false;
        return avcodec_open2(decoder.get(), codec, nullptr) >= 0;
    }

    long long DurationMs() const
    {
        // The stream's own length comes first, in its own time base: 441000 ticks of 1/44100 s
        // give 10000 ms. An unknown length is a negative value and fails the test.
        const AVStream* s = input->streams[stream];
        if (s->duration > 0 && s->time_base.den > 0)
            return av_rescale_q(s->duration, s->time_base, AVRational{1, 1000});
        // The container's length is in microseconds, so 2500000 / 1000 gives 2500 ms.
        if (input->duration > 0)
            return input->duration / (AV_TIME_BASE / 1000);
        return -1;
    }
};

/// The encoder side: converted samples gather in a FIFO and leave in the encoder's frame size.
class Sink {
public:
    bool Open(const std::string& target)
    {
        AVFormatContext* context = nullptr;
        if (avformat_alloc_output_context2(&context, nullptr, "asf", target.c_str()) < 0 || !context)
            return false;
        m_output.reset(context);
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
        if (!codec)
            return false;
        m_encoder.reset(avcodec_alloc_context3(codec));
        if (!m_encoder)
            return false;
        m_encoder->sample_rate = kMusicSampleRate;
        m_encoder->bit_rate = kMusicBitRate;
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&m_encoder->ch_layout, kMusicChannels);
        m_encoder->time_base = AVRational{1, kMusicSampleRate};
        // Has to be set before avcodec_open2, which then puts the codec's setup data where the
        // container header can take it.
        if (context->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(m_encoder.get(), codec, nullptr) < 0)
            return false;
        m_stream = avformat_new_stream(context, nullptr);
        // Copied after the encoder is opened, because opening fills in parameters that the header
        // needs.
        if (!m_stream || avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()) < 0)
            return false;
        m_stream->time_base = m_encoder->time_base;
        if (avio_open(&context->pb, target.c_str(), AVIO_FLAG_WRITE) < 0)
            return false;
        if (avformat_write_header(context, nullptr) < 0)
            return false;
        // 4096 is only the starting capacity; the FIFO grows when a write needs more.
        m_fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, kMusicChannels, 4096));
        m_packet.reset(av_packet_alloc());
        return m_fifo && m_packet;
    }

    /// Planar float samples at the music's rate.
    bool Write(float* const* planes, int samples)
    {
        if (samples <= 0)
            return true;
        if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(const_cast<float**>(planes)), samples) < samples)
            return false;
        return Drain(false);
    }

    bool Finish()
    {
        // The order matters: the padded last frame goes in, the null frame makes the encoder give
        // up its delayed packets, and only then can the trailer be written. Closing is checked
        // too, since buffered bytes may fail to reach the disk only then. Call this once, after
        // the last Write.
        if (!Drain(true) || !Send(nullptr))
            return false;
        return av_write_trailer(m_output.get()) >= 0 && avio_closep(&m_output->pb) >= 0;
    }

private:
    bool Drain(bool all)
    {
        const int size = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
        // Without all, only full frames leave. With a frame size of 2048 and 5000 samples waiting,
        // two frames go out and 904 samples stay; with all, a third takes those 904 and 1144
        // zeros.
        while (av_audio_fifo_size(m_fifo.get()) >= size || (all && av_audio_fifo_size(m_fifo.get()) > 0)) {
            Frame frame(av_frame_alloc());
            frame->nb_samples = size;
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = kMusicSampleRate;
            av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return false;
            const int got = av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), size);
            // Fills the part of the frame that the FIFO could not supply with silence. The max
            // keeps a negative result from moving the start of the fill ahead of the plane.
            for (int c = 0; c < kMusicChannels; ++c)
                std::fill(reinterpret_cast<float*>(frame->data[c]) + std::max(got, 0),
                          reinterpret_cast<float*>(frame->data[c]) + size, 0.0f);
            // Counts samples, which matches the encoder's time base of one tick per sample.
            frame->pts = m_pts;
            m_pts += size;
            if (!Send(frame.get()))
                return false;
        }
        return true;
    }

    bool Send(AVFrame* frame)
    {
        if (avcodec_send_frame(m_encoder.get(), frame) < 0)
            return false;
        // One frame may yield no packet, one or several, so the loop takes them until the encoder
        // wants more input (EAGAIN) or, after the null frame, has finished (EOF). Leaving packets
        // behind could make the next send fail.
        for (;;) {
            const int result = avcodec_receive_packet(m_encoder.get(), m_packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return false;
            // Writing the header may have changed the stream's time base, so the times are
            // converted from the encoder's.
            av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            // Takes over the packet's data and leaves the packet blank, so m_packet can be used
            // again without an unref.
            if (av_interleaved_write_frame(m_output.get(), m_packet.get()) < 0)
                return false;
        }
    }

    std::unique_ptr<AVFormatContext, OutputDeleter> m_output;
    Codec m_encoder;
    // Owned by m_output, so it is not freed here.
    AVStream* m_stream = nullptr;
    std::unique_ptr<AVAudioFifo, FifoDeleter> m_fifo;
    Packet m_packet;
    long long m_pts = 0;
};

/// Decodes one source into the sink up to budget samples; the fade applies by the position in the
/// whole music. False on a broken stream.
bool Pump(Source& source, Sink& sink, long long& written, long long budget, long long fadeTotal,
          const AudioProgress& progress, long long totalMs)
{
    SwrContext* raw = nullptr;
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, kMusicChannels);
    // Set up anew for each source, since layout, sample format and rate can differ from file to
    // file.
    if (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLTP, kMusicSampleRate, &source.decoder->ch_layout,
                            source.decoder->sample_fmt, source.decoder->sample_rate, 0, nullptr) < 0 ||
        !raw)
        return false;
    std::unique_ptr<SwrContext, SwrDeleter> resampler(raw);
    if (swr_init(raw) < 0)
        return false;
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    std::vector<float> left, right;
    bool decodedAny = false;
    auto emit = [&](const std::uint8_t** in, int count) {
        // An upper bound that includes samples the resampler still holds, so the two vectors are
        // large enough for whatever it returns.
        const int room = swr_get_out_samples(raw, count);
        if (room <= 0)
            return true;
        left.resize(static_cast<std::size_t>(room));
        right.resize(static_cast<std::size_t>(room));
        std::uint8_t* out[2] = {reinterpret_cast<std::uint8_t*>(left.data()), reinterpret_cast<std::uint8_t*>(right.data())};
        int got = swr_convert(raw, out, room, in, count);
        if (got < 0)
            return false;
        // Trims to what the budget leaves: with 1000 of 1500 samples written, a block of 1152
        // gives 500. Zero is no error, as the resampler may keep its first input back.
        got = static_cast<int>(std::min<long long>(got, budget - written));
        if (got <= 0)
            return true;
        if (fadeTotal > 0)
            for (int i = 0; i < got; ++i) {
                // written carries over from the earlier sources, so the fade runs on across file
                // boundaries.
                const double gain = FadeOutGain(static_cast<double>(written + i) / kMusicSampleRate,
                                                static_cast<double>(fadeTotal) / kMusicSampleRate);
                left[static_cast<std::size_t>(i)] *= static_cast<float>(gain);
                right[static_cast<std::size_t>(i)] *= static_cast<float>(gain);
            }
        float* planes[2] = {left.data(), right.data()};
        if (!sink.Write(planes, got))
            return false;
        written += got;
        return true;
    };
    int read = 0;
    // The budget is tested first, so a full one ends the loop without another read and read keeps
    // its last good value, which the check after the loop accepts.
    while (written < budget && (read = av_read_frame(source.input.get(), packet.get())) >= 0) {
        if (packet->stream_index != source.stream) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(source.decoder.get(), packet.get());
        // The decoder keeps its own reference to the data, so the packet can be released at once,
        // also ahead of the error return.
        av_packet_unref(packet.get());
        // A damaged packet is skipped and decoding goes on; other errors end the source.
        if (sent < 0 && sent != AVERROR_INVALIDDATA)
            return false;
        while (avcodec_receive_frame(source.decoder.get(), frame.get()) >= 0) {
            decodedAny = true;
            if (!emit(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples))
                return false;
            av_frame_unref(frame.get());
        }
        // Reports the position in the whole music in milliseconds. A false answer cancels: it ends
        // the encoding as a failure, and the target is removed.
        if (progress && !progress(written * 1000 / kMusicSampleRate, totalMs))
            return false;
    }
    if (read < 0 && read != AVERROR_EOF)
        return false;
    // The null packet makes the decoder release the frames it still holds. If the budget is
    // already full, emit drops them.
    avcodec_send_packet(source.decoder.get(), nullptr);
    while (avcodec_receive_frame(source.decoder.get(), frame.get()) >= 0) {
        decodedAny = true;
        if (!emit(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples))
            return false;
        av_frame_unref(frame.get());
    }
    // What the resampler still holds; it gives it out in one call.
    if (written < budget && !emit(nullptr, 0))
        return false;
    // A file that opens but gives no frame at all counts as broken.
    return decodedAny;
}

int GetAudioDuration(const std::string& path)
{
    av_log_set_level(AV_LOG_QUIET);
    Source source;
    if (!source.Open(path))
        return -1;
    const long long ms = source.DurationMs();
    // Capped at the largest int, about 24.8 days in milliseconds, so that the cast cannot
    // overflow.
    return ms < 0 ? -1 : static_cast<int>(std::min<long long>(ms, 0x7FFFFFFF));
}

int EncodeAudioList(const std::vector<std::string>& sources, const std::string& target, int limit, bool fade,
                    const AudioProgress& progress)
{
    av_log_set_level(AV_LOG_QUIET);
    if (sources.empty())
        return -1;
    long long total = 0;
    for (const std::string& path : sources) {
        // One source of unknown length fails the whole list, before the target is created.
        const int duration = GetAudioDuration(path);
        if (duration < 0)
            return -1;
        total += duration;
    }
    // A negative limit means none. With 45000 ms of music, a limit of 30000 cuts and one of 60000
    // does not; without a cut there is no fade either.
    const bool cut = limit >= 0 && limit < total;
    const long long length = cut ? limit : total;
    // Samples per channel, so 30000 ms is 30 times the rate. It also trims a source that decodes
    // to more than its stated duration.
    const long long budget = length * kMusicSampleRate / 1000;
    const long long fadeTotal = cut && fade ? budget : 0;
    bool ok = true;
    {
        // The inner scope closes the target before the removal below, which some platforms refuse
        // for an open file.
        Sink sink;
        ok = sink.Open(target);
        long long written = 0;
        for (std::size_t i = 0; ok && i < sources.size() && written < budget; ++i) {
            Source source;
            ok = source.Open(sources[i]) && Pump(source, sink, written, budget, fadeTotal, progress, length);
        }
        ok = ok && sink.Finish();
    }
    if (!ok) {
        std::error_code error;
        // The error_code overload does not throw, and a target that was never created is no
        // problem.
        std::filesystem::remove(std::filesystem::path(target), error);
        return -1;
    }
    return 0;
}

} // namespace

/// The codec the module hands out.
class CAudioCodec final : public ISlideshowAudioCodec {
public:
    int Duration(const std::string& path) override { return GetAudioDuration(path); }
    int Encode(const std::vector<std::string>& sources, const std::string& target, int limit, bool fade,
               const AudioProgress& progress) override
    {
        return EncodeAudioList(sources, target, limit, fade, progress);
    }
};

} // namespace orquil::presentations

// C linkage gives a plain symbol name to look up, and default visibility exports it even if the
// module hides its other symbols.
extern "C" __attribute__((visibility("default"))) orquil::presentations::ISlideshowAudioCodec* OrquilSlideshowAudioCodec()
{
    // One stateless object, made at the first call and owned by the module: callers must neither
    // delete it nor use it once the module is unloaded.
    static orquil::presentations::CAudioCodec codec;
    return &codec;
}
