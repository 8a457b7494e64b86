// The mixing and advancing passes of one output block, the 3D gains of a
// source, and the 18 kernels (mono/stereo sources of 8-bit, 16-bit and
// float samples into mono, stereo and 7.1 output). Runs on the output's
// thread: nothing here allocates or logs; skipped sources are flagged on
// the device and reported from the main thread (qalcReportSkipped).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/mixer_api.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kFracBits = 14;
constexpr uint32_t kFracMask = (1u << kFracBits) - 1;

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Normalise(float* v)
{
    const float len = std::sqrt(Dot(v, v));
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The panning row of a direction (x right, z behind), and the speaker
// gains from it.
void ApplyPanning(QALsource* s, QALCdevice* device, float x, float z, float dry)
{
    const float ax = std::fabs(x);
    const float sum = ax + std::fabs(z);
    int p = sum > 0.0f ? static_cast<int>(std::floor(128.0f * ax / sum + 0.5f)) : 0;
    if (z > 0.0f) p = 256 - p;
    if (x < 0.0f) p = 512 - p;
    const int row = ((p % kPanRows) + kPanRows) % kPanRows;
    const int k = device->speakerCount;
    const float g = std::min(1.0f, std::sqrt(x * x + z * z));
    const float spread = k > 0 ? (1.0f - g) / std::sqrt(static_cast<float>(k)) : 0.0f;
    for (int i = 0; i < k && i < kChannelSlots; ++i)
        s->gains[i] = dry * (device->panning[row][device->speakerMap[i]] * g + spread);
}

float ClampDry(const QALsource* s, float dry)
{
    if (dry > s->maxGain) dry = s->maxGain;
    if (dry < s->minGain) dry = s->minGain;
    return dry;
}

// Reads one sample as a float in [-1, 1].
template <typename T>
float ReadSample(const uint8_t* at)
{
    if constexpr (std::is_same_v<T, uint8_t>) {
        return (static_cast<float>(*at) - 128.0f) * (1.0f / 128.0f);
    } else if constexpr (std::is_same_v<T, int16_t>) {
        int16_t v;
        std::memcpy(&v, at, 2);
        return static_cast<float>(v) * (1.0f / 32768.0f);
    } else {
        float v;
        std::memcpy(&v, at, 4);
        return v;
    }
}

using Kernel = void (*)(float* out, int frames, QALbuffer* buffer, QALsource* source, QALCdevice* device);

template <typename T, int SrcCh, int DstCh>
void MixKernel(float* out, int frames, QALbuffer* buffer, QALsource* source, QALCdevice* device)
{
    constexpr int frameBytes = static_cast<int>(sizeof(T)) * SrcCh;
    const float pitch = DstCh == 8 ? source->pitch : source->effectivePitch;
    const uint32_t step = static_cast<uint32_t>(qaluStep(buffer->frequency, pitch, device->frequency));
    uint64_t offset = source->sampleOffset;
    uint32_t fraction = source->fraction;
    const float* g = source->gains;
    QALbuffer* b = buffer;
    for (int f = 0; f < frames; ++f) {
        // Past the end: wrap a looping source, move along its queue, or stop.
        while (offset >= static_cast<uint64_t>(b->sampleFrames)) {
            if (source->looping) {
                if (b->sampleFrames == 0) return;
                offset %= static_cast<uint64_t>(b->sampleFrames);
                break;
            }
            offset -= static_cast<uint64_t>(b->sampleFrames);
            b = b->queueNext;
            if (b == nullptr) return;
        }
        const uint8_t* at = b->data.data() + offset * frameBytes;
        float* o = out + static_cast<ptrdiff_t>(f) * DstCh;
        if constexpr (SrcCh == 1) {
            const float v = ReadSample<T>(at);
            if constexpr (DstCh == 1) {
                o[0] += v * g[0];
            } else if constexpr (DstCh == 2) {
                o[0] += v * g[0];
                o[1] += v * g[1];
            } else {
                for (int c = 0; c < 8; ++c) o[c] += v * g[c];
            }
        } else {
            const float l = ReadSample<T>(at);
            const float r = ReadSample<T>(at + sizeof(T));
            if constexpr (DstCh == 1) {
                o[0] += (l + r) * g[0];
            } else if constexpr (DstCh == 2) {
                o[0] += l * g[0];
                o[1] += r * g[1];
            } else {
                const float m = (l + r) * 0.5f;
                o[0] += l * g[0];
                o[1] += r * g[1];
                o[2] += m * g[2];
                o[3] += m * g[3];
                o[4] += l * g[4];
                o[5] += r * g[5];
                o[6] += l * g[6];
                o[7] += r * g[7];
            }
        }
        const uint32_t t = fraction + step;
        offset += t >> kFracBits;
        fraction = t & kFracMask;
    }
}

// Kernel tables: [output channels][source bytes per sample][source channels].
template <int DstCh>
struct KernelSet {
    static constexpr Kernel mono[5] = {nullptr, MixKernel<uint8_t, 1, DstCh>, MixKernel<int16_t, 1, DstCh>, nullptr,
                                       MixKernel<float, 1, DstCh>};
    static constexpr Kernel stereo[5] = {nullptr, MixKernel<uint8_t, 2, DstCh>, MixKernel<int16_t, 2, DstCh>,
                                         nullptr, MixKernel<float, 2, DstCh>};
};

Kernel FindKernel(int dstChannels, int sampleBytes, int srcChannels)
{
    if (sampleBytes < 1 || sampleBytes > 4) return nullptr;
    if (srcChannels != 1 && srcChannels != 2) return nullptr;
    const bool mono = srcChannels == 1;
    switch (dstChannels) {
    case 1: return mono ? KernelSet<1>::mono[sampleBytes] : KernelSet<1>::stereo[sampleBytes];
    case 2: return mono ? KernelSet<2>::mono[sampleBytes] : KernelSet<2>::stereo[sampleBytes];
    case 8: return mono ? KernelSet<8>::mono[sampleBytes] : KernelSet<8>::stereo[sampleBytes];
    default: return nullptr;
    }
}

float Attenuation(const QALCcontext* c, const QALsource* s, float d)
{
    const float ref = s->referenceDistance;
    const float max = s->maxDistance;
    const float r = s->rolloff;
    auto clampD = [&] {
        if (d <= ref) d = ref;
        if (d >= max) d = max;
    };
    auto inverse = [&]() -> float {
        if (ref > 0.0f && ref + r * (d - ref) > 0.0f) return ref / (ref + r * (d - ref));
        return 1.0f;
    };
    auto linear = [&]() -> float { return 1.0f + r * (ref - d) / (max - ref); };
    auto exponent = [&]() -> float {
        if (ref > 0.0f && d > 0.0f) return static_cast<float>(std::pow(static_cast<double>(d / ref), -static_cast<double>(r)));
        return 1.0f;
    };
    switch (c->distanceModel) {
    case QAL_INVERSE_DISTANCE: return inverse();
    case QAL_INVERSE_DISTANCE_CLAMPED:
        if (ref > 0.0f && max >= ref) {
            clampD();
            return inverse();
        }
        return 1.0f;
    case QAL_LINEAR_DISTANCE:
        if (max != ref) {
            if (d >= max) d = max;
            return linear();
        }
        return 1.0f;
    case QAL_LINEAR_DISTANCE_CLAMPED:
        if (max >= ref && max != ref) {
            clampD();
            return linear();
        }
        return 1.0f;
    case QAL_EXPONENT_DISTANCE: return exponent();
    case QAL_EXPONENT_DISTANCE_CLAMPED:
        if (max >= ref) {
            clampD();
            return exponent();
        }
        return 1.0f;
    default: return 1.0f;
    }
}

}  // namespace

