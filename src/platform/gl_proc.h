#pragma once
// Entry points of GL extension functions. Mesa returns a pointer even for names it does not
// know, so callers decide support from the extension string first.
void* platformProcAddress(const char* name);
