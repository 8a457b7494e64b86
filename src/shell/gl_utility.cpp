#include "shell/gl_utility.h"

#include <png.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/os.h"
#include "render/gl_api.h"
#include "render/gl_shader_util.h"
#include "render/graphics.h"
#include "config/save_paths.h"
#include "value/console.h"

namespace {

// Larger images are refused rather than decoded: a splash is far smaller,
// and a forged header must not make us allocate gigabytes.
constexpr png_uint_32 kMaxImageSize = 8192;

struct DecodedImage {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int samples = 0;
};

// Decodes a PNG image from memory into tightly packed rows with the image's
// own channels (grey, grey and alpha, RGB or RGBA). False when it cannot.
bool DecodePng(const void* data, size_t size, DecodedImage* out)
{
    if (data == nullptr || size == 0) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    if (image.width == 0 || image.height == 0 || image.width > kMaxImageSize || image.height > kMaxImageSize) {
        png_image_free(&image);
        return false;
    }
    // Keep the image's channels; palette images come out as their colours.
    image.format &= PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA;
    out->pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        out->pixels.clear();
        return false;
    }
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->samples = static_cast<int>(PNG_IMAGE_SAMPLE_CHANNELS(image.format));
    return true;
}

// State of the proportional blit's program, built on first use.
struct BlitProgram {
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    GLuint program = 0;
    bool linked = false;
    GLint position = -1;
    GLint texcoord = -1;
    GLint sampler = -1;
};
BlitProgram g_blit;

const char kBlitVertexShader[] =
    "#version 120\n"
    "attribute vec2 i_vPosition;\n"
    "attribute vec2 i_vTexcoord;\n"
    "varying vec2 o_vTexcoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(i_vPosition.x, i_vPosition.y, 0.0, 1.0);\n"
    "    o_vTexcoord = i_vTexcoord;\n"
    "}\n";

const char kBlitFragmentShader[] =
    "#version 120\n"
    "varying vec2 o_vTexcoord;\n"
    "uniform sampler2D s_TexSampler;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = texture2D(s_TexSampler, o_vTexcoord);\n"
    "}\n";

void DeleteBlitShaders()
{
    if (g_blit.vertexShader != 0) glDeleteShader(g_blit.vertexShader);
    if (g_blit.fragmentShader != 0) glDeleteShader(g_blit.fragmentShader);
    g_blit.vertexShader = 0;
    g_blit.fragmentShader = 0;
}

// Builds the program when it has not linked yet; true once it has.
bool BuildBlitProgram()
{
    if (g_blit.linked) return true;
    DeleteBlitShaders();  // from an earlier attempt that failed
    g_blit.vertexShader = LoadShader(GL_VERTEX_SHADER, kBlitVertexShader, nullptr);
    g_blit.fragmentShader = LoadShader(GL_FRAGMENT_SHADER, kBlitFragmentShader, nullptr);
    g_blit.program = (g_blit.vertexShader != 0 && g_blit.fragmentShader != 0) ? glCreateProgram() : 0;
    if (g_blit.program == 0) {
        DeleteBlitShaders();
        return false;
    }
    glAttachShader(g_blit.program, g_blit.vertexShader);
    glAttachShader(g_blit.program, g_blit.fragmentShader);
    glLinkProgram(g_blit.program);
    GLint status = GL_FALSE;
    glGetProgramiv(g_blit.program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        // The log says why; nobody reads it here. Try again next time.
        GLint length = 0;
        glGetProgramiv(g_blit.program, GL_INFO_LOG_LENGTH, &length);
        if (length > 0) {
            std::string log(static_cast<size_t>(length), '\0');
            glGetProgramInfoLog(g_blit.program, length, nullptr, log.data());
        }
        glDeleteProgram(g_blit.program);
        g_blit.program = 0;
        DeleteBlitShaders();
        return false;
    }
    g_blit.linked = true;
    g_blit.position = glGetAttribLocation(g_blit.program, "i_vPosition");
    g_blit.texcoord = glGetAttribLocation(g_blit.program, "i_vTexcoord");
    g_blit.sampler = glGetUniformLocation(g_blit.program, "s_TexSampler");
    return true;
}

// The fixed-function blit of the texture over the quad (left, top) to
// (right, bottom) in a view of W x H with y growing downwards.
void DrawFixedFunctionQuad(GLuint texture, int viewWidth, int viewHeight, float left, float top, float right,
                           float bottom)
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, viewWidth, viewHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(left, top);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(right, top);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(right, bottom);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(left, bottom);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void DrawShaderStrip(const QXTextureRecord& record, double viewAspect, double imageAspect)
{
    if (!BuildBlitProgram()) return;

    float x = 1.0f;
    float y = 1.0f;
    if (imageAspect > viewAspect) {
        y = static_cast<float>(viewAspect / imageAspect);
    } else if (viewAspect > imageAspect) {
        x = static_cast<float>(imageAspect / viewAspect);
    }
    // x, y, u, v; a triangle strip.
    const float vertices[16] = {
        -x, y, 0.0f, 0.0f, x, y, 1.0f, 0.0f, -x, -y, 0.0f, 1.0f, x, -y, 1.0f, 1.0f,
    };

    // The vertices come from client memory, so no buffer may be bound; what
    // the renderer had bound is put back afterwards.
    GLint savedBuffer = 0;
    GLint savedProgram = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &savedBuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &savedProgram);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glUseProgram(g_blit.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, record.id);
    glUniform1i(g_blit.sampler, 0);
    if (g_blit.position >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(g_blit.position));
        glVertexAttribPointer(static_cast<GLuint>(g_blit.position), 2, GL_FLOAT, GL_FALSE, 16, vertices);
    }
    if (g_blit.texcoord >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(g_blit.texcoord));
        glVertexAttribPointer(static_cast<GLuint>(g_blit.texcoord), 2, GL_FLOAT, GL_FALSE, 16, vertices + 2);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The arrays point into this stack frame: switch them off again.
    if (g_blit.position >= 0) glDisableVertexAttribArray(static_cast<GLuint>(g_blit.position));
    if (g_blit.texcoord >= 0) glDisableVertexAttribArray(static_cast<GLuint>(g_blit.texcoord));

    glUseProgram(static_cast<GLuint>(savedProgram));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(savedBuffer));
}

}  // namespace

