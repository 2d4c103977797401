#include "app/context_thread.h"
#include "run.h"

int main(int argc, char** argv) {
  tessery::name_current_thread("main");
  tessery::main_entry(argc, argv);
}
