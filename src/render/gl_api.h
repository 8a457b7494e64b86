#pragma once
// OpenGL as the renderer calls it. Every entry point is a pointer that
// QXGL_Load fills from the current context (through the platform layer's
// proc-address lookup), so the runner links no OpenGL library, and a test
// can put a counting wrapper in front of any entry point by swapping its
// pointer. The usual names (glEnable, ...) are macros for the pointers, so
// code reads like plain OpenGL.
//
// The prototypes of <GL/gl.h> and <GL/glext.h> are declared only to give
// each pointer its exact type; nothing calls them directly.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// Every entry point the runner uses, in one list.
#define QXGL_FUNCTIONS(X) \
    X(glEnable) \
    X(glDisable) \
    X(glIsEnabled) \
    X(glBlendFunc) \
    X(glBlendEquation) \
    X(glBlendFuncSeparate) \
    X(glBlendEquationSeparate) \
    X(glBlendColor) \
    X(glDepthFunc) \
    X(glDepthMask) \
    X(glDepthRange) \
    X(glColorMask) \
    X(glStencilOp) \
    X(glStencilFunc) \
    X(glStencilMask) \
    X(glFrontFace) \
    X(glCullFace) \
    X(glPolygonMode) \
    X(glAlphaFunc) \
    X(glHint) \
    X(glLineWidth) \
    X(glPointSize) \
    X(glClear) \
    X(glClearColor) \
    X(glClearDepth) \
    X(glClearStencil) \
    X(glViewport) \
    X(glScissor) \
    X(glGetError) \
    X(glGetString) \
    X(glGetIntegerv) \
    X(glGetFloatv) \
    X(glGetBooleanv) \
    X(glFinish) \
    X(glFlush) \
    X(glReadPixels) \
    X(glPixelStorei) \
    X(glReadBuffer) \
    X(glDrawBuffer) \
    X(glDrawBuffers) \
    X(glGenTextures) \
    X(glDeleteTextures) \
    X(glBindTexture) \
    X(glIsTexture) \
    X(glTexImage2D) \
    X(glTexSubImage2D) \
    X(glTexParameteri) \
    X(glTexParameterf) \
    X(glTexParameterfv) \
    X(glGetTexImage) \
    X(glGetTexLevelParameteriv) \
    X(glCopyTexSubImage2D) \
    X(glCompressedTexImage2D) \
    X(glActiveTexture) \
    X(glGenerateMipmap) \
    X(glMatrixMode) \
    X(glPushMatrix) \
    X(glPopMatrix) \
    X(glLoadIdentity) \
    X(glLoadMatrixf) \
    X(glOrtho) \
    X(glBegin) \
    X(glEnd) \
    X(glVertex2f) \
    X(glVertex3f) \
    X(glTexCoord2f) \
    X(glColor4f) \
    X(glColor4ub) \
    X(glEnableClientState) \
    X(glDisableClientState) \
    X(glClientActiveTexture) \
    X(glVertexPointer) \
    X(glTexCoordPointer) \
    X(glColorPointer) \
    X(glDrawArrays) \
    X(glDrawElements) \
    X(glDrawRangeElements) \
    X(glVertexAttribPointer) \
    X(glEnableVertexAttribArray) \
    X(glDisableVertexAttribArray) \
    X(glGenBuffers) \
    X(glDeleteBuffers) \
    X(glBindBuffer) \
    X(glBufferData) \
    X(glBufferSubData) \
    X(glMapBuffer) \
    X(glUnmapBuffer) \
    X(glCreateShader) \
    X(glShaderSource) \
    X(glCompileShader) \
    X(glGetShaderiv) \
    X(glGetShaderInfoLog) \
    X(glDeleteShader) \
    X(glCreateProgram) \
    X(glAttachShader) \
    X(glDetachShader) \
    X(glLinkProgram) \
    X(glValidateProgram) \
    X(glGetProgramiv) \
    X(glGetProgramInfoLog) \
    X(glUseProgram) \
    X(glDeleteProgram) \
    X(glGetUniformLocation) \
    X(glGetAttribLocation) \
    X(glBindAttribLocation) \
    X(glGetActiveUniform) \
    X(glGetActiveAttrib) \
    X(glUniform1f) \
    X(glUniform2f) \
    X(glUniform3f) \
    X(glUniform4f) \
    X(glUniform1i) \
    X(glUniform2i) \
    X(glUniform3i) \
    X(glUniform4i) \
    X(glUniform1fv) \
    X(glUniform2fv) \
    X(glUniform3fv) \
    X(glUniform4fv) \
    X(glUniform1iv) \
    X(glUniform2iv) \
    X(glUniform3iv) \
    X(glUniform4iv) \
    X(glUniformMatrix2fv) \
    X(glUniformMatrix3fv) \
    X(glUniformMatrix4fv) \
    X(glGenFramebuffers) \
    X(glDeleteFramebuffers) \
    X(glBindFramebuffer) \
    X(glFramebufferTexture2D) \
    X(glFramebufferRenderbuffer) \
    X(glCheckFramebufferStatus) \
    X(glGenRenderbuffers) \
    X(glDeleteRenderbuffers) \
    X(glBindRenderbuffer) \
    X(glRenderbufferStorage) \
    X(glBlitFramebuffer) \
    X(glGetUniformfv) \
    X(glGetUniformiv) \

