#pragma once
// Small OpenGL helpers of the shell's view: turning an image file or image
// bytes into a texture, and drawing such a texture over the whole view,
// stretched or with its aspect ratio kept (the splash image). Main thread,
// with the view's context current.
#include <cstddef>
#include <cstdint>

// A texture made by these helpers; id 0 when there is none.
struct QXTextureRecord {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t id = 0;
};

struct QXOpenGLUtility {
    // Uploads decoded pixels as the record's texture (level 0, RGBA inside,
    // linear filters; rows tightly packed). Samples per pixel: 1 grey, 2 grey
    // and alpha, 3 RGB, 4 RGBA, any other count RGB. A texture the record
    // held before is deleted. Returns true; false only for null pixels or an
    // empty size, which leave a 0 by 0 record. The image helpers below
    // decode and then call it.
    static bool loadTextureImage(const uint8_t* pixels, int width, int height, int samplesPerPixel,
                                 QXTextureRecord* record);
    // Decodes a PNG image from memory; an undecodable image leaves a 0 by 0
    // record without a texture and answers false (no error is raised).
    static bool loadTextureData(const void* data, size_t size, QXTextureRecord* record);
    // The file at `path`, else the file of that name in the game's resource
    // folder (the folder that holds the game data file). A missing file
    // leaves a 0 by 0 record and answers false.
    static bool loadTextureFile(const char* path, QXTextureRecord* record);
    // Deletes the record's texture and sets it back to 0 by 0.
    static void freeTexture(QXTextureRecord* record);
    // Draws the texture stretched over a view of the given size.
    static void renderFullScreen(const QXTextureRecord& record, int viewWidth, int viewHeight);
    // Draws the texture fitted into the view with its aspect ratio kept:
    // with g_UsingGL2 1 through a small GLSL program (built on first use, and
    // again on later calls while it fails to link), with 0 through the
    // fixed-function pipeline; any other value draws nothing.
    static void renderFullScreenProportional(const QXTextureRecord& record, int viewWidth, int viewHeight);
    // Forgets the program of the proportional blit without deleting it: call
    // when the context that owned it is destroyed, so that the next blit
    // builds it again in the new context.
    static void contextLost();
};
