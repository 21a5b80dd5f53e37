// The system's error classes. Every error carries its message text; top-level handlers decide
// what a failure means.
#pragma once

#include <stdexcept>
#include <string>

// The general error class of the system; the format and container errors derive from it.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A typed read of an atom of the wrong kind, or a broken internal rule.
class AssertionError : public Error {
 public:
  AssertionError() : Error("Assertion failure") {}
};
