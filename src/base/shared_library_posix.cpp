// Shared libraries loaded at run time through the system's dynamic loader.
#include <dlfcn.h>

#include <stdexcept>

#include "base/shared_library.h"

SharedLibrary SharedLibrary::Load(const std::string& name) {
  // RTLD_NOW resolves the library's function references here, so a missing one fails in Load and
  // not in a later call.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears the error it returns, so one call's result is kept and tested.
    const char* reason = ::dlerror();
    throw std::runtime_error("cannot load the library " + name + " (" + (reason ? reason : "unknown reason") + ")");
  }
  return SharedLibrary(name, handle);
}

void* SharedLibrary::Symbol(const char* symbol) const {
  void* address = ::dlsym(handle_, symbol);
  if (!address) throw std::runtime_error("the library " + name_ + " has no symbol " + symbol);
  return address;
}
