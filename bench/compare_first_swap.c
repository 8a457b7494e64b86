/* Start-up time as a player sees it: preloaded into a program that presents
 * through SDL, it notes the wall clock when the first SDL_GL_SwapWindow
 * returns and writes the time since FIRST_SWAP_T0 (seconds since 1970, as
 * the shell's $EPOCHREALTIME gives it, taken just before the program was
 * started) to standard error as "first_swap_ms MS". With FIRST_SWAP_EXIT
 * set the program ends there. Used by bench/compare_sprites.sh for both
 * runtimes alike:
 *   cc -shared -fPIC -O2 -o first_swap.so bench/compare_first_swap.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*real)(SDL_Window*) = NULL;
    static int seen = 0;
    if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (real != NULL) real(window);
    if (seen) return;
    seen = 1;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* start = getenv("FIRST_SWAP_T0");
    if (start != NULL) {
        const double ms = ((double)now.tv_sec + (double)now.tv_nsec * 1e-9 - atof(start)) * 1000.0;
        fprintf(stderr, "first_swap_ms %.1f\n", ms);
    }
    if (getenv("FIRST_SWAP_EXIT") != NULL) _exit(0);
}
