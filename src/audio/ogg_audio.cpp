// Ogg Vorbis playback threads: the dispatcher, the decoding threads with
// their channels, the in-memory read callbacks, block decoding, stream
// information and whole-sound decoding.
#include "audio/ogg_audio.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "audio/ogg_sync.h"
#include "data/file_support.h"
#include "platform/clock.h"
#include "config/save_paths.h"
#include "value/console.h"

// Plays Ogg Vorbis sounds by decoding them on worker threads into small blocks queued on mixer
// sources. A caller goes through g_OggAudio, which maps a channel to a thread and slot and leaves
// a request there under the thread's lock. The thread's Run loop takes the requests once per
// round, opens the decoder over memory or a file, and refills the two buffers of each playing
// channel. Results come back through `active` and `blocksPlayed`, which Tick and the query methods
// read under the same lock. Init must come before playing, and Tick must be called regularly to
// print errors and retire finished voices.
COggAudio g_OggAudio;
// One flag for the whole pool. It is atomic because each Run loop reads it without holding a lock.
std::atomic<bool> g_bOggSuspendRequest{false};

namespace {

constexpr int kBlockBytes = kOggBlockBytes;
constexpr int kRoundMs = 16;

void CheckAL(const char* text)
{
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("OpenAL error: %d (%s)\n", error, text);
}

// In-memory reads over the channel's current sound.
size_t OggRead(void* destination, size_t size, size_t count, void* datasource)
{
    // The data source is the channel itself, not the sound, because the read position belongs to
    // the channel. Two channels can therefore decode the same compressed data independently.
    auto* c = static_cast<SOggChannel*>(datasource);
    const int64_t left = static_cast<int64_t>(c->sound->compressedLength) - c->readPosition;
    // The remaining length is clamped at 0, so a read at the end copies nothing and returns 0,
    // which the decoder takes as end of data.
    const size_t bytes = std::min(size * count, static_cast<size_t>(std::max<int64_t>(left, 0)));
    if (bytes > 0) std::memcpy(destination, c->sound->compressedData + c->readPosition, bytes);
    c->readPosition += static_cast<int64_t>(bytes);
    return bytes;
}

int OggSeek(void* datasource, ogg_int64_t offset, int whence)
{
    auto* c = static_cast<SOggChannel*>(datasource);
    const int64_t length = c->sound->compressedLength;
    int64_t position;
    switch (whence) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = c->readPosition + offset; break;
    case SEEK_END: position = length - offset; break;
    default: return -1;
    }
    if (position < 0) return -1;
    // A seek past the end fails but still leaves the position at the end, so a following read
    // returns 0 bytes.
    if (position > length) {
        c->readPosition = length;
        return -1;
    }
    c->readPosition = position;
    return 0;
}

// Nothing is closed here: the compressed data belongs to the sound and the file to the channel, so
// ov_clear must not release either.
int OggClose(void*)
{
    return 0;
}

long OggTell(void* datasource)
{
    return static_cast<long>(static_cast<SOggChannel*>(datasource)->readPosition);
}

const ov_callbacks kMemoryCallbacks = {OggRead, OggSeek, OggClose, OggTell};

// Reads of a streamed sound, through the file its channel opened; the
// channel closes the file after the decoder.
size_t StreamRead(void* destination, size_t size, size_t count, void* datasource)
{
    if (size == 0) return 0;
    // The result is counted in items, as fread does, so the bytes read are divided by the item
    // size. The zero check above keeps that division valid.
    return static_cast<platform::File*>(datasource)->Read(destination, size * count) / size;
}

int StreamSeek(void* datasource, ogg_int64_t offset, int whence)
{
    platform::SeekFrom from;
    switch (whence) {
    case SEEK_SET: from = platform::SeekFrom::Start; break;
    case SEEK_CUR: from = platform::SeekFrom::Current; break;
    case SEEK_END: from = platform::SeekFrom::End; break;
    default: return -1;
    }
    return static_cast<platform::File*>(datasource)->Seek(offset, from) ? 0 : -1;
}

long StreamTell(void* datasource)
{
    return static_cast<long>(static_cast<platform::File*>(datasource)->Tell());
}

const ov_callbacks kStreamCallbacks = {StreamRead, StreamSeek, OggClose, StreamTell};

// A path from the game data must stay inside the bundle.
bool SafeRelativeName(const std::string& name)
{
    // NameStaysInside does the main check. An empty name and one starting with a backslash are
    // refused here before it is asked.
    return !name.empty() && name[0] != '\\' && NameStaysInside(name);
}

