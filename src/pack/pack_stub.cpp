// Until the archive reader lands: no archive, nothing to release.
#include "pack/pack.h"
void packOpenArchive(const std::string&) {}
void packReleaseLoadArea() {}
