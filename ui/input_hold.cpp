#include "ui/input_hold.h"

namespace Window::InputHold {
namespace {

int depth = 0;
uint64_t begun = 0;

}  // namespace

bool isHeld() { return depth > 0; }
uint64_t holdsBegun() { return begun; }

Scope::Scope() {
  ++depth;
  ++begun;
}

Scope::~Scope() { --depth; }

}  // namespace Window::InputHold
