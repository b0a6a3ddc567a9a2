#include "app/application.h"
#include "system/file_size_signal.h"
#include "system/page_block.h"

int main(int argc, char** argv) {
  // Before anything writes: a file-size limit makes a write fail, never ends the program.
  System::setFileSizeSignalAside();
  System::setUpHeap(System::kProgramHeapStep);
  return App::run(argc, argv);
}
