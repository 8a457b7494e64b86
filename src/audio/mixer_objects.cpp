// The mixer's context, listener, error state, buffers and sources. Every
// operation takes the current context's mutex for its whole body, so the
// mixing passes on the audio thread never see a half-made change.
#include <algorithm>
#include <cfloat>
#include <cstring>

#include "audio/mixer_api.h"

namespace {

// Written on the main thread, read by the render thread at the start of
// each pass.
std::atomic<QALCcontext*> g_pCurrentContext{nullptr};

// Holds the current context's mutex for a scope; `context` is null when no
// context is current.
class ContextLock {
public:
    // The pointer is loaded once and kept const, so the destructor unlocks the very mutex locked
    // here even if another context becomes current in between.
    ContextLock() : context(g_pCurrentContext.load())
    {
        if (context != nullptr) context->mutex.Lock();
    }
    ~ContextLock()
    {
        if (context != nullptr) context->mutex.Unlock();
    }
    // A copy would unlock the same mutex a second time.
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;

    QALCcontext* const context;
};

// Every context gets a serial number, so that an error slot never takes a
// new context at a freed one's address for its own.
std::atomic<uint64_t> g_contextSerial{0};

// The error a thread's own calls recorded: the main thread, the Ogg threads
// and the loader threads all call the mixer, and an error one of them
// caused is reported to that one's next qalGetError only.
struct ErrorSlot {
    // Serials start at 1, so the default 0 matches no context made by qalcCreateContext.
    uint64_t context = 0;  // serial of the context the error was recorded on
    int code = QAL_NO_ERROR;
};
thread_local ErrorSlot t_error;

// Records a failure in two places: the context's field, which is overwritten each time, and the
// calling thread's slot, which keeps its first error. Two failures, QAL_INVALID_NAME then
// QAL_INVALID_ENUM, leave the second in lastError but make qalGetError return the first. The
// context must not be null, and callers here hold its mutex.
void SetError(QALCcontext* context, int code)
{
    context->lastError = code;
    // The first error since the thread's last qalGetError is the one
    // reported.
    if (t_error.context != context->serial) t_error = {context->serial, QAL_NO_ERROR};
    // A slot left over from another context was reset just above, so an old error there cannot
    // hide the first one on this context.
    if (t_error.code == QAL_NO_ERROR) t_error.code = code;
}

// Gains and pitches: an infinity would reach the mixed samples as inf or
// NaN, so only finite values are taken.
bool FiniteNonNegative(float value)
{
    // NaN fails both comparisons and is refused along with infinity.
    return value >= 0.0f && value <= FLT_MAX;
}

// A non-negative offset in frames, truncated; one beyond the counter's
// range (far past any buffer) is its largest value, so the conversion stays
// defined and the source still ends or wraps as it would.
uint32_t OffsetFrames(double frames)
{
    // 2.9 becomes 2 and 5e9 becomes UINT32_MAX. NaN fails the comparison and also takes the
    // largest value; negative input must be refused by the caller, because converting it would be
    // undefined.
    return frames < 4294967295.0 ? static_cast<uint32_t>(frames) : UINT32_MAX;
}

struct FormatInfo {
    int format;
    int channels;
    int bytes;
    // Rows with false here are still needed for the size lookups: qalcRender gets its 8 channels
    // for QAL_FORMAT_71CHN32 from this table, although qalBufferData refuses that format.
    bool accepted;  // by qalBufferData
};

constexpr FormatInfo kFormats[] = {
    {QAL_FORMAT_MONO8, 1, 1, true},
    {QAL_FORMAT_MONO16, 1, 2, true},
    {QAL_FORMAT_STEREO8, 2, 1, true},
    {QAL_FORMAT_STEREO16, 2, 2, true},
    {QAL_FORMAT_QUAD8_LOKI, 4, 1, false},
    {QAL_FORMAT_QUAD16_LOKI, 4, 2, false},
    {QAL_FORMAT_MONO_FLOAT32, 1, 4, true},
    {QAL_FORMAT_STEREO_FLOAT32, 2, 4, true},
    {QAL_FORMAT_MONO_DOUBLE_EXT, 1, 8, true},
    {QAL_FORMAT_STEREO_DOUBLE_EXT, 2, 8, true},
    {QAL_FORMAT_QUAD8, 4, 1, false},
    {QAL_FORMAT_QUAD16, 4, 2, false},
    {QAL_FORMAT_QUAD32, 4, 4, false},
    {QAL_FORMAT_51CHN8, 6, 1, false},
    {QAL_FORMAT_51CHN16, 6, 2, false},
    {QAL_FORMAT_51CHN32, 6, 4, false},
    {QAL_FORMAT_61CHN8, 7, 1, false},
    {QAL_FORMAT_61CHN16, 7, 2, false},
    {QAL_FORMAT_61CHN32, 7, 4, false},
    {QAL_FORMAT_71CHN8, 8, 1, false},
    {QAL_FORMAT_71CHN16, 8, 2, false},
    {QAL_FORMAT_71CHN32, 8, 4, false},
};

// Returns a pointer into the static table, or null for an unknown format; callers must test it.
const FormatInfo* FindFormat(int format)
{
    for (const FormatInfo& f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

QALbuffer* FindBuffer(QALCcontext* c, int name)
{
    // Name 0 means "no buffer"; qalGenBuffers hands out names from 1 up.
    if (name == 0) return nullptr;
    auto it = c->buffers.find(name);
    return it != c->buffers.end() ? it->second.get() : nullptr;
}

QALsource* FindSource(QALCcontext* c, int name)
{
    // Searches live sources only, so the name of a deleted source is not found until qalGenSources
    // brings the record back. The cost grows with the number of live sources.
    for (QALsource* s : c->sources)
        if (s->name == name) return s;
    return nullptr;
}

// The getters' checks: a context, somewhere to write the answer
// (QAL_INVALID_VALUE without), then the object named (QAL_INVALID_NAME
// without); null when one fails.
template <typename Object>
Object* ObjectToRead(QALCcontext* c, int name, const void* out, Object* (*find)(QALCcontext*, int))
{
    // Without a context there is nowhere to record an error, so the getter returns silently and
    // leaves the caller's output untouched.
    if (c == nullptr) return nullptr;
    if (out == nullptr) {
        SetError(c, QAL_INVALID_VALUE);
        return nullptr;
    }
    Object* object = find(c, name);
    if (object == nullptr) SetError(c, QAL_INVALID_NAME);
    return object;
}

// Every change of a source's current buffer has to pass through here, since qalDeleteBuffers
// trusts the users count to tell whether a buffer is still held. Setting the same buffer again
// takes one off and adds one back, leaving the count as it was. A null b just lets go of the old
// buffer.
void SetCurrent(QALsource* s, QALbuffer* b)
{
    if (s->current != nullptr) --s->current->users;
    s->current = b;
    if (b != nullptr) ++b->users;
}

bool InRange(float v, float lo, float hi)
{
    // Both ends are included, and NaN fails the test.
    return v >= lo && v <= hi;
}

}  // namespace

std::atomic<int64_t> g_mixerTimestamp{0};
// Read once by qalSourcePlayv to stamp the sources it starts.
std::atomic<int64_t> g_audioTimestamp{0};

// Gives 0 for an unknown format, including the 0 that a buffer holds before its first
// qalBufferData.
int channelsFromFormat(int format)
{
    const FormatInfo* f = FindFormat(format);
    return f != nullptr ? f->channels : 0;
}

// Bytes of one sample of one channel, not of a whole frame: QAL_FORMAT_STEREO16 gives 2, while its
// frame takes 4.
int bytesFromFormat(int format)
{
    const FormatInfo* f = FindFormat(format);
    return f != nullptr ? f->bytes : 0;
}

// ---------------------------------------------------------------------------
// Contexts

QALCcontext* qalcCreateContext(QALCdevice* device)
{
    // The caller owns the result and frees it with qalcDestroyContext. It does not become current
    // here; that takes qalcMakeContextCurrent.
    auto* c = new QALCcontext;
    c->device = device;
    c->serial = ++g_contextSerial;
    return c;
}

bool qalcMakeContextCurrent(QALCcontext* context)
{
    // A render call in progress finishes on the old context first, and none
    // starts on the new one half-way through the change.
    QALCcontext* old = g_pCurrentContext.load();
    QALCdevice* oldDevice = old != nullptr ? old->device : nullptr;
    QALCdevice* newDevice = context != nullptr ? context->device : nullptr;
    if (oldDevice != nullptr) oldDevice->renderLock.Lock();
    // When both contexts share one device its lock is taken once, by the line above. A null
    // context is allowed and leaves nothing current, so the other calls then do nothing or return
    // their defaults.
    if (newDevice != nullptr && newDevice != oldDevice) newDevice->renderLock.Lock();
    g_pCurrentContext = context;
    if (newDevice != nullptr && newDevice != oldDevice) newDevice->renderLock.Unlock();
    if (oldDevice != nullptr) oldDevice->renderLock.Unlock();
    return true;
}

QALCcontext* qalcGetCurrentContext()
{
    return g_pCurrentContext;
}

QALCdevice* qalcGetContextsDevice(QALCcontext* context)
{
    return context != nullptr ? context->device : nullptr;
}

void qalcSuspendContext(QALCcontext* context)
{
    // The mutex stays locked after the return, so other threads' calls on this context and the
    // mixing passes wait until qalcProcessContext. Each suspend needs exactly one matching process
    // call, made by the same thread; changes made between the two reach the mixer together.
    if (context != nullptr) context->mutex.Lock();
}

void qalcProcessContext(QALCcontext* context)
{
    if (context != nullptr) context->mutex.Unlock();
}

void qalcDestroyContext(QALCcontext* context)
{
    if (context == nullptr) return;
    // No render call may be inside a pass on this context while it goes:
    // take the device's render lock, and stop it being current.
    QALCdevice* device = context->device;
    // Waits for a render call in progress. Once the pointer is cleared under this lock, later
    // passes cannot pick the context up, so deleting it after the unlock is possible. A context
    // that is not current leaves the current one in place.
    if (device != nullptr) device->renderLock.Lock();
    if (g_pCurrentContext == context) g_pCurrentContext = nullptr;
    if (device != nullptr) device->renderLock.Unlock();
    // Frees all sources and buffers with it, as the context owns them through its containers.
    delete context;
}

void qalcSetListenerMask(uint32_t mask)
{
    QALCcontext* c = g_pCurrentContext.load();
    // Sources already playing keep the mask they were given; qalSourcePlayv copies this one into
    // each source it starts.
    if (c != nullptr) c->listenerMask = mask;
}

// ---------------------------------------------------------------------------
// Listener and errors

void qalListenerf(int param, float value)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    if (param != QAL_GAIN) return SetError(c, QAL_INVALID_ENUM);
    if (!FiniteNonNegative(value)) return SetError(c, QAL_INVALID_VALUE);
    c->listenerGain = value;
}

void qalListener3f(int param, float x, float y, float z)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    // The parameter picks the vector to write, and anything else leaves null, which is reported as
    // a bad enum before a value is stored.
    float* v = param == QAL_POSITION ? c->listenerPosition : param == QAL_VELOCITY ? c->listenerVelocity : nullptr;
    if (v == nullptr) return SetError(c, QAL_INVALID_ENUM);
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void qalListenerfv(int param, const float* values)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    if (values == nullptr) return SetError(c, QAL_INVALID_VALUE);
    switch (param) {
    case QAL_POSITION:
    // The call locks the context's mutex a second time on the same thread, so this path needs a
    // Mutex that its owner can lock again. The same holds for the gain case below.
    case QAL_VELOCITY: qalListener3f(param, values[0], values[1], values[2]); return;
    case QAL_GAIN: qalListenerf(param, values[0]); return;
    case QAL_ORIENTATION:
        // Six floats are read: the "at" vector first, then "up". The caller's array must hold all
        // six, while the position and velocity cases read three and gain reads one.
        std::memcpy(c->listenerAt, values, sizeof c->listenerAt);
        std::memcpy(c->listenerUp, values + 3, sizeof c->listenerUp);
        return;
    default: SetError(c, QAL_INVALID_ENUM);
    }
}

