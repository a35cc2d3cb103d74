/*
 * Derives folders from the running executable's location and compile-time relative paths, and
 * words the component table's load error for the user.
 */
#include "install_paths.h"

#include <limits.h>
#include <unistd.h>

#include <filesystem>

#include "refhost/thermo.h"

#ifndef QEV_BIN_TO_EXAMPLES
#define QEV_BIN_TO_EXAMPLES "../share/qev/examples"
#endif

namespace qevcli {
namespace {

std::string beside_command(const char* relative) {
  // Resolved as text without touching the disk: /opt/bin with ../share/qev/examples gives
  // /opt/share/qev/examples, whether or not it exists.
  return (std::filesystem::path(command_directory()) / relative).lexically_normal().string();
}

}  // namespace

std::string command_directory() {
  char buf[PATH_MAX];
  // readlink writes no terminating NUL, so one byte is held back for the one stored below.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  return std::filesystem::path(buf).parent_path().string();
}

std::string examples_directory() { return beside_command(QEV_BIN_TO_EXAMPLES); }

std::string python_directory() {
#ifdef QEV_BIN_TO_PYTHON
  return beside_command(QEV_BIN_TO_PYTHON);
#else
  return {};
#endif
}

std::string component_data_problem() {
  const std::string& error = refhost::thermo::table_error();
  if (error.empty()) return {};
  return "the component data cannot be read: " + error +
         " (the table is share/qev/data/components.csv of the installed tree; QEV_DATA_DIR names another folder)";
}

}  // namespace qevcli
