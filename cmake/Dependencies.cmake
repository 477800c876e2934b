# Every third-party package the project uses, found once. scripts/setup installs them all.
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED CONFIG)                          # SDL2::SDL2
find_package(OpenGL REQUIRED COMPONENTS EGL)                # OpenGL::EGL
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)   # PkgConfig::GLESV2
find_path(LODEPNG_INCLUDE_DIR lodepng.h REQUIRED)
find_library(LODEPNG_LIBRARY lodepng REQUIRED)
add_library(lodepng::lodepng UNKNOWN IMPORTED)
set_target_properties(lodepng::lodepng PROPERTIES
	IMPORTED_LOCATION ${LODEPNG_LIBRARY}
	INTERFACE_INCLUDE_DIRECTORIES ${LODEPNG_INCLUDE_DIR})
find_package(Freetype REQUIRED)                             # Freetype::Freetype
find_package(CURL REQUIRED)                                 # CURL::libcurl
find_package(libjpeg-turbo REQUIRED CONFIG)                 # libjpeg-turbo::turbojpeg / ::jpeg
find_package(ZLIB REQUIRED)                                 # ZLIB::ZLIB
find_package(SQLite3 REQUIRED)                              # SQLite::SQLite3
find_package(OpenSSL REQUIRED)                              # OpenSSL::SSL / ::Crypto
find_package(nlohmann_json REQUIRED)                        # nlohmann_json::nlohmann_json
# The daemon's HTTPS listener: an event loop where an idle socket holds no thread, with limits on
# connections, their time and their memory; its TLS is GnuTLS, which it brings along.
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)   # PkgConfig::MICROHTTPD
# Its sessions, which the listener reaches through it (libmicrohttpd's headers bring it along).
pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET gnutls)              # PkgConfig::GNUTLS
# The server's shared store, for daemons that outgrow one machine: PostgreSQL's own client library.
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)                # PkgConfig::LIBPQ
# The credit name of every library above that the game or zembra-server ships with (threads, GL,
# EGL, pkg-config and the test and benchmark libraries are not credited). content/credits.txt
# names each with its licence; the credits test reads this list.
set(ZEMBRA_CREDITED_LIBRARIES "SDL 2" "FreeType" "libjpeg-turbo" "LodePNG" "zlib" "libcurl" "SQLite" "OpenSSL"
	"GNU libmicrohttpd" "GnuTLS" "nlohmann-json" "libpq")
if(ZEMBRA_TESTS)
	find_package(GTest REQUIRED)
	include(GoogleTest)
endif()
if(ZEMBRA_BENCH)
	find_package(benchmark REQUIRED)
endif()
