# Windows builds (MinGW-w64): included by the top-level CMakeLists.
#
# - The three libraries are named as the launcher imports them: engine.dll,
#   filesystem.dll, memdump.dll (MinGW would add "lib").
# - windres compiles the program's resources (resources/).
# - Programs and DLLs land side by side in bin/, so the program runs from there.
# - tests/windows checks the built program: its image, and under wine64 its runs.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
enable_language(RC)
add_subdirectory(resources)
enable_testing()
add_subdirectory(tests/windows)
