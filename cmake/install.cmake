# What `cmake --install BUILD --prefix P` puts under P (layout in
# cmake/layout.cmake): the two libraries with their SONAMEs, the public
# headers, the command, a CMake package (find_package(qev 0.2 CONFIG) gives
# qev::qev, qev::refhost and qev::engine), pkg-config files (qev,
# qev-refhost, qev-engine), the Python package qev, the component table, the Fortran module's source, the examples and the
# documentation.
include(CMakePackageConfigHelpers)

# Installing (and packaging, which installs) builds nothing itself: `make
# install` and `make package` build the installed targets first, and not the
# tests and benchmarks a full build makes.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The libraries need no run path of their own: libqev.so.0 resolves its
# HOST_ and PLIB_ references against the host that loads it.
set_target_properties(qev qev_refhost PROPERTIES INSTALL_RPATH "")
# qev::refhost, what a host links for the reference host: the library, then
# the reference host, in this order on the link line (a linker that drops
# libraries nothing needs so far keeps the reference host only when it comes
# after the library whose HOST_ and PLIB_ references it resolves).
add_library(qev_refhost_host INTERFACE)
target_link_libraries(qev_refhost_host INTERFACE qev qev_refhost)
set_target_properties(qev_refhost_host PROPERTIES EXPORT_NAME refhost)
add_library(qev::refhost ALIAS qev_refhost_host)

install(TARGETS qev qev_refhost qev_refhost_host EXPORT qevTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# qev::engine, the flowsheet engine's C++ API; it finds the reference host
# beside itself.
set_target_properties(qev_engine PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS qev_engine EXPORT qevTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# What `make install` and `make package` build first.
add_custom_target(qev_installed_targets)
add_dependencies(qev_installed_targets qev qev_refhost qev_engine)
foreach(t qev_cli qev_python)
  if(TARGET ${t})
    add_dependencies(qev_installed_targets ${t})
  endif()
endforeach()
if(TARGET qev_cli)
  # The build tree has the installed layout, so the command runs there with
  # its installed run path (CMake would pad the build one with an empty
  # entry, which the loader reads as the working directory).
  set_target_properties(qev_cli PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS qev_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/qev/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qev FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/reference_host/include/refhost/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qev/refhost FILES_MATCHING PATTERN "*.h")

install(FILES ${CMAKE_SOURCE_DIR}/data/components.csv DESTINATION ${QEV_INSTALL_SHAREDIR}/data)
# The Fortran module as source: a host compiles it with its own compiler.
install(FILES ${CMAKE_SOURCE_DIR}/fortran/qev.f90 DESTINATION ${QEV_INSTALL_SHAREDIR}/fortran)
# The examples as a user reads them: case files, queries and the example
# hosts (the in-tree CMakeLists.txt builds them against the build tree only).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${QEV_INSTALL_SHAREDIR}/examples
  PATTERN "CMakeLists.txt" EXCLUDE)
# The documentation keeps the source tree's layout (README.md, docs/*.md,
# the example hosts the host guide links to under examples/, the API
# reference under api/), so that its relative links resolve there too.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
  FILES_MATCHING PATTERN "*.md")
set(QEV_LINKED_EXAMPLES flash_host.c flash_fortran_host.f90 flash_cxx_host.cpp)
list(TRANSFORM QEV_LINKED_EXAMPLES PREPEND ${CMAKE_SOURCE_DIR}/examples/)
install(FILES ${QEV_LINKED_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The API reference, when `make docs` has written it.
install(DIRECTORY ${CMAKE_BINARY_DIR}/docs/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/api OPTIONAL)

# CMake package.
install(EXPORT qevTargets NAMESPACE qev:: DESTINATION ${QEV_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/qevConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/qevConfig.cmake
  INSTALL_DESTINATION ${QEV_INSTALL_CMAKEDIR}
  PATH_VARS QEV_INSTALL_SHAREDIR)
# 0.x: only a release of the same minor version is compatible.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/qevConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/qevConfig.cmake ${CMAKE_BINARY_DIR}/cmake/qevConfigVersion.cmake
  DESTINATION ${QEV_INSTALL_CMAKEDIR})

# pkg-config files; the prefix is found from the .pc file's own place.
file(RELATIVE_PATH QEV_PKGCONFIG_TO_PREFIX /_/${QEV_INSTALL_PKGCONFIGDIR} /_)
string(REGEX REPLACE "/$" "" QEV_PKGCONFIG_TO_PREFIX "${QEV_PKGCONFIG_TO_PREFIX}")
foreach(pc qev qev-refhost qev-engine)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/cmake/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/cmake/${pc}.pc DESTINATION ${QEV_INSTALL_PKGCONFIGDIR})
endforeach()

# A Debian package of the whole installed tree under /usr (make package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qev)
set(CPACK_PACKAGE_VENDOR "qev")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Equation-oriented model blocks for process-simulation hosts, with a reference host")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "qev developers")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
if(QEV_WITH_MPI)
  # The command's batches and sweeps over MPI: the library the command
  # links, and the launcher that starts its ranks on this machine or a
  # cluster (mpirun; under Slurm, srun does).
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libopenmpi3")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "openmpi-bin")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A shlibs file for the two SONAMEs and the ldconfig trigger, so that the
# loader's cache knows the libraries once the package is installed.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
