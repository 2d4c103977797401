// The whole program, ended as soon as its page's document has loaded.
#include "app/context_thread.h"
#include "load_probe.h"
#include "run.h"

int main(int argc, char** argv) {
  tessery::name_current_thread("main");
  tessery_install_load_probe();
  tessery::run(argc, argv);
}
