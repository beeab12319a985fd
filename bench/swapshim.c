// Preloaded into a window's process (LD_PRELOAD), it writes the moment every buffer swap returns
// to the file that VIREO_SWAP_LOG names: one line a swap, CLOCK_MONOTONIC in nanoseconds, the
// clock that the driver (bench/window_bench.py) reads its input times from. A frame counts as
// shown once its swap has returned, whatever the program did to draw it.
#define _GNU_SOURCE
#include <GL/glx.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapFn)(Display*, GLXDrawable);

static SwapFn realSwap;
static int logFd = -2; // -2: not opened yet, -1: no log

static void logSwap(void) {
    if (logFd == -2) {
        const char* name = getenv("VIREO_SWAP_LOG");
        logFd = name && *name ? open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (logFd < 0)
        return;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    char line[32];
    const int n = snprintf(line, sizeof line, "%lld\n",
                           (long long)t.tv_sec * 1000000000LL + (long long)t.tv_nsec);
    // One write a line: a line is never split, and nothing waits in a buffer at exit.
    if (n > 0)
        (void)!write(logFd, line, (size_t)n);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    if (!realSwap) {
        // The program may load GL only with a module it opens itself (not in the global scope
        // RTLD_NEXT searches): then from the GLX library that module brought in.
        void* f = dlsym(RTLD_NEXT, "glXSwapBuffers");
        const char* const libraries[] = {"libGLX.so.0", "libGL.so.1"};
        for (size_t i = 0; !f && i < sizeof libraries / sizeof libraries[0]; ++i) {
            void* h = dlopen(libraries[i], RTLD_LAZY | RTLD_NOLOAD);
            if (h)
                f = dlsym(h, "glXSwapBuffers");
        }
        memcpy(&realSwap, &f, sizeof f); // an object pointer to a function pointer, as POSIX allows
    }
    if (realSwap)
        realSwap(display, drawable);
    logSwap();
}
