#pragma once
// A private Xvfb for tests that need a screen of their own size or depth, or that change the
// screen: the shared test display stays untouched. The server ends with the object (or with
// the test process).
#include <string>
#include <sys/types.h>

class PrivateXServer {
public:
    PrivateXServer(int width, int height, int depth);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Points DISPLAY at another server for one scope and puts the old value back afterwards.
class ScopedDisplay {
public:
    explicit ScopedDisplay(const char* display);  // nullptr: no display at all
    ~ScopedDisplay();
    ScopedDisplay(const ScopedDisplay&) = delete;
    ScopedDisplay& operator=(const ScopedDisplay&) = delete;

private:
    bool had_ = false;
    std::string old_;
};
