/* Start-up time as a player sees it: preloaded into a program that presents
 * through SDL, it notes the wall clock when the first SDL_GL_SwapWindow
 * returns and writes the time since FIRST_SWAP_T0 (seconds since 1970, as
 * the shell's $EPOCHREALTIME gives it, taken just before the program was
 * started) to standard error as "first_swap_ms MS". With FIRST_SWAP_EXIT
 * set the program ends there. Used by bench/compare_sprites.sh and
 * bench/compare_start.sh for both runtimes alike:
 *   cc -shared -fPIC -O2 -o first_swap.so bench/compare_first_swap.c -ldl
 *
 * Two more settings time a program's own phases from its progress lines:
 *   FIRST_SWAP_LINES=FILE  every write the program makes to FILE (opened
 *                          with fopen, as the runner's -debugoutput file is)
 *                          is echoed to standard error as "line_ms MS TEXT";
 *   FIRST_SWAP_AFTER=TEXT  the frame that counts is the first one presented
 *                          after a line holding TEXT was written to that
 *                          file; the frames before it are only counted, and
 *                          their number given as "earlier_swaps N". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;

static FILE* watched = NULL;
static int after_seen = 0;
static long earlier_swaps = 0;

static double since_start_ms(void)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* start = getenv("FIRST_SWAP_T0");
    if (start == NULL) return -1.0;
    return ((double)now.tv_sec + (double)now.tv_nsec * 1e-9 - atof(start)) * 1000.0;
}

static void* next_symbol(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

static FILE* note_open(FILE* stream, const char* path)
{
    const char* lines = getenv("FIRST_SWAP_LINES");
    if (stream != NULL && path != NULL && lines != NULL && strcmp(path, lines) == 0) watched = stream;
    return stream;
}

FILE* fopen(const char* path, const char* mode)
{
    static FILE* (*real)(const char*, const char*) = NULL;
    if (real == NULL) *(void**)&real = next_symbol("fopen");
    return note_open(real(path, mode), path);
}

FILE* fopen64(const char* path, const char* mode)
{
    static FILE* (*real)(const char*, const char*) = NULL;
    if (real == NULL) *(void**)&real = next_symbol("fopen64");
    return note_open(real(path, mode), path);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream)
{
    static size_t (*real)(const void*, size_t, size_t, FILE*) = NULL;
    if (real == NULL) *(void**)&real = next_symbol("fwrite");
    const size_t written = real(data, size, count, stream);
    if (watched != NULL && stream == watched) {
        const char* text = data;
        size_t length = size * count;
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
        fprintf(stderr, "line_ms %.1f %.*s\n", since_start_ms(), (int)length, text);
        const char* after = getenv("FIRST_SWAP_AFTER");
        if (after != NULL && memmem(data, size * count, after, strlen(after)) != NULL) after_seen = 1;
    }
    return written;
}

int fclose(FILE* stream)
{
    static int (*real)(FILE*) = NULL;
    if (real == NULL) *(void**)&real = next_symbol("fclose");
    if (stream == watched) watched = NULL;
    return real(stream);
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*real)(SDL_Window*) = NULL;
    static int seen = 0;
    if (real == NULL) *(void**)&real = next_symbol("SDL_GL_SwapWindow");
    if (real != NULL) real(window);
    if (seen) return;
    if (getenv("FIRST_SWAP_AFTER") != NULL && !after_seen) {
        ++earlier_swaps;
        return;
    }
    seen = 1;
    const double ms = since_start_ms();
    if (getenv("FIRST_SWAP_AFTER") != NULL) fprintf(stderr, "earlier_swaps %ld\n", earlier_swaps);
    if (ms >= 0.0) fprintf(stderr, "first_swap_ms %.1f\n", ms);
    if (getenv("FIRST_SWAP_EXIT") != NULL) _exit(0);
}
