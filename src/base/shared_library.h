// A shared library loaded while the program runs (Linux): for a library that only a few commands
// of a program need, so that the program does not load it, and what it needs, at every start.
#pragma once

#include <string>
#include <utility>

class SharedLibrary {
 public:
  // Loads the library of that name (its soname, e.g. "libzip.so.4"). Throws std::runtime_error
  // "cannot load the library NAME (REASON)", REASON the system loader's, when it cannot. A
  // library once loaded stays for the rest of the process: what is found in it stays valid.
  static SharedLibrary Load(const std::string& name);

  // The address of the library's symbol of that name. Throws std::runtime_error "the library
  // NAME has no symbol SYMBOL" when it has none.
  void* Symbol(const char* symbol) const;
  // The library's function of that name as F, the type of a pointer to the library's own
  // declaration of it (decltype(&name) of its header).
  template <class F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }

 private:
  SharedLibrary(std::string name, void* handle) : name_(std::move(name)), handle_(handle) {}

  std::string name_;
  void* handle_;  // never closed
};

// A member of a table of a library's functions: the function NAME of the SharedLibrary LIBRARY
// (an earlier member), under its own name and typed by the declaration in the library's header.
#define VERBALUCE_LIBRARY_FUNCTION(library, name) \
  decltype(&::name) name = (library).Function<decltype(&::name)>(#name)