// Opens the decoder of a channel over its sound. Errors go to `log`.
template <typename Log>
bool OpenStream(SOggChannel& c, cAudio_Sound* sound, Log log)
{
    c.sound = sound;
    int result;
    if (sound->streamed) {
        if (!c.stream.Open(sound->path, platform::OpenMode::Read)) {
            log("Could not open Ogg file %s\n", sound->path.c_str());
            return false;
        }
        // The decoder keeps a pointer to c.stream, so the channel must stay at the same address
        // while the decoder is open. COggThread holds its channels by unique_ptr, so growing its
        // vector does not move them.
        result = ov_open_callbacks(&c.stream, &c.decoder, nullptr, 0, kStreamCallbacks);
        if (result < 0) {
            log("ov_open error %d\n", result);
            // A failed open leaves the data source with the caller, so the file is closed here.
            // decoderOpen is still false, and Close() will not clear a decoder that never opened.
            c.stream.Close();
            return false;
        }
    } else {
        if (sound->compressedData == nullptr) {
            log("ov_open_callbacks error %d\n", OV_EREAD);
            return false;
        }
        // Channels are reused, so the position left by the previous sound has to be reset before
        // the decoder reads its headers.
        c.readPosition = 0;
        result = ov_open_callbacks(&c, &c.decoder, nullptr, 0, kMemoryCallbacks);
        if (result < 0) {
            log("ov_open_callbacks error %d\n", result);
            return false;
        }
    }
    // Set only after a successful open, because Close() relies on it to decide whether ov_clear
    // may be called.
    c.decoderOpen = true;
    const vorbis_info* info = ov_info(&c.decoder, -1);
    c.rate = info != nullptr ? static_cast<int>(info->rate) : 0;
    c.channels = info != nullptr ? info->channels : 1;
    return true;
}

}  // namespace

// Opens the decoder as the worker threads do but drops the messages, so the caller learns of a
// failure only from the result.
bool Ogg_OpenDecoder(SOggChannel& c, cAudio_Sound* sound)
{
    auto quiet = [](const char*, auto...) {};
    return OpenStream(c, sound, quiet);
}

// Fills in the request that a decoding thread takes later. It takes no lock itself, so the caller
// must hold the one guarding the channel, as COggThread::Play_Sound does. The request is
// overwritten rather than added to, so a stop or seek not yet taken is replaced by this play.
void Ogg_RequestPlay(SOggChannel& c, cAudio_Sound* sound, bool loop, float seconds, uint32_t mask)
{
    c.request = kOggPlay | (loop ? kOggLoop : 0);
    if (seconds > 0.0f) {
        c.startOffset = seconds;
        c.request |= kOggSeek;
    } else {
        c.startOffset = 0.0f;
    }
    c.listenerMask = mask;
    c.requestedSound = sound;
    // Set at once, not when decoding starts. Otherwise Tick could see an inactive channel before
    // the thread has taken the request and retire the new voice.
    c.active = true;
    c.blocksPlayed = 0;
}

// Fills one block from the open decoder. The result is shorter than kBlockBytes only at the end of
// a sound that does not loop or after an error, and 0 bytes means there is nothing to play. With
// `loop` the end of the stream is followed by a rewind within the same block, so the repeat has no
// gap.
SOggBlock Ogg_DecodeBlock(SOggChannel& c, bool loop)
{
    // The channel memory holds two blocks used in turn: offset 0, then kBlockBytes, then 0 again.
    // The data returned by one call is therefore left alone by the next call and overwritten by
    // the one after it.
    uint8_t* half = c.memory.get() + c.half * kBlockBytes;
    c.half ^= 1;
    SOggBlock block;
    block.data = half;
    while (block.bytes < kBlockBytes) {
        int section = 0;
        // ov_read may return less than it was asked for, hence the surrounding loop. The arguments
        // 0, 2, 1 ask for little-endian, 16-bit, signed samples.
        const long got = ov_read(&c.decoder, reinterpret_cast<char*>(half + block.bytes), kBlockBytes - block.bytes, 0,
                                 2, 1, &section);
        if (got < 0) {
            block.failed = "ov_read error:";
            block.code = static_cast<int>(got);
            block.bytes = 0;  // a broken block is not played
            break;
        }
        if (got == 0) {
            if (!loop) break;
            const int result = ov_raw_seek(&c.decoder, 0);
            if (result != 0) {
                // Unlike a read error, a failed rewind keeps the bytes already decoded, so the
                // tail of the sound is still played.
                block.failed = "ov_raw_seek error";
                block.code = result;
                break;
            }
            continue;
        }
        block.bytes += static_cast<int>(got);
    }
    return block;
}

