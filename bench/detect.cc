// Times the encoding choice alone on each file given, and counts the bytes it reads, so that its
// cost can be compared across file sizes.
//
//   karvelin_bench_detect RUNS FILE...
//
// Prints one line per file: its size, the median time of the choice in milliseconds, the bytes
// read by one choice (from the kernel's count of this process's reads, give or take the few bytes
// of reading that count itself) and the chosen name.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/karvelin.h"
#include "platform/fs.h"

namespace {

// The bytes this process has read so far through read() and its kin, or 0 when unknown.
uint64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: karvelin_bench_detect RUNS FILE...\n";
    return 2;
  }
  const int runs = std::max(1, std::stoi(argv[1]));
  try {
    for (int f = 2; f < argc; ++f) {
      const std::string path = argv[f];
      std::istringstream in;
      std::ostringstream out;
      karvelin::Karvelin engine(karvelin::EngineEnv{std::make_shared<karvelin::Console>(in, out),
                                                    karvelin::make_icu_detector(),
                                                    karvelin::native_path_style()});
      std::vector<double> ms;
      uint64_t read = 0;
      std::string name;
      for (int r = 0; r < runs; ++r) {
        // What reading the count costs, to be taken off.
        const uint64_t probe = bytes_read();
        const uint64_t before = bytes_read();
        const auto start = std::chrono::steady_clock::now();
        name = engine.detect_encoding(path);
        const auto stop = std::chrono::steady_clock::now();
        read = bytes_read() - before - (before - probe);
        ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
      }
      std::sort(ms.begin(), ms.end());
      std::cout << path << " " << karvelin::file_size(path) << " " << ms[ms.size() / 2] << " "
                << read << " " << name << "\n";
    }
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "karvelin_bench_detect: " << error.what() << "\n";
    return 1;
  }
}
