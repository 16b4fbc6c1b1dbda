// Fuzzes the WAV parser and the conversion to the device's rate: the input
// is a whole file, in an exact-size copy so that any read past it is caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/sound/sound_mixer.h"
#include "runtime/sound/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    const std::unique_ptr<uint8_t[]> file(new uint8_t[size]);
    std::copy(data, data + size, file.get());
    WavFormat format;
    if (!ParseWav(file.get(), size, format)) return 0;
    Check(format.channels == 1 || format.channels == 2, __LINE__);
    Check(format.bits == 8 || format.bits == 16, __LINE__);
    Check(format.blockBytes == format.channels * format.bits / 8, __LINE__);
    Check(format.rate >= kWavMinRate && format.rate <= kWavMaxRate, __LINE__);
    Check(format.dataBytes > 0 && format.dataBytes % static_cast<uint64_t>(format.blockBytes) == 0, __LINE__);
    Check(format.dataOffset + format.dataBytes <= size, __LINE__);

    std::vector<int16_t> samples;
    if (!ConvertWav(file.get(), format, 22050, samples)) return 0;
    const uint64_t frames = format.dataBytes / static_cast<uint64_t>(format.blockBytes);
    const uint64_t expected = frames * 22050 / format.rate;
    Check(samples.size() == (expected > 0 ? expected : 1) * static_cast<uint64_t>(format.channels), __LINE__);

    // The sound mixed through once, as the audio callback would.
    SoundVoice voice;
    voice.samples = samples.data();
    voice.channels = format.channels;
    voice.frames = static_cast<int32_t>(samples.size() / static_cast<size_t>(format.channels));
    voice.playing = true;
    VoiceGains(0, 0, voice.gainLeft, voice.gainRight);
    SoundVoice* voices[] = {&voice};
    std::vector<int16_t> stream(2 * 4096);
    while (voice.playing) MixVoices(voices, 1, stream.data(), 4096);
    Check(voice.position == 0, __LINE__);
    return 0;
}