void qalDistanceModel(int model)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    // The range test relies on the six models having consecutive values, 0xD001 to 0xD006;
    // QAL_NONE is 0 and needs its own test.
    if (model != QAL_NONE && (model < QAL_INVERSE_DISTANCE || model > QAL_EXPONENT_DISTANCE_CLAMPED))
        return SetError(c, QAL_INVALID_VALUE);
    // Only the context's model changes; the distanceModel field of each source is left alone.
    c->distanceModel = model;
}

int qalGetError()
{
    ContextLock lock;
    const QALCcontext* c = lock.context;
    // The slot is cleared even when no context is current or when it belongs to another context,
    // so an error from an earlier context is dropped by this call rather than reported later.
    const ErrorSlot slot = t_error;
    t_error = {};
    return c != nullptr && slot.context == c->serial ? slot.code : QAL_NO_ERROR;
}

// Swaps the context's last-error field and returns the old value. The thread's slot is not
// touched, so qalGetError does not see a code set this way. The context must not be null.
int qalSetError(QALCcontext* context, int code)
{
    const int previous = context->lastError;
    context->lastError = code;
    return previous;
}

// ---------------------------------------------------------------------------
// Buffers

void qalGenBuffers(int n, int* names)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr || names == nullptr) return;
    for (int i = 0; i < n; ++i) {
        auto b = std::make_unique<QALbuffer>();
        // Names only count up, so the name of a deleted buffer is not handed out again by the
        // counter and an old name fails the lookup.
        b->name = c->nextBufferName++;
        names[i] = b->name;
        c->buffers.emplace(b->name, std::move(b));
    }
}

