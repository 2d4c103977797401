#include <exception>

#include "core/callback_boundary.h"
#include "run.h"

int main(int argc, char** argv) {
  // The main thread keeps the process's name ("tessery"): renaming it would
  // rename the process as ps, top and pgrep show it. Only the threads the
  // program makes get names of their own.
  //
  // A failure that no boundary caught (one thrown through the toolkit's C
  // frames ends here) is reported as fatal, not left to abort.
  std::set_terminate([] { tessery::end_with_current_exception("Tessery"); });
  tessery::run(argc, argv);
}
