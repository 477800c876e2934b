# Mesa's software driver, which the GL tests load and unload, keeps a few allocations of its own that
# LeakSanitizer can no longer tell from the program's once the driver is gone (as "<unknown
# module>"): a sanitized tree's test programs start with it loaded to the end, after the sanitizer's
# runtime, which must come first. Its zembra runs in the shell tests do the same (ZembraRun.h). A
# program that draws nothing says WITHOUT_GL: the processes it starts (the server, whose memory its
# tests bound) inherit the preload, and the driver alone is tens of megabytes.
set(ZEMBRA_TEST_PRELOAD "")
if(ZEMBRA_SANITIZE)
	find_file(ZEMBRA_MESA_SOFTWARE_DRIVER swrast_dri.so
		PATHS /usr/lib/x86_64-linux-gnu/dri /usr/lib/aarch64-linux-gnu/dri /usr/lib64/dri /usr/lib/dri
		NO_DEFAULT_PATH)
	execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE asan_runtime
		OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
	if(ZEMBRA_MESA_SOFTWARE_DRIVER AND IS_ABSOLUTE "${asan_runtime}" AND EXISTS "${asan_runtime}")
		set(ZEMBRA_TEST_PRELOAD "${asan_runtime}:${ZEMBRA_MESA_SOFTWARE_DRIVER}")
	endif()
endif()

# zembra_library(<name> [LINKS <targets>...] [EXCLUDE <files>...])
# A subsystem library made of every .cpp in the calling folder (and its sub-folders) but the
# excluded ones (paths relative to the folder, such as a program's main). Headers are included from
# the repository root ("engine/VL.h", "media/File.h"). A folder without sources yet becomes an
# interface library so that its dependants still build.
function(zembra_library name)
	cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
	file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
	foreach(excluded ${ARG_EXCLUDE})
		list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
	endforeach()
	if(sources)
		add_library(${name} STATIC ${sources})
		target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${ZEMBRA_GENERATED_DIR})
		target_link_libraries(${name} PUBLIC ${ARG_LINKS})
	else()
		add_library(${name} INTERFACE)
		target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${ZEMBRA_GENERATED_DIR})
		target_link_libraries(${name} INTERFACE ${ARG_LINKS})
	endif()
endfunction()

# zembra_test_code_flags(<target>): ZEMBRA_TEST_CODE_FLAGS for a target of test code, the only
# flags of its own it has (tests/CMakeLists.txt takes the build type's and the sanitizers' away from
# the folder's targets), so that both test trees compile it with one command line.
function(zembra_test_code_flags target)
	if(ZEMBRA_TEST_CODE_FLAGS)
		separate_arguments(flags UNIX_COMMAND "${ZEMBRA_TEST_CODE_FLAGS}")
		target_compile_options(${target} PRIVATE ${flags})
	endif()
endfunction()