namespace qxgl {
// t_glFoo is the entry point's type; it is taken here, before the name
// macros below exist.
#define QXGL_DECLARE(name) using t_##name = decltype(&::name); extern t_##name p_##name;
QXGL_FUNCTIONS(QXGL_DECLARE)
#undef QXGL_DECLARE

// Looks up every entry point with `getProc` (null for the platform
// layer's GetGLProcAddress). Entry points the context lacks stay null and
// are named in one console line each; returns false when any is missing.
bool Load(void* (*getProc)(const char* name) = nullptr);
// True after a Load that found every entry point.
bool Loaded();
// Clears every pointer (the context is gone).
void Unload();
}  // namespace qxgl

#define glEnable qxgl::p_glEnable
#define glDisable qxgl::p_glDisable
#define glIsEnabled qxgl::p_glIsEnabled
#define glBlendFunc qxgl::p_glBlendFunc
#define glBlendEquation qxgl::p_glBlendEquation
#define glBlendFuncSeparate qxgl::p_glBlendFuncSeparate
#define glBlendEquationSeparate qxgl::p_glBlendEquationSeparate
#define glBlendColor qxgl::p_glBlendColor
#define glDepthFunc qxgl::p_glDepthFunc
#define glDepthMask qxgl::p_glDepthMask
#define glDepthRange qxgl::p_glDepthRange
#define glColorMask qxgl::p_glColorMask
#define glStencilOp qxgl::p_glStencilOp
#define glStencilFunc qxgl::p_glStencilFunc
#define glStencilMask qxgl::p_glStencilMask
#define glFrontFace qxgl::p_glFrontFace
#define glCullFace qxgl::p_glCullFace
#define glPolygonMode qxgl::p_glPolygonMode
#define glAlphaFunc qxgl::p_glAlphaFunc
#define glHint qxgl::p_glHint
#define glLineWidth qxgl::p_glLineWidth
#define glPointSize qxgl::p_glPointSize
#define glClear qxgl::p_glClear
#define glClearColor qxgl::p_glClearColor
#define glClearDepth qxgl::p_glClearDepth
#define glClearStencil qxgl::p_glClearStencil
#define glViewport qxgl::p_glViewport
#define glScissor qxgl::p_glScissor
#define glGetError qxgl::p_glGetError
#define glGetString qxgl::p_glGetString
#define glGetIntegerv qxgl::p_glGetIntegerv
#define glGetFloatv qxgl::p_glGetFloatv
#define glGetBooleanv qxgl::p_glGetBooleanv
#define glFinish qxgl::p_glFinish
#define glFlush qxgl::p_glFlush
#define glReadPixels qxgl::p_glReadPixels
#define glPixelStorei qxgl::p_glPixelStorei
#define glReadBuffer qxgl::p_glReadBuffer
#define glDrawBuffer qxgl::p_glDrawBuffer
#define glDrawBuffers qxgl::p_glDrawBuffers
#define glGenTextures qxgl::p_glGenTextures
#define glDeleteTextures qxgl::p_glDeleteTextures
#define glBindTexture qxgl::p_glBindTexture
#define glIsTexture qxgl::p_glIsTexture
#define glTexImage2D qxgl::p_glTexImage2D
#define glTexSubImage2D qxgl::p_glTexSubImage2D
#define glTexParameteri qxgl::p_glTexParameteri
#define glTexParameterf qxgl::p_glTexParameterf
#define glTexParameterfv qxgl::p_glTexParameterfv
#define glGetTexImage qxgl::p_glGetTexImage
#define glGetTexLevelParameteriv qxgl::p_glGetTexLevelParameteriv
#define glCopyTexSubImage2D qxgl::p_glCopyTexSubImage2D
#define glCompressedTexImage2D qxgl::p_glCompressedTexImage2D
#define glActiveTexture qxgl::p_glActiveTexture
#define glGenerateMipmap qxgl::p_glGenerateMipmap
#define glMatrixMode qxgl::p_glMatrixMode
#define glPushMatrix qxgl::p_glPushMatrix
#define glPopMatrix qxgl::p_glPopMatrix
#define glLoadIdentity qxgl::p_glLoadIdentity
#define glLoadMatrixf qxgl::p_glLoadMatrixf
#define glOrtho qxgl::p_glOrtho
#define glBegin qxgl::p_glBegin
#define glEnd qxgl::p_glEnd
#define glVertex2f qxgl::p_glVertex2f
#define glVertex3f qxgl::p_glVertex3f
#define glTexCoord2f qxgl::p_glTexCoord2f
#define glColor4f qxgl::p_glColor4f
#define glColor4ub qxgl::p_glColor4ub
#define glEnableClientState qxgl::p_glEnableClientState
#define glDisableClientState qxgl::p_glDisableClientState
#define glClientActiveTexture qxgl::p_glClientActiveTexture
#define glVertexPointer qxgl::p_glVertexPointer
#define glTexCoordPointer qxgl::p_glTexCoordPointer
#define glColorPointer qxgl::p_glColorPointer
#define glDrawArrays qxgl::p_glDrawArrays
#define glDrawElements qxgl::p_glDrawElements
#define glDrawRangeElements qxgl::p_glDrawRangeElements
#define glVertexAttribPointer qxgl::p_glVertexAttribPointer
#define glEnableVertexAttribArray qxgl::p_glEnableVertexAttribArray
#define glDisableVertexAttribArray qxgl::p_glDisableVertexAttribArray
#define glGenBuffers qxgl::p_glGenBuffers
#define glDeleteBuffers qxgl::p_glDeleteBuffers
#define glBindBuffer qxgl::p_glBindBuffer
#define glBufferData qxgl::p_glBufferData
#define glBufferSubData qxgl::p_glBufferSubData
#define glMapBuffer qxgl::p_glMapBuffer
#define glUnmapBuffer qxgl::p_glUnmapBuffer
#define glCreateShader qxgl::p_glCreateShader
#define glShaderSource qxgl::p_glShaderSource
#define glCompileShader qxgl::p_glCompileShader
#define glGetShaderiv qxgl::p_glGetShaderiv
#define glGetShaderInfoLog qxgl::p_glGetShaderInfoLog
#define glDeleteShader qxgl::p_glDeleteShader
#define glCreateProgram qxgl::p_glCreateProgram
#define glAttachShader qxgl::p_glAttachShader
#define glDetachShader qxgl::p_glDetachShader
#define glLinkProgram qxgl::p_glLinkProgram
#define glValidateProgram qxgl::p_glValidateProgram
#define glGetProgramiv qxgl::p_glGetProgramiv
#define glGetProgramInfoLog qxgl::p_glGetProgramInfoLog
#define glUseProgram qxgl::p_glUseProgram
#define glDeleteProgram qxgl::p_glDeleteProgram
#define glGetUniformLocation qxgl::p_glGetUniformLocation
#define glGetAttribLocation qxgl::p_glGetAttribLocation
#define glBindAttribLocation qxgl::p_glBindAttribLocation
#define glGetActiveUniform qxgl::p_glGetActiveUniform
#define glGetActiveAttrib qxgl::p_glGetActiveAttrib
#define glUniform1f qxgl::p_glUniform1f
#define glUniform2f qxgl::p_glUniform2f
#define glUniform3f qxgl::p_glUniform3f
#define glUniform4f qxgl::p_glUniform4f
#define glUniform1i qxgl::p_glUniform1i
#define glUniform2i qxgl::p_glUniform2i
#define glUniform3i qxgl::p_glUniform3i
#define glUniform4i qxgl::p_glUniform4i
#define glUniform1fv qxgl::p_glUniform1fv
#define glUniform2fv qxgl::p_glUniform2fv
#define glUniform3fv qxgl::p_glUniform3fv
#define glUniform4fv qxgl::p_glUniform4fv
#define glUniform1iv qxgl::p_glUniform1iv
#define glUniform2iv qxgl::p_glUniform2iv
#define glUniform3iv qxgl::p_glUniform3iv
#define glUniform4iv qxgl::p_glUniform4iv
#define glUniformMatrix2fv qxgl::p_glUniformMatrix2fv
#define glUniformMatrix3fv qxgl::p_glUniformMatrix3fv
#define glUniformMatrix4fv qxgl::p_glUniformMatrix4fv
#define glGenFramebuffers qxgl::p_glGenFramebuffers
#define glDeleteFramebuffers qxgl::p_glDeleteFramebuffers
#define glBindFramebuffer qxgl::p_glBindFramebuffer
#define glFramebufferTexture2D qxgl::p_glFramebufferTexture2D
#define glFramebufferRenderbuffer qxgl::p_glFramebufferRenderbuffer
#define glCheckFramebufferStatus qxgl::p_glCheckFramebufferStatus
#define glGenRenderbuffers qxgl::p_glGenRenderbuffers
#define glDeleteRenderbuffers qxgl::p_glDeleteRenderbuffers
#define glBindRenderbuffer qxgl::p_glBindRenderbuffer
#define glRenderbufferStorage qxgl::p_glRenderbufferStorage
#define glBlitFramebuffer qxgl::p_glBlitFramebuffer
#define glGetUniformfv qxgl::p_glGetUniformfv
#define glGetUniformiv qxgl::p_glGetUniformiv