void qalDeleteBuffers(int n, const int* names)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr || names == nullptr) return;
    for (int i = 0; i < n; ++i) {
        QALbuffer* b = FindBuffer(c, names[i]);
        // Name 0 and unknown names are passed over without an error, and one refused buffer does
        // not stop the rest of the list.
        if (b == nullptr) continue;
        // A source still plays from it or queues it: freeing it would leave
        // the mixer reading freed memory.
        if (b->users > 0 || b->queued) {
            SetError(c, QAL_INVALID_OPERATION);
            continue;
        }
        c->buffers.erase(names[i]);
    }
}

bool qalIsBuffer(int name)
{
    ContextLock lock;
    return lock.context != nullptr && FindBuffer(lock.context, name) != nullptr;
}

void qalBufferData(int name, int format, const void* data, int size, int frequency)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    QALbuffer* b = FindBuffer(c, name);
    if (b == nullptr) return SetError(c, QAL_INVALID_NAME);
    const FormatInfo* f = FindFormat(format);
    if (f == nullptr || !f->accepted) return SetError(c, QAL_INVALID_ENUM);
    const int frameBytes = f->channels * f->bytes;
    // The block must hold whole frames. For QAL_FORMAT_STEREO16 a frame is 2 x 2 = 4 bytes, so
    // 4096 bytes give 1024 frames and 4098 are refused. All checks come before the first write, so
    // a refused call leaves the old samples in place.
    if (size <= 0 || size % frameBytes != 0 || data == nullptr || frequency <= 0)
        return SetError(c, QAL_INVALID_VALUE);
    // The samples are copied: the caller's block may go as soon as this
    // returns, and the mixer reads only memory the buffer owns.
    const auto* bytes = static_cast<const uint8_t*>(data);
    b->data.assign(bytes, bytes + size);
    b->format = format;
    b->size = size;
    b->frequency = frequency;
    b->sampleFrames = size / frameBytes;
}

