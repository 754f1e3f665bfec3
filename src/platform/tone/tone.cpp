/*
 * Plays a sine tone on the default sound card, or rings the terminal bell where that fails or ALSA
 * is not built in. Either way the caller is blocked for at least the requested duration, so a
 * sequence of tones keeps its rhythm.
 */
#include "platform/tone/tone.h"

#ifdef VISTARO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace vistaro {
namespace {

#ifdef VISTARO_HAVE_ALSA
constexpr unsigned kRate = 22050;

// ALSA reports a missing card on its own error channel; the bell stands in, quietly.
extern "C" void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

bool PlayOnSoundCard(int frequencyHz, Millis duration) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    // One channel, resampling allowed, and a latency of 100,000 microseconds.
    bool ok = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                 kRate, 1, 100'000) >= 0;
    if (ok) {
        // Multiplied before dividing to keep precision: 100 ms gives 2205 frames.
        const auto frames = static_cast<std::size_t>(kRate * duration.count() / 1000);
        std::vector<std::int16_t> samples(frames);
        for (std::size_t i = 0; i < frames; ++i)
            samples[i] = static_cast<std::int16_t>(
                8000 * std::sin(2 * M_PI * frequencyHz * static_cast<double>(i) / kRate));
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data(), frames);
        ok = written >= 0;
        // Waits until the queued samples have been heard; closing straight away could cut the tone
        // short.
        if (ok) snd_pcm_drain(pcm);
    }
    snd_pcm_close(pcm);
    return ok;
}
#else
// Built without ALSA (a station without the desktop front end): the bell stands in.
bool PlayOnSoundCard(int, Millis) { return false; }
#endif

}  // namespace

void PlayTone(int frequencyHz, Millis duration) {
    if (duration.count() <= 0) return;
    const auto start = std::chrono::steady_clock::now();
#ifdef VISTARO_HAVE_ALSA
    snd_lib_error_set_handler(QuietAlsaErrors);
#endif
    if (!PlayOnSoundCard(frequencyHz, duration)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Sleeps only the remainder: if the card fails after 5 ms of a 200 ms tone, about 195 ms are
    // left.
    if (elapsed < duration) std::this_thread::sleep_for(duration - elapsed);
}

}  // namespace vistaro
