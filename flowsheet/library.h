// The model library as the qev command sees it: libqev.so opened at run time
// with dlopen, every QEV_ routine resolved by name with dlsym, as a real host
// loads a model library it was not linked against.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "qev/qev.h"

namespace qevfs {

class LibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ModelLibrary {
 public:
  // Opens the library at path (RTLD_NOW | RTLD_GLOBAL: its HOST_ and PLIB_
  // references resolve against the host already loaded in this process).
  explicit ModelLibrary(const std::string& path);
  ~ModelLibrary();
  ModelLibrary(const ModelLibrary&) = delete;
  ModelLibrary& operator=(const ModelLibrary&) = delete;

  // Address of an exported routine; throws LibraryError when it is missing.
  void* routine(const std::string& name);
  // Whether the routine exists (the command adapts to the blocks it finds).
  bool has(const std::string& name);

  // The routine `name` with the type of its prototype in qev.h, called
  // through a wrapper that keeps the time. Use QEV_ROUTINE(lib, QEV_...),
  // which takes the type from the prototype, so the compiler checks every
  // argument list of every call against qev.h.
  template <class Fn>
  class Routine;
  template <class Fn>
  Routine<Fn> get(const char* name) {
    return Routine<Fn>(*this, reinterpret_cast<Fn>(routine(name)));
  }

  // Time spent inside library routines (host services they call included).
  double seconds = 0;
  int64_t calls = 0;

  const std::string& path() const { return path_; }

  // The library beside the running binary: ../lib/libqev.so.0.
  static std::string default_path();

 private:
  std::string path_;
  void* handle_ = nullptr;
  std::map<std::string, void*> resolved_;
};

template <class... A>
class ModelLibrary::Routine<void (*)(A...)> {
 public:
  Routine(ModelLibrary& lib, void (*f)(A...)) : lib_(lib), f_(f) {}
  void operator()(A... args) const {
    const auto t0 = std::chrono::steady_clock::now();
    f_(args...);
    lib_.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++lib_.calls;
  }

 private:
  ModelLibrary& lib_;
  void (*f_)(A...);
};

}  // namespace qevfs

// The exported routine `name` of the library `lib`, typed by its prototype
// (decltype of a declaration: nothing is linked against libqev.so).
#define QEV_ROUTINE(lib, name) ((lib).get<decltype(&::name)>(#name))
