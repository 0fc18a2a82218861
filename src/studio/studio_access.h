#pragma once
// Who may talk to the studio and what it may touch: a random token in the page's address, the
// loopback host names, and files inside the source folder only.
#include <string>
#include <string_view>

// 32 hex digits from the system's random source (empty when it cannot be read).
std::string studioNewToken();
// Compares in time independent of where the texts differ; an empty token matches nothing.
bool studioTokenMatches(std::string_view given, std::string_view token);
// The Host header of a request to the studio's port: 127.0.0.1:PORT or localhost:PORT. Anything
// else is a page of another site that reached the port through its own name.
bool studioHostAllowed(std::string_view host, int port);
// The file relative (a "/" separated path inside the source folder) as a path that may be read
// or written: not absolute, no "." or ".." parts, and, once every link is followed, a regular
// file inside the folder. False with a message otherwise.
bool studioSourcePath(const std::string& srcDir, const std::string& relative, std::string& path, std::string& error);
