// A front end looks at the machine's screen (video RAM, frame buffer,
// palette, cursor) from its own thread while the program changes it, as the
// CRT controller read video RAM while the CPU wrote it: a frame may catch a
// change half done, and the next frame shows it whole. The cells are bytes,
// so no value is ever torn. Every such look happens inside a ScreenReading,
// which says so to the thread sanitizer, so the race it would report is
// the one the design wants and every other race still shows.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VPC_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VPC_THREAD_SANITIZER 1
#endif
#endif

#ifdef VPC_THREAD_SANITIZER
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
struct ScreenReading {
    ScreenReading() { AnnotateIgnoreReadsBegin(__FILE__, __LINE__); }
    ~ScreenReading() { AnnotateIgnoreReadsEnd(__FILE__, __LINE__); }
    ScreenReading(const ScreenReading&) = delete;
    ScreenReading& operator=(const ScreenReading&) = delete;
};
#else
struct ScreenReading {
    ScreenReading() {} // user-provided, so a scope of it is not an unused variable
    ScreenReading(const ScreenReading&) = delete;
    ScreenReading& operator=(const ScreenReading&) = delete;
};
#endif