bool QXOpenGLUtility::loadTextureImage(const uint8_t* pixels, int width, int height, int samplesPerPixel,
                                       QXTextureRecord* record)
{
    if (record == nullptr) return false;
    freeTexture(record);
    if (pixels == nullptr || width <= 0 || height <= 0) return false;

    GLenum format = GL_RGB;
    switch (samplesPerPixel) {
        case 1: format = GL_LUMINANCE; break;
        case 2: format = GL_LUMINANCE_ALPHA; break;
        case 3: format = GL_RGB; break;
        case 4: format = GL_RGBA; break;
        default: format = GL_RGB; break;
    }

    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are tightly packed, whatever their length.
    GLint savedAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    record->id = id;
    record->width = width;
    record->height = height;
    return true;
}

bool QXOpenGLUtility::loadTextureData(const void* data, size_t size, QXTextureRecord* record)
{
    if (record == nullptr) return false;
    DecodedImage image;
    if (!DecodePng(data, size, &image)) {
        freeTexture(record);
        dbg_csol->Output("%s\n", "Image data could not be decoded");
        return false;
    }
    return loadTextureImage(image.pixels.data(), image.width, image.height, image.samples, record);
}

bool QXOpenGLUtility::loadTextureFile(const char* path, QXTextureRecord* record)
{
    if (record == nullptr) return false;
    std::vector<uint8_t> bytes;
    bool read = false;
    if (path != nullptr && path[0] != '\0') {
        if (platform::IsFile(path)) {
            read = platform::ReadWholeFile(path, &bytes);
        } else {
            // The game's resources lie beside the game data file.
            const std::string resource = platform::JoinPath(sysGetFilePrePend(), platform::FileNameOf(path));
            if (platform::IsFile(resource)) read = platform::ReadWholeFile(resource, &bytes);
        }
    }
    if (!read) {
        freeTexture(record);
        dbg_csol->Output("Image file not found: %s\n", path != nullptr ? path : "");
        return false;
    }
    return loadTextureData(bytes.data(), bytes.size(), record);
}

void QXOpenGLUtility::freeTexture(QXTextureRecord* record)
{
    if (record == nullptr) return;
    if (record->id != 0) {
        const GLuint id = record->id;
        glDeleteTextures(1, &id);
    }
    *record = QXTextureRecord{};
}

void QXOpenGLUtility::contextLost()
{
    g_blit = BlitProgram{};
}

void QXOpenGLUtility::renderFullScreen(const QXTextureRecord& record, int viewWidth, int viewHeight)
{
    DrawFixedFunctionQuad(record.id, viewWidth, viewHeight, 0.0f, 0.0f, static_cast<float>(viewWidth),
                          static_cast<float>(viewHeight));
}

void QXOpenGLUtility::renderFullScreenProportional(const QXTextureRecord& record, int viewWidth, int viewHeight)
{
    // An empty view or image has no aspect ratio to keep.
    if (viewWidth <= 0 || viewHeight <= 0 || record.width <= 0 || record.height <= 0) return;
    const double viewAspect = static_cast<double>(viewWidth) / viewHeight;
    const double imageAspect = static_cast<double>(record.width) / record.height;

    if (g_UsingGL2 == 1) {
        DrawShaderStrip(record, viewAspect, imageAspect);
    } else if (g_UsingGL2 == 0) {
        float left = 0.0f;
        float top = 0.0f;
        float right = static_cast<float>(viewWidth);
        float bottom = static_cast<float>(viewHeight);
        if (imageAspect > viewAspect) {
            const int drawn = static_cast<int>(viewHeight * viewAspect / imageAspect);
            const int margin = static_cast<int>((viewHeight - drawn) * 0.5);
            top = static_cast<float>(margin);
            bottom = static_cast<float>(viewHeight - margin);
        } else if (viewAspect > imageAspect) {
            const int drawn = static_cast<int>(viewWidth * imageAspect / viewAspect);
            const int margin = static_cast<int>((viewWidth - drawn) * 0.5);
            left = static_cast<float>(margin);
            right = static_cast<float>(viewWidth - margin);
        }
        DrawFixedFunctionQuad(record.id, viewWidth, viewHeight, left, top, right, bottom);
    }
}