// ---------------------------------------------------------------------------
// SOggChannel

SOggChannel::~SOggChannel()
{
    Close();
    // Ogg_CalcSoundInfo and Ogg_DecompressOgg use a channel without calling Init, so there may be
    // no mixer buffers to delete.
    if (buffersMade) qalDeleteBuffers(2, buffers);
}

void SOggChannel::Init(int sourceName, int number)
{
    source = sourceName;
    channelNumber = number;
    // An error already waiting from earlier work is reported here under its own text, not as a
    // failure of the call below.
    CheckAL("SOggChannel before alGenBuffers");
    qalGenBuffers(2, buffers);
    CheckAL("SOggChannel alGenBuffers");
    buffersMade = true;
    memory = std::make_unique<uint8_t[]>(2 * kBlockBytes);
}

void SOggChannel::Close()
{
    // The decoder is cleared before its file is closed. Clearing the flag afterwards lets Close()
    // be called again, as happens when StopChannel is followed by the destructor.
    if (decoderOpen) ov_clear(&decoder);
    decoderOpen = false;
    stream.Close();
}

// ---------------------------------------------------------------------------
// COggThread

COggThread::~COggThread()
{
    // The thread uses this object's lock and channels, so it has to end before they are destroyed.
    Quit();
}

// Collects messages from a decoding thread until they can be printed elsewhere. A single message
// is cut to 255 characters and the collected text stops growing at 2047: with 2000 characters
// held, only 47 more are added. Formatting happens before the lock is taken, to keep the lock
// short.
void Ogg_AddError(Mutex& lock, std::string& error, bool& pending, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    lock.Lock();
    pending = true;
    const size_t room = 2047 > error.size() ? 2047 - error.size() : 0;
    error.append(text, std::min(room, std::strlen(text)));
    lock.Unlock();
}

// Takes m_lock through Ogg_AddError, so Run calls it only outside its own locked sections.
void COggThread::LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Ogg_AddError(m_lock, m_error, m_errorPending, format, args);
    va_end(args);
}

// Sets up the slots and starts the thread. Channels are dealt out in turn: with 4 threads and 3
// slots, thread 1 gets channels 1, 5 and 9. The check at the top uses the highest of these, here
// 9, which must be a valid index into `sources`.
bool COggThread::Create(int threadIndex, int threadCount, int slots, const std::vector<int>& sources)
{
    if (slots <= 0 || threadIndex + threadCount * (slots - 1) >= static_cast<int>(sources.size())) return false;
    m_threadIndex = threadIndex;
    m_channels.clear();
    for (int k = 0; k < slots; ++k) {
        const int c = threadIndex + threadCount * k;
        auto channel = std::make_unique<SOggChannel>();
        channel->Init(sources[static_cast<size_t>(c)], c);
        m_channels.push_back(std::move(channel));
    }
    m_taken.assign(static_cast<size_t>(slots), 0);
    // Channels, m_taken and m_quit must be ready before Start, because Run uses them at once and
    // reads the slot count only once.
    m_quit = false;
    m_thread.m_pMutex = &m_termLock;
    if (!m_thread.Start(ThreadFunc, this, CThread::eNormal)) {
        dbg_csol->Output("Error %d creating ogg thread\n", m_thread.m_startResult);
        // m_created stays false after this, so the next use of one of these channels tries to
        // create the thread again.
        CleanUp();
        return false;
    }
    m_created = true;
    return true;
}

// Only leaves the request; the thread opens and starts the sound in a later round. The thread
// keeps the bare pointer, so `sound` must stay alive until the channel has finished with it.
void COggThread::Play_Sound(int slot, cAudio_Sound* sound, bool loop, float seconds, uint32_t mask)
{
    SOggChannel& c = Channel(slot);
    m_lock.Lock();
    Ogg_RequestPlay(c, sound, loop, seconds, mask);
    m_lock.Unlock();
}

void COggThread::Stop_Sound(int slot)
{
    m_lock.Lock();
    // Assigned, not added, so a play the thread has not yet taken is dropped. `active` stays true
    // until the thread has handled the stop.
    Channel(slot).request = kOggStop;
    m_lock.Unlock();
}

void COggThread::Seek_Sound(int slot, float seconds)
{
    m_lock.Lock();
    SOggChannel& c = Channel(slot);
    // Added to the request, so a play that is still waiting is kept and starts from the new
    // position.
    c.request |= kOggSeek;
    c.startOffset = seconds;
    m_lock.Unlock();
}

