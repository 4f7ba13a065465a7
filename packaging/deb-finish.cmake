# Run by CPack on the staged files of the Debian package before it packs them: compresses the
# manual pages and adds the changelog the way Debian wants them (gzip -9, no name or time
# stamp inside, so the package is reproducible), and strips from the program the sections
# that Debian's own strip step removes (the compilers' .comment and the .note section).
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB programs "${stage}/*/bin/*")
foreach(program ${programs})
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
file(GLOB_RECURSE pages "${stage}/*/share/man/man[1-9]/*.[1-9]")
file(GLOB_RECURSE readmes "${stage}/*/share/doc/fernwick/README.md")
foreach(readme ${readmes})
  get_filename_component(docdir "${readme}" DIRECTORY)
  configure_file("${CPACK_FERNWICK_DEBIAN_CHANGELOG}" "${docdir}/changelog" COPYONLY)
  list(APPEND pages "${docdir}/changelog")
endforeach()
foreach(file ${pages})
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endforeach()
