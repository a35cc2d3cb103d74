/*
 * Finds the data folder by asking the dynamic loader which file holds this function, resolving
 * links in that path and joining QEV_LIB_TO_DATA to its folder.
 */
#include "install_paths.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#ifndef QEV_LIB_TO_DATA
#define QEV_LIB_TO_DATA "../share/qev/data"
#endif

namespace refhost::detail {

std::string default_data_directory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&default_data_directory), &info) == 0 || !info.dli_fname)
    return {};
  std::error_code ec;
  std::filesystem::path lib = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) lib = info.dli_fname;
  return (lib.parent_path() / QEV_LIB_TO_DATA).lexically_normal().string();
}

}  // namespace refhost::detail