void COggThread::PauseResume_Sound(int slot, bool pause)
{
    m_lock.Lock();
    SOggChannel& c = Channel(slot);
    if ((c.request & kOggPlay) != 0) c.request = pause ? (c.request | kOggPaused) : (c.request & ~kOggPaused);
    m_lock.Unlock();
}

// Ends the thread and frees its channels. The channels may go only after WaitForExit, since Run
// stops their sources on its way out. m_created makes a second call, such as the one from the
// destructor, do nothing.
void COggThread::Quit()
{
    if (!m_created) return;
    m_lock.Lock();
    m_quit = true;
    m_lock.Unlock();
    m_thread.WaitForExit();
    CleanUp();
}

void COggThread::CleanUp()
{
    m_channels.clear();
    m_taken.clear();
    m_created = false;
}

// Prints the collected errors on the calling thread, so the decoding thread does not write to the
// console itself.
void COggThread::Tick()
{
    m_lock.Lock();
    if (m_errorPending) {
        dbg_csol->Output("(%d): ", m_threadIndex);
        // Passed through "%s" so that a percent sign in a message is not read as a format.
        dbg_csol->Output("%s", m_error.c_str());
        m_error.clear();
        m_errorPending = false;
    }
    m_lock.Unlock();
}

// Waits until Run confirms that it has seen the suspend request. g_bOggSuspendRequest must be set
// beforehand, as COggAudio::Suspend does, or this loop has nothing to end it.
void COggThread::Suspend()
{
    if (!m_created) return;
    while (!m_suspended.load()) CThread::Sleep(1);
    dbg_csol->Output("Ogg thread %d suspended\n", m_threadIndex);
}

void* COggThread::ThreadFunc(CThread* thread)
{
    static_cast<COggThread*>(thread->m_pArgument)->Run();
    return nullptr;
}

namespace {

// Decodes the next block and hands it to `buffer`; the byte count handed
// over (0: none).
int DecodeBlock(COggThread& thread, SOggChannel& c, int buffer, bool loop)
{
    const SOggBlock block = Ogg_DecodeBlock(c, loop);
    if (block.failed != nullptr) thread.LogError("%s %d\n", block.failed, block.code);
    // An error and a plain end of data look the same to the caller: both give 0, and playback then
    // finishes with what is already queued.
    if (block.bytes == 0) return 0;
    qalBufferData(buffer, c.channels == 1 ? QAL_FORMAT_MONO16 : QAL_FORMAT_STEREO16, block.data, block.bytes, c.rate);
    return block.bytes;
}

// Takes the buffers off the source so they can be filled again; the channel still owns them. The
// source must be stopped first, because a mixer of the OpenAL kind releases only processed
// buffers, and stopping makes all the queued ones count as processed.
void UnqueueAll(SOggChannel& c)
{
    int queued = 0;
    qalGetSourcei(c.source, QAL_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < queued; ++i) {
        int name = 0;
        qalSourceUnqueueBuffers(c.source, 1, &name);
    }
    qalSourcei(c.source, QAL_BUFFER, 0);
}

// Stops the source and closes the stream: the channel is idle.
void StopChannel(SOggChannel& c)
{
    qalSourceStop(c.source);
    UnqueueAll(c);
    c.Close();
    // playState is 0 when idle, 1 for a sound played once, 2 for a loop, and 3 when the data has
    // ended but queued blocks are still playing. `active` is not touched here; callers clear it
    // under the lock if the channel is really finished.
    c.playState = 0;
}

// Decodes the first two blocks and queues them; false when there was no
// data at all.
bool PrimeAndQueue(COggThread& thread, SOggChannel& c)
{
    c.half = 0;
    // Read from playState, so Run has to set the state before it calls this.
    const bool loop = c.playState == 2;
    if (DecodeBlock(thread, c, c.buffers[0], loop) == 0) return false;
    const int second = DecodeBlock(thread, c, c.buffers[1], loop);
    // A sound that fits in one block gives nothing for the second buffer, which is then left out
    // of the queue.
    qalSourceQueueBuffers(c.source, second > 0 ? 2 : 1, c.buffers);
    return true;
}

}  // namespace

