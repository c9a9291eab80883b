# Every third-party library comes from a Debian package (see scripts/setup) and is
# reached through an imported target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
pkg_check_modules(NLOHMANN_JSON REQUIRED IMPORTED_TARGET nlohmann_json)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(SPEEX REQUIRED IMPORTED_TARGET speex)
pkg_check_modules(PCRE2_16 REQUIRED IMPORTED_TARGET libpcre2-16)
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(AMRWBENC REQUIRED IMPORTED_TARGET vo-amrwbenc)
pkg_check_modules(AMRWBDEC REQUIRED IMPORTED_TARGET opencore-amrwb)
pkg_check_modules(GTEST REQUIRED IMPORTED_TARGET gtest)
pkg_check_modules(GMOCK REQUIRED IMPORTED_TARGET gmock)
pkg_check_modules(GTEST_MAIN REQUIRED IMPORTED_TARGET gtest_main)
pkg_check_modules(BENCHMARK REQUIRED IMPORTED_TARGET benchmark)

# lua-cjson's pkg-config file asks for the stock Lua 5.1, which we replace with
# LuaJIT; link its static archive directly.
find_library(LUA_CJSON_LIB NAMES lua5.1-cjson.a liblua5.1-cjson.a lua5.1-cjson REQUIRED)
add_library(vantor_dep_cjson INTERFACE)
target_link_libraries(vantor_dep_cjson INTERFACE ${LUA_CJSON_LIB} PkgConfig::LUAJIT)

# msgpack-cxx is header-only and ships a CMake package rather than a .pc file.
find_path(MSGPACK_INCLUDE_DIR msgpack.hpp REQUIRED)
add_library(vantor_dep_msgpack INTERFACE)
target_include_directories(vantor_dep_msgpack INTERFACE ${MSGPACK_INCLUDE_DIR})
target_compile_definitions(vantor_dep_msgpack INTERFACE MSGPACK_NO_BOOST)

find_path(CONCURRENTQUEUE_INCLUDE_DIR concurrentqueue/concurrentqueue.h REQUIRED)
add_library(vantor_dep_concurrentqueue INTERFACE)
target_include_directories(vantor_dep_concurrentqueue INTERFACE ${CONCURRENTQUEUE_INCLUDE_DIR})
