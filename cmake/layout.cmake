# Where things live. An installed tree and the build tree have the same
# layout under their top folder:
#   bin/qev                       the command
#   lib/libqev.so.0 ...           the libraries (versioned SONAMEs)
#   share/qev/data/               the component table (components.csv)
#   share/qev/examples/           the case files and the example hosts
# The libraries and the command find their files relative to their own
# location (run paths $ORIGIN/..., the data folder from the library's own
# path, the examples from the command's), so either tree can be moved whole.
# Nothing compiled in names an absolute folder of the build or source tree.

# lib, not lib/<multiarch>, unless the builder asks for another (a folder
# given on the command line is left as given: relative to the prefix).
if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)

set(QEV_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/qev)
set(QEV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qev)
set(QEV_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR})

# Relative paths between the folders, compiled into the reference host
# (library -> data) and the command (command -> libraries, examples).
file(RELATIVE_PATH QEV_LIB_TO_DATA /_/${CMAKE_INSTALL_LIBDIR} /_/${QEV_INSTALL_SHAREDIR}/data)
file(RELATIVE_PATH QEV_BIN_TO_LIB /_/${CMAKE_INSTALL_BINDIR} /_/${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH QEV_BIN_TO_EXAMPLES /_/${CMAKE_INSTALL_BINDIR} /_/${QEV_INSTALL_SHAREDIR}/examples)

# Run paths relative to the binary in both trees.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN/${QEV_BIN_TO_LIB}")

# The build tree's share/qev: links to the source folders, so an edited case
# file or component table is seen without a rebuild.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/${QEV_INSTALL_SHAREDIR})
foreach(dir data examples)
  if(NOT EXISTS ${CMAKE_BINARY_DIR}/${QEV_INSTALL_SHAREDIR}/${dir})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${QEV_INSTALL_SHAREDIR}/${dir} SYMBOLIC)
  endif()
endforeach()