// The thread's main loop. Each round takes the waiting requests under the lock, then carries them
// out and refills finished buffers without it, locking again only to change `active` and
// `blocksPlayed`. playState and the decoder belong to this thread alone, so they need no lock.
void COggThread::Run()
{
    const int slots = Slots();
    for (;;) {
        const int64_t start = Timing_Time();
        const bool suspended = g_bOggSuspendRequest.load();
        // Stored every round, so the confirmation that Suspend waits for is also withdrawn once
        // the request is lifted.
        m_suspended.store(suspended);
        if (suspended) {
            // A suspended thread still ends when asked (the pool is rebuilt
            // or the engine quits).
            m_lock.Lock();
            const bool quit = m_quit;
            m_lock.Unlock();
            if (quit) break;
        } else {
            m_lock.Lock();
            const bool quit = m_quit;
            for (int k = 0; k < slots; ++k) {
                SOggChannel& c = Channel(k);
                // The request is moved to m_taken and cleared in the same locked step. One that
                // arrives while this round is working is kept for the next round instead of being
                // lost.
                m_taken[static_cast<size_t>(k)] = c.request;
                if (c.request != 0) {
                    c.request = 0;
                    c.sound = c.requestedSound;
                    // Copied in milliseconds, so 1.5 seconds becomes 1500. The thread then does
                    // not read startOffset outside the lock while another thread may be changing
                    // it.
                    c.startOffsetMs = static_cast<int>(c.startOffset * 1000.0f);
                }
            }
            m_lock.Unlock();
            if (quit) break;
            for (int k = 0; k < slots; ++k) {
                SOggChannel& c = Channel(k);
                const uint8_t r = m_taken[static_cast<size_t>(k)];
                if (r == 0 && c.playState == 0) continue;
                // A play on a busy channel first ends the old sound, so OpenStream does not open a
                // decoder over one that is still open.
                if ((r == kOggStop || (r & kOggPlay) != 0) && c.playState != 0) {
                    StopChannel(c);
                    m_lock.Lock();
                    c.blocksPlayed = 0;
                    m_lock.Unlock();
                }
                if (r == kOggStop) {
                    m_lock.Lock();
                    c.active = false;
                    m_lock.Unlock();
                } else if ((r & kOggPlay) != 0) {
                    const int offset = (r & kOggSeek) != 0 ? c.startOffsetMs : 0;
                    auto log = [this](const char* format, auto... args) { LogError(format, args...); };
                    bool ok = c.sound != nullptr && OpenStream(c, c.sound, log);
                    if (ok) {
                        c.playState = (r & kOggLoop) != 0 ? 2 : 1;
                        qalSourcei(c.source, QAL_BUFFER, 0);
                        if (const int error = qalGetError(); error != QAL_NO_ERROR)
                            LogError("AL Error %x detaching buffer", error);
                        // Looping is done by rewinding the decoder. If the source looped too, it
                        // would repeat its queued blocks and they would never count as processed.
                        qalSourcei(c.source, QAL_LOOPING, 0);
                        if (const int error = qalGetError(); error != QAL_NO_ERROR)
                            LogError("AL Error %x set looping to false", error);
                        if (offset > 0) ov_time_seek(&c.decoder, offset / 1000.0);
                        ok = PrimeAndQueue(*this, c);
                        if (ok) {
                            qalcSetListenerMask(c.listenerMask);
                            qalSourcePlay(c.source);
                        } else {
                            StopChannel(c);
                        }
                    }
                    if (!ok) {
                        m_lock.Lock();
                        // The sound never started, so the channel is marked free and Tick can
                        // retire its voice.
                        c.active = false;
                        m_lock.Unlock();
                    }
                } else if ((r & kOggSeek) != 0 && c.playState != 0) {
                    // Read before the source is stopped, since stopping would hide that it was
                    // paused.
                    int state = QAL_INITIAL;
                    qalGetSourcei(c.source, QAL_SOURCE_STATE, &state);
                    qalSourceStop(c.source);
                    UnqueueAll(c);
                    m_lock.Lock();
                    // blocksPlayed counts from startOffset, which Seek_Sound has already changed,
                    // so the count has to start again from zero.
                    c.blocksPlayed = 0;
                    m_lock.Unlock();
                    ov_time_seek(&c.decoder, c.startOffsetMs / 1000.0);
                    if (!PrimeAndQueue(*this, c)) {
                        StopChannel(c);
                        m_lock.Lock();
                        c.active = false;
                        m_lock.Unlock();
                    } else {
                        qalSourcePlay(c.source);
                        qalSourcef(c.source, QAL_SAMPLE_OFFSET, 0.0f);
                        // The source is started and then paused again, so a seek on a paused sound
                        // moves the position without making it play on.
                        if (state == QAL_PAUSED) qalSourcePause(c.source);
                    }
                }
                if (c.playState == 0) continue;
                int processed = 0;
                qalGetSourcei(c.source, QAL_BUFFERS_PROCESSED, &processed);
                // Each finished buffer is counted, refilled and queued again. When no data is left
                // the state becomes 3, and the buffers still to come are counted but not refilled.
                for (int i = 0; i < processed; ++i) {
                    int name = 0;
                    qalSourceUnqueueBuffers(c.source, 1, &name);
                    m_lock.Lock();
                    ++c.blocksPlayed;
                    m_lock.Unlock();
                    if (c.playState == 3) continue;
                    if (DecodeBlock(*this, c, name, c.playState == 2) == 0) c.playState = 3;
                    else qalSourceQueueBuffers(c.source, 1, &name);
                }
                int state = QAL_INITIAL;
                qalGetSourcei(c.source, QAL_SOURCE_STATE, &state);
                // A stopped source has either played its last block (state 3) and is closed, or
                // has run out because decoding was late and is started again. A source paused by
                // Pause_Sound is not in this state, so it is left alone.
                if (state == QAL_STOPPED) {
                    if (c.playState == 3) {
                        StopChannel(c);
                        m_lock.Lock();
                        c.blocksPlayed = 0;
                        c.active = false;
                        m_lock.Unlock();
                    } else {
                        qalSourcePlay(c.source);  // ran dry: go on
                    }
                }
            }
        }
        const int64_t workMs = static_cast<int64_t>(static_cast<double>(Timing_Time() - start) * 0.001);
        // Sleeps for what remains of the round: 5200 units of Timing_Time become 5 ms of work,
        // leaving 11 ms. A round that took 16 ms or more goes straight on.
        if (workMs < kRoundMs) CThread::Sleep(static_cast<int>(kRoundMs - workMs));
    }
    // Runs before Quit frees the channels, so no source is still playing from buffers that are
    // about to be deleted.
    for (int k = 0; k < slots; ++k) {
        SOggChannel& c = Channel(k);
        if (c.playState != 0) StopChannel(c);
        m_lock.Lock();
        c.blocksPlayed = 0;
        c.active = false;
        m_lock.Unlock();
    }
}