int32_t qaluStep(int bufferFrequency, float pitch, int deviceFrequency)
{
    if (deviceFrequency <= 0) return 0;
    const float step = static_cast<float>(bufferFrequency) * pitch / static_cast<float>(deviceFrequency) * 16384.0f;
    // Bounded so that a frame's advance never overflows; NaN gives 0.
    if (!(step > 0.0f)) return 0;
    return step >= 1073741824.0f ? 1073741824 : static_cast<int32_t>(step);
}

void qaluCalcSourceParams(QALsource* s, QALCcontext* c, QALCdevice* device)
{
    float pos[3], dir[3], vel[3], lvel[3] = {0, 0, 0};
    if (!s->relative) {
        float n[3] = {c->listenerAt[0], c->listenerAt[1], c->listenerAt[2]};
        float v[3] = {c->listenerUp[0], c->listenerUp[1], c->listenerUp[2]};
        Normalise(n);
        Normalise(v);
        float u[3];
        Cross(n, v, u);
        Normalise(u);
        auto map = [&](const float* a, float* out) {
            out[0] = Dot(u, a);
            out[1] = Dot(v, a);
            out[2] = -Dot(n, a);
        };
        const float rel[3] = {s->position[0] - c->listenerPosition[0], s->position[1] - c->listenerPosition[1],
                              s->position[2] - c->listenerPosition[2]};
        map(rel, pos);
        map(s->direction, dir);
        map(s->velocity, vel);
        map(c->listenerVelocity, lvel);
    } else {
        std::memcpy(pos, s->position, sizeof pos);
        std::memcpy(dir, s->direction, sizeof dir);
        std::memcpy(vel, s->velocity, sizeof vel);
    }
    const float d = std::sqrt(Dot(pos, pos));
    float toListener[3] = {-pos[0], -pos[1], -pos[2]};
    if (d > 0.0f) {
        toListener[0] /= d;
        toListener[1] /= d;
        toListener[2] /= d;
    }
    Normalise(dir);

    const float attenuation = Attenuation(c, s, d);

    const float cosTheta = std::clamp(Dot(dir, toListener), -1.0f, 1.0f);
    const float theta = std::acos(cosTheta) * 57.295776f;
    float cone = 1.0f;
    if (s->coneInner <= theta && theta <= s->coneOuter) {
        if (s->coneOuter > s->coneInner)
            cone = 1.0f + (s->coneOuterGain - 1.0f) * (theta - s->coneInner) / (s->coneOuter - s->coneInner);
    } else if (theta > s->coneOuter) {
        cone = s->coneOuterGain;
    }

    const float factor = s->dopplerFactor * c->dopplerFactor;
    if (factor == 0.0f) {
        s->effectivePitch = s->pitch;
    } else {
        const float ss = c->speedOfSound * c->dopplerVelocity;
        const float m = ss / factor;
        auto limit = [m](float x) { return x >= m ? m - 1.0f : x <= -m ? 1.0f - m : x; };
        const float vs = limit(Dot(vel, toListener));
        const float vl = limit(Dot(lvel, toListener));
        const float denominator = ss - vs * factor;
        s->effectivePitch = denominator != 0.0f ? s->pitch * (ss - vl * factor) / denominator : s->pitch;
    }

    for (float& g : s->gains) g = 0.0f;
    if (device->speakerCount <= 0) return;
    const float dry = ClampDry(s, attenuation * s->gain * cone) * c->listenerGain;
    const float l = std::max(s->referenceDistance, d);
    const float x = l > 0.0f ? pos[0] / l : pos[0];
    const float z = l > 0.0f ? pos[2] / l : pos[2];
    ApplyPanning(s, device, x, z, dry);
}

