#include <iostream>

#include "console/dialogue.h"
#include "platform/interrupt.h"

int main() {
  karvelin::end_run_on_interrupt();
  return karvelin::run_dialogue(std::cin, std::cout, std::cerr);
}
