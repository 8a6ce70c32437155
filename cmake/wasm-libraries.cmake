# The browser build's libraries: static wasm32 builds of Debian's sources that scripts/setup-web.sh
# keeps in the user's cache, outside the build tree. They get the names the rest of the build uses
# for the desktop's packages.
if(NOT PUFTERIN_WASM_PREFIX)
    if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(PUFTERIN_WASM_PREFIX "$ENV{XDG_CACHE_HOME}/pufterin/wasm-libs/current")
    else()
        set(PUFTERIN_WASM_PREFIX "$ENV{HOME}/.cache/pufterin/wasm-libs/current")
    endif()
endif()
set(PUFTERIN_WASM_PREFIX "${PUFTERIN_WASM_PREFIX}" CACHE PATH "The browser build's libraries")
if(NOT EXISTS "${PUFTERIN_WASM_PREFIX}/.complete")
    message(FATAL_ERROR "No WebAssembly libraries in ${PUFTERIN_WASM_PREFIX}: run scripts/setup-web.sh")
endif()
set(_wasm_include "${PUFTERIN_WASM_PREFIX}/include")
set(_wasm_lib "${PUFTERIN_WASM_PREFIX}/lib")

function(pufterin_wasm_library name)
    cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;DEPS" ${ARGN})
    add_library(${name} INTERFACE IMPORTED GLOBAL)
    set(libs)
    foreach(lib IN LISTS ARG_LIBS)
        list(APPEND libs "${_wasm_lib}/${lib}")
    endforeach()
    target_link_libraries(${name} INTERFACE ${libs} ${ARG_DEPS})
    target_include_directories(${name} SYSTEM INTERFACE ${ARG_INCLUDES})
endfunction()

pufterin_wasm_library(nlohmann_json::nlohmann_json INCLUDES ${_wasm_include})
pufterin_wasm_library(CLI11::CLI11 INCLUDES ${_wasm_include})
pufterin_wasm_library(SQLite::SQLite3 LIBS libsqlite3.a INCLUDES ${_wasm_include})
pufterin_wasm_library(ZLIB::ZLIB LIBS libz.a INCLUDES ${_wasm_include})
pufterin_wasm_library(PNG::PNG LIBS libpng16.a INCLUDES ${_wasm_include} DEPS ZLIB::ZLIB)
pufterin_wasm_library(pugixml::pugixml LIBS libpugixml.a INCLUDES ${_wasm_include})
pufterin_wasm_library(pufterin_wasm_freetype LIBS libfreetype.a DEPS ZLIB::ZLIB)
# SDL2 and its image, font and mixer libraries, linked by their full paths (emcc's -lSDL2_mixer
# would reach for emscripten's own port, which downloads).
pufterin_wasm_library(PkgConfig::SDL2
    LIBS libSDL2_mixer.a libSDL2_ttf.a libSDL2_image.a libSDL2.a
    INCLUDES ${_wasm_include} ${_wasm_include}/SDL2
    DEPS PNG::PNG pufterin_wasm_freetype)
pufterin_wasm_library(benchmark::benchmark LIBS libbenchmark.a INCLUDES ${_wasm_include})
