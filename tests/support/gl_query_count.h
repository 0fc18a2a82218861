#pragma once
// Counts the GL state queries a program makes: each query entry point is defined here, counts
// and hands on to the GL library's own. Include it in exactly one file of a program; the
// program's calls (from every library linked into it) then go through these.
#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdint>

inline int64_t& glQueryCount() {
    static int64_t count = 0;
    return count;
}

namespace glquery {
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace glquery

#define TOVEXA_COUNTED_GL(ret, name, params, args)                                   \
    extern "C" ret name params {                                                     \
        static auto real = glquery::next<ret(*) params>(#name);                      \
        glQueryCount()++;                                                            \
        return real args;                                                            \
    }

TOVEXA_COUNTED_GL(void, glGetFloatv, (GLenum p, GLfloat* v), (p, v))
TOVEXA_COUNTED_GL(void, glGetDoublev, (GLenum p, GLdouble* v), (p, v))
TOVEXA_COUNTED_GL(void, glGetIntegerv, (GLenum p, GLint* v), (p, v))
TOVEXA_COUNTED_GL(void, glGetBooleanv, (GLenum p, GLboolean* v), (p, v))
TOVEXA_COUNTED_GL(GLboolean, glIsEnabled, (GLenum c), (c))
TOVEXA_COUNTED_GL(void, glGetTexEnviv, (GLenum t, GLenum p, GLint* v), (t, p, v))
TOVEXA_COUNTED_GL(void, glGetTexLevelParameteriv, (GLenum t, GLint l, GLenum p, GLint* v), (t, l, p, v))
TOVEXA_COUNTED_GL(const GLubyte*, glGetString, (GLenum n), (n))
TOVEXA_COUNTED_GL(void, glGetMaterialfv, (GLenum f, GLenum p, GLfloat* v), (f, p, v))
TOVEXA_COUNTED_GL(void, glGetLightfv, (GLenum l, GLenum p, GLfloat* v), (l, p, v))
TOVEXA_COUNTED_GL(void, glGetTexParameteriv, (GLenum t, GLenum p, GLint* v), (t, p, v))