// ---------------------------------------------------------------------------
// COggAudio

void COggAudio::Init(int threads, int channels, const std::vector<int>& sources)
{
    Quit();
    m_threadCount = threads;
    // Rounded down so that each thread has the same number of slots: 30 channels on 4 threads
    // become 28, and channels 28 and 29 are refused. `threads` must be above 0, as it is the
    // divisor.
    m_channelCount = channels - channels % threads;
    m_sources = sources;
    m_threads.clear();
    for (int t = 0; t < threads; ++t) m_threads.push_back(std::make_unique<COggThread>());
}

// Finds the thread and slot of a channel, the reverse of the layout in Create: with 4 threads,
// channel 9 is thread 1, slot 2, and 1 + 4 * 2 is 9 again. The thread is started here on first
// use. On nullptr `slot` is left unset.
COggThread* COggAudio::GetThreadForChannel(int channel, int* slot)
{
    if (m_threadCount <= 0 || channel < 0 || channel >= m_channelCount) return nullptr;
    COggThread* t = m_threads[static_cast<size_t>(channel % m_threadCount)].get();
    if (!t->Created() && !t->Create(channel % m_threadCount, m_threadCount, m_channelCount / m_threadCount, m_sources))
        return nullptr;
    *slot = channel / m_threadCount;
    return t;
}

// Starts a sound on a channel, or hands it to a sync group when syncGroup is not -1. For a plain
// channel the result is the slot within its thread, not the channel number, and -1 means it could
// not be started. A streamed sound needs its path found beforehand, by Ogg_FindStreamPath.
int COggAudio::Play_Sound(int channel, cAudio_Sound* sound, bool loop, float seconds, uint32_t mask, int syncGroup)
{
    if (sound->streamed && sound->path.empty()) {
        dbg_csol->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->fileName.c_str());
        return -1;
    }
    if (syncGroup != -1) {
        COggSyncThread* group = SyncGroup(syncGroup);
        return group != nullptr ? group->Play_Sound(sound, loop, seconds, mask) : 0;
    }
    int slot = 0;
    COggThread* t = GetThreadForChannel(channel, &slot);
    if (t == nullptr) return -1;
    t->Play_Sound(slot, sound, loop, seconds, mask);
    return slot;
}

void COggAudio::Stop_Sound(int channel)
{
    int slot = 0;
    if (COggThread* t = GetThreadForChannel(channel, &slot)) t->Stop_Sound(slot);
}

