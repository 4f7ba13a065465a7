# Benchmarks print figures; they are run by hand, never by the test suite.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  file(GLOB FERNWICK_BENCH_SOURCES CONFIGURE_DEPENDS bench/*_benchmark.cpp)
  foreach(source ${FERNWICK_BENCH_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE fernwick_test_support benchmark::benchmark)
  endforeach()
endif()
# The floors the runs are measured against, and the launcher that measures them
# (scripts/bench.sh): bare programs that use nothing of the project.
file(GLOB FERNWICK_BENCH_TOOLS CONFIGURE_DEPENDS bench/*_tool.cpp)
foreach(source ${FERNWICK_BENCH_TOOLS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
endforeach()
