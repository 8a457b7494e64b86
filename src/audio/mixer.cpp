// The mixing and advancing passes of one output block, the 3D gains of a
// source, and the 18 kernels (mono/stereo sources of 8-bit, 16-bit and
// float samples into mono, stereo and 7.1 output). Runs on the output's
// thread: nothing here allocates or logs; skipped sources are flagged on
// the device and reported from the main thread (qalcReportSkipped).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "audio/mixer_api.h"
#include "platform/clock.h"
#include "value/degrees.h"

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

// Output frames per gathering pass: a kernel reads the samples of up to
// this many frames into a block on its stack, then adds the block into the
// output through the speaker gains. The two loops have no branches, and the
// second one vectorises.
constexpr int kPassFrames = 512;

// A sample as held in the gathered block: integers widened to 32 bits and
// converted when they are added, floats as stored.
template <typename T>
using Raw = std::conditional_t<std::is_same_v<T, float>, float, int32_t>;

template <typename T>
Raw<T> LoadRaw(const uint8_t* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    return static_cast<Raw<T>>(v);
}

// A gathered sample as a float in [-1, 1].
template <typename T>
float ToFloat(Raw<T> v)
{
    if constexpr (std::is_same_v<T, uint8_t>) {
        return (static_cast<float>(v) - 128.0f) * (1.0f / 128.0f);
    } else if constexpr (std::is_same_v<T, int16_t>) {
        return static_cast<float>(v) * (1.0f / 32768.0f);
    } else {
        return v;
    }
}

// Four gathered samples as floats, as ToFloat converts each.
template <typename T>
auto ToFloat4(const Raw<T>* raw)
{
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    F4 v;
    if constexpr (std::is_same_v<T, float>) {
        std::memcpy(&v, raw, sizeof v);
    } else {
        I4 r;
        std::memcpy(&r, raw, sizeof r);
        v = __builtin_convertvector(r, F4);
        if constexpr (std::is_same_v<T, uint8_t>) v = (v - 128.0f) * (1.0f / 128.0f);
        else v = v * (1.0f / 32768.0f);
    }
    return v;
}

