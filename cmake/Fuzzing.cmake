# libFuzzer targets (clang only): fuzz/<name>_fuzz.cpp checks one contract of the library on
# any input. Its seed corpus, fuzz/corpus/<name>_fuzz/, holds the inputs that once broke the
# contract, so a run over the corpus alone is a regression test.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "FERNWICK_FUZZ needs clang (the sanitize preset uses it)")
endif()

file(GLOB FERNWICK_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../fuzz/*_fuzz.cpp)
foreach(source IN LISTS FERNWICK_FUZZ_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE fernwick_lib)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(FERNWICK_TESTS)
    add_test(NAME Fuzz.${name}.SeedCorpus
             COMMAND ${name} -runs=0 ${CMAKE_CURRENT_LIST_DIR}/../fuzz/corpus/${name})
  endif()
endforeach()
