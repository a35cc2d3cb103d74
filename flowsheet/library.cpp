#include "library.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>

namespace qevfs {

ModelLibrary::ModelLibrary(const std::string& path) : path_(path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle_) {
    const char* why = dlerror();
    throw LibraryError("cannot load model library " + path + ": " +
                       (why ? why : "unknown reason"));
  }
}

ModelLibrary::~ModelLibrary() {
  // The library stays mapped until exit: its static cells may still be
  // referenced by the host's diagnostics at shutdown.
}

void* ModelLibrary::routine(const std::string& name) {
  auto it = resolved_.find(name);
  if (it != resolved_.end()) return it->second;
  dlerror();
  void* f = dlsym(handle_, name.c_str());
  if (!f) throw LibraryError("routine " + name + " not found in " + path_);
  resolved_.emplace(name, f);
  return f;
}

bool ModelLibrary::has(const std::string& name) {
  if (resolved_.count(name)) return true;
  dlerror();
  void* f = dlsym(handle_, name.c_str());
  if (!f) return false;
  resolved_.emplace(name, f);
  return true;
}

// The folder of the libraries relative to the command's and the library's
// file name (its SONAME) come from the build: the same in the build tree and
// in an installed one.
#ifndef QEV_BIN_TO_LIB
#define QEV_BIN_TO_LIB "../lib"
#endif
#ifndef QEV_LIBRARY_FILE
#define QEV_LIBRARY_FILE "libqev.so.0"
#endif

std::string ModelLibrary::default_path() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return QEV_LIBRARY_FILE;
  buf[n] = '\0';
  const std::filesystem::path exe(buf);
  return (exe.parent_path() / QEV_BIN_TO_LIB / QEV_LIBRARY_FILE).lexically_normal().string();
}

}  // namespace qevfs
