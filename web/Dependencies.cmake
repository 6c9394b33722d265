# The libraries of the web build: SDL2, SDL2_mixer, Recast/Detour, SQLite and stb built
# with emscripten by scripts/web into SW_WEB_PREFIX, and the header-only ones copied there.
# The targets carry the same names as the desktop build's, so the engine's own CMake files
# do not change. GLES 3 and EGL come with emscripten itself.
if(NOT SW_WEB_PREFIX)
  message(FATAL_ERROR "the web build needs SW_WEB_PREFIX (scripts/web sets it)")
endif()

function(sw_web_library target file)
  if(NOT EXISTS ${SW_WEB_PREFIX}/lib/${file})
    message(FATAL_ERROR "${SW_WEB_PREFIX}/lib/${file} is missing; run scripts/web")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${SW_WEB_PREFIX}/lib/${file}
                        INTERFACE_INCLUDE_DIRECTORIES "${SW_WEB_PREFIX}/include;${ARGN}")
endfunction()

sw_web_library(SQLite::SQLite3 libsqlite3.a)
sw_web_library(PkgConfig::SDL2 libSDL2.a ${SW_WEB_PREFIX}/include/SDL2)
sw_web_library(PkgConfig::SDL2_MIXER libSDL2_mixer.a ${SW_WEB_PREFIX}/include/SDL2)
set_target_properties(PkgConfig::SDL2_MIXER PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::SDL2)
foreach(headers nlohmann_json::nlohmann_json glm::glm PkgConfig::GLES PkgConfig::EGL)
  add_library(${headers} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${headers} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${SW_WEB_PREFIX}/include)
endforeach()
set(RECAST_LIB ${SW_WEB_PREFIX}/lib/libRecast.a)
set(DETOUR_LIB ${SW_WEB_PREFIX}/lib/libDetour.a)
set(STB_LIB ${SW_WEB_PREFIX}/lib/libstb.a)
set(STB_INCLUDE ${SW_WEB_PREFIX}/include)

# Authoring errors are thrown and caught at each callback's boundary, in the page too.
# They are WebAssembly's own exceptions: JavaScript ones route every call that may throw
# through the page's glue, which made a frame twice as dear (a median of 120 us against
# 65 us on the idle yard). SIMD (-msimd128) and link-time optimisation (-flto) measured
# no better on top of it, and SIMD shuts out older browsers, so they are left out.
# scripts/web passes SW_WEB_SPEED from its environment, to try others.
set(SW_WEB_SPEED "-fwasm-exceptions" CACHE STRING "compile and link flags of the web build's code")
add_compile_options(${SW_WEB_SPEED})
add_link_options(${SW_WEB_SPEED})
# The web toolchain's standard library has coroutines under std::experimental only (see
# engine/time/Routine.h); its compiler warns on every coroutine that it will drop them.
add_compile_options(-Wno-deprecated-experimental-coroutine)