// Adds n gathered frames into out through the gains g.
template <typename T, int SrcCh, int DstCh>
void AddFrames(float* __restrict out, const Raw<T>* __restrict raw, int n, const float* gains)
{
    float g[DstCh];
    for (int c = 0; c < DstCh; ++c) g[c] = gains[c];
    if constexpr (SrcCh == 1) {
        int i = 0;
        if constexpr (DstCh == 2) {
            // Four frames at a time: each sample is doubled (v0 v0 v1 v1,
            // v2 v2 v3 v3) and scaled by the gain pair, so the output is
            // read and written in whole vectors.
            using F4 = float __attribute__((vector_size(16)));
            const F4 gg = {g[0], g[1], g[0], g[1]};
            for (; i + 4 <= n; i += 4) {
                const F4 v = ToFloat4<T>(raw + i);
                float* o = out + static_cast<ptrdiff_t>(i) * 2;
                F4 o0, o1;
                std::memcpy(&o0, o, sizeof o0);
                std::memcpy(&o1, o + 4, sizeof o1);
                o0 += __builtin_shufflevector(v, v, 0, 0, 1, 1) * gg;
                o1 += __builtin_shufflevector(v, v, 2, 2, 3, 3) * gg;
                std::memcpy(o, &o0, sizeof o0);
                std::memcpy(o + 4, &o1, sizeof o1);
            }
        }
        for (; i < n; ++i) {
            const float v = ToFloat<T>(raw[i]);
            float* o = out + static_cast<ptrdiff_t>(i) * DstCh;
            for (int c = 0; c < DstCh; ++c) o[c] += v * g[c];
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const float l = ToFloat<T>(raw[2 * i]);
            const float r = ToFloat<T>(raw[2 * i + 1]);
            float* o = out + static_cast<ptrdiff_t>(i) * DstCh;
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
    }
}

using Kernel = void (*)(float* out, int frames, QALbuffer* buffer, QALsource* source, QALCdevice* device);

// The read position of a source while a kernel runs (the source's own
// position is not stored: the advancing pass moves it). buffer is null once
// the source has run out.
struct Cursor {
    QALbuffer* buffer;
    uint64_t offset;
    uint32_t fraction;
    uint32_t step;
    bool looping;
};

Cursor CursorOf(QALbuffer* buffer, const QALsource* source, const QALCdevice* device, float pitch)
{
    return {buffer, source->sampleOffset, source->fraction,
            static_cast<uint32_t>(qaluStep(buffer->frequency, pitch, device->frequency)), source->looping};
}

// Reads the samples of up to n output frames into raw, nearest sample,
// and moves the cursor. The frames are taken in runs that stay inside the
// current buffer; between runs the position wraps (looping) or moves along
// the queue. Returns fewer than n frames only when the source runs out.
template <typename T, int SrcCh>
int Gather(Cursor& c, Raw<T>* raw, int n)
{
    constexpr int frameBytes = static_cast<int>(sizeof(T)) * SrcCh;
    int f = 0;
    while (f < n && c.buffer != nullptr) {
        QALbuffer* b = c.buffer;
        // Past the end: wrap a looping source, move along its queue, or stop.
        while (c.offset >= static_cast<uint64_t>(b->sampleFrames)) {
            if (c.looping) {
                if (b->sampleFrames == 0) b = nullptr;
                else c.offset %= static_cast<uint64_t>(b->sampleFrames);
                break;
            }
            c.offset -= static_cast<uint64_t>(b->sampleFrames);
            b = b->queueNext;
            if (b == nullptr) break;
        }
        c.buffer = b;
        if (b == nullptr) break;
        // Frame i of this run reads frame offset + ((fraction + i * step) >>
        // 14): the run ends before that leaves the buffer.
        int m = n - f;
        const uint32_t step = c.step;
        if (step > 0) {
            const uint64_t left = (static_cast<uint64_t>(b->sampleFrames) - c.offset) << kFracBits;
            const uint64_t last = static_cast<uint64_t>(m - 1) * step + c.fraction;
            if (last >= left) m = static_cast<int>((left - c.fraction + step - 1) / step);
        }
        // The position in 1/16384 frames from the buffer's start (below
        // 2^45, and a run adds less than 2^40).
        uint64_t position = (c.offset << kFracBits) | c.fraction;
        const uint8_t* data = b->data.data();
        Raw<T>* r = raw + static_cast<ptrdiff_t>(f) * SrcCh;
#pragma GCC unroll 4
        for (int i = 0; i < m; ++i, position += step) {
            const uint8_t* frame = data + (position >> kFracBits) * frameBytes;
            r[i * SrcCh] = LoadRaw<T>(frame);
            if constexpr (SrcCh == 2) r[i * SrcCh + 1] = LoadRaw<T>(frame + sizeof(T));
        }
        c.offset = position >> kFracBits;
        c.fraction = static_cast<uint32_t>(position & kFracMask);
        f += m;
    }
    return f;
}

// Adds `frames` output frames of a source into out; stops where the source
// runs out, leaving the rest of the block untouched.
template <typename T, int SrcCh, int DstCh>
void MixKernel(float* out, int frames, QALbuffer* buffer, QALsource* source, QALCdevice* device)
{
    Cursor c = CursorOf(buffer, source, device, DstCh == 8 ? source->pitch : source->effectivePitch);
    Raw<T> raw[kPassFrames * SrcCh];
    for (int f = 0; f < frames; f += kPassFrames) {
        const int n = std::min(frames - f, kPassFrames);
        const int got = Gather<T, SrcCh>(c, raw, n);
        AddFrames<T, SrcCh, DstCh>(out + static_cast<ptrdiff_t>(f) * DstCh, raw, got, source->gains);
        if (got < n) return;
    }
}

// Mono sources into stereo, kGroup at a time: each source's samples are
// gathered as above, then the group is added in one sweep over the output,
// each frame taking the sources in list order (the same sums as one source
// after another, with a quarter of the output reads and writes).
constexpr int kGroup = 4;

template <typename T>
void MixMonoGroupToStereo(float* out, int frames, QALsource* const* sources, QALCdevice* device)
{
    using F4 = float __attribute__((vector_size(16)));
    Cursor c[kGroup];
    F4 gg[kGroup];
    float g[kGroup][2];
    for (int k = 0; k < kGroup; ++k) {
        const QALsource* s = sources[k];
        c[k] = CursorOf(s->current, s, device, s->effectivePitch);
        g[k][0] = s->gains[0];
        g[k][1] = s->gains[1];
        gg[k] = F4{g[k][0], g[k][1], g[k][0], g[k][1]};
    }
    Raw<T> raw[kGroup][kPassFrames];
    for (int f = 0; f < frames; f += kPassFrames) {
        const int n = std::min(frames - f, kPassFrames);
        int got[kGroup];
        int common = n;
        for (int k = 0; k < kGroup; ++k) {
            got[k] = Gather<T, 1>(c[k], raw[k], n);
            common = std::min(common, got[k]);
        }
        float* o = out + static_cast<ptrdiff_t>(f) * 2;
        int i = 0;
        for (; i + 4 <= common; i += 4) {
            F4 o0, o1;
            std::memcpy(&o0, o + 2 * i, sizeof o0);
            std::memcpy(&o1, o + 2 * i + 4, sizeof o1);
            for (int k = 0; k < kGroup; ++k) {
                const F4 v = ToFloat4<T>(raw[k] + i);
                o0 += __builtin_shufflevector(v, v, 0, 0, 1, 1) * gg[k];
                o1 += __builtin_shufflevector(v, v, 2, 2, 3, 3) * gg[k];
            }
            std::memcpy(o + 2 * i, &o0, sizeof o0);
            std::memcpy(o + 2 * i + 4, &o1, sizeof o1);
        }
        for (; i < common; ++i) {
            for (int k = 0; k < kGroup; ++k) {
                const float v = ToFloat<T>(raw[k][i]);
                o[2 * i] += v * g[k][0];
                o[2 * i + 1] += v * g[k][1];
            }
        }
        // Past the first source that ran out: the others one by one.
        bool more = false;
        for (int k = 0; k < kGroup; ++k) {
            AddFrames<T, 1, 2>(o + static_cast<ptrdiff_t>(common) * 2, raw[k] + common, got[k] - common, g[k]);
            more = more || got[k] == n;
        }
        if (!more) return;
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

namespace {

// The listener's axes (right, up, ahead; each normalised, a zero vector
// stays zero) and its velocity in them: the same for every source of a
// block, so the mixing pass works them out once.
struct ListenerFrame {
    float u[3], v[3], n[3];
    float velocity[3];

    void Map(const float* a, float* out) const
    {
        out[0] = Dot(u, a);
        out[1] = Dot(v, a);
        out[2] = -Dot(n, a);
    }
};

ListenerFrame FrameOf(const QALCcontext* c)
{
    ListenerFrame f;
    std::memcpy(f.n, c->listenerAt, sizeof f.n);
    std::memcpy(f.v, c->listenerUp, sizeof f.v);
    Normalise(f.n);
    Normalise(f.v);
    Cross(f.n, f.v, f.u);
    Normalise(f.u);
    f.Map(c->listenerVelocity, f.velocity);
    return f;
}

void CalcSourceParams(QALsource* s, QALCcontext* c, QALCdevice* device, const ListenerFrame& frame)
{
    float pos[3], dir[3], vel[3], lvel[3] = {0, 0, 0};
    if (!s->relative) {
        const float rel[3] = {s->position[0] - c->listenerPosition[0], s->position[1] - c->listenerPosition[1],
                              s->position[2] - c->listenerPosition[2]};
        frame.Map(rel, pos);
        frame.Map(s->direction, dir);
        frame.Map(s->velocity, vel);
        std::memcpy(lvel, frame.velocity, sizeof lvel);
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

    // The angle never exceeds 180 degrees (180.00003 after rounding): with
    // a wider inner cone, the default, every direction is inside it.
    float cone = 1.0f;
    if (!(s->coneInner > 181.0f)) {
        const float cosTheta = std::clamp(Dot(dir, toListener), -1.0f, 1.0f);
        const float theta = std::acos(cosTheta) * kRadToDeg;
        if (s->coneInner <= theta && theta <= s->coneOuter) {
            if (s->coneOuter > s->coneInner)
                cone = 1.0f + (s->coneOuterGain - 1.0f) * (theta - s->coneInner) / (s->coneOuter - s->coneInner);
        } else if (theta > s->coneOuter) {
            cone = s->coneOuterGain;
        }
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

// Every value the gains and effective pitch of a source depend on, apart
// from the device's panning table (fixed at open), in a fixed order.
void ParamInputs(const QALsource* s, const QALCcontext* c, const QALCdevice* device, bool mono, float* in)
{
    const float all[] = {
        s->position[0], s->position[1], s->position[2], s->direction[0], s->direction[1], s->direction[2],
        s->velocity[0], s->velocity[1], s->velocity[2], s->pitch, s->gain, s->minGain, s->maxGain, s->coneInner,
        s->coneOuter, s->coneOuterGain, s->referenceDistance, s->maxDistance, s->rolloff, s->dopplerFactor,
        s->relative ? 1.0f : 0.0f, mono ? 1.0f : 0.0f,
        c->listenerPosition[0], c->listenerPosition[1], c->listenerPosition[2], c->listenerVelocity[0],
        c->listenerVelocity[1], c->listenerVelocity[2], c->listenerAt[0], c->listenerAt[1], c->listenerAt[2],
        c->listenerUp[0], c->listenerUp[1], c->listenerUp[2], c->listenerGain, c->dopplerFactor, c->dopplerVelocity,
        c->speedOfSound, static_cast<float>(c->distanceModel), static_cast<float>(device->speakerCount)};
    static_assert(sizeof all == sizeof(float) * QALsource::kParamInputs);
    std::memcpy(in, all, sizeof all);
}

}  // namespace

void qaluCalcSourceParams(QALsource* s, QALCcontext* c, QALCdevice* device)
{
    CalcSourceParams(s, c, device, FrameOf(c));
    s->paramsKnown = false;  // the next block works them out again
}

void qaluCalcNonAttnSourceParams(QALsource* s, QALCcontext* c, QALCdevice* device)
{
    s->paramsKnown = false;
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
    const ListenerFrame frame = FrameOf(c);
    // Mono sources into stereo that mix the whole block wait here until a
    // group of the same sample width is complete; a source of any other
    // kind first has the waiting ones mixed singly, so every output frame
    // still takes the sources in list order.
    QALsource* group[kGroup];
    int grouped = 0;
    int groupBytes = 0;
    auto flush = [&] {
        const Kernel single = FindKernel(2, groupBytes, 1);
        for (int k = 0; k < grouped; ++k) single(mix, frames, group[k]->current, group[k], device);
        grouped = 0;
    };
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
        float inputs[QALsource::kParamInputs];
        ParamInputs(s, c, device, srcChannels == 1, inputs);
        if (!s->paramsKnown || std::memcmp(inputs, s->paramInputs, sizeof inputs) != 0) {
            if (srcChannels == 1) CalcSourceParams(s, c, device, frame);
            else qaluCalcNonAttnSourceParams(s, c, device);
            std::memcpy(s->paramInputs, inputs, sizeof inputs);
            s->paramsKnown = true;
        }
        const Kernel kernel = FindKernel(channels, sampleBytes, srcChannels);
        if (kernel == nullptr) {
            if (sampleBytes < 1 || sampleBytes > 4 || sampleBytes == 3)
                device->skippedSampleBytes.fetch_or(1u << (sampleBytes & 31), std::memory_order_relaxed);
            else device->skippedChannels.fetch_or(1u << (srcChannels & 31), std::memory_order_relaxed);
            continue;
        }
        if (channels == 2 && srcChannels == 1 && skip == 0) {
            if (grouped > 0 && sampleBytes != groupBytes) flush();
            groupBytes = sampleBytes;
            group[grouped++] = s;
            if (grouped == kGroup) {
                if (sampleBytes == 1) MixMonoGroupToStereo<uint8_t>(mix, frames, group, device);
                else if (sampleBytes == 2) MixMonoGroupToStereo<int16_t>(mix, frames, group, device);
                else MixMonoGroupToStereo<float>(mix, frames, group, device);
                grouped = 0;
            }
            continue;
        }
        flush();
        if (frames - skip > 0) kernel(mix + static_cast<ptrdiff_t>(skip) * channels, frames - skip, b, s, device);
    }
    flush();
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