# zembra_tests(<folder> [WITHOUT_GL] [SHARD_COST <seconds>] LINKS <targets>...)
# One test program per code folder, made of every .cpp in tests/<folder>, each test registered
# with ctest. Tests run from the build folder with a headless GL and a silent audio driver.
# SHARD_COST: about how long one of the program's shards runs, for a tree that has not run its tests
# yet (ctest keeps the times of the last run and uses those instead): the longest shards start
# first, rather than last in the order the programs are defined, where two of them would be the
# only ones left running at the end. WITHOUT_GL: the program draws nothing (see ZEMBRA_TEST_PRELOAD).
function(zembra_tests folder)
	cmake_parse_arguments(ARG "WITHOUT_GL" "SHARD_COST" "LINKS" ${ARGN})
	file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
	if(NOT sources)
		return()
	endif()
	set(target ${folder}_tests)
	add_executable(${target} ${sources})
	target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
	target_link_libraries(${target} PRIVATE ${ARG_LINKS} test_build GTest::gtest GTest::gmock GTest::gtest_main)
	# The sources are the same in every tree; the build tree's folder is test_build's.
	target_compile_definitions(${target} PRIVATE ZEMBRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
	zembra_test_code_flags(${target})
	# Parsing GoogleTest's header (and the standard headers most tests use) is a fifth to a quarter
	# of compiling a test source: parsed once a program instead. ccache caches a compile that uses a
	# precompiled header only when told to overlook the header's own macros and timestamps.
	if(ZEMBRA_TEST_PCH)
		target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstdio>
			<cstdlib> <cstring> <filesystem> <functional> <memory> <string> <vector>)
		if(CCACHE_PROGRAM)
			set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
				${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
		endif()
	endif()
	# The software GL driver draws in the test's own thread (LP_NUM_THREADS=0) rather than in a
	# render thread for every core the test may use: the tests' pictures are small, and with a test
	# program on each core those threads only wait on one another, which cost a headless run a
	# quarter more processor time. The programs the shell tests start are given the same setting.
	set(environment "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen;EGL_PLATFORM=surfaceless;LP_NUM_THREADS=0;${ZEMBRA_TEST_SHADER_CACHE_ENVIRONMENT}")
	if(ZEMBRA_TEST_PRELOAD AND NOT ARG_WITHOUT_GL)
		list(APPEND environment "LD_PRELOAD=${ZEMBRA_TEST_PRELOAD}")
	endif()
	if(ZEMBRA_TEST_SHARDS GREATER 0)
		# A sanitized test program takes about a second to start, which thousands of one-test runs
		# turn into most of a test run's time; a few shards of each program keep the cores busy
		# with tests instead. Each test is still one ctest entry in a developer's tree.
		math(EXPR last "${ZEMBRA_TEST_SHARDS} - 1")
		foreach(shard RANGE ${last})
			add_test(NAME ${target}/shard${shard} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
			set_tests_properties(${target}/shard${shard} PROPERTIES ENVIRONMENT
				"${environment};GTEST_TOTAL_SHARDS=${ZEMBRA_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
			if(ARG_SHARD_COST)
				set_tests_properties(${target}/shard${shard} PROPERTIES COST ${ARG_SHARD_COST})
			endif()
		endforeach()
	else()
		gtest_discover_tests(${target}
			WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
			DISCOVERY_MODE PRE_TEST
			DISCOVERY_TIMEOUT 60
			PROPERTIES ENVIRONMENT "${environment}")
	endif()
endfunction()

# The content builders whose runs make the resources. A tree configured with ZEMBRA_HOST_TOOLS runs
# another tree's builds of these instead of building its own: a sanitized tree's builders would be
# built again with sanitizers and run several times slower over the same pictures and parks, for
# the same bytes. langpack stays in every tree: its tests run the tree's own build of it.
set(ZEMBRA_HOST_TOOL_NAMES imggen pvrtcenc parkgen storagegen boardgen boarddigest wavgen icongen)

# zembra_host_tool(<name> <imported_var>): when ZEMBRA_HOST_TOOLS names a build tree and <name> is
# one of its content builders, makes <name> the imported program of that tree (at tools/<name>, or
# tools/<name>/<name> for a tool folder with a CMakeLists.txt of its own) and sets <imported_var>.
function(zembra_host_tool name imported_var)
	set(${imported_var} FALSE PARENT_SCOPE)
	if(NOT ZEMBRA_HOST_TOOLS OR NOT name IN_LIST ZEMBRA_HOST_TOOL_NAMES)
		return()
	endif()
	set(location ${ZEMBRA_HOST_TOOLS}/tools/${name})
	if(EXISTS ${CMAKE_SOURCE_DIR}/tools/${name}/CMakeLists.txt)
		set(location ${location}/${name})
	endif()
	add_executable(${name} IMPORTED GLOBAL)
	set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${location})
	set(${imported_var} TRUE PARENT_SCOPE)
endfunction()

# The targets that make the content and the tests' fixtures, which a tree configured with
# ZEMBRA_HOST_CONTENT takes from that tree once it has built them.
set(ZEMBRA_HOST_CONTENT_TARGETS content board_validation store_pack_lists media_fixtures online_fixtures)

# zembra_content_command(OUTPUT <files>... COMMAND <command>... [DEPENDS <files>...] [COMMENT <text>]
# [VERBATIM]): add_custom_command for a resource or fixture the content builders make. A tree
# configured with ZEMBRA_HOST_CONTENT copies the same files from that tree instead, which has made
# them with the same builders from the same sources: the sanitized test tree would otherwise make
# every picture, park and sound of the Release one again, for the same bytes. The copies of a folder's
# calls are one command at the end of the folder (zembra_host_content_copies): a process a file,
# over a thousand files, cost minutes of starting processes.
function(zembra_content_command)
	if(NOT ZEMBRA_HOST_CONTENT)
		add_custom_command(${ARGV})
		return()
	endif()
	cmake_parse_arguments(ARG "VERBATIM" "COMMENT" "OUTPUT;COMMAND;DEPENDS" ${ARGV})
	foreach(output ${ARG_OUTPUT})
		file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${output})
		if(relative MATCHES "^\\.\\.")
			message(FATAL_ERROR "zembra_content_command: ${output} is outside the build tree")
		endif()
	endforeach()
	get_property(pending DIRECTORY PROPERTY ZEMBRA_HOST_COPIES)
	if(NOT pending)
		cmake_language(DEFER CALL zembra_host_content_copies)
	endif()
	set_property(DIRECTORY APPEND PROPERTY ZEMBRA_HOST_COPIES ${ARG_OUTPUT})
endfunction()

# zembra_host_content_copies(): the one command that copies every file the calling folder's
# zembra_content_command calls named from the ZEMBRA_HOST_CONTENT tree, a process a destination
# folder.
function(zembra_host_content_copies)
	get_property(outputs DIRECTORY PROPERTY ZEMBRA_HOST_COPIES)
	list(REMOVE_DUPLICATES outputs)
	set(made)
	set(dirs)
	foreach(output ${outputs})
		file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${output})
		get_filename_component(dir ${output} DIRECTORY)
		list(APPEND made ${ZEMBRA_HOST_CONTENT}/${relative})
		list(APPEND dirs ${dir})
		string(MD5 key ${dir})
		list(APPEND sources_${key} ${ZEMBRA_HOST_CONTENT}/${relative})
	endforeach()
	list(REMOVE_DUPLICATES dirs)
	set(copies)
	foreach(dir ${dirs})
		string(MD5 key ${dir})
		list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${sources_${key}} ${dir})
	endforeach()
	file(RELATIVE_PATH folder ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
	list(LENGTH outputs count)
	add_custom_command(OUTPUT ${outputs}
		COMMAND ${CMAKE_COMMAND} -E make_directory ${dirs}
		${copies}
		DEPENDS ${made}
		COMMENT "Copying ${count} made files of ${folder}/ (from ${ZEMBRA_HOST_CONTENT})" VERBATIM)
endfunction()

# zembra_tool(<name> LINKS <targets>...): a content builder made of every .cpp in tools/<name>.
function(zembra_tool name)
	cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
	zembra_host_tool(${name} imported)
	if(imported)
		return()
	endif()
	file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
	add_executable(${name} ${sources})
	target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
	target_link_libraries(${name} PRIVATE ${ARG_LINKS})
endfunction()

# zembra_benchmark(<name> LINKS <targets>...): one Google Benchmark program from bench/<name>.cpp.
function(zembra_benchmark name)
	cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
	add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
	target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
	target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
endfunction()

# zembra_test_build_library(): the library `test_build`, the one source (cmake/TestBuild.cpp.in)
# that tells the tests' code what differs between trees (tests/support/TestBuild.h), made once for
# whichever of the tests and the benchmarks asks first. Called where the build type's flags and the
# sanitizers are still the product's, which it records.
function(zembra_test_build_library)
	if(TARGET test_build)
		return()
	endif()
	string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
	set(ZEMBRA_TEST_BINARY_DIR ${CMAKE_BINARY_DIR})
	set(ZEMBRA_TEST_LANGPACK "")
	if(TARGET langpack)
		set(ZEMBRA_TEST_LANGPACK "$<TARGET_FILE:langpack>")
	endif()
	set(ZEMBRA_TEST_PVRTCENC "")
	if(TARGET pvrtcenc)
		set(ZEMBRA_TEST_PVRTCENC "$<TARGET_FILE:pvrtcenc>")
	endif()
	set(ZEMBRA_TEST_PARKGEN "")
	if(TARGET parkgen)
		set(ZEMBRA_TEST_PARKGEN "$<TARGET_FILE:parkgen>")
	endif()
	set(ZEMBRA_TEST_STORAGEGEN "")
	if(TARGET storagegen)
		set(ZEMBRA_TEST_STORAGEGEN "$<TARGET_FILE:storagegen>")
	endif()
	get_directory_property(options DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
	string(REPLACE ";" " " options "${options}")
	set(ZEMBRA_TEST_PRODUCT_FLAGS "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} ${options}")
	set(ZEMBRA_TEST_SANITIZED false)
	if(ZEMBRA_SANITIZE OR ZEMBRA_FUZZ)
		set(ZEMBRA_TEST_SANITIZED true)
	endif()
	configure_file(${CMAKE_SOURCE_DIR}/cmake/TestBuild.cpp.in ${ZEMBRA_GENERATED_DIR}/TestBuild.cpp.in @ONLY)
	file(GENERATE OUTPUT ${ZEMBRA_GENERATED_DIR}/TestBuild.cpp INPUT ${ZEMBRA_GENERATED_DIR}/TestBuild.cpp.in)
	add_library(test_build STATIC ${ZEMBRA_GENERATED_DIR}/TestBuild.cpp)
	target_include_directories(test_build PUBLIC ${CMAKE_SOURCE_DIR}/tests)
endfunction()

# zembra_scenario_library(): the tests' headless scenario harness (tests/support/scenario) as the
# library target `scenario`, made once for whichever of the tests and the benchmarks asks first.
# Its helpers from tests/support come with the test_support library, or as sources of a benchmark.
function(zembra_scenario_library)
	if(TARGET scenario)
		return()
	endif()
	file(GLOB scenario_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/scenario/*.cpp)
	add_library(scenario STATIC ${scenario_sources})
	target_include_directories(scenario PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
	target_link_libraries(scenario PUBLIC shell game parkgen_lib world board media platform engine)
	target_compile_definitions(scenario PRIVATE ZEMBRA_BINARY_DIR="${CMAKE_BINARY_DIR}" ZEMBRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
	# The runs play the game's own sounds.
	if(TARGET sounds)
		add_dependencies(scenario sounds)
	endif()
endfunction()

# zembra_unity_names(<file> <declared_by> <out_var>): the names <file> declares at its left margin,
# as name=<what declares it> entries: <declared_by> (the file itself, or the test source whose own
# helpers they are), or for a using-declaration the entity it names, which other files may name the
# same way without a clash. A declaration at the margin: an unqualified name right before "(", "[",
# "=", ";" or "{", the name of a type or alias, a macro, or a GoogleTest test or instantiation
# (TEST(Suite, Name) is the class Suite_Name_Test). Forward declarations of types name no new
# entity; GoogleTest's printers (PrintTo) are overloads meant to be, each for its own case type.
# A file-level `using namespace` reaches every file after it in a batch: it is the name
# ".using-namespace", declared by the directives themselves, so that only files with the same
# directives share a batch.
function(zembra_unity_names file declared_by out_var)
	# With them the lines an unscoped enum at the margin names its values on, one a line, up to its
	# closing "};".
	file(STRINGS ${file} lines REGEX
		"^((::)?[A-Za-z_][^(=;{]*[ *&][A-Za-z_][A-Za-z0-9_]* ?[[(=;{]|(struct|class|union|enum|using) [A-Za-z_]|enum|#define [A-Za-z_]|(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_TEST_SUITE_P)\\(|\t[A-Za-z_][A-Za-z0-9_]*( =.*|,.*)?$|};)")
	set(entries)
	set(directives)
	set(in_enum FALSE)
	foreach(line IN LISTS lines)
		if(in_enum)
			if(line MATCHES "^\t([A-Za-z_][A-Za-z0-9_]*)")
				list(APPEND entries "${CMAKE_MATCH_1}=${declared_by}")
				continue()
			elseif(line MATCHES "^}")
				set(in_enum FALSE)
				continue()
			endif()
		endif()
		if(line MATCHES "^\t" OR line MATCHES "^}")
			continue()
		endif()
		if(line MATCHES "^enum( [A-Za-z_][A-Za-z0-9_]*)?( ?:[^{;]*)?( ?{ *)?$" AND NOT line MATCHES "^enum (class|struct) ")
			set(in_enum TRUE)
		endif()
		if(line MATCHES "^using namespace ([A-Za-z0-9_:]+) ?;")
			list(APPEND directives ${CMAKE_MATCH_1})
			continue()
		endif()
		if(line MATCHES "^(namespace|return|typedef|extern \"C\")[ ;]"
				OR line MATCHES "^(struct|class|union) [A-Za-z0-9_]+;$")
			continue()
		endif()
		set(by ${declared_by})
		if(line MATCHES "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\( *([A-Za-z0-9_]+) *, *([A-Za-z0-9_]+)")
			set(name ${CMAKE_MATCH_2}_${CMAKE_MATCH_3}_Test)
		elseif(line MATCHES "^INSTANTIATE_TEST_SUITE_P\\( *([A-Za-z0-9_]*) *, *([A-Za-z0-9_]+)")
			set(name gtest_${CMAKE_MATCH_1}${CMAKE_MATCH_2}_EvalGenerator_)
		elseif(line MATCHES "^#define ([A-Za-z_][A-Za-z0-9_]*)")
			set(name ${CMAKE_MATCH_1})
		elseif(line MATCHES "^using ((::)?([A-Za-z0-9_]+::)+([A-Za-z_][A-Za-z0-9_]*)) ?;")
			set(name ${CMAKE_MATCH_4})
			set(by "using ${CMAKE_MATCH_1}")
		elseif(line MATCHES "^(static |constexpr |const |inline )*(struct|class|union|enum class|enum struct|enum|using) ([A-Za-z_][A-Za-z0-9_]*)")
			set(name ${CMAKE_MATCH_3})
		elseif(line MATCHES "^[^(=;{]*[ *&]([A-Za-z_][A-Za-z0-9_]*) ?[[(=;{]" AND NOT CMAKE_MATCH_1 STREQUAL "PrintTo")
			set(name ${CMAKE_MATCH_1})
		else()
			continue()
		endif()
		list(APPEND entries "${name}=${by}")
	endforeach()
	if(directives)
		list(SORT directives)
		list(REMOVE_DUPLICATES directives)
		string(REPLACE ";" "," directives "${directives}")
		list(APPEND entries ".using-namespace=using namespace ${directives}")
	endif()
	set(${out_var} ${entries} PARENT_SCOPE)
endfunction()

# zembra_unity_test_headers(<source> <search_dirs> <out_var>): the headers under tests/ that
# <source> includes, directly or through one another, found as the compiler finds a quoted include
# (beside the including file, then in <search_dirs> in order). The test sources share file-local
# helpers through these headers; the product's own headers declare nothing file-local.
function(zembra_unity_test_headers source search_dirs out_var)
	set(found)
	set(pending ${source})
	while(pending)
		list(POP_FRONT pending file)
		get_filename_component(file_dir ${file} DIRECTORY)
		file(STRINGS ${file} includes REGEX "^#include \"")
		foreach(include IN LISTS includes)
			string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${include}")
			foreach(dir ${file_dir} ${search_dirs})
				if(EXISTS ${dir}/${included})
					get_filename_component(header ${dir}/${included} REALPATH)
					if(header MATCHES "^${CMAKE_SOURCE_DIR}/tests/" AND NOT header IN_LIST found)
						list(APPEND found ${header})
						list(APPEND pending ${header})
					endif()
					break()
				endif()
			endforeach()
		endforeach()
	endwhile()
	set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# zembra_unity_build(<target>): compiles the target's sources a batch of ZEMBRA_UNITY_BATCH_SIZE at
# a time, each batch one compiler run that includes them one after the other, so that the standard
# and project headers (most of a source's compile) are parsed and instantiated once a batch rather
# than once a file. Two sources share a batch only when they define no name alike at file level
# (zembra_unity_names): every unqualified name a source declares at its left margin (its statics,
# the contents of its anonymous namespaces, its helpers and test fixtures, its tests) keeps the
# sources that declare it in different batches, so that file-local helpers neither clash nor become
# silent overloads of each other. A test source's names include those of the test headers it
# includes (zembra_unity_test_headers), which count as the header's own: two sources that include
# the same header share its helpers, while a source with a helper of the same name of its own goes
# elsewhere. A source with a file-level `using namespace` comes after the others of its batch.
# File-local names must therefore start at the margin (the house style); a file-level #define in a
# source reaches the sources after it in its batch (its name is kept apart like any other).
# The test helper libraries keep one object a source: a program links only the helpers it calls.
function(zembra_unity_build target)
	get_target_property(type ${target} TYPE)
	if(NOT type STREQUAL "STATIC_LIBRARY" AND NOT type STREQUAL "EXECUTABLE")
		return()
	endif()
	get_target_property(separate ${target} ZEMBRA_SEPARATE_SOURCES)
	if(separate)
		return()
	endif()
	get_target_property(source_dir ${target} SOURCE_DIR)
	get_target_property(sources ${target} SOURCES)
	get_target_property(include_dirs ${target} INCLUDE_DIRECTORIES)
	if(NOT include_dirs)
		set(include_dirs)
	endif()
	set(cpp_sources)
	set(test_sources FALSE)
	foreach(source ${sources})
		if(source MATCHES "\\.cpp$")
			if(NOT IS_ABSOLUTE ${source})
				set(source ${source_dir}/${source})
			endif()
			if(source MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
				if(type STREQUAL "STATIC_LIBRARY")
					return()
				endif()
				set(test_sources TRUE)
			endif()
			list(APPEND cpp_sources ${source})
		endif()
	endforeach()
	list(LENGTH cpp_sources count)
	if(count LESS 3)
		return()
	endif()
	set(batches 0)
	set(leading)
	set(trailing)
	foreach(source ${cpp_sources})
		zembra_unity_names(${source} ${source} entries)
		zembra_unity_test_headers(${source} "${include_dirs}" headers)
		foreach(header ${headers})
			if(NOT DEFINED zembra_unity_header_names_${header})
				zembra_unity_names(${header} ${header} header_entries)
				set(zembra_unity_header_names_${header} "${header_entries}")
			endif()
			list(APPEND entries ${zembra_unity_header_names_${header}})
		endforeach()
		# Each name with what declares it.
		set(names)
		foreach(entry IN LISTS entries)
			string(FIND "${entry}" "=" at)
			string(SUBSTRING "${entry}" 0 ${at} name)
			math(EXPR at "${at} + 1")
			string(SUBSTRING "${entry}" ${at} -1 by)
			if(name STREQUAL ".using-namespace" AND DEFINED declared_by_${name})
				# The directives of a source and of its headers together.
				set(by "${declared_by_${name}},${by}")
			endif()
			set(declared_by_${name} ${by})
			list(APPEND names ${name})
		endforeach()
		list(REMOVE_DUPLICATES names)
		if(".using-namespace" IN_LIST names)
			list(APPEND trailing ${source})
		else()
			list(APPEND leading ${source})
		endif()
		# The first batch with room whose sources declare none of these names.
		set(chosen -1)
		set(batch 0)
		while(batch LESS batches AND chosen EQUAL -1)
			if(size_${batch} LESS ZEMBRA_UNITY_BATCH_SIZE)
				set(free TRUE)
				foreach(name IN LISTS names)
					if(DEFINED taken_${batch}_${name} AND NOT taken_${batch}_${name} STREQUAL declared_by_${name})
						set(free FALSE)
						break()
					endif()
				endforeach()
				if(free)
					set(chosen ${batch})
				endif()
			endif()
			math(EXPR batch "${batch} + 1")
		endwhile()
		if(chosen EQUAL -1)
			set(chosen ${batches})
			set(size_${chosen} 0)
			math(EXPR batches "${batches} + 1")
		endif()
		math(EXPR size_${chosen} "${size_${chosen}} + 1")
		foreach(name IN LISTS names)
			set(taken_${chosen}_${name} ${declared_by_${name}})
			unset(declared_by_${name})
		endforeach()
		set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "batch${chosen}")
	endforeach()
	# A batch includes its sources in the target's order: those with a `using namespace` last.
	if(trailing)
		set(reordered)
		foreach(source ${sources})
			if(NOT IS_ABSOLUTE ${source})
				set(absolute ${source_dir}/${source})
			else()
				set(absolute ${source})
			endif()
			if(NOT absolute IN_LIST trailing)
				list(APPEND reordered ${source})
			endif()
		endforeach()
		set_property(TARGET ${target} PROPERTY SOURCES ${reordered} ${trailing})
	endif()
	set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
	# A test whose fixture lives in an anonymous namespace is a class of external linkage with a
	# base of internal linkage: GCC lets that pass in the source it is given but warns of it in an
	# included one, and a batch is nothing but included sources.
	if(test_sources AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
		target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
	endif()
endfunction()

# zembra_unity_builds(<dir>): zembra_unity_build for every target made in <dir> and below.
function(zembra_unity_builds dir)
	get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
	foreach(target ${targets})
		zembra_unity_build(${target})
	endforeach()
	get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
	foreach(subdir ${subdirs})
		zembra_unity_builds(${subdir})
	endforeach()
endfunction()