void qalGetBufferi(int name, int param, int* out)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    QALbuffer* b = ObjectToRead(c, name, out, FindBuffer);
    if (b == nullptr) return;
    switch (param) {
    case QAL_FREQUENCY: *out = b->frequency; break;
    // Bits of one channel's sample: 16 for QAL_FORMAT_STEREO16. A buffer not yet filled gives 0
    // here and for the channels.
    case QAL_BITS: *out = 8 * bytesFromFormat(b->format); break;
    case QAL_CHANNELS: *out = channelsFromFormat(b->format); break;
    case QAL_SIZE: *out = b->size; break;
    default: SetError(c, QAL_INVALID_ENUM);
    }
}

void qalBufferDebugName(int name, const char* text)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr || text == nullptr) return;
    QALbuffer* b = FindBuffer(c, name);
    if (b != nullptr) b->debugName = text;
}

// Turns count samples into floats; count covers all channels, so a stereo block needs frames x 2.
// dst must have room for count floats. A sampleBytes other than 1, 2, 4 or 8 returns with dst
// unwritten.
void ConvertData(float* dst, const void* src, int sampleBytes, int count)
{
    if (dst == nullptr || src == nullptr) return;
    const auto* p = static_cast<const uint8_t*>(src);
    for (int i = 0; i < count; ++i) {
        switch (sampleBytes) {
        case 1: {
            // Eight-bit samples are unsigned with silence at 128. Each side has its own scale so
            // both ends reach full level: 255 gives 127/127 = 1, 0 gives -128/128 = -1.
            const int v = p[i] - 128;
            dst[i] = v >= 0 ? static_cast<float>(v) * (1.0f / 127.0f) : static_cast<float>(v) * (1.0f / 128.0f);
            break;
        }
        case 2: {
            int16_t v;
            // Copied byte by byte because the source block need not be aligned for the sample
            // type; the 4 and 8 byte cases do the same.
            std::memcpy(&v, p + 2 * i, 2);
            dst[i] = v >= 0 ? v * (1.0f / 32767.0f) : v * (1.0f / 32768.0f);
            break;
        }
        case 4: std::memcpy(dst + i, p + 4 * i, 4); break;
        case 8: {
            double d;
            std::memcpy(&d, p + 8 * i, 8);
            dst[i] = static_cast<float>(d);
            break;
        }
        default: return;
        }
    }
}

