# Shared build rules: warnings, sanitizers, the external libraries and the subsystem helpers.

add_compile_options(-Wall -Wextra)
# GCC 12 reports overlapping copies inside its own std::string when a string literal is put in
# front of a temporary string ("x" + s); a false positive of that release (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()
if(TOVEXA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(TOVEXA_FUZZ)
    # Libraries get coverage instrumentation; each fuzz target links libFuzzer itself.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLUT REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(X11 REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
# Debian's FLTK CMake package needs fluid; the shared library alone is enough here.
find_library(FLTK_LIBRARY fltk REQUIRED)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_package(CLI11 REQUIRED)

# The subsystems, lowest layer first; docs/architecture.md shows the order and why. Each folder's
# CMakeLists.txt names the subsystems and outside libraries it may use, so a call into a layer
# above fails to link (tests/architecture checks the includes the same way).
set(TOVEXA_SUBSYSTEMS platform pack geometry texture proctex model3ds script sequence render fx2d launcher studio runtime
    CACHE INTERNAL "")

# tovexa_subsystem(name [USES subsystems...] [LIBS outside libraries...] [PRIVATE_LIBS ...]): a
# static library from every .cpp in the current folder but main.cpp. PRIVATE_LIBS are linked
# but their headers stay inside the folder.
function(tovexa_subsystem name)
    cmake_parse_arguments(S "" "" "USES;LIBS;PRIVATE_LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")  # a program's entry point is not library code
    if(NOT sources)
        set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(tovexa_${name} STATIC ${sources})
    target_include_directories(tovexa_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    # A function no header declares is file-private: it belongs in an anonymous namespace.
    target_compile_options(tovexa_${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Werror=missing-declarations>)
    target_compile_definitions(tovexa_${name} PUBLIC TOVEXA_VERSION="${PROJECT_VERSION}")
    foreach(u ${S_USES})
        target_link_libraries(tovexa_${name} PUBLIC tovexa_${u})
    endforeach()
    target_link_libraries(tovexa_${name} PUBLIC ${S_LIBS} PRIVATE ${S_PRIVATE_LIBS})
endfunction()

# tovexa_link_all(target): every subsystem; with no loops between them the linker needs no group.
function(tovexa_link_all target)
    foreach(s ${TOVEXA_SUBSYSTEMS})
        target_link_libraries(${target} PRIVATE tovexa_${s})
    endforeach()
    target_link_libraries(${target} PRIVATE CLI11::CLI11)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()

# tovexa_tool(name sources...): a command-line program linked with every subsystem and the
# tools' file helper.
function(tovexa_tool name)
    add_executable(${name} ${ARGN})
    tovexa_link_all(${name})
    target_link_libraries(${name} PRIVATE tovexa_tool_files)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()
