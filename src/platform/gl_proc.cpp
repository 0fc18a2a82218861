// GL entry points through GLUT.
#include "platform/gl_proc.h"

#include <GL/freeglut.h>  // glutGetProcAddress

void* platformProcAddress(const char* name) { return reinterpret_cast<void*>(glutGetProcAddress(name)); }
