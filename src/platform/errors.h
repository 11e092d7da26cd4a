// The failures of the program. Every failure is an exception carrying a message (UTF-8); the
// dialogue reports the message and writes kind() with it in the trace on standard error.
#ifndef KARVELIN_PLATFORM_ERRORS_H_
#define KARVELIN_PLATFORM_ERRORS_H_

#include <stdexcept>
#include <string>

namespace karvelin {

// An ordinary error: anything the dialogue's error report catches.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  virtual const char* kind() const noexcept { return "Error"; }
};

// Data a codec cannot convert. The encoding choice treats these as a failed candidate.
class CodecError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "CodecError"; }
};

class DecodeError : public CodecError {
 public:
  using CodecError::CodecError;
  const char* kind() const noexcept override { return "DecodeError"; }
};

class EncodeError : public CodecError {
 public:
  using CodecError::CodecError;
  const char* kind() const noexcept override { return "EncodeError"; }
};

// An encoding name that names no codec.
class UnknownEncoding : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "UnknownEncoding"; }
};

// A failure of the operating system; the message names the operation and the path.
class FileError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "FileError"; }
};

// Standard input has ended while an answer was expected.
class EndOfInput : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "EndOfInput"; }
};

// A count the program cannot hold: the number of parts beyond 64 bits, or infinite.
class CountOutOfRange : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "CountOutOfRange"; }
};

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_ERRORS_H_
