/* Preloaded into the program to make its writes slow on demand: while the file named by
 * SLOW_WRITE_HOLD exists, a write of the program's own process to a file whose path contains
 * SLOW_WRITE_MATCH waits. Other processes (the engine's helpers inherit the preload) are left
 * alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

ssize_t write(int fd, const void *data, size_t size) {
  static ssize_t (*real_write)(int, const void *, size_t);
  if (!real_write) real_write = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
  const char *hold = getenv("SLOW_WRITE_HOLD");
  const char *match = getenv("SLOW_WRITE_MATCH");
  if (hold && match && strcmp(program_invocation_short_name, "tessery") == 0) {
    int saved = errno;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length > 0) {
      path[length] = '\0';
      if (strstr(path, match)) {
        while (access(hold, F_OK) == 0) usleep(20000);
      }
    }
    errno = saved;
  }
  return real_write(fd, data, size);
}
