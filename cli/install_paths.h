// Where the command finds its files: beside itself, in the build tree and in
// an installed tree alike (bin/qev, share/qev/examples), so a tree may be
// moved whole. The model library is found the same way
// (qevfs::ModelLibrary::default_path).
#pragma once

#include <string>

namespace qevcli {

// The folder of the running command ("." when it cannot tell).
std::string command_directory();
// share/qev/examples of the command's tree.
std::string examples_directory();
// The folder of the qev Python package's tree (lib/pythonX.Y/<site>),
// "" when the module was not built.
std::string python_directory();
// Empty when the component table could be read whole; otherwise a one-line
// report of what is wrong with it (a missing or unreadable file, a malformed
// line) and where the command looked.
std::string component_data_problem();

}  // namespace qevcli