void COggAudio::Seek_Sound(int channel, float seconds)
{
    int slot = 0;
    if (COggThread* t = GetThreadForChannel(channel, &slot)) t->Seek_Sound(slot, seconds);
}

void COggAudio::Pause_Sound(int channel)
{
    int slot = 0;
    COggThread* t = GetThreadForChannel(channel, &slot);
    if (t == nullptr) return;
    int state = QAL_INITIAL;
    qalGetSourcei(t->Channel(slot).source, QAL_SOURCE_STATE, &state);
    if (state == QAL_PAUSED) return;
    // A playing source is paused directly, without waiting for the thread's next round.
    if (state == QAL_PLAYING) qalSourcePause(t->Channel(slot).source);
    else t->PauseResume_Sound(slot, true);
}

void COggAudio::Resume_Sound(int channel)
{
    int slot = 0;
    COggThread* t = GetThreadForChannel(channel, &slot);
    if (t == nullptr) return;
    int state = QAL_INITIAL;
    qalGetSourcei(t->Channel(slot).source, QAL_SOURCE_STATE, &state);
    if (state == QAL_PLAYING) return;
    if (state == QAL_PAUSED) qalSourcePlay(t->Channel(slot).source);
    else t->PauseResume_Sound(slot, false);
}

// Looks up the thread without GetThreadForChannel, so that merely asking does not start one.
bool COggAudio::ChannelActive(int channel)
{
    if (m_threadCount <= 0 || channel < 0 || channel >= m_channelCount) return false;
    COggThread* t = m_threads[static_cast<size_t>(channel % m_threadCount)].get();
    if (!t->Created()) return false;
    t->Lock().Lock();
    const bool active = t->Channel(channel / m_threadCount).active;
    t->Lock().Unlock();
    return active;
}

// Gives the number of finished blocks and the offset in seconds they count from. Both are read
// under one lock, so they belong to the same play or seek. On false the outputs are untouched.
bool COggAudio::ChannelPosition(int channel, int* blocksPlayed, float* startOffset)
{
    if (m_threadCount <= 0 || channel < 0 || channel >= m_channelCount) return false;
    COggThread* t = m_threads[static_cast<size_t>(channel % m_threadCount)].get();
    if (!t->Created()) return false;
    t->Lock().Lock();
    const SOggChannel& c = t->Channel(channel / m_threadCount);
    *blocksPlayed = c.blocksPlayed;
    *startOffset = c.startOffset;
    t->Lock().Unlock();
    return true;
}

// Waits for each thread to end before dropping it. With both counts at 0, later calls for any
// channel are refused until Init is called again.
void COggAudio::Quit()
{
    m_syncGroups.clear();  // each group's thread ends with it
    for (auto& t : m_threads) t->Quit();
    m_threads.clear();
    m_threadCount = 0;
    m_channelCount = 0;
}

void COggAudio::Suspend()
{
    // Must be set before the waits below, which end only when each thread has seen it. On return
    // the created threads are all idle.
    g_bOggSuspendRequest.store(true);
    for (auto& t : m_threads) t->Suspend();
    for (auto& g : m_syncGroups)
        if (g) g->Suspend();
}

void COggAudio::Unsuspend()
{
    // Does not wait; each thread carries on when its next round reads the flag.
    g_bOggSuspendRequest.store(false);
}

void COggAudio::Tick(std::vector<std::unique_ptr<CNoise>>& voices)
{
    TickSyncGroups();
    for (auto& t : m_threads) {
        if (!t->Created()) continue;
        t->Tick();
        for (int k = 0; k < t->Slots(); ++k) {
            const int channel = t->Channel(k).channelNumber;
            // Channel numbers rise with the slot, so once one is past the end of `voices` the rest
            // of this thread's are too.
            if (channel >= static_cast<int>(voices.size())) break;
            CNoise* v = voices[static_cast<size_t>(channel)].get();
            if (v == nullptr || !v->active || !v->oggVoice) continue;
            t->Lock().Lock();
            const bool active = t->Channel(k).active;
            // Released before Audio_SetNoiseInactive, so that call does not run with the thread's
            // lock held.
            t->Lock().Unlock();
            if (!active) Audio_SetNoiseInactive(v);
        }
    }
    Audio_ReleaseStreams(false);
}

// ---------------------------------------------------------------------------
// Stream information and whole-sound decoding

