/* The peer of bench_mixer on the system's OpenAL library
 * (its loopback device renders without sound hardware): 128 looping mono
 * 16-bit voices around the listener, 48 kHz stereo float out, 512-frame
 * blocks. Prints CPU seconds per audio second over ten audio seconds. An
 * optional argument sets the number of voices (1 to 128; 128 without it).
 * Built only when the library and its headers are installed. */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define MAX_VOICES 128

int main(int argc, char** argv)
{
    const int voices = argc > 1 ? atoi(argv[1]) : MAX_VOICES;
    if (voices < 1 || voices > MAX_VOICES) {
        fprintf(stderr, "compare_openal: the number of voices must be 1 to %d\n", MAX_VOICES);
        return 1;
    }
    LPALCLOOPBACKOPENDEVICESOFT openLoopback =
        (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(NULL, "alcLoopbackOpenDeviceSOFT");
    LPALCRENDERSAMPLESSOFT render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(NULL, "alcRenderSamplesSOFT");
    if (openLoopback == NULL || render == NULL) {
        fprintf(stderr, "compare_openal: the library has no loopback device\n");
        return 1;
    }
    ALCdevice* device = openLoopback(NULL);
    ALCint attributes[] = {ALC_FREQUENCY, 48000, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                           ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_MONO_SOURCES, voices, 0};
    ALCcontext* context = device != NULL ? alcCreateContext(device, attributes) : NULL;
    if (context == NULL) {
        fprintf(stderr, "compare_openal: no loopback context\n");
        return 1;
    }
    alcMakeContextCurrent(context);
    static short samples[44100];
    for (int i = 0; i < 44100; ++i) samples[i] = (short)(12000.0 * sin(2.0 * M_PI * 440.0 * i / 44100.0));
    ALuint buffer;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples, sizeof samples, 44100);
    ALuint sources[MAX_VOICES];
    alGenSources(voices, sources);
    for (int i = 0; i < voices; ++i) {
        const float angle = 2.0f * (float)M_PI * (float)i / (float)voices;
        alSourcei(sources[i], AL_BUFFER, (ALint)buffer);
        alSourcei(sources[i], AL_LOOPING, AL_TRUE);
        alSource3f(sources[i], AL_POSITION, 5.0f * cosf(angle), 0.0f, 5.0f * sinf(angle));
        alSourcePlay(sources[i]);
    }
    static float block[2 * 512];
    const int seconds = 10;
    struct timespec a, b;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    for (int frames = 0; frames < 48000 * seconds; frames += 512) render(device, block, 512);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    const double cpu = (double)(b.tv_sec - a.tv_sec) + (double)(b.tv_nsec - a.tv_nsec) / 1e9;
    printf("OpenAL library, %d voices: %.4f CPU seconds per audio second\n", voices, cpu / seconds);
    alcMakeContextCurrent(NULL);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return 0;
}
