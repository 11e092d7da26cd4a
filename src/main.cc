// Karvelin
// 自动识别文件编码格式，分析章节结构，按指定大小分割文件
#include <iostream>

#include "console/dialogue.h"
#include "platform/interrupt.h"

// Sets up interrupt and file-size-limit handling before any input is read, then runs the dialogue
// over the standard streams and returns its result as the exit status.
int main() {
  karvelin::end_run_on_interrupt();
  karvelin::fail_writes_past_file_size_limit();
  return karvelin::run_dialogue(std::cin, std::cout, std::cerr);
}
