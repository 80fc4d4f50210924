// The audio device feeding on the mixer, with a silent fallback.
// Depends on SDL2 audio and platform/audio.h.
#include "platform/backend/sdl_gl/audio_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace eng {

namespace {

// About 12 ms at 44.1 kHz: short enough that a click sounds with its frame.
constexpr int buffer_frames = 512;

}  // namespace

AudioDevice::AudioDevice(Mixer& mixer, std::function<double()> now_ms)
    : mixer_(mixer), now_ms_(std::move(now_ms)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "sundrik: warning: no sound (%s)\n", SDL_GetError());
    return;
  }
  subsystem_ = true;
  // Opening a card that is not there makes some drivers (ALSA) print a page of
  // complaints; a count of none is asked quietly.
  if (SDL_GetNumAudioDevices(0) == 0) {
    std::fprintf(stderr, "sundrik: warning: no sound, there is no audio device\n");
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = mixer.out_rate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = buffer_frames;
  want.callback = &AudioDevice::fill;
  want.userdata = this;
  // No changes allowed: SDL converts to whatever the card takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    std::fprintf(stderr, "sundrik: warning: no sound, the audio device does not open (%s)\n", SDL_GetError());
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
  // Closing waits for a running callback, so the mixer is not touched after.
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL AudioDevice::fill(void* self, Uint8* stream, int len) {
  auto* me = static_cast<AudioDevice*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const int samples = len / int(sizeof(float));
  std::memset(stream, 0, std::size_t(len));
  me->mixer_.mix(out, samples / 2, me->now_ms_());
  for (int k = 0; k < samples; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

}  // namespace eng
