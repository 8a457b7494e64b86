/* The floor of the memory and start-up comparisons: an empty SDL2 window
 * with an OpenGL context on the same driver, cleared and presented every
 * frame until it is closed or terminated. What a program needs to show a
 * window on this machine, so neither runtime's share of memory or start-up
 * time counts it. Built by the comparison scripts:
 *   cc -O2 -o floor_window bench/compare_floor_window.c $(pkg-config --cflags --libs sdl2) -lGL
 *   floor_window [WIDTH HEIGHT]      (default 1280 x 720) */
#include <SDL.h>
#include <SDL_opengl.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    int width = 1280, height = 720;
    if (argc == 3) {
        width = atoi(argv[1]);
        height = atoi(argv[2]);
    }
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        fprintf(stderr, "usage: floor_window [WIDTH HEIGHT]\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "floor_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window != NULL ? SDL_GL_CreateContext(window) : NULL;
    if (context == NULL) {
        fprintf(stderr, "floor_window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    for (int running = 1; running;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) running = 0;
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        SDL_Delay(16);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
