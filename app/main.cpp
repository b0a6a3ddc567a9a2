#include "app/application.h"
#include "system/page_block.h"

int main(int argc, char** argv) {
  System::setUpHeap(System::kProgramHeapStep);
  return App::run(argc, argv);
}