// ---------------------------------------------------------------------------
// Sources

void qalGenSources(int n, int* names)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr || names == nullptr) return;
    for (int i = 0; i < n; ++i) {
        QALsource* s;
        if (!c->freeSources.empty()) {
            // A deleted record comes back as it was, name and all.
            s = c->freeSources.back();
            c->freeSources.pop_back();
        } else {
            // Records are held by pointer, so growing the store does not move them and the raw
            // pointers in the other two lists stay valid.
            c->sourceStore.push_back(std::make_unique<QALsource>());
            s = c->sourceStore.back().get();
            s->name = c->nextSourceName++;
        }
        s->live = true;
        // A source goes to the end of the mixing order, whether its record is new or reused.
        c->sources.push_back(s);
        names[i] = s->name;
    }
}

void qalDeleteSources(int n, const int* names)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr || names == nullptr) return;
    for (int i = 0; i < n; ++i) {
        auto it = std::find_if(c->sources.begin(), c->sources.end(), [&](QALsource* s) { return s->name == names[i]; });
        if (it == c->sources.end()) continue;
        (*it)->live = false;
        // The record moves to the free list and stays in sourceStore, so nothing is freed here.
        // The last one deleted is the first reused: after deleting 3 and then 5, the next new
        // source is 5.
        c->freeSources.push_back(*it);
        c->sources.erase(it);
    }
}