bool Ogg_FindStreamPath(cAudio_Sound* sound)
{
    // A path found once is kept and not checked again. On failure it stays empty, and
    // COggAudio::Play_Sound then refuses the sound.
    if (!sound->path.empty()) return true;
    if (!SafeRelativeName(sound->fileName)) return false;
    const std::string path = std::string(sysGetFilePrePend()) + sound->fileName;
    if (!platform::IsFile(path)) return false;
    sound->path = path;
    return true;
}

// Opens the sound just long enough to read its format and length. The local channel closes the
// decoder and file when it goes out of scope, on each way out. If the sound cannot be opened, its
// fields keep their old values.
void Ogg_CalcSoundInfo(cAudio_Sound* sound)
{
    if (sound->streamed && !Ogg_FindStreamPath(sound)) {
        dbg_csol->Output("can't find file for %s at %s\n", sound->fileName.c_str(),
                         (std::string(sysGetFilePrePend()) + sound->fileName).c_str());
        return;
    }
    SOggChannel c;
    auto log = [](const char* format, auto... args) { dbg_csol->Output(format, args...); };
    if (!OpenStream(c, sound, log)) return;
    const ogg_int64_t total = ov_pcm_total(&c.decoder, -1);
    sound->sampleRate = c.rate;
    sound->channels = c.channels;
    sound->totalSamples = total;
    // For example, 441000 samples at 44100 Hz give 10 seconds. When the length is unknown,
    // totalSamples keeps the OV_EINVAL value itself and only `length` becomes 0.
    sound->length = (total == OV_EINVAL || c.rate <= 0) ? 0.0f : static_cast<float>(total) / static_cast<float>(c.rate);
}

// Decodes a whole in-memory sound into one new mixer buffer and returns its name, which the caller
// then has to delete. 0 means that no buffer was made.
int Ogg_DecompressOgg(cAudio_Sound* sound)
{
    if (sound->compressedData == nullptr || sound->compressedLength == 0) return 0;
    dbg_csol->Output("Decoding ogg %s ...\n", sound->fileName.c_str());
    SOggChannel c;
    c.sound = sound;
    const int result = ov_open_callbacks(&c, &c.decoder, nullptr, 0, kMemoryCallbacks);
    if (result < 0) {
        dbg_csol->Output("Error %d opening ogg stream for %s\n", result, sound->fileName.c_str());
        return 0;
    }
    // Lets the local channel's destructor clear the decoder on the returns below.
    c.decoderOpen = true;
    const vorbis_info* info = ov_info(&c.decoder, -1);
    const int channels = info != nullptr ? info->channels : 1;
    const int rate = info != nullptr ? static_cast<int>(info->rate) : 0;
    const ogg_int64_t total = ov_pcm_total(&c.decoder, -1);
    // The block is held in an int-sized buffer; a stream too long for that
    // (or one that does not know its length) is refused.
    const int64_t bytes = total * (channels == 1 ? 2 : 4);
    // Ten seconds of 44.1 kHz stereo are 441000 * 4 = 1764000 bytes. The limit of INT32_MAX is
    // reached at a little over three hours of it.
    if (total <= 0 || bytes > INT32_MAX || rate <= 0) {
        dbg_csol->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n",
                         static_cast<int>(std::min<int64_t>(bytes, INT32_MAX)), sound->fileName.c_str());
        return 0;
    }
    // The length is the stream's own claim (its last page's position), which
    // a few kilobytes of data can raise to gigabytes: the block grows with
    // what is decoded instead of being allocated whole for the claim.
    std::vector<uint8_t> block;
    std::vector<uint8_t> piece(65536);
    int64_t got = 0;
    while (got < bytes) {
        int section = 0;
        const long n = ov_read(&c.decoder, reinterpret_cast<char*>(piece.data()),
                               static_cast<int>(std::min<int64_t>(bytes - got, 65536)), 0, 2, 1, &section);
        if (n < 0) {
            dbg_csol->Output("ov_read error: %d\n", static_cast<int>(n));
            // Whatever was decoded before the error is kept and still goes into the buffer.
            break;
        }
        if (n == 0) break;
        block.insert(block.end(), piece.begin(), piece.begin() + n);
        got += n;
    }
    if (got != bytes)
        dbg_csol->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", static_cast<int>(got),
                         static_cast<int>(bytes));
    int name = 0;
    qalGenBuffers(1, &name);
    // Uses the size really decoded, not the expected one, so a stream that ends early gives a
    // shorter sound and no read past the block.
    qalBufferData(name, channels == 1 ? QAL_FORMAT_MONO16 : QAL_FORMAT_STEREO16, block.data(), static_cast<int>(got),
                  rate);
    CheckAL("DecompressOgg: alBufferData");
    return name;
}
