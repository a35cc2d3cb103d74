// Where the command finds its files: beside itself, in the build tree and in
// an installed tree alike (bin/qev, lib/libqev.so.0, share/qev/examples), so
// a tree may be moved whole.
#pragma once

#include <string>

namespace qevcli {

// The folder of the running command ("." when it cannot tell).
std::string command_directory();
// share/qev/examples of the command's tree.
std::string examples_directory();
// The model library of the command's tree, by its SONAME (lib/libqev.so.0).
std::string default_library_path();

// Empty when the component table could be read whole; otherwise a one-line
// report of what is wrong with it (a missing or unreadable file, a malformed
// line) and where the command looked.
std::string component_data_problem();

}  // namespace qevcli
