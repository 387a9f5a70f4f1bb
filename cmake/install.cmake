# Installs the parser as a library others build on (`cmake --install`):
# - the public headers, the tree's cblparse/ folder, under include/cblparse/:
#   a program includes <cblparse/cblparse.h> (and <cblparse/filesystem.h> to
#   mount folders), with <prefix>/include the one include directory; the
#   parser's internal headers stay in the tree;
# - the static libraries cblparse (the parser), cblparse_overlay (the texts
#   a caller hands to a parse, cblparse/overlay.h), cblparse_tree (the tree,
#   its binary form and reader), cblparse_language (the language's rules),
#   cblparse_syntax (syntax trees and report records of an observed parse,
#   <cblparse/syntax.h>) and cblparse_support, and the shared file-system and
#   crash-dump libraries the parser calls;
# - the cblparse tool and its language server, cblparse-lsp;
# - a CMake package (find_package(CBLParse CONFIG), targets CBLParse::parser,
#   CBLParse::parse_tree, CBLParse::syntax, CBLParse::support,
#   CBLParse::filesystem) and a
#   pkg-config file (cblparse.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(HM_PACKAGE_VERSION 1.0.0)
set(HM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/CBLParse)

# Installed names say whose they are; in the tree the targets keep theirs.
set_target_properties(support PROPERTIES OUTPUT_NAME cblparse_support)
set_target_properties(parse_tree PROPERTIES OUTPUT_NAME cblparse_tree)
set_target_properties(language PROPERTIES OUTPUT_NAME cblparse_language)
set_target_properties(parser PROPERTIES OUTPUT_NAME cblparse)
set_target_properties(text_overlay PROPERTIES OUTPUT_NAME cblparse_overlay)
set_target_properties(syntax PROPERTIES OUTPUT_NAME cblparse_syntax)
set_target_properties(cblparse cblparse-lsp PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

install(TARGETS support imports text_overlay parse_tree language parser syntax filesystem memdump
        EXPORT CBLParseTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS cblparse cblparse-lsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/cblparse/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cblparse
        FILES_MATCHING PATTERN "*.h")

install(EXPORT CBLParseTargets NAMESPACE CBLParse:: DESTINATION ${HM_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/CBLParseConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/CBLParseConfig.cmake
                              INSTALL_DESTINATION ${HM_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/CBLParseConfigVersion.cmake
                                 VERSION ${HM_PACKAGE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/CBLParseConfig.cmake
              ${PROJECT_BINARY_DIR}/package/CBLParseConfigVersion.cmake
        DESTINATION ${HM_INSTALL_CMAKEDIR})

file(RELATIVE_PATH HM_PC_TO_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/cblparse.pc.in
               ${PROJECT_BINARY_DIR}/package/cblparse.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/cblparse.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