void qalSourcef(int name, int param, float value)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    QALsource* s = FindSource(c, name);
    if (s == nullptr) return;
    // Stores the value only when its check passed; a refused value leaves the field as it was and
    // records QAL_INVALID_VALUE.
    auto set = [&](float& field, bool ok) {
        if (!ok) return SetError(c, QAL_INVALID_VALUE);
        field = value;
    };
    switch (param) {
    case QAL_CONE_INNER_ANGLE: return set(s->coneInner, InRange(value, 0, 360));
    case QAL_CONE_OUTER_ANGLE: return set(s->coneOuter, InRange(value, 0, 360));
    case QAL_PITCH:
        if (!FiniteNonNegative(value)) return SetError(c, QAL_INVALID_VALUE);
        // Pitch has a floor of 0.001: a request for 0 is accepted without an error and reads back
        // as 0.001.
        s->pitch = value > 0.001f ? value : 0.001f;
        return;
    case QAL_GAIN: return set(s->gain, FiniteNonNegative(value));
    case QAL_MIN_GAIN: return set(s->minGain, InRange(value, 0, 1));
    case QAL_MAX_GAIN: return set(s->maxGain, InRange(value, 0, 1));
    // Written as >= so that NaN fails the check, as in the offset cases below.
    case QAL_REFERENCE_DISTANCE: return set(s->referenceDistance, value >= 0.0f);
    case QAL_ROLLOFF_FACTOR: return set(s->rolloff, value >= 0.0f);
    case QAL_CONE_OUTER_GAIN: return set(s->coneOuterGain, InRange(value, 0, 1));
    case QAL_MAX_DISTANCE: return set(s->maxDistance, value >= 0.0f);
    case QAL_SOURCE_DOPPLER_FACTOR: return set(s->dopplerFactor, InRange(value, 0, 1));
    case QAL_SEC_OFFSET:
        if (!(value >= 0.0f)) return SetError(c, QAL_INVALID_VALUE);
        // Seconds are turned into frames at the buffer's own rate: 1.5 s at 44100 Hz is frame
        // 66150. Without a current buffer there is no rate, so the request is dropped without an
        // error.
        if (s->current != nullptr) s->sampleOffset = OffsetFrames(static_cast<double>(s->current->frequency) * value);
        return;
    case QAL_SAMPLE_OFFSET:
        if (!(value >= 0.0f)) return SetError(c, QAL_INVALID_VALUE);
        // Needs no buffer, since the value is already in frames. The fraction field is not reset
        // by either offset case.
        s->sampleOffset = OffsetFrames(value);
        return;
    case QAL_BYTE_OFFSET:
        if (!(value >= 0.0f)) SetError(c, QAL_INVALID_VALUE);
        return;
    default: SetError(c, QAL_INVALID_ENUM);
    }
}

void qalSource3f(int name, int param, float x, float y, float z)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    QALsource* s = FindSource(c, name);
    // The setters ignore an unknown source name silently, unlike the getters and the play, pause
    // and stop calls, which record QAL_INVALID_NAME.
    if (s == nullptr) return;
    float* v = param == QAL_POSITION ? s->position : param == QAL_DIRECTION ? s->direction
             : param == QAL_VELOCITY ? s->velocity : nullptr;
    if (v == nullptr) return SetError(c, QAL_INVALID_ENUM);
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void qalSourcei(int name, int param, int value)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    QALsource* s = FindSource(c, name);
    if (s == nullptr) return;
    switch (param) {
    case QAL_SOURCE_RELATIVE:
    case QAL_LOOPING:
        if (value != 0 && value != 1) return SetError(c, QAL_INVALID_VALUE);
        (param == QAL_LOOPING ? s->looping : s->relative) = value == 1;
        return;
    case QAL_BUFFER: {
        // A buffer can be swapped only while the source is stopped or was never started; playing
        // and paused sources refuse it.
        if (s->state != QAL_STOPPED && s->state != QAL_INITIAL) return SetError(c, QAL_INVALID_VALUE);
        QALbuffer* b = FindBuffer(c, value);
        // Goes through SetCurrent so that the old buffer's users count drops and it can be deleted
        // once nothing else holds it.
        SetCurrent(s, b);
        // The old offset counted frames of the previous buffer, so the new one starts from its
        // beginning.
        s->sampleOffset = 0;
        if (b == nullptr) s->buffersProcessed = 0;
        return;
    }
    default: SetError(c, QAL_INVALID_ENUM);
    }
}

namespace {

bool Positioned(const QALsource* s)
{
    // Decides whether an offset is reported. A stopped or initial source reads as 0 even though
    // sampleOffset may hold a value, for example one set before play.
    return (s->state == QAL_PLAYING || s->state == QAL_PAUSED) && s->current != nullptr;
}

}  // namespace

