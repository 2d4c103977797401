// Loaded into every process of the program (LD_PRELOAD): the engine's web
// process ends the moment it starts, before it has told the engine anything.
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void end_a_web_process(void) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  exe[n] = '\0';
  const char* name = strrchr(exe, '/');
  if (strcmp(name ? name + 1 : exe, "WebKitWebProcess") == 0) raise(SIGKILL);
}
