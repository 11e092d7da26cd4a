// Catching the file system's refusals in tests.
#ifndef KARVELIN_TESTS_SUPPORT_FILE_ERROR_H_
#define KARVELIN_TESTS_SUPPORT_FILE_ERROR_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/errors.h"

namespace karvelin {

// The message of the FileError that `action` throws; fails the test when it throws none.
inline std::string file_error(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no FileError";
  return "";
}

}  // namespace karvelin

#endif  // KARVELIN_TESTS_SUPPORT_FILE_ERROR_H_
