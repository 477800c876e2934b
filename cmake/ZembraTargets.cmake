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

# zembra_tests(<folder> LINKS <targets>...)
# One test program per code folder, made of every .cpp in tests/<folder>, each test registered
# with ctest. Tests run from the build folder with a headless GL and a silent audio driver.
function(zembra_tests folder)
	cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
	file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
	if(NOT sources)
		return()
	endif()
	set(target ${folder}_tests)
	add_executable(${target} ${sources})
	target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
	target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
	target_compile_definitions(${target} PRIVATE
		ZEMBRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZEMBRA_BINARY_DIR="${CMAKE_BINARY_DIR}")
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
	set(environment "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen;EGL_PLATFORM=surfaceless;MESA_SHADER_CACHE_DISABLE=true")
	if(ZEMBRA_TEST_SHARDS GREATER 0)
		# A sanitized test program takes about a second to start, which thousands of one-test runs
		# turn into most of a test run's time; a few shards of each program keep the cores busy
		# with tests instead. Each test is still one ctest entry in a developer's tree.
		math(EXPR last "${ZEMBRA_TEST_SHARDS} - 1")
		foreach(shard RANGE ${last})
			add_test(NAME ${target}/shard${shard} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
			set_tests_properties(${target}/shard${shard} PROPERTIES ENVIRONMENT
				"${environment};GTEST_TOTAL_SHARDS=${ZEMBRA_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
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
set(ZEMBRA_HOST_TOOL_NAMES imggen pvrtcenc parkgen storagegen boardgen boarddigest wavgen)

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

# zembra_unity_build(<target>): compiles the target's sources a batch of ZEMBRA_UNITY_BATCH_SIZE at
# a time, each batch one compiler run that includes them one after the other, so that the standard
# and project headers (most of a source's compile) are parsed and instantiated once a batch rather
# than once a file. Two sources share a batch only when they define no name alike at file level:
# every unqualified name a source declares at its left margin (its statics, the contents of its
# anonymous namespaces, its helpers and test fixtures) keeps the sources that declare it in
# different batches, so that file-local helpers neither clash nor become silent overloads of each
# other (a using-declaration counts too, unless both name the same entity). GoogleTest's printers (PrintTo) are the one exception: overloads meant to be, each for its
# own case type. File-local names must therefore start at the margin (the house style); a #define
# or a `using namespace` at file level in a source reaches the sources after it in its batch.
function(zembra_unity_build target)
	get_target_property(type ${target} TYPE)
	if(NOT type STREQUAL "STATIC_LIBRARY" AND NOT type STREQUAL "EXECUTABLE")
		return()
	endif()
	get_target_property(source_dir ${target} SOURCE_DIR)
	get_target_property(sources ${target} SOURCES)
	set(cpp_sources)
	foreach(source ${sources})
		if(source MATCHES "\\.cpp$")
			if(NOT IS_ABSOLUTE ${source})
				set(source ${source_dir}/${source})
			endif()
			# The test programs and their helpers keep one compiler run a source: their files
			# share helpers through headers of their own (file-local names this scan does not see),
			# and each program links only the helpers it calls (the replay scenes need the game).
			if(source MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
				return()
			endif()
			list(APPEND cpp_sources ${source})
		endif()
	endforeach()
	list(LENGTH cpp_sources count)
	if(count LESS 3)
		return()
	endif()
	set(batches 0)
	foreach(source ${cpp_sources})
		# A declaration at the margin: an unqualified name right before "(", "[", "=", ";" or "{",
		# or the name of a type or alias. Forward declarations of types name no new entity.
		file(STRINGS ${source} lines REGEX
			"^((::)?[A-Za-z_][^(=;{]*[ *&][A-Za-z_][A-Za-z0-9_]* ?[[(=;{]|(struct|class|union|enum|using) [A-Za-z_])")
		# Each name with what declares it: the source itself, or for a using-declaration the entity
		# it names, which other sources may name the same way without a clash.
		set(names)
		foreach(line IN LISTS lines)
			if(line MATCHES "^(namespace|return|typedef|extern \"C\")[ ;]"
					OR line MATCHES "^(struct|class|union) [A-Za-z0-9_]+;$" OR line MATCHES "^using namespace ")
				continue()
			endif()
			if(line MATCHES "^using ((::)?([A-Za-z0-9_]+::)+([A-Za-z_][A-Za-z0-9_]*)) ?;")
				set(name ${CMAKE_MATCH_4})
				set(declared_by_${name} "using ${CMAKE_MATCH_1}")
			elseif(line MATCHES "^(static |constexpr |const |inline )*(struct|class|union|enum class|enum struct|enum|using) ([A-Za-z_][A-Za-z0-9_]*)")
				set(name ${CMAKE_MATCH_3})
				set(declared_by_${name} ${source})
			elseif(line MATCHES "^[^(=;{]*[ *&]([A-Za-z_][A-Za-z0-9_]*) ?[[(=;{]" AND NOT CMAKE_MATCH_1 STREQUAL "PrintTo")
				set(name ${CMAKE_MATCH_1})
				set(declared_by_${name} ${source})
			else()
				continue()
			endif()
			list(APPEND names ${name})
		endforeach()
		list(REMOVE_DUPLICATES names)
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
	set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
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
