// The model library as the qev command sees it: libqev.so opened at run time
// with dlopen, every QEV_ routine resolved by name with dlsym, as a real host
// loads a model library it was not linked against.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace qevcli {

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

  // Calls routine `name` with the arguments given. Every argument of a
  // library routine is an address (character lengths follow as int64_t by
  // value), so the call signature is the one of the arguments passed.
  template <class... A>
  void call(const std::string& name, A... args) {
    void* f = routine(name);
    const auto t0 = std::chrono::steady_clock::now();
    reinterpret_cast<void (*)(A...)>(f)(args...);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++calls;
  }

  // Time spent inside library routines (host services they call included).
  double seconds = 0;
  int64_t calls = 0;

  const std::string& path() const { return path_; }

  // The library beside the running binary: ../lib/libqev.so.
  static std::string default_path();

 private:
  std::string path_;
  void* handle_ = nullptr;
  std::map<std::string, void*> resolved_;
};

}  // namespace qevcli