void qaluCalcNonAttnSourceParams(QALsource* s, QALCcontext* c, QALCdevice* device)
{
    s->effectivePitch = s->pitch;
    const float dry = ClampDry(s, s->gain) * c->listenerGain;
    float pos[3] = {s->position[0], s->position[1], s->position[2]};
    Normalise(pos);
    ApplyPanning(s, device, pos[0], pos[2], dry);
}

void qaluMixData(QALCdevice* device, float* out, int frames)
{
    QALCcontext* c = qalcGetCurrentContext();
    if (c == nullptr || frames <= 0) return;
    frames = std::min(frames, kMaxMixFrames);
    c->mutex.Lock();
    const int channels = channelsFromFormat(device->format);
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    if (channels <= 0 || device->mixBuffer.size() < count) {
        c->mutex.Unlock();
        return;
    }
    float* mix = device->mixBuffer.data();
    std::fill(mix, mix + count, 0.0f);
    const int64_t mixerStamp = g_mixerTimestamp.load(std::memory_order_relaxed);
    for (QALsource* s : c->sources) {
        QALbuffer* b = s->current;
        if (s->state != QAL_PLAYING || b == nullptr || (s->listenerMask & device->listenerMask) == 0) continue;
        const int srcChannels = channelsFromFormat(b->format);
        const int sampleBytes = bytesFromFormat(b->format);
        // Start alignment: a source started during the last game frame
        // begins as far into this block as its start came after the last
        // block.
        int skip = 0;
        s->firstBlockFrames = 0;
        if (s->sampleOffset == 0 && mixerStamp > 0) {
            const int64_t n = (s->playTime - mixerStamp) * static_cast<int64_t>(b->frequency);
            if (n >= 1000000) {
                const int64_t want = n / 1000000;
                skip = want >= frames ? frames : static_cast<int>(want);
                s->firstBlockFrames = skip >= frames ? -1 : frames - skip;
            }
        }
        if (srcChannels == 1) qaluCalcSourceParams(s, c, device);
        else qaluCalcNonAttnSourceParams(s, c, device);
        const Kernel kernel = FindKernel(channels, sampleBytes, srcChannels);
        if (kernel == nullptr) {
            if (sampleBytes < 1 || sampleBytes > 4 || sampleBytes == 3)
                device->skippedSampleBytes.fetch_or(1u << (sampleBytes & 31), std::memory_order_relaxed);
            else device->skippedChannels.fetch_or(1u << (srcChannels & 31), std::memory_order_relaxed);
            continue;
        }
        if (frames - skip > 0) kernel(mix + static_cast<ptrdiff_t>(skip) * channels, frames - skip, b, s, device);
    }
    // The outputs take floats.
    std::memcpy(out, mix, count * sizeof(float));
    g_mixerTimestamp.store(Timing_Time(), std::memory_order_relaxed);
    c->mutex.Unlock();
}