void qalGetSourcei(int name, int param, int* out)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    QALsource* s = ObjectToRead(c, name, out, FindSource);
    if (s == nullptr) return;
    switch (param) {
    case QAL_SOURCE_RELATIVE: *out = s->relative; break;
    case QAL_LOOPING: *out = s->looping; break;
    case QAL_BUFFER: *out = s->current != nullptr ? s->current->name : 0; break;
    case QAL_SOURCE_STATE: *out = s->state; break;
    case QAL_BUFFERS_QUEUED: *out = s->buffersQueued; break;
    case QAL_BUFFERS_PROCESSED: *out = s->buffersProcessed; break;
    // The integer getter truncates these float fields: a rolloff of 0.5 reads as 0. qalGetSourcef
    // returns the full value.
    case QAL_CONE_INNER_ANGLE: *out = static_cast<int>(s->coneInner); break;
    case QAL_CONE_OUTER_ANGLE: *out = static_cast<int>(s->coneOuter); break;
    case QAL_REFERENCE_DISTANCE: *out = static_cast<int>(s->referenceDistance); break;
    case QAL_ROLLOFF_FACTOR: *out = static_cast<int>(s->rolloff); break;
    // The default maximum distance is the largest float, far beyond int, and converting it would
    // be undefined, so large values are cut to 2147483647.
    case QAL_MAX_DISTANCE:
        *out = s->maxDistance >= 2147483647.0f ? 2147483647 : static_cast<int>(s->maxDistance);
        break;
    case QAL_SOURCE_DOPPLER_FACTOR: *out = static_cast<int>(s->dopplerFactor); break;
    // Whole seconds only: offset 100000 at 44100 Hz gives 2. The frequency test guards the
    // division for a buffer that has not been filled yet.
    case QAL_SEC_OFFSET:
        *out = Positioned(s) && s->current->frequency > 0
                   ? static_cast<int>(s->sampleOffset / static_cast<uint32_t>(s->current->frequency)) : 0;
        break;
    case QAL_SAMPLE_OFFSET: *out = Positioned(s) ? static_cast<int>(s->sampleOffset) : 0; break;
    case QAL_BYTE_OFFSET: *out = 0; break;
    case QAL_SOURCE_TYPE: *out = QAL_UNDETERMINED; break;
    case QAL_SOURCE_DISTANCE_MODEL: *out = s->distanceModel; break;
    default: SetError(c, QAL_INVALID_ENUM);
    }
}

void qalGetSourcef(int name, int param, float* out)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    QALsource* s = ObjectToRead(c, name, out, FindSource);
    if (s == nullptr) return;
    switch (param) {
    case QAL_CONE_INNER_ANGLE: *out = s->coneInner; break;
    case QAL_CONE_OUTER_ANGLE: *out = s->coneOuter; break;
    case QAL_PITCH: *out = s->pitch; break;
    case QAL_GAIN: *out = s->gain; break;
    case QAL_MIN_GAIN: *out = s->minGain; break;
    case QAL_MAX_GAIN: *out = s->maxGain; break;
    case QAL_REFERENCE_DISTANCE: *out = s->referenceDistance; break;
    case QAL_ROLLOFF_FACTOR: *out = s->rolloff; break;
    case QAL_CONE_OUTER_GAIN: *out = s->coneOuterGain; break;
    case QAL_MAX_DISTANCE: *out = s->maxDistance; break;
    case QAL_SOURCE_DOPPLER_FACTOR: *out = s->dopplerFactor; break;
    // The division is done in double and rounded to float at the end, as a large frame count does
    // not fit a float exactly. Frame 66150 at 44100 Hz gives 1.5.
    case QAL_SEC_OFFSET:
        *out = Positioned(s) && s->current->frequency > 0
                   ? static_cast<float>(static_cast<double>(s->sampleOffset) / s->current->frequency) : 0.0f;
        break;
    case QAL_SAMPLE_OFFSET: *out = Positioned(s) ? static_cast<float>(s->sampleOffset) : 0.0f; break;
    case QAL_BYTE_OFFSET: *out = 0.0f; break;
    default: SetError(c, QAL_INVALID_ENUM);
    }
}

void qalSourcePlayv(int n, const int* names)
{
    // The lock covers the whole list, so a mixing pass sees either none or all of these sources
    // started, and they begin in the same block.
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr || names == nullptr) return;
    // Read once before the loop, so sources started by one call share the same playTime.
    const int64_t stamp = g_audioTimestamp.load();
    for (int i = 0; i < n; ++i) {
        QALsource* s = FindSource(c, names[i]);
        if (s == nullptr) {
            // An unknown name is recorded, and the remaining sources still start.
            SetError(c, QAL_INVALID_NAME);
            continue;
        }
        // The sample offset is left alone, so a paused source goes on from where it was and an
        // offset set beforehand takes effect.
        s->state = QAL_PLAYING;
        s->listenerMask = c->listenerMask;
        s->playTime = stamp;
    }
}

