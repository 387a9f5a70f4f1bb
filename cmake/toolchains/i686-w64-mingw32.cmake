# Cross-build for Windows with MinGW-w64 (i686).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(HM_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
