# Shared build rules: warnings, sanitizers, the external libraries and the subsystem helpers.

add_compile_options(-Wall -Wextra)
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

# Every external library the subsystems use, in one interface target.
add_library(tovexa_external INTERFACE)
target_link_libraries(tovexa_external INTERFACE
    OpenGL::GL OpenGL::GLU GLUT::GLUT ZLIB::ZLIB PNG::PNG
    X11::X11 X11::Xrandr X11::Xss PkgConfig::SDL2 PkgConfig::MPG123 ${FLTK_LIBRARY}
    CLI11::CLI11 Threads::Threads)
target_include_directories(tovexa_external INTERFACE ${FLTK_INCLUDE_DIR})

set(TOVEXA_SUBSYSTEMS platform pack fx2d geometry sequence script texture proctex model3ds render launcher runtime
    CACHE INTERNAL "")

# tovexa_subsystem(name): a static library from every .cpp in the current folder but main.cpp.
function(tovexa_subsystem name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")  # a program's entry point is not library code
    if(NOT sources)
        set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(tovexa_${name} STATIC ${sources})
    target_include_directories(tovexa_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tovexa_${name} PUBLIC tovexa_external)
    target_compile_definitions(tovexa_${name} PUBLIC TOVEXA_VERSION="${PROJECT_VERSION}")
endfunction()

# tovexa_link_all(target): link all subsystem libraries; the group lets them call each other freely.
function(tovexa_link_all target)
    set(libs)
    foreach(s ${TOVEXA_SUBSYSTEMS})
        list(APPEND libs tovexa_${s})
    endforeach()
    list(JOIN libs "," joined)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>" tovexa_external)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()

# tovexa_tool(name sources...): a command-line program linked with every subsystem.
function(tovexa_tool name)
    add_executable(${name} ${ARGN})
    tovexa_link_all(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()