void qalSourcePlay(int name)
{
    qalSourcePlayv(1, &name);
}

void qalSourcePause(int name)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    QALsource* s = FindSource(c, name);
    if (s == nullptr) return SetError(c, QAL_INVALID_NAME);
    // Holds whatever the earlier state was. The offset is kept and, with a current buffer, can
    // still be read, since Positioned accepts paused sources.
    s->state = QAL_PAUSED;
}

void qalSourceStop(int name)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    QALsource* s = FindSource(c, name);
    if (s == nullptr) return SetError(c, QAL_INVALID_NAME);
    s->state = QAL_STOPPED;
    // Counts the whole queue as processed, so qalSourceUnqueueBuffers may then take every buffer
    // back. With 3 queued and 1 processed, stopping makes it 3 and 3.
    s->buffersProcessed = s->buffersQueued;
}

void qalSourceSetListenerMask(int name, uint32_t mask)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr) return;
    QALsource* s = FindSource(c, name);
    if (s == nullptr) return SetError(c, QAL_INVALID_NAME);
    // Lasts until the next play, which overwrites it with the context's mask.
    s->listenerMask = mask;
}

void qalSourceQueueBuffers(int name, int n, const int* names)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr || names == nullptr) return;
    QALsource* s = FindSource(c, name);
    if (s == nullptr) return SetError(c, QAL_INVALID_NAME);
    for (int i = 0; i < n; ++i) {
        QALbuffer* b = FindBuffer(c, names[i]);
        // A buffer sits in at most one queue: its links are its own.
        if (b == nullptr) continue;
        // Also catches a name listed twice in one call: the first is linked, the second records
        // the error, and the loop goes on.
        if (b->queued) {
            SetError(c, QAL_INVALID_OPERATION);
            continue;
        }
        b->queued = true;
        // Appends at the tail, so buffers leave the queue in the order they were added. Head and
        // tail are either both null or both set.
        b->queuePrev = s->queueTail;
        b->queueNext = nullptr;
        if (s->queueTail != nullptr) s->queueTail->queueNext = b;
        else s->queueHead = b;
        s->queueTail = b;
        ++s->buffersQueued;
    }
    // A source without a buffer takes the head of its queue, which also adds to that buffer's
    // users count; one that already has a current buffer keeps it.
    if (s->current == nullptr) SetCurrent(s, s->queueHead);
}

void qalSourceUnqueueBuffers(int name, int n, int* out)
{
    ContextLock lock;
    QALCcontext* c = lock.context;
    if (c == nullptr || out == nullptr) return;
    QALsource* s = FindSource(c, name);
    if (s == nullptr) return SetError(c, QAL_INVALID_NAME);
    // Checked before anything is unlinked, so asking for more than has been processed removes
    // nothing and writes nothing to out.
    if (n < 0 || s->buffersProcessed < n) return SetError(c, QAL_INVALID_VALUE);
    for (int i = 0; i < n; ++i) {
        // Takes from the head, oldest first. With 3 queued, 2 processed and n = 2, out gets the
        // first two names and the counts end at 1 and 0.
        QALbuffer* b = s->queueHead;
        if (b == nullptr) break;
        out[i] = b->name;
        s->queueHead = b->queueNext;
        if (s->queueHead != nullptr) s->queueHead->queuePrev = nullptr;
        else s->queueTail = nullptr;
        // Lets go of the buffer if the source still holds it as current; otherwise its users count
        // would keep it from being deleted.
        if (s->current == b) SetCurrent(s, nullptr);
        // Clearing the links and the flag lets the buffer be queued again, on this source or
        // another.
        b->queueNext = b->queuePrev = nullptr;
        b->queued = false;
        --s->buffersQueued;
        --s->buffersProcessed;
    }
}