void qaluAdvanceSource(QALCdevice* device, int frames)
{
    QALCcontext* c = qalcGetCurrentContext();
    if (c == nullptr || frames <= 0) return;
    c->mutex.Lock();
    for (QALsource* s : c->sources) {
        QALbuffer* b = s->current;
        if (s->state != QAL_PLAYING || b == nullptr) continue;
        // -1: started after the end of this block; not moved yet.
        const int n = s->firstBlockFrames > 0 ? s->firstBlockFrames : s->firstBlockFrames < 0 ? 0 : frames;
        s->firstBlockFrames = 0;
        const uint64_t step = static_cast<uint32_t>(qaluStep(b->frequency, s->pitch, device->frequency));
        const uint64_t t = static_cast<uint64_t>(n) * step + s->fraction;
        uint64_t offset = s->sampleOffset + (t >> kFracBits);
        s->fraction = static_cast<uint32_t>(t & kFracMask);
        while (offset >= static_cast<uint64_t>(b->sampleFrames)) {
            if (s->looping) {
                if (b->sampleFrames > 0) offset %= static_cast<uint64_t>(b->sampleFrames);
                else offset = 0;
                break;
            }
            offset -= static_cast<uint64_t>(b->sampleFrames);
            if (s->queueHead != nullptr) {
                ++s->buffersProcessed;
                if (b->queueNext == nullptr) {
                    s->state = QAL_STOPPED;
                    offset = 0;
                    break;
                }
                // Move along the queue (the current buffer's users count
                // follows it).
                --b->users;
                b = b->queueNext;
                ++b->users;
                s->current = b;
            } else {
                s->state = QAL_STOPPED;
                offset = 0;
                break;
            }
        }
        s->sampleOffset = static_cast<uint32_t>(offset);
    }
    c->mutex.Unlock();
}
