// Where the reference host finds its installed files.
#pragma once

#include <string>

namespace refhost::detail {

// The component table's folder beside this library: share/qev/data of the
// tree (build or installed) that holds it, found from the library's own path,
// so the tree may be moved whole. Empty when the library cannot tell where it
// was loaded from.
std::string default_data_directory();

}  // namespace refhost::detail
